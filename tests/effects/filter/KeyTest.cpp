// Chroma key, colour key, luminance key, edge extraction and the colour-range conversion that
// borrows the chroma key's map, read back against CPU references of the same formulas.
#include <cmath>

#include "CpuColor.h"
#include "effect/EffectService.h"
#include "effects/filter/ColorFilters.h"
#include "effects/filter/KeyFilters.h"

namespace {

using namespace Test;

template <class T>
std::shared_ptr<T> instance() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

void setColour(Effect::EffectItemColor& item, uint8_t r, uint8_t g, uint8_t b) {
    item.red = r, item.green = g, item.blue = b, item.none = 0;
}

// The chroma key map of one pixel: (deviation, U, V, key factor).
struct Key {
    float h, s, lenH, lenS, u, v;
    Key(uint8_t r, uint8_t g, uint8_t b, float hueRange, float saturationRange) {
        const Yuv3 q = yuvOf(r / 255.0f, g / 255.0f, b / 255.0f);
        h = std::atan2(q[2], q[1]) / 3.14159265f;
        s = std::max(std::sqrt(q[1] * q[1] + q[2] * q[2]), 0.001f);
        lenH = hueRange / 256, lenS = saturationRange * s / 256, u = q[1], v = q[2];
    }
    Float4 map(Float4 p) const {
        if (p[3] < 0.001f) return {};
        const Yuv3 q = yuvOf(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
        const float S = std::sqrt(q[1] * q[1] + q[2] * q[2]);
        const float d = std::fabs(std::atan2(q[2], q[1]) / 3.14159265f - h);
        const float dh = d < 1 ? d : 2 - d;
        const float eh = std::max(dh - lenH, 0.0f), es = std::max(std::fabs(S - s) - lenS, 0.0f);
        return {std::max(std::fabs(s - S) / s, 8 * eh), q[1], q[2], std::min(8 * (eh + es), 1.0f)};
    }
};

// The map as the GPU stores it, in the 16-bit float format: the colour correction divides by
// small deviations and would magnify finer values.
Image keyMap(const Image& source, const Key& key) {
    return map(source, [&](Float4 p) {
        Float4 m = key.map(p);
        for (float& v : m) v = halfOf(v);
        return m;
    });
}

// The erosion of the key factor (alpha of `m`) over the (2r + 1) square; outside counts 0.
float eroded(const Image& m, int x, int y, int r) {
    float sum = 0;
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) sum += m.at(x + i, y + j)[3];
    return std::max(1 + r * (sum * m.at(x, y)[3] / float((2 * r + 1) * (2 * r + 1)) - 1), 0.0f);
}

Image chromaReference(const Image& source, const Key& key, int r, bool correct, bool transparency) {
    const Image m = keyMap(source, key);
    Image out(source.w, source.h);
    for (int y = 0; y < source.h; ++y)
        for (int x = 0; x < source.w; ++x) {
            const Float4 k = m.at(x, y), p = source.at(x, y);
            if (k[3] < 0.001f) continue;
            float w = r >= 1 ? eroded(m, x, y, r) : k[3];
            w *= std::min(std::max(k[0], transparency ? 0.0f : 1.0f), 1.0f);
            const float e = k[0] * (correct ? 1.0f : 0.0f);
            Float4 c = p;
            if (e >= 0.001f && e < 1) {
                const Yuv3 q = yuvOf(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
                const float u = std::clamp(key.u + (k[1] - key.u) / e, -0.5f, 0.5f);
                const float v = std::clamp(key.v + (k[2] - key.v) / e, -0.5f, 0.5f);
                const Yuv3 rgb = rgbOf({q[0], u, v});
                c = {rgb[0] * p[3], rgb[1] * p[3], rgb[2] * p[3], p[3]};
            }
            for (int i = 0; i < 4; ++i) out(x, y)[i] = c[i] * w;
        }
    return out;
}

// A picture with greens near a green key, other colours and transparent pixels.
Image greenish(int w, int h) {
    Image image = pattern(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + 2 * y) % 3 == 0) {
                const float a = image(x, y)[3], t = float((x * 3 + y) % 7) / 7;
                image(x, y) = {a * 0.1f * t, a * (0.6f + 0.4f * t), a * 0.2f * (1 - t), a};
            }
    image(1, 1) = {};
    return image;
}

TEST(ChromaKeyFilter, CasesAgainstTheReference) {
    auto filter = instance<Effect::ChromaKeyFilter>();
    Render::RenderObject context;
    const Image source = greenish(12, 9);
    auto unchanged = upload(source);
    EXPECT_EQ(filter->filterVideo(context, unchanged), unchanged);  // no key colour

    setColour(filter->keyColor, 30, 200, 40);
    struct Case {
        const char* what;
        float hue, saturation, border;
        int rounded;
        bool correct, transparency;
    };
    const Case cases[] = {
        {"defaults with a key", 16, 96, 1, 1, false, false},
        {"no ranges still keys softly", 0, 0, 0, 0, false, false},
        {"border 0 without erosion", 40, 120, 0, 0, false, false},
        {"border 0.5 rounds to 1", 40, 120, 0.5f, 1, false, false},
        {"wide erosion", 40, 120, 3, 3, false, false},
        {"transparency correction", 40, 120, 0, 0, false, true},
        {"colour correction", 60, 200, 1, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        filter->hueRange.setValue(c.hue, 0);
        filter->saturationRange.setValue(c.saturation, 0);
        filter->border.maximum = 800;
        filter->border.values[0] = int32_t(std::lround(c.border * filter->border.scale));
        filter->colorCorrect.value = c.correct;
        filter->transparencyCorrect.value = c.transparency;
        Image expected = chromaReference(source, Key(30, 200, 40, c.hue, c.saturation), c.rounded, c.correct,
                                         c.transparency);
        EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), expected), 6e-3f);
    }
}

