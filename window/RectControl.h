#pragma once
// A plain rectangle of a tool window: filled with a background brush and painted further by its
// owner's function (a colour swatch, a corner of a window's strip).
#include <functional>

#include "window/WindowControlRenderTarget.h"

namespace Control {

class RectControl : public Window::WindowControlRenderTarget {
public:
    using WindowControlRenderTarget::WindowControlRenderTarget;
    void procPaint() override;

    ID2D1Brush* background = nullptr;
    // Draws in the control's own coordinates, inside its draw scope.
    std::function<void(RectControl&)> paintFunction;
};

}  // namespace Control
