/*
 * Reduces an audio block to 128 low/high byte pairs, stored at 256 bytes per block index.
 */
#include "media/WaveformBuffer.h"

#include <algorithm>
#include <cstring>

#include "media/AudioBuffer.h"

namespace Media {

WaveformBuffer::WaveformBuffer(int32_t blockCount) {
    pairCount = std::max(blockCount, 0) * 128;
    data.allocMemory(uint32_t(pairCount) * 2);
    if (data.pointer) std::memset(data.pointer, 0, data.size);
}

void WaveformBuffer::setBlock(const AudioBuffer* block, int32_t index) {
    if (index < 0 || pairCount < (int64_t(index) + 1) * 128) return;
    uint8_t* out = data.pointer + size_t(index) * 256;
    if (!block) {
        std::memset(out, 0, 256);
        return;
    }
    const int64_t n = block->sampleNum;
    const float* rows[2] = {block->getChannelData(0), block->getChannelData(1)};
    // Full scale 1.0 gives 256, hence the clamp to 255; silence gives 128.
    auto toByte = [](float v) { return uint8_t(std::clamp(int((v + 1.0f) * 128.0f), 0, 255)); };
    // Both extremes start at 0, so a slice without samples gives 128, 128. A block of 44100
    // samples has slices of 344 or 345.
    for (int j = 0; j < 128; ++j) {
        float low = 0.0f, high = 0.0f;
        for (int64_t i = n * j / 128; i < n * (j + 1) / 128; ++i)
            for (const float* row : rows) low = std::min(low, row[i]), high = std::max(high, row[i]);
        out[2 * j] = toByte(low);
        out[2 * j + 1] = toByte(high);
    }
}

}  // namespace Media
