/*
 * Measures a static text, places it by its alignment and paints it between a background and a
 * frame; a layout control resolves its rectangle and then narrows it to fractions of itself. The
 * text is measured anew on each paint, so no stored size has to follow a change of text or
 * alignment.
 */
#include "window/TextControl.h"

#include "core/Singleton.h"
#include "core/WindowMouseService.h"

namespace Control {

TextControl::TextControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h, std::wstring text,
                         int32_t alignment)
    : WindowControlRenderTarget(parent, x, y, w, h), text(std::move(text)), alignment(alignment) {
    // A static text never takes the mouse.
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance()) mouse->removeWindowMouse(this);
}

// Without a frame, a text of 40 by 12 in a control of 100 by 20 starts at (30, 4) for alignment 1
// and at (0, 4) for alignment 0.
D2D1_POINT_2F TextControl::textOrigin(int32_t alignment, float p, float w, float h, float tw, float th) {
    switch (alignment) {
    case 0:
    case 2: return {p, p + (h - th) / 2};
    case 1: return {p + (w - tw) / 2, p + (h - th) / 2};
    case 3: return {p + 2, p + 2};
    default: return {p, p};
    }
}

void TextControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h), p = frameBrush ? 2.0f : 0.0f;
    auto& format = (*textFormatList)[Resource::ResourceService::kControl];
    Window::MeasuredText measured(format.get(), text);
    if (alignment == 2) measured.trimAt(w - 4, format.getTrimmingSign());
    D2D1_POINT_2F at = textOrigin(alignment, p, w, h, measured.width, measured.height);
    if (background) drawing().fillRect(background, 0, 0, w, h);
    measured.draw(drawing(), textBrush ? textBrush : brush("Text"), at.x, at.y);
    // Painted last, so neither the background nor the text covers the frame.
    if (frameBrush) drawing().drawRect(frameBrush, 0, 0, w, h, 2.0f);
}

void LayoutControl::updateRect() {
    WindowControl::updateRect();
    // Both edges count from the resolved left or top: x 10 and w 200 with left 0.5 and right 1
    // give 110 to 210.
    const Window::Rect& r = fullRect();
    setRect(r.x + int32_t(r.w * left), r.y + int32_t(r.h * top), r.x + int32_t(r.w * right),
            r.y + int32_t(r.h * bottom));
}

}  // namespace Control
