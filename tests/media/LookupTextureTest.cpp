// The generated lookup textures read back from the GPU against a CPU run of the generator.
#include <algorithm>
#include <stdexcept>

#include "GpuFixture.h"
#include "media/LookupTexture.h"

using namespace Test;

namespace {

// The generator written out once more, apart from the program's, from its published constants.
struct Reference {
    uint64_t s = 0xE6664C4F32C445C6ull;
    uint64_t next() {
        // The first product wraps modulo 2^64, which is defined for unsigned integers. The
        // division drops the remainder, so the line equals s * 97554 + s % 135829, modulo 2^64.
        s = s * 97555u - (s / 135829u) * 135829u;
        // Each of the four steps reads the s left by the one before, so their order is part of the
        // sequence.
        s ^= (s << 17) ^ 0x137BD137BD137BD1ull;
        s ^= (s >> 19) ^ 0x37BD137BD137BD13ull;
        s ^= (s << 41) ^ 0x7BD137BD137BD137ull;
        s ^= (s >> 47) ^ 0xBD137BD137BD137Bull;
        return s;
    }
};

// Calling get() makes the texture if the holder has none yet. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::vector<float> texels(Resource::GeneratedTexture& holder) {
    const auto& buffer = holder.get();
    EXPECT_EQ(buffer->format, uint32_t(DXGI_FORMAT_R32_FLOAT));
    EXPECT_EQ(buffer->width, 256u);
    EXPECT_EQ(buffer->height, 256u);
    std::vector<float> values;
    for (const auto& p : readBack(buffer->texture.Get())) values.push_back(p[0]);
    return values;
}

}  // namespace

TEST(LookupTexture, PermutationHoldsEveryCellCentreOnceInTheGeneratorsOrder) {
    auto& service = Resource::ResourceService::Get();
    auto values = texels(service.randomTexture);
    ASSERT_EQ(values.size(), 65536u);

    std::vector<float> expected(65536);
    // k + 0.5 needs at most 17 significant bits and the divisor is a power of two, so the floats
    // are exact and can be compared with ==.
    for (int k = 0; k < 65536; ++k) expected[k] = (k + 0.5f) / 65536;
    Reference generator;
    // Every position is swapped four times with one chosen by the low 16 bits of the next number,
    // 262144 draws in all. Another loop order would give another permutation.
    for (int i = 0; i < 65536; ++i)
        for (int round = 0; round < 4; ++round) std::swap(expected[i], expected[generator.next() & 0xFFFF]);
    EXPECT_EQ(values, expected);

    // Independent of the generator: once sorted, position k must hold centre k, so no value is
    // missing or doubled.
    std::sort(values.begin(), values.end());
    for (int k = 0; k < 65536; ++k) ASSERT_EQ(values[k], (k + 0.5f) / 65536) << k;

    // A second request hands out the same buffer; a fresh generation gives the same texels.
    const auto* first = service.randomTexture.get().get();
    EXPECT_EQ(service.randomTexture.get().get(), first);
    // A new holder runs the generation again, which must restart from the same seed to match.
    Resource::GeneratedTexture again(&Resource::ResourceService::createRandomTexture);
    EXPECT_EQ(texels(again), expected);
}

TEST(LookupTexture, NoiseIsTheWrappedKernelSpreadOverMinusHalfToHalf) {
    auto values = texels(Resource::ResourceService::Get().noiseTexture);
    ASSERT_EQ(values.size(), 65536u);
    // The lowest and highest sums map to exactly 0 - 0.5 and 1 - 0.5.
    EXPECT_EQ(*std::min_element(values.begin(), values.end()), -0.5f);
    EXPECT_EQ(*std::max_element(values.begin(), values.end()), 0.5f);

    Reference generator;
    std::vector<double> u(65536);
    // The modulus is 2^32 + 1, so the quotient runs from 0 to 1 with both ends possible. It is
    // rounded to float before the sums are made in double.
    for (auto& v : u) v = float(double(generator.next() % 4294967297ull) / 4294967296.0);
    // Adding 256 first keeps the remainder from going negative: x = -1 reads column 255, and x =
    // 256 reads column 0.
    auto at = [&](int x, int y) { return u[((y + 256) % 256) * 256 + (x + 256) % 256]; };
    std::vector<double> n(65536);
    // The weights 4, 2 and 1 add up to 16, but no division is needed, since the rescaling below
    // cancels any common factor.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            n[y * 256 + x] = 4 * at(x, y) + 2 * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) +
                             at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
    auto [low, high] = std::minmax_element(n.begin(), n.end());
    for (int k = 0; k < 65536; ++k)
        ASSERT_NEAR(values[k], (n[k] - *low) / (*high - *low) - 0.5, 2e-6) << "texel " << k;
}

TEST(LookupTexture, FailedGenerationLeavesTheHolderEmptyAndIsRetried) {
    int calls = 0;
    // Throws on the first call only, then makes a real texture, so the second get() shows that the
    // failure was not remembered.
    Resource::GeneratedTexture holder([&](std::shared_ptr<Media::ResourceBuffer>& out) {
        if (++calls == 1) throw std::runtime_error("no texture");
        Resource::ResourceService::createNoiseTexture(out);
    });
    EXPECT_THROW(holder.get(), std::runtime_error);
    EXPECT_FALSE(holder.texture);
    EXPECT_TRUE(holder.get());
    EXPECT_EQ(calls, 2);

    // With no generator given, get() ends in the exception that calling an empty std::function
    // throws.
    Resource::GeneratedTexture empty;
    EXPECT_THROW(empty.get(), std::bad_function_call);
}
