#pragma once
// SVG gradients as bitmaps of their colours, for the gradients whose stops are see-through: not
// every Direct2D's gradient brushes keep the stops' alpha, while bitmaps keep theirs everywhere.
// A linear gradient is a one-row ramp along its line; a radial one a picture of its circle, made
// once per gradient and size and kept for one drawing. Both brushes are placed without turning,
// in a `frame` (the brush's space to user space): some Direct2D bitmap brushes draw nothing once
// turned, so the caller fills the shape moved into that frame.
#include <d2d1_1.h>
#include <d2d1_1helper.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

namespace Media::SvgGradient {

enum class Spread { kPad, kReflect, kRepeat };

// The brush of a linear gradient from a to b in gradient units; `transform` takes gradient units
// to user space. Null where the line has no length or the frame cannot be inverted.
Microsoft::WRL::ComPtr<ID2D1Brush> linearRamp(ID2D1RenderTarget* target, const std::vector<D2D1_GRADIENT_STOP>& stops,
                                              D2D1_POINT_2F a, D2D1_POINT_2F b, float opacity,
                                              const D2D1::Matrix3x2F& transform, D2D1::Matrix3x2F& frame);

// A radial gradient in gradient units: its circle, its focus and how it goes on past the circle.
struct Radial {
    D2D1_POINT_2F centre{}, focus{};
    float radius = 0;
    Spread spread = Spread::kPad;
};

// The pictures of radial gradients made during one drawing, each kept for the shapes that share
// its gradient at the same size.
class RadialPictures {
public:
    // The brush of the gradient `key` (the element that holds it): `transform` takes gradient
    // units to user space, `world` user space to pixels (the picture's resolution follows it),
    // and `bounds` is the painted shape's box in user space (how far a reflected or repeated
    // gradient must reach). Null where the frame cannot be inverted or no bitmap can be made.
    Microsoft::WRL::ComPtr<ID2D1Brush> brush(ID2D1RenderTarget* target, const void* key,
                                             const std::vector<D2D1_GRADIENT_STOP>& stops, const Radial& radial,
                                             float opacity, const D2D1::Matrix3x2F& transform,
                                             const D2D1::Matrix3x2F& world, const D2D1_RECT_F& bounds,
                                             D2D1::Matrix3x2F& frame);

private:
    struct Picture {
        const void* key;
        int side, reach;
        D2D1_POINT_2F focus;
        Spread spread;
        std::vector<D2D1_GRADIENT_STOP> stops;
        Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
    };
    std::vector<Picture> pictures_;
};

}  // namespace Media::SvgGradient
