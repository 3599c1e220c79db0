#pragma once
// The blur of a white mask, whose four channels hold the same value (the wipe figures are drawn
// so): the shared blur's separable box passes with the edge pixels repeated, run over four mask
// pixels a texel, so every pass reads and writes about a quarter of the texels.
#include <cstdint>
#include <memory>

namespace Media {

class ResourceBuffer;

// The mask blurred at `size` as the shared blur does it (vertical passes of size - size / 2 and
// size / 2, horizontal passes the same), a new buffer of the mask's size; the mask itself for a
// size of 0. Throws like the shared blur when no blur routine is installed.
std::shared_ptr<ResourceBuffer> blurWhiteMask(std::shared_ptr<ResourceBuffer> mask, int32_t size);

}  // namespace Media
