// Frames read back in the effect format packed into 24-bit DIB rows on the CPU: every width across
// the packing steps gives each pixel round(saturate(v) * 255) (NaN as 0, ties to even) in BGR
// order, bottom-up, with the row padding zeroed and nothing written past the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/HalfToBgr24.h"

namespace {

float halfValue(uint16_t h) {
    const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    float value = exponent == 0    ? std::ldexp(float(mantissa), -24)
                  : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                   : std::ldexp(float(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) ? -value : value;
}

uint8_t expectedByte(uint16_t h) {
    const float v = halfValue(h);
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return uint8_t(std::nearbyint(v * 255.0f));
}

}  // namespace

TEST(HalfToBgr24, EveryWidthAcrossTheStepsPacksEachPixelAlike) {
    // Zeros, signs, subnormals, infinities, NaNs, values past 1, and the halves nearest to the
    // ties between two bytes; the rest a spread of the halves between 0 and 1.
    const uint16_t special[] = {0x0000, 0x8000, 0x0001, 0x03ff, 0x3c00, 0x3c01, 0x7c00, 0xfc00, 0x7e00,
                                0xfe00, 0x4000, 0xbc00, 0x1c04, 0x2004, 0x3800, 0x3bff, 0x3801, 0x37ff};
    constexpr uint32_t kHeight = 3;
    for (uint32_t width = 1; width <= 41; ++width) {
        const uint32_t pitch = width * 8 + 16;  // a source pitch wider than the row
        std::vector<uint8_t> source(size_t(pitch) * kHeight);
        uint32_t n = width * 7;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t i = 0; i < width * 4; ++i, n = n * 1103515245u + 12345u) {
                const uint16_t h = (n >> 16) % 5 == 0 ? special[(n >> 8) % std::size(special)] : uint16_t((n >> 16) % 0x3c01);
                std::memcpy(&source[size_t(y) * pitch + i * 2], &h, 2);
            }
        const uint32_t dibPitch = (width * 3 + 3) & ~3u;
        std::vector<uint8_t> dib(size_t(dibPitch) * kHeight + 64, 0xcd);
        Media::halfRowsToBgr24Dib(source.data(), pitch, width, kHeight, dib.data(), dibPitch);

        for (uint32_t y = 0; y < kHeight; ++y) {
            const uint8_t* row = &source[size_t(kHeight - 1 - y) * pitch];
            for (uint32_t x = 0; x < width; ++x)
                for (uint32_t c = 0; c < 3; ++c) {
                    uint16_t h;
                    std::memcpy(&h, row + x * 8 + (2 - c) * 2, 2);
                    ASSERT_EQ(dib[size_t(y) * dibPitch + x * 3 + c], expectedByte(h))
                        << "width " << width << " row " << y << " pixel " << x << " channel " << c << " half 0x"
                        << std::hex << h;
                }
            for (uint32_t b = width * 3; b < dibPitch; ++b) ASSERT_EQ(dib[size_t(y) * dibPitch + b], 0) << width;
        }
        for (size_t b = size_t(dibPitch) * kHeight; b < dib.size(); ++b) ASSERT_EQ(dib[b], 0xcd) << "width " << width;
    }
}
