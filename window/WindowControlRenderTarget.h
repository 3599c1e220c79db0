#pragma once
// A control that draws into the render target of the window its client lives in (the client's
// floating window's, else the main window's), with that window's style brushes and icons.
#include "window/RenderTargetWindow.h"
#include "window/WindowControl.h"

namespace Window {

class WindowControlRenderTarget : public WindowControl {
public:
    WindowControlRenderTarget(ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h)
        : WindowControl(container, x, y, w, h), window_(targetOf(container)) {}
    WindowControlRenderTarget(WindowControlRenderTarget& parent, int32_t x, int32_t y, int32_t w, int32_t h)
        : WindowControl(parent, x, y, w, h), window_(parent.window_) {}

    Media::RenderTarget& drawing() { return window_.drawing(); }
    StyleBrushList& brushes() { return window_.brushes(); }
    StyleBitmapList& bitmaps() { return window_.bitmaps(); }
    Media::RenderTargetWindow& targetWindow() { return window_; }
    // Paints the control at once, in a draw scope of its own (nested when one is open).
    void repaint();

    static Media::RenderTargetWindow& targetOf(const ControlContainer& container);

private:
    Media::RenderTargetWindow& window_;
};

}  // namespace Window
