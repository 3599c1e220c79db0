// Colour correction, monochrome, gradation, colour-range conversion and the extended colour
// setting, read back against CPU references of the same formulas.
#include <cmath>

#include "CpuColor.h"
#include "effect/EffectService.h"
#include "effects/filter/ColorFilters.h"
#include "project/Object.h"

namespace {

using namespace Test;

// Renders small pictures through the colour filters and compares the read-back with the same
// formulas worked out on the CPU, within tolerances for the rounding of the GPU formats. Each test
// creates its filter from the effect registry, sets constant item values and builds the expected
// picture from the same source. The extended colour tests are about lookup more than pixels: Chain
// puts effects in order on an object, and a colour item then asks the context which colour applies
// to it. That order decides the answer, so the tests vary the neighbours of the effect.
template <class T>
std::shared_ptr<T> instance() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

// Values in the units of the filter's items: percent with 100 as neutral, and degrees for the hue.
struct Correction {
    const char* what;
    float brightness, contrast, hue, luminance, chroma;
    bool saturate;
};

Float4 corrected(Float4 c, const Correction& k) {
    const float contrast = k.contrast / 100;
    // The offset makes contrast turn around mid grey. At brightness 100 an input of 0.5 stays 0.5
    // whatever the contrast. Brightness 130 with contrast 80 gives (1.3 - 1.5) * 0.8 + 0.5 = 0.34,
    // so 0.5 becomes 0.5 * 0.8 + 0.34 = 0.74.
    const float brightness = (k.brightness / 100 - 1.5f) * contrast + 0.5f;
    const float h = k.hue * 0.017453292f, lum = k.luminance / 100, chroma = k.chroma / 100;
    // The step is skipped only when all three values are 0, which leaves the colours alone instead
    // of turning them black. One value of 0 beside others that aren't still takes effect: chroma 0
    // alone gives grey.
    if (h != 0 || lum != 0 || chroma != 0) {
        Yuv3 q = yuvOf(c[0], c[1], c[2]);
        // Hue is a rotation of the two colour differences. The luminance isn't part of it and is
        // scaled on its own.
        const float u = q[1] * std::cos(h) - q[2] * std::sin(h), v = q[1] * std::sin(h) + q[2] * std::cos(h);
        Yuv3 rgb = rgbOf({q[0] * lum, u * chroma, v * chroma});
        c = {rgb[0], rgb[1], rgb[2], c[3]};
    }
    for (int i = 0; i < 3; ++i) c[i] = c[i] * contrast + brightness;
    // The alpha is clamped along with the colours, as the loop runs over all four channels.
    if (k.saturate)
        for (float& x : c) x = saturated(x);
    return c;
}

TEST(ColorFilter, CasesAgainstTheReference) {
    auto filter = instance<Effect::ColorFilter>();
    Render::RenderObject context;
    Image source = pattern(7, 5);
    source(0, 0) = {0.0004f, 0.0002f, 0.0001f, 0.0005f};  // below 0.001: passes untouched
    const Correction cases[] = {
        {"defaults", 100, 100, 0, 100, 100, true},
        {"no colour-space work when all three are exactly 0", 130, 80, 0, 0, 0, true},
        {"values above 1 survive without saturation", 190, 150, 0, 100, 100, false},
        {"hue, luminance and saturation", 100, 100, 75, 120, 60, true},
        {"a full hue turn", 100, 100, 360, 100, 100, true},
        {"negative turns", 90, 110, -1000, 90, 150, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        filter->brightness.setValue(k.brightness, 0);
        filter->contrast.setValue(k.contrast, 0);
        filter->hue.setValue(k.hue, 0);
        filter->luminance.setValue(k.luminance, 0);
        filter->chroma.setValue(k.chroma, 0);
        filter->saturate.value = k.saturate;
        Image result = download(filter->filterVideo(context, upload(source)));
        Image expected = straight(source, [&](Float4 c) { return corrected(c, k); });
        EXPECT_LT(maxDifference(result, expected), 6e-3f);
        // The pixel has its own, much tighter check because its values are far below the general
        // tolerance of 6e-3, so the comparison above would pass whatever the filter did to it.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(result(0, 0)[i], source(0, 0)[i], 1e-6f);
    }
    // A full turn gives the picture of no turn.
    filter->hue.setValue(360, 0);
    Image turned = download(filter->filterVideo(context, upload(source)));
    // Only the hue differs between the two renderings. The other items keep the values of the last
    // case, so the filter is compared with itself and not with the reference.
    filter->hue.setValue(0, 0);
    EXPECT_LT(maxDifference(turned, download(filter->filterVideo(context, upload(source)))), 3e-3f);
}

TEST(MonochromeFilter, StrengthAndKeptLuminance) {
    auto filter = instance<Effect::MonochromeFilter>();
    Render::RenderObject context;
    const Image source = pattern(6, 4);
    filter->color.red = 255, filter->color.green = 51, filter->color.blue = 0;
    // The key is the item's colour scaled to 0..1, where green 51 / 255 is 0.2.
    const Yuv3 key = yuvOf(1, 0.2f, 0);
    for (float strength : {0.0f, 40.0f, 100.0f})
        for (bool keep : {false, true}) {
            SCOPED_TRACE(testing::Message() << strength << " " << keep);
            filter->strength.setValue(strength, 0);
            filter->keepLuminance.value = keep;
            const float s = strength / 100;
            Image expected = map(source, [&](Float4 p) {
                Yuv3 q = yuvOf(p[0], p[1], p[2]);
                // The pixels are premultiplied, so the key is scaled by the alpha before the mix.
                // The key's luminance is 0.299 + 0.587 * 0.2 = 0.4164, which makes the target
                // 0.2082 at alpha 0.5. When the luminance is kept, component 0 gets a factor of 0
                // and only the colour differences move.
                for (int i = 0; i < 3; ++i) q[i] += (key[i] * p[3] - q[i]) * (i == 0 && keep ? 0 : s);
                Yuv3 rgb = rgbOf(q);
                return Float4{rgb[0], rgb[1], rgb[2], p[3]};
            });
            EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), expected), 4e-3f);
        }
}

