#pragma once
// The one tooltip of the program: a tracking tooltip owned by the main window, shown at a
// screen point for a time (0 until hidden, negative until the pointer moves) and kept inside
// the virtual screen.
#include <windows.h>

#include <string>

namespace Window {

class ToolTips {
public:
    static void initialize();
    static void show(POINT screen, const std::wstring& text, int timeMs);
    static void showAtCursor(const std::wstring& text, int timeMs);
    // The text, one blank and the detail at the window's left edge one pixel below it (the
    // input errors of dialog items).
    static void showBelowWindow(HWND window, const std::wstring& text, const std::wstring& detail, int timeMs = 3000);
    static void hide();
    // Hides a tooltip shown until the pointer moves.
    static void hideOnMove();

    static bool shown();
    static std::wstring text();
    static HWND window();
};

}  // namespace Window
