// The shared box blur and the "ぼかし" and "境界ぼかし" filters, read back against CPU references.
#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"
#include "media/BlurRoutine.h"
#include "media/ResourceService.h"

namespace {

using namespace Test;
using Effect::BokashiFilter;
using Media::BlurMode;

BokashiFilter& shared() { return Effect::EffectService::current().getDefaultEffect<BokashiFilter>(); }

template <class T>
std::shared_ptr<T> instance() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

TEST(SharedBlur, SizesPerModeAndAspect) {
    struct Case {
        BlurMode mode;
        int size;
        float aspect;
        uint32_t w, h;
    } cases[] = {
        {Media::Expand, 10, 0, 120, 70},   {Media::Expand, 10, 1, 120, 50},    {Media::Expand, 10, -1, 100, 70},
        {Media::Expand, 10, 0.5f, 120, 60}, {Media::Fixed, 10, 0, 100, 50},    {Media::FixedClamp, 250, 0, 100, 50},
        {Media::Expand, 1, 0, 102, 52},    {Media::Expand, 150, 0, 400, 350},  // compute passes grow alike
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " size " << c.size << " aspect " << c.aspect);
        auto result = shared().blur(upload(filled(100, 50, {0.5f, 0.5f, 0.5f, 1})), c.size, c.aspect, c.mode);
        EXPECT_EQ(result->width, c.w);
        EXPECT_EQ(result->height, c.h);
    }
    auto source = upload(pattern(8, 8));
    auto* same = source.get();
    EXPECT_EQ(shared().blur(std::move(source), 0, 0, Media::Expand).get(), same);
    source = upload(pattern(8, 8));
    same = source.get();
    EXPECT_EQ(shared().boxBlur(std::move(source), 0, Media::Fixed).get(), same);
}

// Radii on both sides of the switch to the compute passes (H + V = 199 and 200) and the odd and
// even splits, in every mode, against the same formula on the CPU.
TEST(SharedBlur, PixelsMatchTheReferenceInEveryModeAndPass) {
    const Image source = pattern(23, 17);
    struct Case {
        int size;
        float aspect;
    } cases[] = {{1, 0}, {4, 0}, {7, 0.5f}, {6, -0.25f}, {100, 0.01f}, {100, 0}};
    for (int mode = 0; mode < 3; ++mode)
        for (const Case& c : cases) {
            int h = c.size, v = c.size;
            if (c.aspect > 0) v = std::max(0, int((1 - c.aspect) * float(c.size)));
            if (c.aspect < 0) h = std::max(0, int((1 + c.aspect) * float(c.size)));
            SCOPED_TRACE(testing::Message() << "mode " << mode << " H " << h << " V " << v);
            auto result = shared().blur(upload(source), c.size, c.aspect, BlurMode(mode));
            EXPECT_LT(maxDifference(download(result), blurReference(source, h, v, mode)), 3e-3f);
        }
}

// The passes draw into buffers kept from earlier frames: nothing of an earlier picture may show
// through, on either side of the switch to the compute passes, at a size that is no multiple of
// the lines a compute group walks.
TEST(SharedBlur, KeptBuffersShowNothingOfTheirEarlierPixels) {
    const Image source = pattern(23, 17);
    auto& pool = *Resource::ResourceService::Get().bufferPool;
    for (int mode : {1, 2})
        for (int size : {4, 100}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " size " << size);
            {
                std::vector<Effect::EffectBase::Buffer> stale;
                for (int i = 0; i < 6; ++i) {
                    stale.push_back(pool.take(23, 17));
                    stale.back()->clear(1, 0, 1, 1);
                }
            }
            auto result = shared().blur(upload(source), size, 0, BlurMode(mode));
            EXPECT_LT(maxDifference(download(result), blurReference(source, size, size, mode)), 3e-3f);
        }
}

TEST(SharedBlur, BoxBlurIsOneFullPassPerAxisOnBothSidesOfTheSwitch) {
    const Image source = pattern(9, 7);
    for (int radius : {3, 200})
        for (int mode : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << " mode " << mode);
            auto result = shared().boxBlur(upload(source), radius, BlurMode(mode));
            Image expected = boxPass(boxPass(source, radius, 1, mode), radius, 0, mode);
            EXPECT_LT(maxDifference(download(result), expected), 3e-3f);
        }
}

