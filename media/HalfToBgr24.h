#pragma once
// Converts frames read back in the effect format (premultiplied RGBA of 16-bit floats) into the
// rows of a bottom-up 24-bit DIB on the CPU, eight pixels at a time where the processor has AVX2
// and four where it has only the half-float instructions: cheaper than a packing pass on a
// software device.
#include <cstdint>

namespace Media {

// Each channel becomes round(saturate(v) * 255) (NaN as 0), blue, green, red of one pixel after
// another; alpha is dropped (the colour over black). The DIB's row y is the source's row
// height - 1 - y; the bytes after a row's last pixel up to dibPitch are set to 0.
void halfRowsToBgr24Dib(const uint8_t* source, uint32_t sourcePitch, uint32_t width, uint32_t height, uint8_t* dib,
                        uint32_t dibPitch);

}  // namespace Media
