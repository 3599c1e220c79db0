#pragma once
// The min/max summary of an audio source that the timeline draws: 128 byte pairs per one-second
// block, a byte v standing for the sample value v / 128 - 1.
#include <cstdint>

#include "core/AlignedBuffer.h"

namespace Media {

class AudioBuffer;

class WaveformBuffer {
public:
    // Sized for a source of blockCount blocks, all pairs 0.
    explicit WaveformBuffer(int32_t blockCount);
    WaveformBuffer(const WaveformBuffer&) = delete;
    WaveformBuffer& operator=(const WaveformBuffer&) = delete;

    // Writes the 128 pairs of block index from a block, or zeros without one; an index past the
    // buffer does nothing.
    void setBlock(const AudioBuffer* block, int32_t index);

    System::AlignedBuffer data;
    int32_t pairCount = 0;
};

}  // namespace Media