// The wider box passes sum several outputs a thread; their pixels must be the pixel shaders' to
// the bit. Noise makes every rounding show, sizes are no multiple of a thread's outputs or of a
// group's lines, and the radii cover the smallest such pass and both ends of its unrolled reads.
TEST(SharedBlur, WidePassesGiveThePixelPassesBits) {
    Image noise(37, 29);
    uint32_t seed = 12345;
    auto next = [&] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
    for (auto& p : noise.px) {
        const float a = next();
        p = {a * next(), a * next(), a * next(), a};
    }
    auto& blur = shared();
    blur.boxBlur(upload(noise), 1, Media::Fixed);  // makes the class resource
    auto pixelPass = [&](Effect::EffectBase::Buffer source, int r, int axis, int mode) {
        auto& c = *blur.resource;
        uint32_t w = source->width, h = source->height;
        if (mode == Media::Expand) (axis == 0 ? w : h) += 2 * uint32_t(r);
        c.constants.data = {int32_t(w), int32_t(h), r, 1.0f / float(2 * r + 1)};
        return Effect::FilterPass::draw(c.pixel[mode][axis], *source, w, h, c.constants.upload());
    };
    for (int radius : {4, 6, 25, 40})
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << " mode " << mode);
            Image result = download(blur.boxBlur(upload(noise), radius, BlurMode(mode)));
            Image expected = download(pixelPass(pixelPass(upload(noise), radius, 1, mode), radius, 0, mode));
            ASSERT_EQ(result.w, expected.w);
            ASSERT_EQ(result.h, expected.h);
            EXPECT_EQ(maxDifference(result, expected), 0.0f);
            EXPECT_LT(maxDifference(result, boxPass(boxPass(noise, radius, 1, mode), radius, 0, mode)), 3e-3f);
        }
}

TEST(SharedBlur, FixedFadesAtTheBorderAndClampStaysOpaque) {
    const Image opaque = filled(20, 20, {0.25f, 0.5f, 0.75f, 1});
    auto faded = download(shared().blur(upload(opaque), 6, 0, Media::Fixed));
    auto clamped = download(shared().blur(upload(opaque), 6, 0, Media::FixedClamp));
    EXPECT_LT(faded(0, 0)[3], 0.5f);
    EXPECT_NEAR(faded(10, 10)[3], 1, 1e-3);
    EXPECT_PIXEL_NEAR(clamped(0, 0), opaque.at(0, 0), 1e-3);
    EXPECT_PIXEL_NEAR(clamped(19, 10), opaque.at(0, 0), 1e-3);
}

TEST(SharedBlur, TheInstalledRoutineRunsOnTheTemplate) {
    ASSERT_NE(Media::BlurRoutine::installed(), nullptr);
    const Image source = pattern(10, 6);
    auto result = Media::BlurRoutine::installed()->blur(upload(source), 3, 0, Media::Expand);
    EXPECT_LT(maxDifference(download(result), blurReference(source, 3, 3, 0)), 3e-3f);
}

// "光の強さ" blurs e^(base x c) and takes the logarithm back; the grown border stays at or above 0.
TEST(BokashiFilter, LightDomainAndSizes) {
    Render::RenderObject context;
    auto filter = instance<BokashiFilter>();
    const Image source = pattern(12, 10);
    const float base = 1 + 0.15f * 20;
    auto lightReference = [&](int size, int mode) {
        Image e = map(source, [&](Float4 p) {
            for (int i = 0; i < 3; ++i) p[i] = std::exp(std::min(std::max(p[i], 0.0f), 1.0f) * base + 1);
            return p;
        });
        return map(blurReference(e, size, size, mode), [&](Float4 p) {
            for (int i = 0; i < 3; ++i) p[i] = std::max((std::log(p[i]) - 1) / base, 0.0f);
            return p;
        });
    };
    filter->light.setValue(20, 0);
    filter->range.setValue(4, 0);
    auto grown = download(filter->filterVideo(context, upload(source)));
    Image expected = lightReference(4, 0);
    EXPECT_LT(maxDifference(grown, expected), 4e-3f);
    for (const auto& p : grown.px) EXPECT_GE(p[0], 0.0f);  // no dark ring in the faint border

    filter->fixedSize.value = 1;
    EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), lightReference(4, 2)), 4e-3f);

    // "範囲" 0 with light only clamps the colours to 0..1.
    filter->range.setValue(0, 0);
    Image bright = filled(2, 2, {1.5f, 0.5f, -0.25f, 1});
    EXPECT_PIXEL_NEAR(download(filter->filterVideo(context, upload(bright)))(1, 1), (Float4{1, 0.5f, 0, 1}), 2e-3);
    filter->light.setValue(0, 0);
    auto input = upload(bright);
    auto* same = input.get();
    EXPECT_EQ(filter->filterVideo(context, std::move(input)).get(), same);
}

