/*
 * Measures and draws text layouts, and opens the clipped drawing area in which a control paints
 * itself. A draw scope pushes two clips, the visible rectangle and then the full one, so that
 * painting is cut to what shows while coordinates start at the control's own corner.
 */
#include "window/WindowControlRenderTarget.h"

#include <algorithm>
#include <cmath>

#include "media/TextFormat.h"

namespace Window {

MeasuredText::MeasuredText(IDWriteTextFormat* format, const std::wstring& text) {
    layout.Attach(Resource::TextLayout::create(format, text.c_str(), UINT32(text.size())));
    DWRITE_TEXT_METRICS m = Resource::TextLayout::getMetrics(layout.Get());
    width = std::ceil(m.widthIncludingTrailingWhitespace);
    height = std::ceil(m.height);
}

void MeasuredText::trimAt(float maxWidth, IDWriteInlineObject* sign) {
    // DirectWrite rejects a negative maximum width, which a caller can reach by subtracting
    // margins from a narrow control.
    layout->SetMaxWidth(std::max(0.0f, maxWidth));
    DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    layout->SetTrimming(&trimming, sign);
}

void MeasuredText::draw(Media::RenderTarget& drawing, ID2D1Brush* brush, float x, float y) const {
    drawing.target()->DrawTextLayout(D2D1::Point2F(x, y), layout.Get(), brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

WindowControlRenderTarget::DrawScope::DrawScope(const WindowControlRenderTarget& control)
    : drawing_(control.drawing()), scope_(drawing_) {
    const Rect& v = control.visibleRect();
    const Rect& f = control.fullRect();
    if (!scope_ || !control.visible || v.w <= 0 || v.h <= 0) return;
    // Rectangles are window pixels: a scope opened inside another control's starts from its origin.
    drawing_.pushClip(float(v.x) - drawing_.originX(), float(v.y) - drawing_.originY(), float(v.w), float(v.h));
    // Offset from the first clip's corner: with a full x of 90 and a visible x of 100 it is -10,
    // which puts the origin back at 90.
    drawing_.pushClip(float(f.x - v.x), float(f.y - v.y), float(f.w), float(f.h));
    clipped_ = true;
}

WindowControlRenderTarget::DrawScope::~DrawScope() noexcept(false) {
    // Only a scope that pushed its clips pops them; this happens before scope_ is destroyed.
    if (!clipped_) return;
    drawing_.popClip();
    drawing_.popClip();
}

}  // namespace Window
