#pragma once
// The offset of a layer as a translation in normalised target space, applied after the
// projection: identity with last row (2x/W, -2y/H, 0, 1).
#include <array>
#include <cstdint>

namespace Media {

struct LayerMatrix {
    LayerMatrix(int32_t layerX, int32_t layerY, uint32_t width, uint32_t height) : x(layerX), y(layerY) {
        matrix[12] = 2.0f * float(layerX) / float(width);
        matrix[13] = -2.0f * float(layerY) / float(height);
    }

    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t x = 0;
    int32_t y = 0;
};

}  // namespace Media