TEST(ChromaKeyFilter, HueSeamAndColourCorrectionBounds) {
    auto filter = instance<Effect::ChromaKeyFilter>();
    Render::RenderObject context;
    // A key just above the -U axis and a pixel just below it: their hues differ by almost two
    // half turns one way and very little the other.
    const Yuv3 above = rgbOf({0.4f, -0.3f, 0.01f}), below = rgbOf({0.4f, -0.3f, -0.01f});
    auto byte = [](float x) { return uint8_t(std::lround(std::clamp(x, 0.0f, 1.0f) * 255)); };
    setColour(filter->keyColor, byte(above[0]), byte(above[1]), byte(above[2]));
    filter->border.setValue(0, 0);
    Image pixel = filled(1, 1, {below[0], below[1], below[2], 1});
    EXPECT_LT(download(filter->filterVideo(context, upload(pixel)))(0, 0)[3], 0.05f);

    // Colour correction never leaves U, V outside -0.5..0.5.
    setColour(filter->keyColor, 0, 255, 0);
    filter->colorCorrect.value = 1;
    filter->hueRange.setValue(200, 0);
    filter->saturationRange.setValue(256, 0);
    Image result = download(filter->filterVideo(context, upload(greenish(10, 10))));
    for (const Float4& p : result.px)
        if (p[3] > 0.01f) {
            const Yuv3 q = yuvOf(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
            EXPECT_LE(std::fabs(q[1]), 0.51f);
            EXPECT_LE(std::fabs(q[2]), 0.51f);
        }
}

TEST(ColorKeyFilter, HardKeyAndErosion) {
    auto filter = instance<Effect::ColorKeyFilter>();
    Render::RenderObject context;
    const Image source = greenish(11, 8);
    auto unchanged = upload(source);
    EXPECT_EQ(filter->filterVideo(context, unchanged), unchanged);
    setColour(filter->keyColor, 20, 200, 30);
    const Yuv3 key = yuvOf(20 / 255.0f, 200 / 255.0f, 30 / 255.0f);
    for (int r : {0, 1, 2}) {
        SCOPED_TRACE(r);
        filter->border.setValue(r, 0);
        filter->luminanceRange.setValue(600, 0);
        filter->differenceRange.setValue(500, 0);
        Image mask = map(source, [&](Float4 p) {
            if (p[3] < 0.001f) return Float4{};
            const Yuv3 q = yuvOf(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
            const float len[3] = {600 / 4096.0f, 500 / 4096.0f, 500 / 4096.0f};
            int count = 0;
            for (int i = 0; i < 3; ++i) count += std::fabs(q[i] - key[i]) >= len[i];
            return Float4{0, 0, 0, count > 0 ? 1.0f : 0.0f};
        });
        Image expected = source;
        for (int y = 0; y < source.h; ++y)
            for (int x = 0; x < source.w; ++x) {
                const float m = mask(x, y)[3];
                const float a = r == 0 ? m : m < 0.001f ? 0 : eroded(mask, x, y, r);
                for (float& v : expected(x, y)) v *= a;
            }
        Image result = download(filter->filterVideo(context, upload(source)));
        EXPECT_LT(maxDifference(result, expected), 3e-3f);
        if (r == 0)  // a hard edge: every pixel is either kept whole or gone
            for (size_t i = 0; i < result.px.size(); ++i)
                EXPECT_TRUE(result.px[i][3] == 0 || std::fabs(result.px[i][3] - source.px[i][3]) < 2e-3f);
    }
}

TEST(LuminanceKeyFilter, SixModes) {
    auto filter = instance<Effect::LuminanceKeyFilter>();
    Render::RenderObject context;
    Image source(16, 1);
    for (int x = 0; x < 16; ++x) source(x, 0) = {x / 15.0f * 0.8f, x / 15.0f * 0.8f, x / 15.0f * 0.8f, 0.8f};
    source(0, 0) = {0.0003f, 0, 0, 0.0005f};
    filter->reference.setValue(2048, 0);
    filter->range.setValue(800, 0);
    const float o = 0.5f, r = 800 / 4096.0f;
    for (int mode = 0; mode < 6; ++mode) {
        SCOPED_TRACE(mode);
        filter->mode.value = mode;
        Image expected = map(source, [&](Float4 p) {
            if (p[3] < 0.001f) return p;
            const float y = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / p[3], d = std::fabs(y - o);
            const float f[] = {(y - o) / r + 1, (o - y) / r + 1, 1 - d / r, d <= r ? 1.0f : 0.0f, d / r,
                               d >= r ? 1.0f : 0.0f};
            const float k = saturated(f[mode]);
            return Float4{p[0] * k, p[1] * k, p[2] * k, p[3] * k};
        });
        EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), expected), 3e-3f);
    }
}

