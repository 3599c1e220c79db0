// The basic effects that change the image: quarter turns, flips, inversions and the enlarged
// canvas, read back against the documented examples; the shader sets they and the scene change
// make on first use, asked for by several render threads at once.
#include <atomic>
#include <thread>
#include <vector>

#include "effects/object/BasicEffects.h"
#include "effects/object/TransitionEffects.h"
#include "media/GpuFixture.h"
#include "render/RenderObject.h"

namespace {

using Test::Float4;

std::vector<Float4> pixelsOf(const Effect::EffectBase::Buffer& image) { return ::Test::readBack(image->texture.Get()); }

// A w x h image whose pixel (x, y) holds (x / 256, y / 256, 0, 1).
Effect::EffectBase::Buffer coordinates(uint32_t w, uint32_t h) {
    std::vector<Float4> pixels;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) pixels.push_back({x / 256.0f, y / 256.0f, 0, 1});
    return Effect::EffectBase::Buffer(::Test::makeBuffer(w, h, pixels));
}

TEST(BasicEffectsTest, QuarterTurnsOfA200By100Image) {
    Render::RenderObject context;
    Effect::BasicRotate rotate;
    rotate.createResource();
    struct Case {
        int turns;
        uint32_t w, h;
        Float4 topLeft;  // the input pixel that lands at (0, 0)
    } cases[] = {{1, 100, 200, {0, 99 / 256.0f, 0, 1}},   {-3, 100, 200, {0, 99 / 256.0f, 0, 1}},
                 {2, 200, 100, {199 / 256.0f, 99 / 256.0f, 0, 1}}, {3, 100, 200, {199 / 256.0f, 0, 0, 1}},
                 {-1, 100, 200, {199 / 256.0f, 0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        rotate.turns.setValue(c.turns, 0);
        auto result = rotate.filterVideo(context, coordinates(200, 100));
        ASSERT_EQ(result->width, c.w);
        ASSERT_EQ(result->height, c.h);
        EXPECT_PIXEL_NEAR(pixelsOf(result)[0], c.topLeft, 1e-4);
    }
    auto input = coordinates(200, 100);
    auto* same = input.get();
    rotate.turns.setValue(4, 0);
    EXPECT_EQ(rotate.filterVideo(context, std::move(input)).get(), same);  // nothing drawn
}

TEST(BasicEffectsTest, FlipsAndInversions) {
    Render::RenderObject context;
    Effect::BasicInvert invert;
    invert.createResource();
    invert.flipHorizontal.value = invert.flipVertical.value = 1;  // together a half turn
    auto flipped = pixelsOf(invert.filterVideo(context, coordinates(4, 3)));
    EXPECT_PIXEL_NEAR(flipped[0], (Float4{3 / 256.0f, 2 / 256.0f, 0, 1}), 1e-4);

    invert.flipHorizontal.value = invert.flipVertical.value = 0;
    invert.invertLuminance.value = 1;
    auto white = Effect::EffectBase::Buffer(::Test::makeBuffer(1, 1, {{0.6f, 0.6f, 0.6f, 0.6f}}));
    EXPECT_PIXEL_NEAR(pixelsOf(invert.filterVideo(context, white))[0], (Float4{0, 0, 0, 0.6f}), 2e-3);

    invert.invertLuminance.value = 0;
    invert.invertHue.value = 1;  // a straight red keeps its luma with the chroma turned round
    auto red = Effect::EffectBase::Buffer(::Test::makeBuffer(1, 1, {{1, 0, 0, 1}}));
    const float y = 0.299f, cb = 0.169f, cr = -0.5f;
    EXPECT_PIXEL_NEAR(pixelsOf(invert.filterVideo(context, red))[0],
                      (Float4{y + 1.402f * cr, y - 0.344f * cb - 0.714f * cr, y + 1.772f * cb, 1}), 3e-3);

    invert.invertHue.value = 0;
    invert.invertAlpha.value = 1;
    auto mixed = Effect::EffectBase::Buffer(::Test::makeBuffer(2, 1, {{0, 0, 0, 0}, {0.2f, 0.1f, 0, 0.25f}}));
    auto inverted = pixelsOf(invert.filterVideo(context, mixed));
    EXPECT_PIXEL_NEAR(inverted[0], (Float4{1, 1, 1, 1}), 1e-3);  // transparent becomes opaque white
    EXPECT_PIXEL_NEAR(inverted[1], (Float4{0.6f, 0.3f, 0, 0.75f}), 2e-3);
}

TEST(BasicEffectsTest, ExpandedCanvasIsTransparentOrRepeatsTheEdge) {
    Render::RenderObject context;
    Effect::BasicExpand expand;
    expand.top.setValue(10, 0);
    auto result = expand.filterVideo(context, coordinates(100, 100));
    ASSERT_EQ(result->width, 100u);
    ASSERT_EQ(result->height, 110u);
    auto pixels = pixelsOf(result);
    EXPECT_PIXEL_NEAR(pixels[5 * 100 + 7], (Float4{0, 0, 0, 0}), 1e-4);
    EXPECT_PIXEL_NEAR(pixels[10 * 100 + 7], (Float4{7 / 256.0f, 0, 0, 1}), 1e-4);
    expand.fill.value = 1;
    pixels = pixelsOf(expand.filterVideo(context, coordinates(100, 100)));
    EXPECT_PIXEL_NEAR(pixels[5 * 100 + 7], (Float4{7 / 256.0f, 0, 0, 1}), 1e-4);  // the first row again
}

// Render threads (the preview's and an export's) meet at a set's first use: every thread gets the
// one set, whole, whichever came first.
template <class Resource, class... Shaders>
void expectOneSetFromFourThreads(Shaders... members) {
    Resource resource;
    constexpr int kThreads = 4;
    // A spinning start gate rather than std::latch, whose wait in this MinGW standard library rests
    // on its own wait pool: the test once hung with its threads started.
    std::atomic<int> arrived{0};
    std::vector<std::vector<const void*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            arrived.fetch_add(1);
            while (arrived.load() < kThreads) std::this_thread::yield();
            resource.load();
            seen[t] = {static_cast<const void*>((resource.*members).get())...};
        });
    for (auto& thread : threads) thread.join();
    const std::vector<const void*> last = {static_cast<const void*>((resource.*members).get())...};
    for (const void* shader : last) EXPECT_NE(shader, nullptr);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], last) << "thread " << t;
}

TEST(BasicEffectsTest, ShaderSetsMadeOnFirstUseAreMadeOnceForThreadsThatMeet) {
    using Rotate = Effect::BasicRotate::CommonResource;
    using Invert = Effect::BasicInvert::CommonResource;
    using SceneChange = Effect::SceneChange::CommonResource;
    {
        SCOPED_TRACE("rotate");
        expectOneSetFromFourThreads<Rotate>(&Rotate::indexMap, &Rotate::indexMapTransposed);
    }
    {
        SCOPED_TRACE("invert");
        expectOneSetFromFourThreads<Invert>(&Invert::indexMap, &Invert::color, &Invert::alpha);
    }
    {
        SCOPED_TRACE("scene change");
        expectOneSetFromFourThreads<SceneChange>(&SceneChange::slice, &SceneChange::randomLine);
    }
}


}  // namespace
