#pragma once
// The blur of a white mask, whose four channels hold the same value (the wipe figures are drawn
// so): the shared blur's separable box passes with the edge pixels repeated, run over four mask
// pixels a texel, so every pass reads and writes about a quarter of the texels. The packed
// passes' two buffers are kept for the next mask of the same size.
#include <cstdint>

namespace Media {

class ResourceBuffer;

// Writes `mask` blurred at `size` (> 0) as the shared blur does it (vertical passes of size -
// size / 2 and size / 2, horizontal passes the same) into `target` with the mask's pixel (0, 0)
// at (x, y); the rest of the target is cleared. The mask must lie inside the target, which must
// be another buffer.
void blurWhiteMask(ResourceBuffer& mask, int32_t size, ResourceBuffer& target, uint32_t x, uint32_t y);

}  // namespace Media
