/*
 * Draws and drives a colour picker: a hue ring around a square with saturation growing to the
 * right and value growing upwards. The hue, saturation and value live in the setting window; mouse
 * input changes them there through applyPosition, and painting reads them back. procMove computes
 * the layout that hit testing, dragging and painting share, so it has to run before they do
 * anything useful. The ring and square are built as a pixel image that is kept until the hue, the
 * circle's angle or the size changes, while the marks are drawn over it on each paint.
 */
#include "ui/setting/ColorCircleControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/RGB8.h"
#include "ui/setting/EffectColorSettingComponent.h"

namespace Component {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kFormatR8G8B8A8 = 28;

Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }

uint8_t roundByte(double x) { return uint8_t(std::clamp(std::lround(x), 0L, 255L)); }

// The fully saturated colour of a sixth k of the hue turn at the fraction c (0..255) into it.
void ringColor(int32_t k, int32_t c, uint8_t* p) {
    // Going up in k the colours run red, magenta, blue, cyan, green, yellow, against the direction
    // of hue. Neighbouring sixths meet: k = 0 with c = 255 and k = 1 with c = 0 are both 255, 0,
    // 255. A negative k gives black, so callers keep it at 0 or above.
    const uint8_t u = uint8_t(c), d = uint8_t(255 - c);
    const uint8_t table[6][3] = {{255, 0, u}, {d, 0, 255}, {0, u, 255}, {0, 255, d}, {u, 255, 0}, {255, d, 0}};
    const int32_t m = k % 6;
    if (m < 0) {
        p[0] = p[1] = p[2] = 0;
        return;
    }
    std::memcpy(p, table[m], 3);
}

}  // namespace

// Fits the circle into the smaller side less 2 pixels. For 202 by 202: diameter 200, ring 25,
// square floor(150 * 0.7071) - 4 = 102, offset 49. Below 13 pixels the square would be under 2,
// and the diameter becomes 0, which the other methods take as nothing to draw or hit.
EffectColorCircleControl::Geometry EffectColorCircleControl::Geometry::of(int32_t width, int32_t height) {
    Geometry g;
    const int32_t m = std::min(width, height);
    const int32_t d = m >= 3 ? m - 2 : 0;
    g.ringWidth = d / 8;
    // The factor is 1 / sqrt(2), the side of a square inscribed in the ring's inner circle of
    // diameter 1; the 4 pixels keep its corners off the ring.
    const int32_t s = int32_t(std::floor(double(d - 2 * g.ringWidth) * 0.70710677)) - 4;
    g.squareSide = std::max(s, 0);
    g.squareOffset = (d - g.squareSide) / 2;
    g.diameter = g.squareSide >= 2 ? d : 0;
    if (g.diameter == 0) g.squareSide = 0;
    return g;
}

EffectColorCircleControl::EffectColorCircleControl(Window::WindowControl& parent, EffectColorSettingComponent& window)
    : WindowControlRenderTarget(parent, 0, 0, 1, 1), window_(window) {}

EffectColorCircleControl::~EffectColorCircleControl() = default;