// The gradient of one shape at a pixel centre relative to the gradient's centre.
float gradientAt(int type, float px, float py, float degrees, float range) {
    // The direction is up at 0 degrees and right at 90, since y grows downwards.
    const float a = degrees * 3.14159265f / 180, dx = std::sin(a), dy = -std::cos(a);
    auto s = [](float x) { return x * x * (3 - 2 * x); };
    switch (type) {
        // Linear: at the centre the ratio is 0.5 and so is the result. It falls from 1 behind the
        // centre to 0 ahead of it, so the start colour lies on the side the direction points to.
        case 0: return 1 - s(saturated((px * dx + py * dy + range * 0.5f) / range));
        case 1: return s(saturated(std::sqrt(px * px + py * py) / range));
        // The sum of the distances along both turned axes gives squares standing on a corner: 0 at
        // the centre and 1 where the sum reaches the range.
        case 2: return 1 - s(saturated((range - (std::fabs(px * dx + py * dy) + std::fabs(-px * dy + py * dx))) / range));
        // Only the distance along the direction counts, which gives a band that runs the same way
        // on both sides of a line through the centre.
        case 3: return 1 - s(saturated((range - std::fabs(px * dx + py * dy)) / range));
    }
    return 0;
}

TEST(GradationFilter, ShapesStrengthAndUnsetColours) {
    auto filter = instance<Effect::GradationFilter>();
    Render::RenderObject context;
    Image source = pattern(24, 16);
    source(3, 3) = {0, 0, 0, 0};  // stays transparent
    filter->endColor.none = 0;
    filter->endColor.red = 0, filter->endColor.green = 0, filter->endColor.blue = 255;
    filter->width.setValue(10, 0);
    filter->centerX.setValue(2.5, 0);
    filter->angle.setValue(30, 0);
    for (int type = 0; type < 4; ++type)
        for (float strength : {100.0f, 50.0f}) {
            SCOPED_TRACE(testing::Message() << "shape " << type << " strength " << strength);
            filter->shape.value = type;
            filter->strength.setValue(strength, 0);
            Image expected = source;
            for (int y = 0; y < source.h; ++y)
                for (int x = 0; x < source.w; ++x) {
                    // Pixel centres are measured from the middle of the 24 x 16 picture, moved
                    // right by the 2.5 of centerX, so pixel 14 lies exactly on the centre: 14.5 -
                    // 12 - 2.5 = 0. The linear shape is spread over one pixel more than the width
                    // of 10.
                    const float t = gradientAt(type, x + 0.5f - 12 - 2.5f, y + 0.5f - 8, 30, type == 0 ? 11 : 10);
                    const Float4 g{1 - t, 1 - t, 1, 1};  // white to blue, opaque
                    const Float4 d = source(x, y);
                    const float o = strength / 100;
                    // The gradient is multiplied by the pixel's alpha to stay premultiplied, and
                    // the alpha itself is left as in the source. That is why the transparent pixel
                    // at (3, 3) takes no colour.
                    for (int i = 0; i < 3; ++i) expected(x, y)[i] = g[i] * o * d[3] + d[i] * (1 - o);
                }
            EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), expected), 5e-3f);
        }
    // "強さ" 0 and both colours unset leave the picture as it was.
    filter->strength.setValue(0, 0);
    EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), source), 2e-3f);
    filter->strength.setValue(100, 0);
    filter->startColor.none = filter->endColor.none = 1;
    EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), source), 2e-3f);

    // A blend mode: "乗算" with one grey everywhere multiplies the picture by it.
    for (auto* c : {&filter->startColor, &filter->endColor}) c->none = 0, c->red = c->green = c->blue = 128;
    filter->blendMode.value = 3;
    const Image opaque = filled(8, 8, {0.25f, 0.5f, 0.75f, 1});
    const float grey = 128.0f / 255;
    EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(opaque))),
                            filled(8, 8, {0.25f * grey, 0.5f * grey, 0.75f * grey, 1})),
              3e-3f);
}

