// "リサイズ" and the render buffers' scaled copy: sizes, the very buffer at the defaults, no
// buffer at zero, and the separable passes against the same formulas on the CPU.
#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/filter/TransformFilters.h"
#include "media/RenderBuffer.h"

namespace {

using namespace Test;
using Effect::ResizeFilter;

// One up-scaling (linear) or down-scaling (area) pass along an axis to `size` pixels by `scale`.
Image scalePass(const Image& s, int axis, int size, float scale) {
    const int n = axis == 0 ? s.w : s.h;
    const float ratio = 1 / scale;
    Image d(axis == 0 ? size : s.w, axis == 0 ? s.h : size);
    auto S = [&](int k, int other) { return axis == 0 ? s.at(k, other) : s.at(other, k); };
    for (int o = 0; o < (axis == 0 ? d.h : d.w); ++o)
        for (int x = 0; x < size; ++x) {
            Float4 r{};
            if (scale > 1) {
                float p = (float(x) + 0.5f) * ratio - 0.5f;
                int i = int(p);
                float t = p - float(i);
                Float4 a = S(std::clamp(i, 0, n - 1), o), b = S(std::clamp(i + 1, 0, n - 1), o);
                for (int c = 0; c < 4; ++c) r[c] = a[c] + (b[c] - a[c]) * t;
            } else {
                float x0 = float(x) * ratio, x1 = x0 + ratio;
                int i = int(x0);
                Float4 a = S(std::min(i, n - 1), o);
                for (int c = 0; c < 4; ++c) r[c] = a[c] * (1 - (x0 - float(i)));
                for (int k = i + 1; float(k) < x1; ++k) {
                    Float4 b = S(std::min(k, n - 1), o);
                    for (int c = 0; c < 4; ++c) r[c] += b[c] * std::min(x1 - float(k), 1.0f);
                }
                for (int c = 0; c < 4; ++c) r[c] /= ratio;
            }
            (axis == 0 ? d(x, o) : d(o, x)) = r;
        }
    return d;
}

// The passes by the scales sx, sy (by the size ratios when 0).
Image scaled(const Image& s, int w, int h, float sx = 0, float sy = 0) {
    if (sx == 0) sx = float(w) / float(s.w);
    if (sy == 0) sy = float(h) / float(s.h);
    Image r = sx == 1 ? s : scalePass(s, 0, w, sx);
    return sy == 1 ? r : scalePass(r, 1, h, sy);
}

struct ResizeTest : ::testing::Test {
    void SetUp() override {
        filter = std::dynamic_pointer_cast<ResizeFilter>(Effect::EffectService::current().createEffect(ResizeFilter::kName));
        ASSERT_TRUE(filter);
    }
    void set(double zoom, double x, double y, bool pixels = false, bool nearest = false) {
        filter->zoom.setValue(zoom, 0);
        filter->x.setValue(x, 0);
        filter->y.setValue(y, 0);
        filter->pixelSize.value = pixels;
        filter->nearest.value = nearest;
    }
    Render::RenderObject context;
    std::shared_ptr<ResizeFilter> filter;
};

TEST_F(ResizeTest, SizesAndPixelsAgainstTheSeparablePasses) {
    struct Case {
        double zoom, x, y;
        bool pixels;
        int sw, sh, w, h;
    } cases[] = {
        {50, 100, 100, false, 101, 51, 51, 26},    // area down, halves away from zero
        {100, 200, 100, false, 13, 7, 26, 7},      // only the horizontal pass
        {100, 100, 250, false, 9, 6, 9, 15},       // only the vertical pass, linear up
        {50, 320, 240, true, 40, 30, 160, 120},    // pixel sizes, then the overall percentage
        {100, 7, 5, true, 16, 12, 7, 5},           // pixel sizes down
        {130, 60, 100, false, 20, 10, 16, 13},     // down along x, up along y
        {20, 100, 100, false, 31, 17, 6, 3},       // down by more than three: one axis at a time
        {150, 100, 300, false, 9, 5, 14, 23},      // up on both axes at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.x << " " << c.y << " on " << c.sw << "x" << c.sh);
        set(c.zoom, c.x, c.y, c.pixels);
        const Image source = pattern(c.sw, c.sh);
        auto result = filter->filterVideo(context, upload(source));
        ASSERT_TRUE(result);
        EXPECT_EQ(int(result->width), c.w);
        EXPECT_EQ(int(result->height), c.h);
        float sx = float(c.zoom / 100 * (c.pixels ? c.x / c.sw : c.x / 100));
        float sy = float(c.zoom / 100 * (c.pixels ? c.y / c.sh : c.y / 100));
        EXPECT_LT(maxDifference(download(result), scaled(source, c.w, c.h, sx, sy)), 3e-3f);
    }
}

TEST_F(ResizeTest, DefaultsGiveTheVeryBufferAndEmptySizesGiveNone) {
    auto source = upload(pattern(8, 6));
    auto* same = source.get();
    EXPECT_EQ(filter->filterVideo(context, std::move(source)).get(), same);
    struct Case {
        double zoom, x, y;
        bool pixels;
    } empty[] = {{0, 100, 100, false}, {100, 0, 100, false}, {1, 100, 100, false}, {100, 0.2, 100, true}};
    for (const Case& c : empty) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.x << " " << c.y);
        set(c.zoom, c.x, c.y, c.pixels);
        EXPECT_FALSE(filter->filterVideo(context, upload(pattern(20, 10))));
    }
}