// Depends on its arguments alone, which is what lets updateRingImage decide by comparing them. The
// pixels are premultiplied RGBA, and the bitmap must be created with that alpha mode.
void EffectColorCircleControl::buildRingImage(Media::ImageBuffer& image, const Geometry& g, float hue, int32_t angle) {
    const int32_t size = g.diameter;
    image.format = kFormatR8G8B8A8;
    image.allocate(uint32_t(size), uint32_t(size));
    // The loops below skip pixels outside the ring and the square, so these must already be
    // transparent.
    for (int32_t i = 0; i < size; ++i) std::memset(image.row(uint32_t(i)), 0, size_t(size) * 4);
    const double outer = size / 2.0, inner = outer - g.ringWidth;
    // The circle's angle in sixths of a turn. The added 6 keeps the sum from going negative for
    // angles up to 360, which ringColor would paint black.
    const double shift = 6.0 - angle / 60.0;
    for (int32_t i = 0; i < size; ++i) {
        uint8_t* row = image.row(uint32_t(i));
        const double dy = i - outer;
        // Only the columns the ring may cover in this row: its outer span less the inner hole.
        const double reach = std::sqrt(std::max(outer * outer - dy * dy, 0.0)) + 1;
        // Half the width of the hole in this row, less a pixel for safety at the edge; -1 turns
        // the skip off in rows that miss the hole.
        const double hole = std::fabs(dy) < inner ? std::sqrt(inner * inner - dy * dy) - 1 : -1;
        const int32_t first = std::max(int32_t(std::floor(outer - reach)), 0);
        const int32_t last = std::min(int32_t(std::ceil(outer + reach)), size - 1);
        for (int32_t j = first; j <= last; ++j) {
            const double dx = j - outer;
            if (std::fabs(dx) < hole) {
                // Jumps to the far side of the hole; the loop's own increment then lands on the
                // first column past it. With outer = 200 and hole = 149, j goes from 52 to 348 and
                // continues at 349.
                j = std::max(j, int32_t(std::ceil(outer + hole)) - 1);
                continue;
            }
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > outer || d < inner || (dx == 0 && dy == 0)) continue;
            // Position on the ring in sixths, matching applyPosition. At the top atan2 gives pi,
            // so an angle of 60 makes 6 + 5 = 11: sixth 5, fraction 0, which is yellow, a hue of
            // 60 degrees.
            const double h6 = (std::atan2(dx, dy) + kPi) * 3.0 / kPi + shift;
            const double whole = std::trunc(h6);
            uint8_t* p = row + size_t(j) * 4;
            ringColor(int32_t(whole), int32_t(std::lround((h6 - whole) * 255.0)), p);
            // Coverage from the distance to the nearer edge, which smooths the last pixel. At d =
            // 199.5 with outer = 200, w is 128, so a full channel becomes 128 with alpha 128.
            const long w = std::lround(std::min(d - inner, outer - d) * 255.0);
            if (w < 255) {
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * w / 255);
                p[3] = uint8_t(std::max(w, 0L));
            } else {
                p[3] = 255;
            }
        }
    }
    const int32_t side = g.squareSide;
    if (side < 2) return;
    const System::RGBA pure = Media::RGB8::fromHSV({hue, 1, 1});
    for (int32_t j = 0; j < side; ++j) {
        uint8_t* row = image.row(uint32_t(g.squareOffset + j)) + size_t(g.squareOffset) * 4;
        // 255 in the top row and 0 in the bottom one. Dividing by side - 1 is why sides under 2
        // have returned above.
        const double v = double(side - j - 1) / double(side - 1) * 255.0;
        for (int32_t i = 0; i < side; ++i) {
            const double s = double(i) / double(side - 1);
            uint8_t* p = row + size_t(i) * 4;
            // Blends from white to the pure hue by s, then scales by v. A channel that is 0 in the
            // pure hue gives 128 at s = 0.5 and v = 255.
            p[0] = roundByte(v * (1 + (pure.r - 1) * s));
            p[1] = roundByte(v * (1 + (pure.g - 1) * s));
            p[2] = roundByte(v * (1 + (pure.b - 1) * s));
            p[3] = 255;
        }
    }
}

// Rebuilds the image if its hue, angle or size is out of date and returns whether it did.
// Saturation and value are not compared, as they move just the mark. Dropping the bitmap makes
// procPaint create a new one from the new pixels.
bool EffectColorCircleControl::updateRingImage() {
    const int32_t size = geometry_.diameter;
    if (size <= 0) return false;
    if (ringImageHue_ == window_.hue && ringImageAngle_ == window_.colorCircleAngle &&
        ringImage_.width == uint32_t(size) && ringImage_.height == uint32_t(size))
        return false;
    buildRingImage(ringImage_, geometry_, window_.hue, window_.colorCircleAngle);
    ringImageHue_ = window_.hue;
    ringImageAngle_ = window_.colorCircleAngle;
    bitmap_.reset();
    return true;
}

