#pragma once
// A static text of a tool window in one of five alignments, with optional background and
// frame; and the layout control, a drawless container placed at a fraction of its rectangle.
#include <string>

#include "media/ResourceService.h"
#include "window/WindowControlRenderTarget.h"

namespace Control {

class TextControl : public Window::WindowControlRenderTarget, protected Resource::FontResource {
public:
    // Alignment: 0 left and centred vertically, 1 centred, 2 as 0 with an ellipsis at w - 4,
    // 3 top-left with a margin of 2, else top-left.
    TextControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h, std::wstring text,
                int32_t alignment);
    void procPaint() override;
    // Where a text of that size starts; p is the frame's inset (2 with a frame).
    static D2D1_POINT_2F textOrigin(int32_t alignment, float p, float w, float h, float tw, float th);

    std::wstring text;
    int32_t alignment;
    ID2D1Brush* textBrush = nullptr;  // "Text" when none is set
    ID2D1Brush* background = nullptr;
    ID2D1Brush* frameBrush = nullptr;
};

class LayoutControl : public Window::WindowControl {
public:
    using WindowControl::WindowControl;
    // The rectangle resolved as for every control, then cut to the fractions.
    void updateRect() override;

    float left = 0, top = 0, right = 1.0f, bottom = 1.0f;
};

}  // namespace Control
