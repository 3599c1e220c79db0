// "ディスプレイスメントマップ": solid red, black, grey and transparent maps over the whole object
// for each method, read back against where the formulas read the input.
#include <cmath>

#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/filter/TransformFilters.h"
#include "render/ResourceCache.h"

namespace {

using namespace Test;
using Effect::DisplacementFilter;

struct DisplacementTest : ::testing::Test {
    void SetUp() override {
        filter = std::dynamic_pointer_cast<DisplacementFilter>(
            Effect::EffectService::current().createEffect(DisplacementFilter::kName));
        ASSERT_TRUE(filter);
        context.resourceCache = &cache;
        // A 20 x 20 map stretched over the whole object, unblurred.
        filter->map.key = -1;
        filter->map.path = L"*map";
        filter->size.setValue(20, 0);
        filter->blurSize.setValue(0, 0);
        filter->fitObject.value = 1;
    }
    void setMap(Float4 colour) { cache.put("map", upload(filled(20, 20, colour)), 400); }
    Image run(const Image& source) { return download(filter->filterVideo(context, upload(source))); }

    Render::ResourceCache cache{1 << 20};
    Render::RenderObject context;
    std::shared_ptr<DisplacementFilter> filter;
};

// The largest difference inside a margin, where every corner of a pixel reads the map.
float interiorDifference(const Image& a, const Image& b, int margin) {
    float m = 0;
    for (int y = margin; y < a.h - margin; ++y)
        for (int x = margin; x < a.w - margin; ++x)
            for (int c = 0; c < 4; ++c) m = std::max(m, std::fabs(a.at(x, y)[c] - b.at(x, y)[c]));
    return m;
}

Image shifted(const Image& s, int dx, int dy) {
    Image d(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) d(x, y) = s.at(x + dx, y + dy);
    return d;
}

TEST_F(DisplacementTest, MoveBySolidMaps) {
    const Image source = pattern(40, 30);
    filter->moveX.setValue(5, 0);
    filter->moveY.setValue(-3, 0);
    struct Case {
        const char* name;
        Float4 colour;
        int dx, dy;
    } cases[] = {{"red", {1, 0, 0, 1}, 5, 3}, {"black", {0, 0, 0, 1}, -5, 3}, {"grey", {0.5f, 0.5f, 0.5f, 1}, 0, 0},
                 {"transparent", {0, 0, 0, 0}, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMap(c.colour);
        EXPECT_LT(interiorDifference(run(source), shifted(source, c.dx, c.dy), 8), 2e-3f);
    }
}

TEST_F(DisplacementTest, ScaleAndTurnBySolidMaps) {
    const Image source = pattern(40, 30);
    filter->method.value = 1;
    filter->zoom.setValue(100, 0);  // g = -1: p is read at p x (1 - D)
    setMap({0.5f, 0.5f, 0.5f, 1});
    EXPECT_LT(interiorDifference(run(source), source, 8), 2e-3f);
    // Red and black pull x towards the centre and push it away by the same halves: D.x = ±0.5.
    setMap({0, 0, 0, 1});  // D = (-0.5, -0.5): read at p x 1.5
    const Image pushed = run(source);
    for (int y = 10; y < 20; ++y)
        for (int x = 12; x < 28; ++x) {
            const float px = float(x) + 0.5f - 20, py = float(y) + 0.5f - 15;
            const float sx = 20 + px * 1.5f - 0.5f, sy = 15 + py * 1.5f - 0.5f;
            if (std::fabs(sx - std::round(sx)) > 1e-3f || std::fabs(sy - std::round(sy)) > 1e-3f) continue;
            const Float4 want = source.at(int(std::round(sx)), int(std::round(sy)));
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(pushed.at(x, y)[c], want[c], 2e-3f) << x << "," << y;
        }

    // "回転変形" 50 with red at full alpha: a half turn about the map centre.
    filter->method.value = 2;
    filter->turn.setValue(50, 0);
    setMap({1, 0, 0, 1});
    Image expected(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) expected(x, y) = source.at(38 - x, 28 - y);
    EXPECT_LT(interiorDifference(run(source), expected, 8), 2e-3f);
}

TEST_F(DisplacementTest, NothingToApplyGivesTheVeryInput) {
    setMap({1, 0, 0, 1});
    filter->moveX.setValue(5, 0);
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        filter->size.setValue(which == 0 ? 0 : 20, 0);
        filter->map.path = which == 1 ? L"*none" : L"*map";
        filter->fitObject.value = which != 2;
        filter->aspect.setValue(which == 2 ? 100 : 0, 0);
        auto input = upload(pattern(8, 8));
        auto* kept = input.get();
        EXPECT_EQ(filter->filterVideo(context, std::move(input)).get(), kept);
    }
}

TEST_F(DisplacementTest, MethodShowsItsItems) {
    for (int m = 0; m < 3; ++m) {
        filter->method.value = m;
        filter->updateItemState();
        EXPECT_EQ(filter->moveX.hide + filter->moveY.hide, m == 0 ? 0 : 2);
        EXPECT_EQ(filter->zoom.hide + filter->zoomAspect.hide, m == 1 ? 0 : 2);
        EXPECT_EQ(filter->turn.hide, m == 2 ? 0 : 1);
    }
}

}  // namespace
