#pragma once
// CPU references of the colour and key filters: the luminance and colour differences and back.
#include <algorithm>
#include <array>
#include <cmath>

#include "CpuImage.h"

namespace Test {

using Yuv3 = std::array<float, 3>;

inline Yuv3 yuvOf(float r, float g, float b) {
    return {0.299f * r + 0.587f * g + 0.114f * b, -0.169f * r - 0.331f * g + 0.5f * b,
            0.5f * r - 0.419f * g - 0.081f * b};
}
inline Yuv3 rgbOf(const Yuv3& q) {
    return {q[0] + 1.402f * q[2], q[0] - 0.344f * q[1] - 0.714f * q[2], q[0] + 1.772f * q[1]};
}
// A value as the 16-bit float effect format stores it (nearest of 11 significant bits).
inline float halfOf(float x) {
    if (x == 0) return 0;
    int e = 0;
    std::frexp(x, &e);
    const float scale = std::ldexp(1.0f, 11 - std::max(e, -13));
    return std::nearbyint(x * scale) / scale;
}
inline float saturated(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Applies f to the straight colour of pixels with alpha 0.001 and above and premultiplies again.
template <class F>
Image straight(const Image& source, F f) {
    return map(source, [&](Float4 p) {
        if (p[3] < 0.001f) return p;
        Float4 c = f(Float4{p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]});
        return Float4{c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]};
    });
}

}  // namespace Test
