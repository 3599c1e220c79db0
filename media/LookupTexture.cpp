/*
 * Computes the values of both lookup textures on the CPU and creates a texture on first request.
 * Each value function restarts the generator from kNoiseSeed, so the results do not depend on call
 * order. GeneratedTexture::get holds its mutex while generating, so simultaneous first calls
 * create one texture.
 */
#include "media/LookupTexture.h"

#include <algorithm>

#include "core/AlignedBuffer.h"

namespace Resource {

uint64_t nextNoiseState(uint64_t& s) {
    s = s * 97555u - (s / 135829u) * 135829u;
    s = s ^ (s << 17) ^ 0x137BD137BD137BD1ull;
    s = s ^ (s >> 19) ^ 0x37BD137BD137BD13ull;
    s = s ^ (s << 41) ^ 0x7BD137BD137BD137ull;
    s = s ^ (s >> 47) ^ 0xBD137BD137BD137Bull;
    return s;
}

namespace {
constexpr uint32_t kCount = kLookupTextureSize * kLookupTextureSize;
}

std::vector<float> computeRandomValues() {
    std::vector<float> v(kCount);
    for (uint32_t k = 0; k < kCount; ++k) v[k] = (float(k) + 0.5f) / float(kCount);
    uint64_t state = kNoiseSeed;
    // Swaps only reorder the values, so each cell centre stays present exactly once.
    for (uint32_t i = 0; i < kCount; ++i)
        for (int round = 0; round < 4; ++round) std::swap(v[i], v[nextNoiseState(state) % kCount]);
    return v;
}

std::vector<float> computeNoiseValues() {
    constexpr uint32_t n = kLookupTextureSize, mask = n - 1;
    std::vector<float> u(kCount);
    uint64_t state = kNoiseSeed;
    // The divisor is 2^32 + 1, so remainders run from 0 to 2^32 and scale to 0 through 1
    // inclusive.
    for (auto& value : u) value = float(double(nextNoiseState(state) % 4294967297ull) * 0x1p-32);
    // Masking wraps neighbours round the edges: x - 1 at x = 0 becomes 255, so the smoothed field
    // tiles without a seam.
    auto at = [&](uint32_t x, uint32_t y) { return u[(y & mask) * n + (x & mask)]; };
    std::vector<float> out(kCount);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x)
            out[y * n + x] = 4 * at(x, y) + 2 * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) +
                             at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
    auto [low, high] = std::minmax_element(out.begin(), out.end());
    const float minimum = *low, range = *high - *low;
    for (auto& value : out) value = (value - minimum) / range - 0.5f;
    return out;
}

const std::shared_ptr<Media::ResourceBuffer>& GeneratedTexture::get() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!texture) {
        if (!generator) throw std::bad_function_call();
        std::shared_ptr<Media::ResourceBuffer> made;
        generator(made);
        texture = std::move(made);
    }
    return texture;
}

}  // namespace Resource
