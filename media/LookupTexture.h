#pragma once
// The two 256 x 256 single-channel float textures the program computes itself for repeatable
// randomness on the GPU: a permutation of the 65536 cell centres of [0, 1] and a smooth noise
// field in [-0.5, 0.5]. A fixed-seed generator makes them identical in every run.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Media {
class ResourceBuffer;
}

namespace Resource {

inline constexpr uint32_t kLookupTextureSize = 256;
inline constexpr uint64_t kNoiseSeed = 0xE6664C4F32C445C6ull;

// Advances the generator state and answers the new state, which is also its output.
uint64_t nextNoiseState(uint64_t& state);

// The texel values, row by row (index y * 256 + x).
std::vector<float> computeRandomValues();
std::vector<float> computeNoiseValues();

// A texture made by its generator on first use and kept for the run. The holder takes the new
// buffer only once the generator has filled it, so a failed creation is tried again next time.
class GeneratedTexture {
public:
    using Generator = std::function<void(std::shared_ptr<Media::ResourceBuffer>&)>;

    GeneratedTexture() = default;
    explicit GeneratedTexture(Generator generator) : generator(std::move(generator)) {}
    GeneratedTexture(const GeneratedTexture&) = delete;
    GeneratedTexture& operator=(const GeneratedTexture&) = delete;

    // The texture, generated when still missing.
    const std::shared_ptr<Media::ResourceBuffer>& get();

    std::shared_ptr<Media::ResourceBuffer> texture;
    Generator generator;

private:
    std::mutex mutex_;
};

}  // namespace Resource