// Returns 1 for the ring, 2 for the square and 0 for neither, from a point relative to the
// circle's corner. Both distances are negative inside their shape, and up to 8 pixels outside
// still counts. The nearer shape wins, the square on a tie.
int32_t EffectColorCircleControl::hitZone(int32_t px, int32_t py) const {
    const Geometry& g = geometry_;
    if (g.diameter <= 0) return 0;
    const double cx = px - g.diameter / 2.0, cy = py - g.diameter / 2.0;
    const int32_t d = int32_t(std::floor(std::sqrt(cx * cx + cy * cy)));
    const int32_t ring = std::abs(d - (g.diameter - g.ringWidth) / 2) - g.ringWidth / 2;
    const int32_t o = g.squareOffset, s = g.squareSide;
    const int32_t square = std::max({o - px, px - s - o, o - py, py - s - o});
    if (ring >= 9 && square >= 9) return 0;
    return ring < square ? 1 : 2;
}

void EffectColorCircleControl::setHover(int32_t zone) {
    if (zone == hoverZone_) return;
    hoverZone_ = zone;
    repaint();
}

void EffectColorCircleControl::procMouseMove(int32_t x, int32_t y) {
    // Kept during a drag as well, because endDrag works out the hover zone from it.
    lastX_ = x, lastY_ = y;
    if (dragMode_) return;
    setHover(hitZone(x - x0_, y - y0_));
}

void EffectColorCircleControl::procLButtonDown(int32_t x, int32_t y) {
    const int32_t zone = hitZone(x - x0_, y - y0_);
    if (zone == 0 || dragMode_) return;
    // Set before applyPosition, which picks ring or square by it. The zone then holds for the
    // whole drag, even when the pointer leaves it.
    dragMode_ = zone;
    pressX_ = x, pressY_ = y;
    mouse().beginDrag(x, y, mouse().currentCursor());
    window_.beginDragStep();
    applyPosition(x, y);
}

void EffectColorCircleControl::procMouseDrag(int32_t dx, int32_t dy) {
    if (!dragMode_) return;
    // dx and dy count from the press point, not from the previous event.
    lastX_ = pressX_ + dx, lastY_ = pressY_ + dy;
    applyPosition(lastX_, lastY_);
}

// Reached from both the button's release and the loss of capture. Clearing dragMode_ first makes a
// second call do nothing, so beginDragStep is matched by one endDragStep.
void EffectColorCircleControl::endDrag() {
    if (!dragMode_) return;
    dragMode_ = 0;
    window_.endDragStep();
    // No zone is -1, so setHover sees a change and repaints even if the pointer is where it was.
    hoverZone_ = -1;
    setHover(hitZone(lastX_ - x0_, lastY_ - y0_));
}

void EffectColorCircleControl::procLButtonUp(int32_t x, int32_t y) {
    lastX_ = x, lastY_ = y;
    endDrag();
}

void EffectColorCircleControl::procCaptureEnd() { endDrag(); }

void EffectColorCircleControl::procMouseLeave() {
    if (!dragMode_) setHover(0);
}

void EffectColorCircleControl::applyPosition(int32_t x, int32_t y) {
    const Geometry& g = geometry_;
    if (dragMode_ == 1) {
        const int32_t dx = x - x0_ - g.diameter / 2, dy = y - y0_ - g.diameter / 2;
        // The centre has no direction, so the hue stays as it is.
        if (dx == 0 && dy == 0) return;
        // Turns clockwise from the top, plus the circle's angle. The right-hand side at an angle
        // of 60 gives 0.25 + 0.167 + 1 = 1.417, and dropping the whole part leaves a hue of 0.417.
        const double turn = std::atan2(double(dx), double(-dy)) / (2 * kPi) + window_.colorCircleAngle / 360.0 + 1;
        window_.hue = float(turn - std::floor(turn));
    } else {
        const float span = float(g.squareSide - 1);
        // Clamped, so dragging beyond the square holds the value at its edge. The span of
        // squareSide - 1 matches the image, whose last column is full saturation.
        window_.saturation = std::clamp(float(x - x0_ - g.squareOffset) / span, 0.0f, 1.0f);
        window_.value = std::clamp(1.0f - float(y - y0_ - g.squareOffset) / span, 0.0f, 1.0f);
    }
    window_.color = Media::RGB8::fromHSV({window_.hue, window_.saturation, window_.value});
    window_.applyColor();
}

