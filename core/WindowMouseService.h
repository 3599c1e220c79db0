#pragma once
// The router of the program windows' mouse and keyboard messages to the receivers: hit testing
// by priority, capture and drag start, double clicks, keyboard focus, hover, file drags, the
// colour pick and the cursor. It also keeps the timeline's selection claim.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/WindowMouse.h"

namespace Window {

class WindowMouseService {
public:
    // Markers of the selection claim: a Control-key click, a drag.
    static constexpr int kClaimControlKey = 17;
    static constexpr int kClaimDrag = 65536;
    // The watched key that lasts as long as the focus.
    static constexpr UINT kFocusKey = 65536;
    static constexpr UINT kFilesDragOver = 1025, kFilesDrop = 1026, kFilesDragLeave = 1027;

    enum class Cursor {
        None, Arrow, SizeWE, SizeNS, SizeAll, Hand, IBeam, No, Wait, AppStarting,
        Program129, Program130, Program143, ColorPick, System32652, System32653, System32657, System32658
    };

    WindowMouseService();
    WindowMouseService(const WindowMouseService&) = delete;
    WindowMouseService& operator=(const WindowMouseService&) = delete;

    void claimSelection(const void* control, int marker) {
        selectControl = control;
        selectMarker = marker;
    }
    void releaseSelection() {
        selectControl = nullptr;
        selectMarker = 0;
    }

    // Binds the service to the main window; the default and current cursor become the arrow.
    void bindWindow(HWND window);
    // True when the message was handled and must not reach the window's own handling.
    bool dispatchMessage(HWND window, UINT message, WPARAM w, LPARAM l);

    WindowMouse* hitTest(HWND window, int32_t x, int32_t y);
    WindowMouse* hitTestWith(HWND window, int32_t x, int32_t y, const std::function<bool(WindowMouse&)>& accept);

    void beginCapture(int32_t x, int32_t y, Cursor cursor);
    // A capture whose drag is already under way: drags follow without the threshold.
    void beginDrag(int32_t x, int32_t y, Cursor cursor) {
        beginCapture(x, y, cursor);
        if (capturing_) dragStarted_ = true;
    }
    // Makes another receiver the capture receiver (a press handed on).
    void setCaptureReceiver(WindowMouse* receiver) { capture_ = receiver; }
    // Moves the drag origin (window pixels): a drag that goes on from another point.
    void moveDragOrigin(int32_t x, int32_t y) { dragOrigin_ = {x, y}; }
    bool releaseFocus(WindowMouse* next);
    void takeFocus(WindowMouse* receiver);
    // The input method of the focus window: associated with its default context unless it is,
    // or detached (a field that takes no input-method text); the service keeps the state.
    void associateIme(HWND window);
    void dissociateIme();
    bool imeAssociated() const { return ime_.associated; }
    void watchKeyRelease(WindowMouse* receiver, UINT key);
    void startColorPick(WindowMouse* receiver);
    bool endColorPick();
    void cancelHover();
    // Ends the hover of a receiver that was hidden or moved away from under the pointer.
    void refreshHover();
    void cancelFileDrag();
    void checkKeyRelease();
    // Ends a running capture because a shortcut fired: the receiver's drag is cancelled.
    void cancelCapture();
    void addWindowMouse(WindowMouse* receiver);
    void removeWindowMouse(WindowMouse* receiver);

    void setCursor(Cursor cursor) { current_ = cursor; }
    void setDefaultCursor(Cursor cursor) { default_ = cursor; }
    Cursor currentCursor() const { return current_; }
    Cursor defaultCursor() const { return default_; }
    void updateWindowCursor();

    WindowMouse* focus() const { return focus_; }
    WindowMouse* captureReceiver() const { return capture_; }
    WindowMouse* hovered() const { return hover_; }
    WindowMouse* fileDragReceiver() const { return fileDrag_; }
    bool capturing() const { return capturing_; }
    bool dragStarted() const { return dragStarted_; }
    bool doubleClick() const { return doubleClick_; }
    const std::vector<WindowMouse*>& receivers() const { return receivers_; }

    // Keys that no focused receiver took go here (the shortcut table installs it).
    std::function<bool(UINT)> shortcutHook;
    // Hides a tooltip shown until the pointer moves; hides the tooltip (file drops); hides a
    // tooltip that has no time of its own, whose cause (a hover, a press, a drag) has ended.
    std::function<void()> hideToolTipOnMove, hideToolTip, hideToolTipOfCause;
    // The edit setting that turns Alt + left click into a right click.
    bool altLeftClickToRightClick = false;

    const void* selectControl = nullptr;  // the control that holds the selection claim
    int selectMarker = 0;
    bool selecting = false;         // a Control-click selection on the timeline is running
    bool movedDuringPress = false;  // the mouse moved while the button was down
    bool pendingDrag = false;       // a press may still become a drag

private:
    class DispatchScope;
    bool onMouseMove(HWND window, LPARAM l);
    bool onButtonDown(HWND window, UINT message, LPARAM l);
    bool onButtonUp(HWND window, UINT message, LPARAM l);
    bool onKeyDown(HWND window, UINT message, WPARAM w, LPARAM l);
    bool onWheel(HWND window, WPARAM w, LPARAM l);
    bool onFiles(HWND window, UINT message, LPARAM l);
    void recordButtonPress(HWND window, UINT message, LPARAM l);
    void switchCapture(WindowMouse* receiver);
    void endCaptureOf(WindowMouse* receiver);
    void cancelColorPick();
    void setHover(HWND window, WindowMouse* receiver);

    HWND mainWindow_ = nullptr;
    Cursor default_ = Cursor::Arrow, current_ = Cursor::Arrow, applied_ = Cursor::None;
    bool appliedOnce_ = false;
    std::vector<WindowMouse*> receivers_;
    ImeState ime_;
    WindowMouse* focus_ = nullptr;
    WindowMouse* capture_ = nullptr;
    WindowMouse* hover_ = nullptr;
    WindowMouse* fileDrag_ = nullptr;
    WindowMouse* colorPick_ = nullptr;
    WindowMouse* keyWatch_ = nullptr;
    UINT keyWatchKey_ = 0;
    bool capturing_ = false, dragStarted_ = false;
    POINT dragOrigin_{}, pinned_{};
    UINT lastPressMessage_ = 0;
    ULONGLONG lastPressTick_ = 0;
    LPARAM lastPressPos_ = 0;
    LPARAM lastMovePos_ = -1;
    WindowMouse* lastWheel_ = nullptr;
    ULONGLONG lastWheelTick_ = 0;
    bool doubleClick_ = false;
    bool rightPressMovedFocus_ = false;
    bool sysKeyResult_ = false;
};

}  // namespace Window
