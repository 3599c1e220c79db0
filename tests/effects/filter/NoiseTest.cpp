// "ノイズ": the seed numbers, the full-strength shortcuts, and pixels against a CPU value noise
// over the same lookup texture.
#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/filter/ProcessFilters.h"
#include "media/ResourceService.h"

namespace {

using namespace Test;
using Effect::NoiseFilter;

// Checks the noise filter in three steps: its seed numbers against fixed values, the settings that
// need no noise, and its pixels against a CPU copy of the noise. The CPU copy reads the lookup
// texture back from the resource service, so it follows whatever texels the filter samples. It
// also takes its offsets from seedNumbers, so a wrong hash shows up in the seed test and not in
// the pixel test.
std::shared_ptr<NoiseFilter> makeNoise() {
    return std::dynamic_pointer_cast<NoiseFilter>(Effect::EffectService::current().createEffect(NoiseFilter::kName));
}

// Worked out apart from the program with arbitrary-precision integers cut to 64 bits.
TEST(NoiseFilter, SeedNumbersFollowTheHash) {
    struct Case {
        int32_t seed;
        float r1, r2;
    } cases[] = {{0, 0.144010696f, 0.567646754f},
                 {1, 0.366709985f, 0.810095541f},
                 {2, 0.798945716f, 0.367630159f},
                 {37, 0.022779926f, 0.0337529322f},
                 {100, 0.739294365f, 0.202844773f}};
    for (const Case& c : cases) {
        const auto [r1, r2] = NoiseFilter::seedNumbers(c.seed);
        EXPECT_NEAR(r1, c.r1, 1e-6) << c.seed;
        EXPECT_NEAR(r2, c.r2, 1e-6) << c.seed;
    }
}

TEST(NoiseFilter, StrengthAndThresholdShortcuts) {
    auto noise = makeNoise();
    Render::RenderObject context;
    // The pattern goes through a texture once first, so any rounding by the pixel format is
    // already in the source and the comparison with 0 below can be exact.
    const Image source = download(upload(pattern(9, 7)));
    noise->strength.setValue(0, 0);
    auto input = upload(source);
    // Remembered before the move empties input; strength 0 must hand back this very buffer.
    auto* same = input.get();
    auto result = noise->filterVideo(context, std::move(input));
    EXPECT_EQ(result.get(), same);
    EXPECT_EQ(maxDifference(download(result), source), 0);
    // With combine 1 the noise acts on the colour alone: at full effect the object turns black but
    // keeps its alpha, while combine 0 clears all four channels.
    const Image black = map(source, [](Float4 p) { return Float4{0, 0, 0, p[3]}; });
    struct Case {
        double strength, threshold;
        int combine;
        // The temporaries bound here live as long as the array because it is brace-initialised as
        // an aggregate. Giving Case a constructor would leave the references dangling.
        const Image& expected;
    } cases[] = {{200, 0, 0, filled(9, 7, {})}, {200, 0, 1, black}, {50, 100, 0, filled(9, 7, {})}, {1, 100, 1, black}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strength << " " << c.threshold << " " << c.combine);
        noise->strength.setValue(c.strength, 0);
        noise->threshold.setValue(c.threshold, 0);
        noise->combine.value = c.combine;
        EXPECT_LT(maxDifference(download(noise->filterVideo(context, upload(source))), c.expected), 1e-3f);
    }
}

// Kind 0 at 100 % on an opaque object: the alpha is sum + 0.5 of six octaves of cosine-weighted
// value noise over the smooth noise texture, anchored at the image centre and shifted by the seed.
TEST(NoiseFilter, PixelsFollowTheValueNoiseOfTheTexture) {
    auto& resources = Resource::ResourceService::Get();
    const std::vector<Float4> texels = readBack(resources.noiseTexture.get()->texture.Get());
    // One 256 x 256 texture serves all z layers: layer k is the same picture shifted by 79 texels
    // on both axes. The mask wraps negative indices too, so -37 becomes 219.
    auto lattice = [&](int i, int j, int k) {
        return texels[size_t(((j + 79 * k) & 255) * 256 + ((i + 79 * k) & 255))][0];
    };
    auto valueNoise = [&](float x, float y, float z) {
        const float bx = std::floor(x), by = std::floor(y), bz = std::floor(z);
        // Cosine easing keeps the slope at zero on the lattice points: 0.25 gives 0.146 and 0.5
        // gives 0.5.
        auto weight = [](float f) { return (1 - std::cos(3.14159265f * f)) / 2; };
        const float wx = weight(x - bx), wy = weight(y - by), wz = weight(z - bz);
        const int i = int(bx), j = int(by), k = int(bz);
        auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
        auto plane = [&](int kk) {
            return lerp(lerp(lattice(i, j, kk), lattice(i + 1, j, kk), wx),
                        lerp(lattice(i, j + 1, kk), lattice(i + 1, j + 1, kk), wx), wy);
        };
        return lerp(plane(k), plane(k + 1), wz);
    };
    auto noise = makeNoise();
    // Kind, strength and threshold stay at their defaults, which the formula below assumes.
    noise->seed.value = 37;
    noise->cycleX.setValue(3.5, 0);
    noise->cycleY.setValue(0.75, 0);
    Render::RenderObject context;
    const int W = 24, H = 16;
    const auto [r1, r2] = NoiseFilter::seedNumbers(37);
    Image result = download(noise->filterVideo(context, upload(filled(W, H, {1, 1, 1, 1}))));
    float worst = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The seed shifts the lattice by up to one texture width, and half the image's extent
            // is taken off to anchor it at the centre. For x = 0 this is 5.83 - 42 = -36.17, so
            // negative lattice cells are covered.
            float vx = float(x) * 3.5f + 256 * r1 - W * 3.5f * 0.5f, vy = float(y) * 0.75f + 256 * r2 - H * 0.75f * 0.5f;
            float vz = 0, sum = 0;
            for (int octave = 0; octave < 6; ++octave) {
                // Coordinates halve each round, so the octaves run from fine to coarse. Halving
                // the sum as well leaves the first with weight 1/32 and the last with 1.
                sum = sum * 0.5f + valueNoise(vx, vy, vz);
                vx = vx * 0.5f + 0.02734375f, vy = vy * 0.5f + 0.06640625f, vz = vz * 0.5f + 0.12109375f;
            }
            const float alpha = std::clamp(sum + 0.5f, 0.0f, 1.0f);
            worst = std::max(worst, std::fabs(result(x, y)[3] - alpha));
            EXPECT_NEAR(result(x, y)[0], alpha, 3e-3);  // white multiplied by the noise
        }
    EXPECT_LT(worst, 3e-3f);
    // The same picture on every render; "周期X" 0 keeps it constant along x.
    EXPECT_EQ(maxDifference(download(noise->filterVideo(context, upload(filled(W, H, {1, 1, 1, 1})))), result), 0);
    noise->cycleX.setValue(0, 0);
    // With a cycle of 0 the x coordinate is the same in every column, so each row must be flat for
    // each kind.
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        noise->kind.value = kind;
        Image flat = download(noise->filterVideo(context, upload(filled(W, H, {1, 1, 1, 1}))));
        // ASSERT ends the test at the first differing pixel instead of reporting each one.
        for (int y = 0; y < H; ++y)
            for (int x = 1; x < W; ++x) ASSERT_NEAR(flat(x, y)[3], flat(0, y)[3], 1e-3) << x << "," << y;
    }
}

}  // namespace
