// Glow, bloom, flash, diffusion, light and colour shift: sizes, light extraction and colour,
// compose modes and shift kinds, read back against CPU references of the same formulas.
#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/filter/LightFilters.h"

namespace {

using namespace Test;

template <class T>
std::shared_ptr<T> instance() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

// The light extraction of both glow and bloom.
Float4 extract(Float4 p, float threshold, float gain) {
    float w = std::max(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] - threshold, 0.0f) * gain;
    return {std::min(w * p[0], gain), std::min(w * p[1], gain), std::min(w * p[2], gain), std::min(w, 1.0f)};
}

// Blend state 12: colours add, alpha over.
Float4 addLight(Float4 d, Float4 s) { return {d[0] + s[0], d[1] + s[1], d[2] + s[2], s[3] + d[3] * (1 - s[3])}; }

// Places an image in the middle of a larger transparent one.
Image centred(const Image& s, int w, int h) {
    Image d(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d(x, y) = s.at(x - (w - s.w) / 2, y - (h - s.h) / 2);
    return d;
}

TEST(GlowFilter, SizesLightOnlyAndLightColour) {
    auto glow = instance<Effect::GlowFilter>();
    Render::RenderObject context;
    glow->spread.setValue(50, 0);
    EXPECT_EQ(glow->filterVideo(context, upload(filled(100, 100, {1, 1, 1, 1})))->width, 202u);
    glow->fixedSize.value = 1;
    EXPECT_EQ(glow->filterVideo(context, upload(filled(100, 100, {1, 1, 1, 1})))->width, 100u);
    glow->fixedSize.value = 0;

    // "拡散" 0, "通常", no softening: the light is added twice, recoloured when "光色" is set.
    const Image source = pattern(6, 5);
    glow->spread.setValue(0, 0);
    glow->blurSize.setValue(0, 0);
    glow->shape.value = 0;
    glow->strength.setValue(1, 0);  // keeps the light below 2, where halves hold 3 decimals
    glow->threshold.setValue(20, 0);
    const float gain = 0.01f * 32 * 4;
    for (bool coloured : {false, true}) {
        SCOPED_TRACE(coloured);
        glow->lightColor.none = coloured ? 0 : 1;
        glow->lightColor.red = 255, glow->lightColor.green = 0, glow->lightColor.blue = 0;
        glow->lightOnly.value = 1;
        Image expected = map(source, [&](Float4 p) {
            Float4 l = extract(p, 0.2f, gain);
            if (coloured) l = {l[3], 0, 0, l[3]};
            return addLight(addLight({}, l), l);
        });
        EXPECT_LT(maxDifference(download(glow->filterVideo(context, upload(source))), expected), 4e-3f);
    }
    // Without "光成分のみ" the image is laid in with its colours added.
    glow->lightColor.none = 1;
    glow->lightOnly.value = 0;
    glow->threshold.setValue(200, 0);  // extracts nothing
    EXPECT_LT(maxDifference(download(glow->filterVideo(context, upload(source))), source), 3e-3f);
}

TEST(GlowFilter, RaysSpreadAlongTheAngle) {
    auto glow = instance<Effect::GlowFilter>();
    Render::RenderObject context;
    Image dot = filled(21, 21, {0, 0, 0, 0});
    dot(10, 10) = {1, 1, 1, 1};
    glow->shape.value = 6;  // "ライン": one line at the angle + 90
    glow->angle.setValue(0, 0);
    glow->spread.setValue(8, 0);
    glow->blurSize.setValue(0, 0);
    glow->threshold.setValue(0, 0);
    glow->lightOnly.value = 1;
    glow->fixedSize.value = 1;
    auto rays = download(glow->filterVideo(context, upload(dot)));
    EXPECT_GT(rays(6, 10)[3], 0.0f);   // along the row
    EXPECT_GT(rays(14, 10)[3], 0.0f);
    EXPECT_EQ(rays(10, 6)[3], 0.0f);   // not along the column
    glow->spread.setValue(0, 0);
    EXPECT_EQ(download(glow->filterVideo(context, upload(dot)))(10, 10)[3], 0.0f);  // no rays at all
}

TEST(BloomFilter, FourBlursOfTheLightOverTheImage) {
    auto bloom = instance<Effect::BloomFilter>();
    Render::RenderObject context;
    const Image source = pattern(6, 6);
    bloom->spread.setValue(10, 0);
    bloom->threshold.setValue(10, 0);
    bloom->strength.setValue(200, 0);
    // Radii 10, 5, 2, 1 at "拡散速度" 0.
    const float gain = 1.25f * (3 * 2 - 2);
    Image light = map(source, [&](Float4 p) { return extract(p, 0.1f, gain); });
    Image expected = centred(source, 26, 26);
    for (int r : {10, 5, 2, 1}) {
        Image blurred = centred(blurReference(light, r, r, 0), 26, 26);
        for (size_t i = 0; i < expected.px.size(); ++i) expected.px[i] = addLight(expected.px[i], blurred.px[i]);
    }
    EXPECT_LT(maxDifference(download(bloom->filterVideo(context, upload(source))), expected), 5e-3f);
    bloom->fixedSize.value = 1;
    EXPECT_EQ(bloom->filterVideo(context, upload(source))->width, 6u);
}

TEST(FlashFilter, GrowthStrengthAndModes) {
    auto flash = instance<Effect::FlashFilter>();
    Render::RenderObject context;
    auto grown = flash->filterVideo(context, upload(filled(100, 100, {0.5f, 0.5f, 0.5f, 1})));
    EXPECT_EQ(grown->width, 400u);
    EXPECT_EQ(grown->height, 400u);
    EXPECT_FLOAT_EQ(context.baseView.cx, 0);

    // Mode 2 is the flash alone; strength 50 halves it; mode 0 adds the object to it.
    flash->fixedSize.value = 1;
    const Image source = pattern(10, 10);
    flash->mode.value = 2;
    Image alone = download(flash->filterVideo(context, upload(source)));
    flash->strength.setValue(50, 0);
    Image half = download(flash->filterVideo(context, upload(source)));
    EXPECT_LT(maxDifference(half, map(alone, [](Float4 p) { return Float4{p[0] / 2, p[1] / 2, p[2] / 2, p[3] / 2}; })),
              2e-3f);
    flash->mode.value = 0;
    Image added = download(flash->filterVideo(context, upload(source)));
    Image expected = half;
    for (size_t i = 0; i < expected.px.size(); ++i) {
        const Float4 s = source.px[i], d = half.px[i];
        expected.px[i] = {d[0] + s[0], d[1] + s[1], d[2] + s[2], s[3] * (1 - d[3]) + d[3]};
    }
    EXPECT_LT(maxDifference(added, expected), 3e-3f);
}

TEST(DiffusionFilter, SizesAndTheZeroSpread) {
    auto diffusion = instance<Effect::DiffusionFilter>();
    Render::RenderObject context;
    diffusion->spread.setValue(0, 0);
    diffusion->strength.setValue(100, 0);
    const Image opaque = pattern(5, 4);
    Image solid = map(opaque, [](Float4 p) { return Float4{p[0] / p[3], p[1] / p[3], p[2] / p[3], 1}; });
    EXPECT_LT(maxDifference(download(diffusion->filterVideo(context, upload(solid))), solid), 3e-3f);
    // A half-transparent pixel over itself: a + a (1 - a).
    Image half = filled(1, 1, {0.25f, 0.25f, 0.25f, 0.5f});
    EXPECT_NEAR(download(diffusion->filterVideo(context, upload(half)))(0, 0)[3], 0.75f, 2e-3);

    diffusion->spread.setValue(6, 0);
    EXPECT_EQ(diffusion->filterVideo(context, upload(solid))->width, 17u);
    diffusion->fixedSize.value = 1;
    EXPECT_EQ(diffusion->filterVideo(context, upload(solid))->width, 5u);
}

TEST(LightFilter, OuterAndInnerLight) {
    auto light = instance<Effect::LightFilter>();
    Render::RenderObject context;
    light->color.red = 255, light->color.green = 128, light->color.blue = 0;
    const float g = 128 / 255.0f;
    // "拡散" 0: the silhouette in the light colour under the image, the size kept.
    light->spread.setValue(0, 0);
    light->ratio.setValue(100, 0);  // no inner light
    Image dot = filled(3, 3, {0, 0, 0, 0});
    dot(1, 1) = {0.25f, 0.25f, 0.25f, 0.5f};
    Image outer = download(light->filterVideo(context, upload(dot)));
    ASSERT_EQ(outer.w, 3);
    const float a = 0.5f;  // light colour times alpha, then the image over it
    EXPECT_PIXEL_NEAR(outer(1, 1), (Float4{0.25f + a * (1 - a), 0.25f + a * g * (1 - a), 0.25f, a + a * (1 - a)}), 3e-3);
    EXPECT_PIXEL_NEAR(outer(0, 0), (Float4{0, 0, 0, 0}), 1e-4);

    // "比率" -100: no outer light, so the size stays; the inner light adds to opaque colours only.
    light->ratio.setValue(-100, 0);
    light->spread.setValue(2, 0);
    Image box = filled(9, 9, {0, 0, 0, 0});
    for (int y = 2; y < 7; ++y)
        for (int x = 2; x < 7; ++x) box(x, y) = {0, 0, 0, 1};
    Image inner = download(light->filterVideo(context, upload(box)));
    ASSERT_EQ(inner.w, 9);
    EXPECT_GT(inner(4, 4)[0], 0.1f);     // the middle receives the neighbourhood's light
    EXPECT_EQ(inner(0, 0)[3], 0.0f);     // transparency gets no colour
    EXPECT_NEAR(inner(4, 4)[3], 1, 1e-3);
    // As back light the rim is lit from the transparent surroundings: the edge more than the middle.
    light->backLight.value = 1;
    Image back = download(light->filterVideo(context, upload(box)));
    EXPECT_GT(back(2, 4)[0], back(4, 4)[0]);

    light->ratio.setValue(0, 0);
    EXPECT_EQ(light->filterVideo(context, upload(box))->width, 13u);
}

TEST(ColorShiftFilter, SizesStrengthAndKinds) {
    auto shift = instance<Effect::ColorShiftFilter>();
    Render::RenderObject context;
    const Image source = pattern(10, 8);
    auto grown = shift->filterVideo(context, upload(source));  // "角度" 90, "ずれ幅" 5
    EXPECT_EQ(grown->width, 20u);
    EXPECT_EQ(grown->height, 8u);
    shift->strength.setValue(0, 0);
    EXPECT_LT(maxDifference(download(shift->filterVideo(context, upload(source))), centred(source, 20, 8)), 2e-3f);

    // Whole-pixel shifts sample exactly: kind 0 takes red from 5 pixels to the right, green from 5 to the left.
    shift->strength.setValue(100, 0);
    shift->angle.setValue(-90, 0);
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        shift->kind.value = kind;
        Image result = download(shift->filterVideo(context, upload(source)));
        Image expected(20, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 20; ++x) {
                int sx = x - 5;
                int dR = kind % 3 == 2 ? 0 : 5, dG = kind % 3 == 0 ? -5 : kind % 3 == 2 ? 5 : 0,
                    dB = kind % 3 == 0 ? 0 : -5;
                Float4 r = source.at(sx + dR, y), gg = source.at(sx + dG, y), b = source.at(sx + dB, y);
                float alpha = (r[3] + gg[3] + b[3]) / 3;
                float k = kind < 3 ? alpha : 1;
                expected(x, y) = {r[0] * k, gg[1] * k, b[2] * k, alpha};
            }
        EXPECT_LT(maxDifference(result, expected), 3e-3f);
    }
    context.filterObjectMode = 1;
    EXPECT_EQ(shift->filterVideo(context, upload(source))->width, 10u);
}

}  // namespace
