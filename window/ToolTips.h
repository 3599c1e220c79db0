#pragma once
// The one tooltip of the program: a tracking tooltip owned by the main window, shown at a
// screen point for a time (0 until hidden, negative until the pointer moves) and kept inside
// the virtual screen. It never takes the mouse or the focus, and never shows over an open menu.
#include <windows.h>

#include <string>

namespace Window {

class ToolTips {
public:
    static void initialize();
    static void show(POINT screen, const std::wstring& text, int timeMs);
    static void showAtCursor(const std::wstring& text, int timeMs);
    // The (translated) text and the detail one pixel below the window's left edge, for 3 seconds.
    static void showBelowWindow(HWND window, const std::wstring& text, const std::wstring& detail);
    static void hide();
    // Hides a tooltip shown until the pointer moves.
    static void hideOnMove();
    // Hides a tooltip shown until hidden or until the pointer moves; a timed one keeps its time.
    static void hideUntimed();

    static bool shown();
    static std::wstring text();
    static HWND window();
};

}  // namespace Window