TEST(BokashiFilter, FixedSizeAndFilterObjectKeepTheSize) {
    auto filter = instance<BokashiFilter>();
    filter->range.setValue(20, 0);
    Render::RenderObject context;
    auto grown = filter->filterVideo(context, upload(filled(200, 100, {1, 1, 1, 1})));
    EXPECT_EQ(grown->width, 240u);
    EXPECT_EQ(grown->height, 140u);
    filter->fixedSize.value = 1;
    auto kept = download(filter->filterVideo(context, upload(filled(200, 100, {1, 1, 1, 1}))));
    EXPECT_EQ(kept.w, 200);
    EXPECT_NEAR(kept(0, 0)[3], 1, 1e-3);
    filter->fixedSize.value = 0;
    context.filterObjectMode = 1;
    EXPECT_EQ(filter->filterVideo(context, upload(filled(200, 100, {1, 1, 1, 1})))->width, 200u);
}

// The border fade's weight, from the distance to each edge in radii.
float edgeWeight(int x, int y, int w, int h, int rh, int rv) {
    auto u = [](float centre, float size, int radius) {
        float d = std::min(centre, size - centre);
        float t = radius > 0 ? std::min(std::max(d / float(radius), 0.0f), 1.0f) : 1;
        return 1 - t * t * (3 - 2 * t);
    };
    float ux = u(float(x) + 0.5f, float(w), rh), uy = u(float(y) + 0.5f, float(h), rv);
    return std::max(0.0f, 1 - std::sqrt(ux * ux + uy * uy));
}

TEST(BorderBlurFilter, EdgeFadeFollowsTheWeight) {
    Render::RenderObject context;
    auto filter = instance<Effect::BorderBlurFilter>();
    const Image source = pattern(30, 20);
    struct Case {
        int range;
        double aspect;
        int rh, rv;
    } cases[] = {{5, 0, 5, 5}, {8, 100, 8, 0}, {6, -50, 3, 6}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        filter->range.setValue(c.range, 0);
        filter->aspect.setValue(c.aspect, 0);
        Image expected = source;
        for (int y = 0; y < source.h; ++y)
            for (int x = 0; x < source.w; ++x)
                for (float& v : expected(x, y)) v *= edgeWeight(x, y, source.w, source.h, c.rh, c.rv);
        EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), expected), 3e-3f);
    }
    // "縦横比" +100 leaves the top and bottom rows of the middle alone; the outermost column keeps
    // only the weight of its centre, half a pixel from the edge.
    filter->range.setValue(8, 0);
    filter->aspect.setValue(100, 0);
    auto result = download(filter->filterVideo(context, upload(filled(30, 20, {1, 1, 1, 1}))));
    EXPECT_NEAR(result(15, 0)[3], 1, 1e-3);
    EXPECT_LT(result(0, 10)[3], 0.02f);
}

TEST(BorderBlurFilter, AlphaEdgeMode) {
    Render::RenderObject context;
    auto filter = instance<Effect::BorderBlurFilter>();
    filter->alphaBorder.value = 1;
    // "範囲" 0: m equals the pixel's own alpha, so a pixel of alpha a is scaled by max(0, 2a^2 - 1).
    filter->range.setValue(0, 0);
    Image mixed(3, 1);
    mixed.px = {{1, 1, 1, 1}, {0.4f, 0.4f, 0.4f, 0.8f}, {0.3f, 0.3f, 0.3f, 0.6f}};
    auto scaled = download(filter->filterVideo(context, upload(mixed)));
    EXPECT_PIXEL_NEAR(scaled(0, 0), mixed(0, 0), 1e-3);
    const float k1 = 2 * 0.64f - 1, k2 = std::max(0.0f, 2 * 0.36f - 1);
    EXPECT_PIXEL_NEAR(scaled(1, 0), (Float4{0.4f * k1, 0.4f * k1, 0.4f * k1, 0.8f * k1}), 2e-3);
    EXPECT_PIXEL_NEAR(scaled(2, 0), (Float4{0.3f * k2, 0.3f * k2, 0.3f * k2, 0.6f * k2}), 2e-3);

    // "範囲" 10 on an opaque rectangle: transparent at the outer edge, opaque from 10 pixels inwards.
    filter->range.setValue(10, 0);
    auto rect = download(filter->filterVideo(context, upload(filled(40, 30, {1, 1, 1, 1}))));
    EXPECT_LT(rect(0, 15)[3], 0.1f);
    EXPECT_NEAR(rect(10, 15)[3], 1, 1e-3);
    EXPECT_NEAR(rect(20, 15)[3], 1, 1e-3);
}

}  // namespace