// Centres the circle in the new rectangle. The image is left alone: the next paint notices the
// changed diameter.
void EffectColorCircleControl::procMove() {
    const Window::Rect& r = fullRect();
    geometry_ = Geometry::of(r.w, r.h);
    x0_ = (r.w - geometry_.diameter) / 2;
    y0_ = (r.h - geometry_.diameter) / 2;
}

void EffectColorCircleControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    const Window::Rect& r = fullRect();
    Media::RenderTarget& d = drawing();
    // Translucent: over the background, so each repaint of the circle looks the same.
    d.fillRect(brush("Background"), 0, 0, float(r.w), float(r.h));
    d.fillRect(brush("Grouping"), 0, 0, float(r.w), float(r.h));
    const Geometry& g = geometry_;
    if (g.diameter <= 0) return;
    // Must come before the bitmap check, since it is what discards an outdated bitmap.
    updateRingImage();
    if (!bitmap_) bitmap_ = ringImage_.createRenderTargetBitmap(d.target(), D2D1_ALPHA_MODE_PREMULTIPLIED);
    const float size = float(g.diameter), x0 = float(x0_), y0 = float(y0_);
    d.drawBitmap(bitmap_->object, x0, y0, size, size);
    const float cx = x0 + size / 2, cy = y0 + size / 2;
    ID2D1RenderTarget* t = d.target();
    if (hoverZone_ == 1) {
        t->DrawEllipse(D2D1::Ellipse({cx, cy}, size / 2, size / 2), brush("AnchorHover"), 1.5f);
        const float inner = float(g.diameter - 2 * g.ringWidth) / 2;
        t->DrawEllipse(D2D1::Ellipse({cx, cy}, inner, inner), brush("AnchorHover"), 1.5f);
    } else if (hoverZone_ == 2) {
        const float k = float(g.squareSide) / 2 + 0.5f;
        t->DrawRectangle(D2D1::RectF(cx - k, cy - k, cx + k, cy + k), brush("AnchorHover"), 1.0f);
    }
    // The hue mark: a thin box across the middle of the ring.
    const double u = (window_.hue - window_.colorCircleAngle / 360.0) * 2 * kPi;
    // The inverse of applyPosition: a hue equal to the circle's angle gives u = 0 and the
    // direction 0, -1, the top of the ring.
    const float ux = float(std::sin(u)), uy = float(-std::cos(u));
    const float middle = float(g.diameter - g.ringWidth) / 2, half = float(g.ringWidth - 2) / 2;
    const float mx = cx + ux * middle, my = cy + uy * middle;
    // a runs along the radius and b across it, 1.5 pixels to either side; the corners go round in
    // order so that four lines close the box.
    const float ax = ux * half, ay = uy * half, bx = -uy * 1.5f, by = ux * 1.5f;
    const D2D1_POINT_2F corners[4] = {
        {mx - ax - bx, my - ay - by}, {mx + ax - bx, my + ay - by}, {mx + ax + bx, my + ay + by}, {mx - ax + bx, my - ay + by}};
    for (int i = 0; i < 4; ++i) t->DrawLine(corners[i], corners[(i + 1) % 4], brush("Anchor"), 2.0f);
    // The saturation/value mark.
    const float sx = (window_.saturation - 0.5f) * float(g.squareSide) + cx;
    const float sy = (0.5f - window_.value) * float(g.squareSide) + cy;
    // The wider stroke goes first, so it shows as an edge on both sides of the narrower one.
    t->DrawEllipse(D2D1::Ellipse({sx, sy}, 3.5f, 3.5f), brush("AnchorEdge"), 4.0f);
    t->DrawEllipse(D2D1::Ellipse({sx, sy}, 3.5f, 3.5f), brush("Anchor"), 2.0f);
}

}  // namespace Component
