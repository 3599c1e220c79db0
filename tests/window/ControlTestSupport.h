#pragma once
// A panel of the main window that hosts controls under test, in front of every client (priority 150, under the thumbs at 300).
#include "WindowTestSupport.h"
#include "window/WindowControl.h"

namespace TestSupport {

class ControlPanel {
public:
    explicit ControlPanel(Window::Rect rect = {0, 0, 640, 480}) : rect_(rect), container(nullptr, 150, rect_, rect_) {}
    // Receivers that the window's procedure dispatches to; a press is a full click.
    void click(int x, int y, WPARAM keys = 0) {
        window.sendAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON | keys);
        window.sendAt(WM_LBUTTONUP, x, y, keys);
    }
    void clickOff() {
        window.sendAt(WM_MOUSEMOVE, 639, 479);
        window.sendAt(WM_LBUTTONDOWN, 639, 479, MK_LBUTTON);
        window.sendAt(WM_LBUTTONUP, 639, 479);
    }

    MainWindow window;
    Window::Rect rect_;
    Window::ControlContainer container;
};

// A control that only holds others at a rectangle of the panel.
class HostControl : public Window::WindowControl {
public:
    HostControl(Window::ControlContainer& c, int x, int y, int w, int h) : WindowControl(c, x, y, w, h) {}
};

}  // namespace TestSupport