Image edgeReference(const Image& s, int what, float limit, float ratio, Float4 colour) {
    Image out(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            float gx[3] = {}, gy[3] = {};
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const Float4 t = s.at(std::clamp(x + i, 0, s.w - 1), std::clamp(y + j, 0, s.h - 1));
                    Yuv3 v = yuvOf(t[0], t[1], t[2]);
                    if (what == 1) v = {v[0], 0, 0};
                    if (what == 2) v = {t[3], 0, 0};
                    for (int c = 0; c < 3; ++c) gx[c] += float(i) * v[c], gy[c] += float(j) * v[c];
                }
            float g = 0;
            for (int c = 0; c < 3; ++c) g += std::sqrt(gx[c] * gx[c] + gy[c] * gy[c]);
            const float e = saturated((g - limit) * ratio) * s.at(x, y)[3];
            for (int c = 0; c < 4; ++c) out(x, y)[c] = colour[c] * e;
        }
    return out;
}

TEST(EdgeFilter, ThreeQuantitiesThresholdsAndTheFlatImage) {
    auto filter = instance<Effect::EdgeFilter>();
    Render::RenderObject context;
    const Image source = pattern(9, 7);
    setColour(filter->color, 255, 128, 0);
    const Float4 colour{1, 128 / 255.0f, 0, 1};
    struct Case {
        bool luminance, alpha;
        int what;
        float threshold;
    };
    for (const Case& c : {Case{true, false, 1, 0}, Case{false, true, 2, 20}, Case{false, false, 0, 10},
                          Case{true, false, 1, -30}}) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.threshold);
        filter->luminanceEdge.value = c.luminance;
        filter->alphaEdge.value = c.alpha;
        filter->threshold.setValue(c.threshold, 0);
        filter->strength.setValue(150, 0);
        Image expected = edgeReference(source, c.what, c.threshold / 100, 1.5f, colour);
        EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), expected), 6e-3f);
    }
    // A flat opaque picture has no edges, not even at its border; a negative threshold colours it.
    const Image flat = filled(6, 5, {0.2f, 0.6f, 0.4f, 1});
    filter->threshold.setValue(0, 0);
    EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(flat))), filled(6, 5, {})), 1e-4f);
    filter->threshold.setValue(-20, 0);
    filter->strength.setValue(200, 0);
    const float e = 0.4f;
    EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(flat))),
                            filled(6, 5, {colour[0] * e, colour[1] * e, 0, e})),
              3e-3f);
}