// The chain of an object as the render walk sees it, with the extended-colour flag it sets.
struct Chain {
    std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>();
    Render::RenderObject context;
    explicit Chain(std::vector<std::shared_ptr<Effect::EffectBase>> effects) {
        object->effects = std::move(effects);
        context.object = object;
        context.targets = std::make_shared<Render::ObjectList>(Render::ObjectList{object});
        // The flag is worked out here, once, from the effects and targets set just above, so this
        // has to come last. Changing an effect's disable later doesn't update the flag of a
        // finished context.
        context.checkExpandedColor();
    }
};

std::shared_ptr<Effect::ExpandedColorFilter> expanded(double r, double g, double b) {
    auto e = instance<Effect::ExpandedColorFilter>();
    e->r.setValue(r, 0), e->g.setValue(g, 0), e->b.setValue(b, 0);
    return e;
}

TEST(ExpandedColorFilter, LendsItsColourToTheEffectInFront) {
    auto& registry = Effect::EffectService::current();
    auto input = registry.createEffect(L"テキスト");
    auto output = registry.createEffect(L"標準描画");
    ASSERT_TRUE(input && output);
    auto mono = instance<Effect::MonochromeFilter>();
    auto change = instance<Effect::ColorChangeFilter>();
    auto other = instance<Effect::ColorFilter>();
    using Rgb = std::array<uint8_t, 3>;
    auto own = [](const Effect::EffectItemColor& c) { return Rgb{c.red, c.green, c.blue}; };

    // One after "単色化": red whatever "色" says; the picture passes unchanged.
    Chain one({input, output, mono, expanded(255, 0, 0)});
    EXPECT_EQ(mono->color.getOverrideColor(one.context), (Rgb{255, 0, 0}));
    const Image source = pattern(3, 3);
    auto buffer = upload(source);
    // Index 3 is the extended colour itself, after input, output and the monochrome filter.
    // Comparing the pointers shows that no copy is made.
    EXPECT_EQ(one.object->effects[3]->filterVideo(one.context, buffer), buffer);

    // Two after an effect with two colour items: the first sets the before colour, the second the
    // after colour; with only one the second keeps its own.
    change->before.none = 0;
    Chain two({input, output, change, expanded(10, 20, 30), expanded(40, 50, 60)});
    EXPECT_EQ(change->before.getOverrideColor(two.context), (Rgb{10, 20, 30}));
    EXPECT_EQ(change->after.getOverrideColor(two.context), (Rgb{40, 50, 60}));
    // The same effect now sits in a second chain. The answer has to come from the context passed
    // in, as nothing from the two-colour chain may stay behind in the item.
    Chain single({input, output, change, expanded(10, 20, 30)});
    EXPECT_EQ(change->after.getOverrideColor(single.context), own(change->after));

    // Another effect between breaks the link.
    Chain broken({input, output, mono, other, expanded(255, 0, 0)});
    EXPECT_EQ(mono->color.getOverrideColor(broken.context), own(mono->color));

    // As the first filter it answers for the input effect's first colour, past the output.
    auto* textColour = dynamic_cast<Effect::EffectItemColor*>(input->findItem(L"文字色"));
    // The item is looked up by its display name, and the cast gives null if it is missing or of
    // another type, so the test stops here before using it.
    ASSERT_TRUE(textColour);
    Chain first({input, output, expanded(1, 2, 3)});
    EXPECT_EQ(textColour->getOverrideColor(first.context), (Rgb{1, 2, 3}));

    // Values outside 0..255 are clamped, halves round away from zero.
    Chain clamped({input, output, mono, expanded(300, 127.5, -5)});
    auto e = std::static_pointer_cast<Effect::ExpandedColorFilter>(clamped.object->effects[3]);
    // The item limits are widened and the values set again, so that 300 and -5 reach the colour
    // lookup and its own clamp is what gets tested.
    e->r.maximum = e->g.maximum = e->b.maximum = 100000, e->b.minimum = e->g.minimum = -100000;
    e->r.setValue(300, 0), e->g.setValue(127.5, 0), e->b.setValue(-5, 0);
    EXPECT_EQ(mono->color.getOverrideColor(clamped.context), (Rgb{255, 128, 0}));

    // The flag: set only by an enabled extended colour among the targets; without it colours
    // are their own even when read with the context.
    one.object->effects[3]->disable = 1;
    // The chain is built anew with the same effects because the flag is only computed at
    // construction.
    Chain off({one.object->effects[0], output, mono, one.object->effects[3]});
    EXPECT_EQ(off.context.expandedColor, 0);
    const auto white = mono->color.getColorF(&off.context);
    EXPECT_EQ(white[1], 1.0f);
    one.object->effects[3]->disable = 0;
    // The first chain's context still has the flag from when it was built, so enabling the effect
    // again is enough to turn green from 1 to 0.
    EXPECT_EQ(mono->color.getColorF(&one.context)[1], 0.0f);
}

TEST(ExpandedColorFilter, RendersTheMonochromeInItsColour) {
    auto& registry = Effect::EffectService::current();
    auto mono = instance<Effect::MonochromeFilter>();
    Chain chain({registry.createEffect(L"テキスト"), registry.createEffect(L"標準描画"), mono, expanded(255, 0, 0)});
    const Image source = filled(2, 2, {0.5f, 0.5f, 0.5f, 0.5f});
    // Red must bring its own luminance here. With the luminance kept, the red channel would be
    // about 0.5 + 1.402 * 0.25 = 0.85 and not the 0.5 of pure red at alpha 0.5.
    mono->keepLuminance.value = 0;
    Image result = download(mono->filterVideo(chain.context, upload(source)));
    EXPECT_NEAR(result(1, 1)[0], 0.5f, 3e-3f);
    EXPECT_NEAR(result(1, 1)[1], 0.0f, 3e-3f);
    EXPECT_NEAR(result(1, 1)[2], 0.0f, 3e-3f);
}

}  // namespace
