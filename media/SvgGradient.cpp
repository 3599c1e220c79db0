#include "media/SvgGradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using Microsoft::WRL::ComPtr;

namespace Media::SvgGradient {
namespace {

// Periods of a reflected or repeated radial gradient that its picture reaches at most.
constexpr int kMaxRadialReach = 41;
// A radial picture's side in pixels at most, and the colours of its lookup ramp.
constexpr int kMaxRadialSide = 1024;
constexpr uint32_t kRadialRampColours = 1024;
// A focus on or past the circle is moved just inside it: on the circle the gradient has no value
// on the far side of the tangent.
constexpr float kFocusLimit = 0.998f;

const D2D1_BITMAP_PROPERTIES kPremultipliedBgra{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};

// The longest side a unit square takes under the matrix (within a factor of the square root of 2).
float largestStretch(const D2D1::Matrix3x2F& m) {
    return std::fmax(std::hypot(m._11, m._12), std::hypot(m._21, m._22));
}

float spreadOffset(float t, Spread spread) {
    if (std::isnan(t)) return 0;
    switch (spread) {
        case Spread::kRepeat: return t - std::floor(t);
        case Spread::kReflect: {
            const float m = std::fmod(t, 2.0f);
            return m > 1 ? 2 - m : m;
        }
        default: return std::clamp(t, 0.0f, 1.0f);
    }
}

// The colours of the stops at `count` evenly spaced offsets from 0 to 1 (at the middle of each
// step), premultiplied BGRA bytes. Colours are interpolated as the gradient brushes do.
std::vector<uint8_t> rampPixels(const std::vector<D2D1_GRADIENT_STOP>& stops, uint32_t count) {
    std::vector<uint8_t> pixels(size_t(count) * 4);
    size_t next = 0;
    for (uint32_t i = 0; i < count && !stops.empty(); ++i) {
        const float t = (float(i) + 0.5f) / float(count);
        while (next < stops.size() && stops[next].position <= t) ++next;
        D2D1_COLOR_F c = next == 0 ? stops[0].color : stops[next - 1].color;
        if (next > 0 && next < stops.size()) {
            const D2D1_GRADIENT_STOP &low = stops[next - 1], &high = stops[next];
            const float span = high.position - low.position, k = span > 0 ? (t - low.position) / span : 1;
            c = {low.color.r + (high.color.r - low.color.r) * k, low.color.g + (high.color.g - low.color.g) * k,
                 low.color.b + (high.color.b - low.color.b) * k, low.color.a + (high.color.a - low.color.a) * k};
        }
        auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        uint8_t* p = &pixels[size_t(i) * 4];
        p[0] = byte(c.b * c.a), p[1] = byte(c.g * c.a), p[2] = byte(c.r * c.a), p[3] = byte(c.a);
    }
    return pixels;
}

// Where on a radial gradient a point lies: 0 at the focus, 1 on the circle, beyond 1 outside it.
// The point and the focus are in the circle's own units (centre 0, radius 1); the focus lies inside.
float radialOffset(D2D1_POINT_2F point, D2D1_POINT_2F focus) {
    // The ray from the focus through the point meets the circle at focus + s·d; the offset is 1/s.
    const float dx = point.x - focus.x, dy = point.y - focus.y;
    const float dd = dx * dx + dy * dy;
    if (!(dd > 0)) return 0;
    const float fd = focus.x * dx + focus.y * dy, ff = focus.x * focus.x + focus.y * focus.y;
    return dd / (-fd + std::sqrt(fd * fd + dd * std::fmax(1 - ff, 0.0f)));
}

}  // namespace

ComPtr<ID2D1Brush> linearRamp(ID2D1RenderTarget* target, const std::vector<D2D1_GRADIENT_STOP>& stops, D2D1_POINT_2F a,
                              D2D1_POINT_2F b, float opacity, const D2D1::Matrix3x2F& transform,
                              D2D1::Matrix3x2F& frame) {
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    if (!(length > 0) || stops.empty()) return nullptr;
    const UINT32 count = UINT32(std::clamp<size_t>(stops.size() * 128, 256, 8192));
    const std::vector<uint8_t> pixels = rampPixels(stops, count);
    ComPtr<ID2D1Bitmap> bitmap;
    if (FAILED(target->CreateBitmap({count, 1}, pixels.data(), count * 4, kPremultipliedBgra, &bitmap))) return nullptr;
    // The frame: x along the line from a, y across it, in gradient units.
    const float ex = (b.x - a.x) / length, ey = (b.y - a.y) / length;
    frame = D2D1::Matrix3x2F(ex, ey, -ey, ex, a.x, a.y) * transform;
    if (!frame.IsInvertible()) return nullptr;
    // Bitmap pixels (0..count, 0..1) onto the line's length; rows clamped across it.
    const D2D1_BRUSH_PROPERTIES placed{opacity, D2D1::Matrix3x2F::Scale(length / float(count), length)};
    ComPtr<ID2D1BitmapBrush> brush;
    if (FAILED(target->CreateBitmapBrush(bitmap.Get(),
                                         D2D1::BitmapBrushProperties(D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                                                     D2D1_BITMAP_INTERPOLATION_MODE_LINEAR),
                                         placed, &brush)))
        return nullptr;
    return brush;
}

ComPtr<ID2D1Brush> RadialPictures::brush(ID2D1RenderTarget* target, const void* key,
                                         const std::vector<D2D1_GRADIENT_STOP>& stops, const Radial& radial,
                                         float opacity, const D2D1::Matrix3x2F& transform,
                                         const D2D1::Matrix3x2F& world, const D2D1_RECT_F& bounds,
                                         D2D1::Matrix3x2F& frame) {
    if (!(radial.radius > 0) || stops.empty()) return nullptr;
    // The frame: the circle's own units (centre 0, radius 1) in user space.
    frame = D2D1::Matrix3x2F::Scale(radial.radius, radial.radius) *
            D2D1::Matrix3x2F::Translation(radial.centre.x, radial.centre.y) * transform;
    D2D1::Matrix3x2F inverse = frame;
    if (!inverse.Invert()) return nullptr;
    D2D1_POINT_2F focus{(radial.focus.x - radial.centre.x) / radial.radius,
                        (radial.focus.y - radial.centre.y) / radial.radius};
    if (!(std::isfinite(focus.x) && std::isfinite(focus.y))) focus = {0, 0};
    if (const float away = std::hypot(focus.x, focus.y); away > kFocusLimit)
        focus = {focus.x * kFocusLimit / away, focus.y * kFocusLimit / away};
    // A padded gradient is its last colour past the circle, as the picture's clamped edges are; a
    // reflected or repeated one is drawn out as far as the shape reaches.
    int reach = 1;
    if (radial.spread != Spread::kPad) {
        float farthest = 1;
        for (const D2D1_POINT_2F corner : {D2D1::Point2F(bounds.left, bounds.top), D2D1::Point2F(bounds.right, bounds.top),
                                           D2D1::Point2F(bounds.left, bounds.bottom), D2D1::Point2F(bounds.right, bounds.bottom)}) {
            const D2D1_POINT_2F p = inverse.TransformPoint(corner);
            farthest = std::fmax(farthest, std::fmax(std::fabs(p.x), std::fabs(p.y)));
        }
        reach = int(std::ceil(std::fmin(farthest, float(kMaxRadialReach))));
    }
    // About two picture pixels to a pixel of the drawing across the circle's width.
    const float pixels = 4 * float(reach) * largestStretch(frame * world);
    const int side = std::isfinite(pixels) ? std::clamp(int(std::ceil(pixels)), 16, kMaxRadialSide) : kMaxRadialSide;
    const float extent = float(reach) + 1.0f / 16;  // a margin past the circle or the last period
    const float step = 2 * extent / float(side);

    auto found = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) {
        return p.key == key && p.side == side && p.reach == reach && p.spread == radial.spread &&
               p.focus.x == focus.x && p.focus.y == focus.y && p.stops.size() == stops.size() &&
               std::equal(stops.begin(), stops.end(), p.stops.begin(), [](const auto& a, const auto& b) {
                   return a.position == b.position && a.color.r == b.color.r && a.color.g == b.color.g &&
                          a.color.b == b.color.b && a.color.a == b.color.a;
               });
    });
    if (found == pictures_.end()) {
        const std::vector<uint8_t> ramp = rampPixels(stops, kRadialRampColours);
        std::vector<uint32_t> pixels(size_t(side) * size_t(side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const D2D1_POINT_2F p{-extent + (float(x) + 0.5f) * step, -extent + (float(y) + 0.5f) * step};
                const float t = spreadOffset(radialOffset(p, focus), radial.spread);
                const size_t i = std::min<size_t>(kRadialRampColours - 1, size_t(t * float(kRadialRampColours)));
                std::memcpy(&pixels[size_t(y) * size_t(side) + size_t(x)], &ramp[i * 4], 4);
            }
        ComPtr<ID2D1Bitmap> bitmap;
        if (FAILED(target->CreateBitmap(D2D1::SizeU(UINT32(side), UINT32(side)), pixels.data(), UINT32(side) * 4,
                                        kPremultipliedBgra, &bitmap)))
            return nullptr;
        pictures_.push_back({key, side, reach, focus, radial.spread, stops, bitmap});
        found = pictures_.end() - 1;
    }
    // Picture pixels (0..side) onto the circle's units (-extent..extent).
    const D2D1_BRUSH_PROPERTIES placed{opacity, D2D1::Matrix3x2F::Scale(step, step) *
                                                    D2D1::Matrix3x2F::Translation(-extent, -extent)};
    ComPtr<ID2D1BitmapBrush> brush;
    if (FAILED(target->CreateBitmapBrush(found->bitmap.Get(),
                                         D2D1::BitmapBrushProperties(D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                                                     D2D1_BITMAP_INTERPOLATION_MODE_LINEAR),
                                         placed, &brush)))
        return nullptr;
    return brush;
}

}  // namespace Media::SvgGradient