// "補間なし" at 400 %: every source pixel becomes a 4 x 4 block of itself.
TEST_F(ResizeTest, NearestPixelsMakeBlocks) {
    set(400, 100, 100, false, true);
    const Image source = pattern(5, 3);
    Image result = download(filter->filterVideo(context, upload(source)));
    ASSERT_EQ(result.w, 20);
    ASSERT_EQ(result.h, 12);
    Image expected(20, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) expected(x, y) = source.at(x / 4, y / 4);
    EXPECT_LT(maxDifference(result, expected), 1e-3f);
}

// Results go into buffers kept for reuse: a second picture of the same sizes shows nothing of the
// first (every pixel written again, the formula's first rows and columns of a growth included).
TEST_F(ResizeTest, ReusedBuffersShowNothingOfThePreviousPicture) {
    struct Case {
        double zoom, x, y;
        int sw, sh, w, h;
    } cases[] = {{150, 100, 300, 9, 5, 14, 23}, {50, 100, 100, 20, 10, 10, 5}, {20, 100, 100, 31, 17, 6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.x << " " << c.y);
        set(c.zoom, c.x, c.y);
        filter->filterVideo(context, upload(filled(c.sw, c.sh, Float4{1, 0, 1, 1}))).reset();
        const Image source = pattern(c.sw, c.sh);
        auto result = filter->filterVideo(context, upload(source));
        float sx = float(c.zoom / 100 * c.x / 100), sy = float(c.zoom / 100 * c.y / 100);
        EXPECT_LT(maxDifference(download(result), scaled(source, c.w, c.h, sx, sy)), 3e-3f);
    }
}

// Render buffer copies: an equal size is an exact copy; other sizes take the same passes.
TEST(RenderBufferCopyScaled, EqualSizesCopyAndOtherSizesScale) {
    const Image source = pattern(24, 18);
    auto frameOf = [](uint32_t w, uint32_t h) {
        auto frame = std::make_unique<Media::RenderBuffer>(DXGI_FORMAT_R16G16B16A16_FLOAT);
        frame->createTexture2D(w, h);
        return frame;
    };
    auto from = frameOf(24, 18);
    auto picture = upload(source);
    shaders().copy.draw(*from, *picture);
    struct Case {
        uint32_t w, h;
    } cases[] = {{24, 18}, {16, 12}, {16, 18}, {24, 30}, {50, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        auto to = frameOf(c.w, c.h);
        to->copyScaled(*from);
        Image result(int(c.w), int(c.h));
        result.px = readBack(to->texture.Get());
        EXPECT_LT(maxDifference(result, scaled(source, int(c.w), int(c.h))), 3e-3f);
    }
}

}  // namespace
