#pragma once
// CPU pictures for the filter tests: upload, read-back and the reference box passes.
#include <cmath>
#include <functional>
#include <vector>

#include "effect/EffectBase.h"
#include "media/GpuFixture.h"

namespace Test {

struct Image {
    int w = 0, h = 0;
    std::vector<Float4> px;

    Image() = default;
    Image(int width, int height) : w(width), h(height), px(size_t(width) * height) {}
    // Transparent outside.
    Float4 at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? Float4{} : px[size_t(y) * w + x]; }
    Float4& operator()(int x, int y) { return px[size_t(y) * w + x]; }
};

inline Effect::EffectBase::Buffer upload(const Image& image) {
    return Effect::EffectBase::Buffer(makeBuffer(uint32_t(image.w), uint32_t(image.h), image.px));
}

inline Image download(const Effect::EffectBase::Buffer& buffer) {
    Image image(int(buffer->width), int(buffer->height));
    image.px = readBack(buffer->texture.Get());
    return image;
}

// A premultiplied test picture with varied colour and alpha (values that halves keep exactly enough).
inline Image pattern(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float a = float((x * 7 + y * 3) % 5 + 1) / 5;
            image(x, y) = {a * float((x * 5) % 8) / 8, a * float((y * 3) % 8) / 8, a * float((x + y) % 4) / 4, a};
        }
    return image;
}

inline Image filled(int w, int h, Float4 colour) {
    Image image(w, h);
    for (auto& p : image.px) p = colour;
    return image;
}

// The circle figure's n x n picture: a disc n - 1 across on the picture's centre, so that its rim
// runs through the centres of the outer pixels. Coverage of pixel (i, j), 4 x 4 samples; 0 outside.
inline float circleCoverage(int i, int j, int n) {
    if (i < 0 || j < 0 || i >= n || j >= n) return 0;
    const float centre = float(n) / 2, radius = float(n - 1) / 2;
    int covered = 0;
    for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 4; ++a) {
            float u = (float(i) + (float(a) + 0.5f) / 4 - centre) / radius;
            float v = (float(j) + (float(b) + 0.5f) / 4 - centre) / radius;
            covered += u * u + v * v <= 1;
        }
    return float(covered) / 16;
}

// A picture a masked result should equal, and how far each pixel may stray. Pixels the rim of a
// drawn figure crosses get the whole step between inside and outside as slack: how they are
// smoothed is the drawing's own (Direct2D under Wine draws them whole or not at all).
struct Reference {
    Image image, slack;
    Reference(int w, int h) : image(w, h), slack(w, h) {}
    // Pixel (x, y) mixes `inside` and `outside` by the coverage m.
    void mix(int x, int y, Float4 inside, Float4 outside, float m) {
        const bool rim = m > 0 && m < 1;
        for (int c = 0; c < 4; ++c) {
            image(x, y)[c] = inside[c] * m + outside[c] * (1 - m);
            slack(x, y)[c] = rim ? std::fabs(inside[c] - outside[c]) : 0;
        }
    }
};

// One box pass of radius r along x (axis 0) or y (axis 1); mode 0 grows by 2r, 1 reads transparency
// outside, 2 repeats the edge.
inline Image boxPass(const Image& s, int r, int axis, int mode) {
    if (r <= 0) return s;
    Image d(mode == 0 && axis == 0 ? s.w + 2 * r : s.w, mode == 0 && axis == 1 ? s.h + 2 * r : s.h);
    for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < d.w; ++x) {
            Float4 sum{};
            int c = axis == 0 ? x : y;
            int first = mode == 0 ? c - 2 * r : c - r, last = mode == 0 ? c : c + r;
            for (int k = first; k <= last; ++k) {
                int kk = mode == 2 ? std::min(std::max(k, 0), (axis == 0 ? s.w : s.h) - 1) : k;
                Float4 t = axis == 0 ? s.at(kk, y) : s.at(x, kk);
                for (int i = 0; i < 4; ++i) sum[i] += t[i];
            }
            for (int i = 0; i < 4; ++i) d(x, y)[i] = sum[i] / float(2 * r + 1);
        }
    return d;
}

// The shared blur's reference: vertical and horizontal halves, then the other halves.
inline Image blurReference(Image s, int h, int v, int mode) {
    s = boxPass(s, v - v / 2, 1, mode);
    s = boxPass(s, h - h / 2, 0, mode);
    s = boxPass(s, v / 2, 1, mode);
    return boxPass(s, h / 2, 0, mode);
}

inline Image map(const Image& s, const std::function<Float4(Float4)>& f) {
    Image d = s;
    for (auto& p : d.px) p = f(p);
    return d;
}

// The largest difference of any channel; sizes must match.
inline float maxDifference(const Image& a, const Image& b) {
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.h, b.h);
    if (a.w != b.w || a.h != b.h) return INFINITY;
    float m = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        for (int c = 0; c < 4; ++c) m = std::max(m, std::fabs(a.px[i][c] - b.px[i][c]));
    return m;
}

// The largest difference from the reference beyond each pixel's slack.
inline float maxDifference(const Image& a, const Reference& r) {
    EXPECT_EQ(a.w, r.image.w);
    EXPECT_EQ(a.h, r.image.h);
    if (a.w != r.image.w || a.h != r.image.h) return INFINITY;
    float m = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        for (int c = 0; c < 4; ++c)
            m = std::max(m, std::fabs(a.px[i][c] - r.image.px[i][c]) - r.slack.px[i][c]);
    return m;
}

}  // namespace Test
