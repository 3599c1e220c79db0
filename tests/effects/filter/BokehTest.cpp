// "レンズブラー": sizes, the light domain, the aperture shape against a CPU gather, the edge
// mode under "サイズ固定", both sides of the switch to the shrunk picture, and a shape without mask.
#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"

namespace {

using namespace Test;

std::shared_ptr<Effect::BokehFilter> lens() {
    return std::dynamic_pointer_cast<Effect::BokehFilter>(
        Effect::EffectService::current().createEffect(Effect::BokehFilter::kName));
}

// The circle's coverage of an n x n mask, 4 x 4 samples per pixel.
std::vector<float> circleMask(int n) {
    std::vector<float> mask(size_t(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) mask[size_t(j) * n + i] = circleCoverage(i, j, n);
    return mask;
}

TEST(BokehFilter, CircleGatherInTheLightDomain) {
    const Image source = pattern(9, 7);
    auto filter = lens();
    filter->range.setValue(3, 0);
    filter->light.setValue(10, 0);
    Render::RenderObject context;
    Image result = download(filter->filterVideo(context, upload(source)));
    const int r = 3, n = 7;
    const float base = 1 + 0.15f * 10;
    Image e = map(source, [&](Float4 p) {
        for (int c = 0; c < 3; ++c) p[c] = std::exp(std::min(std::max(p[c], 0.0f), 1.0f) * base + 1);
        return p;
    });
    const auto mask = circleMask(n);
    Image expected(9 + 2 * r, 7 + 2 * r);
    for (int y = 0; y < expected.h; ++y)
        for (int x = 0; x < expected.w; ++x) {
            Float4 sum{};
            float total = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    float m = mask[size_t(j) * n + i];
                    Float4 t = e.at(x - 2 * r + i, y - j);
                    for (int c = 0; c < 4; ++c) sum[c] += m * t[c];
                    total += m;
                }
            for (int c = 0; c < 4; ++c) sum[c] /= total;
            for (int c = 0; c < 3; ++c) sum[c] = std::max((std::log(sum[c]) - 1) / base, 0.0f);
            expected(x, y) = sum;
        }
    EXPECT_LT(maxDifference(result, expected), 4e-3f);
}

TEST(BokehFilter, SizesEdgesAndTheShrinkSwitch) {
    auto filter = lens();
    Render::RenderObject context;
    const Float4 grey{0.5f, 0.25f, 0.75f, 1};
    filter->range.setValue(10, 0);
    auto grown = download(filter->filterVideo(context, upload(filled(200, 100, grey))));
    EXPECT_EQ(grown.w, 220);
    EXPECT_EQ(grown.h, 120);
    EXPECT_LT(grown(0, 0)[3], 0.1f);
    filter->fixedSize.value = 1;
    auto kept = download(filter->filterVideo(context, upload(filled(200, 100, grey))));
    EXPECT_EQ(kept.w, 200);
    EXPECT_PIXEL_NEAR(kept(0, 0), grey, 3e-3);  // the border repeats instead of fading
    // R = 39 gathers 79 x 79 taps at full size, R = 40 from a picture shrunk by 2: a flat picture
    // stays flat either way.
    for (int r : {39, 40}) {
        SCOPED_TRACE(r);
        filter->range.setValue(r, 0);
        auto flat = download(filter->filterVideo(context, upload(filled(96, 64, grey))));
        EXPECT_PIXEL_NEAR(flat(48, 32), grey, 4e-3);
        EXPECT_PIXEL_NEAR(flat(2, 2), grey, 4e-3);
    }
}

TEST(BokehFilter, ZeroRangeAndShapesWithoutMaskGiveTheClampedImage) {
    auto filter = lens();
    Render::RenderObject context;
    const Image bright = filled(4, 4, {1.5f, 0.5f, -0.25f, 1});
    const Float4 clamped{1, 0.5f, 0, 1};
    filter->range.setValue(0, 0);
    EXPECT_PIXEL_NEAR(download(filter->filterVideo(context, upload(bright)))(2, 2), clamped, 3e-3);
    filter->range.setValue(5, 0);
    for (int shape : {-1, 9999, 7}) {  // outside the list, and the heart, which has no mask yet
        SCOPED_TRACE(shape);
        filter->shape.value = shape;
        auto result = download(filter->filterVideo(context, upload(bright)));
        ASSERT_EQ(result.w, 4);
        for (const auto& p : result.px) EXPECT_PIXEL_NEAR(p, clamped, 3e-3);
    }
}

}  // namespace
