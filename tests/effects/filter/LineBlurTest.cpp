// "放射ブラー" and "方向ブラー": sizes, sample counts, the centre shift and pixels against the formula.
#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"

namespace {

using namespace Test;

// Runs the two blur filters on small images and compares their output size, the shift written to
// the context's baseView and the pixels. Filters are looked up by kName through the effect service
// and cast to their type. Each pixel check uploads a pattern, downloads the filtered result and
// rebuilds the same picture with a CPU loop that copies the filter's rounding, sample count and
// weights. A filter object keeps its settings between calls, so values set early in a test still
// hold later unless they are set again.
template <class T>
std::shared_ptr<T> instance() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

// int() cuts toward zero, so a coordinate between -1 and 0 still reads pixel 0, where floor would
// give -1. The references depend on this at the left and top edges.
Float4 truncatedRead(const Image& s, float x, float y) { return s.at(int(x), int(y)); }

TEST(RadialBlur, SizesAndCentreShift) {
    auto filter = instance<Effect::BlurFilter>();
    struct Case {
        double range, x;
        bool fixed;
        uint32_t w, h;
        float centreX;
    } cases[] = {
        {50, 0, false, 200, 200, 0},   // g = 2 grows evenly
        {50, 50, false, 200, 200, 50},  // the centre on the right edge grows to the left only
        {50, 50, true, 100, 100, 0},
        {0, 0, false, 100, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range << " " << c.x << " " << c.fixed);
        // A fresh context for each case, so baseView holds the shift of this run alone.
        Render::RenderObject context;
        filter->range.setValue(c.range, 0);
        filter->x.setValue(c.x, 0);
        filter->fixedSize.value = c.fixed;
        auto result = filter->filterVideo(context, upload(filled(100, 100, {1, 1, 1, 1})));
        EXPECT_EQ(result->width, c.w);
        EXPECT_EQ(result->height, c.h);
        EXPECT_FLOAT_EQ(context.baseView.cx, c.centreX);
        EXPECT_FLOAT_EQ(context.baseView.cy, 0);
    }
}

TEST(RadialBlur, PixelsAreTheMeanTowardsTheCentre) {
    const Image source = pattern(16, 12);
    auto filter = instance<Effect::BlurFilter>();
    filter->range.setValue(30, 0);
    filter->x.setValue(2, 0);
    filter->y.setValue(-1, 0);
    Render::RenderObject context;
    auto result = download(filter->filterVideo(context, upload(source)));
    // The reference of the same steps.
    const float cx = 8 + 2.0f, cy = 6 - 1.0f, g = 100 / 70.0f;
    // The edges are pushed away from the centre by g and rounded outward. Here cx = 10, cy = 5 and
    // g = 1.43 give left -4, top -2, right 19 and bottom 15, a 23 x 17 result.
    const int left = std::min(0, int(cx - g * cx - 0.5f)), top = std::min(0, int(cy - g * cy - 0.5f));
    const int right = std::max(16, int(cx - (cx - 16) * g + 0.5f)), bottom = std::max(12, int(cy - (cy - 12) * g + 0.5f));
    const int ex = std::max(-left, right - 16), ey = std::max(-top, bottom - 12);
    // The larger growth on each axis, capped by the source size, sets the sample count: hypot(4,
    // 3) = 5 is raised to the minimum of 10.
    const int n = std::max(10, int(std::hypot(double(std::min(ex, 16)), double(std::min(ey, 12)))));
    const float stepFraction = 0.3f / float(n);
    Image expected(right - left, bottom - top);
    for (int y = 0; y < expected.h; ++y)
        for (int x = 0; x < expected.w; ++x) {
            // Output pixel centres in source coordinates: left and top are zero or negative, so
            // column 0 lies at -3.5.
            float qx = float(x) + 0.5f + float(left), qy = float(y) + 0.5f + float(top);
            float dx = (cx - qx) * stepFraction, dy = (cy - qy) * stepFraction;
            Float4 sum{};
            // k stops at n - 1, so the last sample lies 0.27 of the way to the centre, not 0.3.
            for (int k = 0; k < n; ++k) {
                Float4 t = truncatedRead(source, qx + float(k) * dx, qy + float(k) * dy);
                for (int i = 0; i < 4; ++i) sum[i] += t[i] / float(n);
            }
            expected(x, y) = sum;
        }
    EXPECT_LT(maxDifference(result, expected), 3e-3f);
}

TEST(DirectionalBlur, SizesSamplesAndPixels) {
    auto filter = instance<Effect::BlurDirectionFilter>();
    Render::RenderObject context;
    filter->angle.setValue(0, 0);
    filter->range.setValue(10, 0);
    auto vertical = filter->filterVideo(context, upload(filled(100, 50, {1, 1, 1, 1})));
    EXPECT_EQ(vertical->width, 100u);
    EXPECT_EQ(vertical->height, 70u);
    filter->fixedSize.value = 1;
    EXPECT_EQ(filter->filterVideo(context, upload(filled(100, 50, {1, 1, 1, 1})))->height, 50u);
    // Back to the growing size, which the expected image below is built for.
    filter->fixedSize.value = 0;

    // A 4 x 4 image with "範囲" 100 uses n = ceil(hypot(4, 4)) = 6 samples per side.
    const Image source = pattern(4, 4);
    filter->range.setValue(100, 0);
    filter->angle.setValue(30, 0);
    auto result = download(filter->filterVideo(context, upload(source)));
    const float theta = 30 * 0.017453292f, sx = -std::sin(theta) * 100, sy = std::cos(theta) * 100;
    const int n = 6;
    Image expected(4 + 2 * int(std::ceil(std::fabs(sx))), 4 + 2 * int(std::ceil(std::fabs(sy))));
    for (int y = 0; y < expected.h; ++y)
        for (int x = 0; x < expected.w; ++x) {
            // Both images share a centre, so half of the added size is taken off on each side.
            float qx = float(x) + 0.5f + (4 - float(expected.w)) * 0.5f, qy = float(y) + 0.5f + (4 - float(expected.h)) * 0.5f;
            Float4 sum = truncatedRead(source, qx, qy);
            float total = 1;
            for (int k = 1; k < n; ++k) {
                // The weight falls with the square of the distance: 35/36 for k = 1, 11/36 for k =
                // 5. The centre sample counts once and each k twice, hence total.
                float w = 1 - float(k * k) / float(n * n);
                Float4 a = truncatedRead(source, qx + float(k) * sx / n, qy + float(k) * sy / n);
                Float4 b = truncatedRead(source, qx - float(k) * sx / n, qy - float(k) * sy / n);
                for (int i = 0; i < 4; ++i) sum[i] += w * (a[i] + b[i]);
                total += 2 * w;
            }
            for (int i = 0; i < 4; ++i) expected(x, y)[i] = sum[i] / total;
        }
    EXPECT_LT(maxDifference(result, expected), 3e-3f);
}

}  // namespace