TEST(EdgeFilter, TheTwoChecksExcludeEachOther) {
    auto filter = instance<Effect::EdgeFilter>();
    EXPECT_TRUE(filter->luminanceEdge.notify && filter->alphaEdge.notify);
    Effect::ItemEvent event;
    event.type = Effect::ItemEvent::kItemEdited;
    filter->alphaEdge.value = 1;  // switched on while the luminance check is on
    event.item = &filter->alphaEdge;
    EXPECT_TRUE(filter->onItemEvent(event));
    EXPECT_EQ(filter->luminanceEdge.value, 0);
    filter->luminanceEdge.value = 1;
    event.item = &filter->luminanceEdge;
    EXPECT_TRUE(filter->onItemEvent(event));
    EXPECT_EQ(filter->alphaEdge.value, 0);
    EXPECT_EQ(filter->luminanceEdge.value, 1);
    event.type = Effect::ItemEvent::kFileDropped;
    EXPECT_FALSE(filter->onItemEvent(event));
}

Image colorChangeReference(const Image& source, const Key& key, Yuv3 before, Yuv3 after, int r) {
    const Image m = keyMap(source, key);
    Image out(source.w, source.h);
    before[0] = std::max(before[0], 0.001f);
    for (int y = 0; y < source.h; ++y)
        for (int x = 0; x < source.w; ++x) {
            const Float4 p = source.at(x, y), k = m.at(x, y);
            if (p[3] < 0.001f) continue;
            const float Y = yuvOf(p[0] / p[3], p[1] / p[3], p[2] / p[3])[0];
            const float f = r >= 1 ? eroded(m, x, y, r) : k[3];
            const float yt = Y * after[0] / std::max(Y, before[0]);
            const Yuv3 rgb = rgbOf({yt + f * (Y - yt), after[1] + f * (k[1] - after[1]), after[2] + f * (k[2] - after[2])});
            out(x, y) = {rgb[0] * p[3], rgb[1] * p[3], rgb[2] * p[3], p[3]};
        }
    return out;
}

TEST(ColorChangeFilter, CasesAgainstTheReference) {
    auto filter = instance<Effect::ColorChangeFilter>();
    Render::RenderObject context;
    const Image source = greenish(10, 8);
    auto unchanged = upload(source);
    EXPECT_EQ(filter->filterVideo(context, unchanged), unchanged);  // before colour unset

    struct Case {
        const char* what;
        uint8_t before[3], after[3];
        int border;
    };
    const Case cases[] = {
        {"green to blue", {30, 200, 40}, {20, 40, 220}, 0},
        {"with erosion", {30, 200, 40}, {200, 40, 20}, 2},
        {"the same colour caps the luminance", {30, 200, 40}, {30, 200, 40}, 0},
        {"a black before colour", {0, 0, 0}, {255, 255, 255}, 1},
    };
    filter->hueRange.setValue(40, 0);
    filter->saturationRange.setValue(150, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setColour(filter->before, c.before[0], c.before[1], c.before[2]);
        setColour(filter->after, c.after[0], c.after[1], c.after[2]);
        filter->border.setValue(c.border, 0);
        Image expected = colorChangeReference(source, Key(c.before[0], c.before[1], c.before[2], 40, 150),
                                              yuvOf(c.before[0] / 255.0f, c.before[1] / 255.0f, c.before[2] / 255.0f),
                                              yuvOf(c.after[0] / 255.0f, c.after[1] / 255.0f, c.after[2] / 255.0f),
                                              c.border);
        EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), expected), 6e-3f);
    }
}

}  // namespace
