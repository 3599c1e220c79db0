#pragma once
// A receiver of mouse and keyboard input inside one of the program's system windows: a hit
// rectangle with a priority, its state flags and the calls the mouse service makes on it. It
// registers with the mouse service while it lives, so no system window is needed per receiver.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Window {

class WindowMouseService;

// A rectangle in client pixels of a window.
struct Rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool contains(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool operator==(const Rect&) const = default;
};

// The input-method state handed to a receiver when a composition starts.
struct ImeState {
    bool associated = false;
    HWND window = nullptr;
};

// Files dragged from the shell: the second parameter of the messages 1025 to 1027.
struct DropRecord {
    std::vector<std::wstring> files;
    int32_t x = 0, y = 0;  // pointer in screen coordinates
    bool accepted = false;
};

class WindowMouse {
public:
    WindowMouse(HWND window, const Rect& hitRect, int32_t priority);
    virtual ~WindowMouse();
    WindowMouse(const WindowMouse&) = delete;
    WindowMouse& operator=(const WindowMouse&) = delete;

    virtual void procMouseMove(int32_t, int32_t) {}
    virtual void procMouseDrag(int32_t, int32_t) {}
    virtual void procDragCancel() {}
    virtual bool procDragKey(UINT) { return false; }
    virtual void procKeyRelease() {}
    virtual void procLButtonDown(int32_t, int32_t) {}
    virtual void procLButtonUp(int32_t, int32_t) {}
    virtual void procRButtonDown(int32_t, int32_t) {}
    virtual void procRButtonUp(int32_t, int32_t) {}
    virtual void procMButtonDown(int32_t, int32_t) {}
    virtual void procMButtonUp(int32_t, int32_t) {}
    virtual void procMouseEnter() {}
    virtual void procMouseLeave() {}
    virtual void procCaptureEnd() {}
    virtual void procMouseWheel(int32_t, int32_t, int32_t) {}
    virtual bool isWheelTarget() { return true; }
    virtual bool procKeyDown(UINT) { return false; }
    virtual bool procChar(wchar_t) { return false; }
    // Each character of an input-method result goes to procChar in order.
    virtual void procImeText(const std::wstring& text) {
        for (wchar_t c : text) procChar(c);
    }
    virtual void procFocusLost(WindowMouse*) {}
    virtual void procContextMenu(int32_t, int32_t) {}
    virtual bool procFocusIme(ImeState&) { return false; }
    virtual bool procFileDragOver(int32_t, int32_t, DropRecord&) { return false; }
    virtual bool procFileDrop(int32_t, int32_t, DropRecord&) { return false; }
    virtual void procFileDragLeave() {}
    // Red, green, blue of the picked pixel, or null when the pick ended without a colour.
    virtual void procColorPick(const uint8_t*) {}
    virtual void procMouseHover() {}

    const Rect& hitRect() const { return hitRect_; }
    HWND window() const { return window_; }
    int32_t priority() const { return priority_; }

    bool pressed = false;
    bool hovered = false;
    bool focused = false;
    bool enabled = true;
    bool visible = true;
    // What the service hands this receiver beyond left presses, moves and keys: procContextMenu
    // needs acceptsContextMenu, procRButtonDown/Up acceptsRightButton, procMButtonDown/Up
    // acceptsMiddleButton, procMouseWheel acceptsWheel, procFileDragOver/Drop/DragLeave
    // acceptsFiles; without the flag the handler is never called. A class that overrides one of
    // these handlers turns its flag on itself (in its constructor, in one of its own functions or
    // through a base class that does), not its builder; scripts/check-mouse-handlers.py, run by
    // the tests, fails on a class that does not.
    bool acceptsContextMenu = false;
    bool acceptsRightButton = false;
    bool acceptsMiddleButton = false;
    bool acceptsWheel = false;
    bool acceptsFiles = false;

protected:
    void setWindow(HWND window) { window_ = window; }
    void setPriority(int32_t priority) { priority_ = priority; }

private:
    WindowMouseService* service_;
    const Rect& hitRect_;
    int32_t priority_;
    HWND window_;
};

}  // namespace Window
