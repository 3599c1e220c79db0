#pragma once
// The program's sound: planar 32-bit float samples in one or two 32-byte aligned rows, full
// scale ±1.0. AudioBlockBuffer is one decoded block of an input file; RawAudioBuffer holds the
// interleaved samples that export and plug-ins receive.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/AlignedBuffer.h"

namespace Media {

// Interleaved samples: the target of AudioBuffer::convertTo. The creator sets blockAlign,
// format (1 integer PCM, 3 float), bit and channel; convertTo fills data and sampleNum.
struct RawAudioBuffer {
    System::AlignedBuffer data;
    int32_t sampleNum = 0;
    int32_t blockAlign = 4;
    int32_t format = 1;
    int32_t bit = 16;
    int32_t channel = 2;
};

class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(int32_t sampleCount, int32_t channelCount) { allocate(sampleCount, channelCount); }
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Sizes both rows for sampleCount samples (rows padded to whole groups of 8); contents undefined.
    void allocate(int32_t sampleCount, int32_t channelCount);
    void clear();
    void clearFrom(int32_t index);
    std::shared_ptr<AudioBuffer> clone() const;
    // Copies source samples [begin, end) to index onwards, stopping at this buffer's end;
    // returns the index after the last sample written.
    int32_t copy(int32_t index, const AudioBuffer& source, int32_t begin, int32_t end);
    // Adds source × gain per channel; a mono destination takes both products (the downmix).
    void mixFrom(const AudioBuffer& source, float leftGain, float rightGain);
    // Channel 1 of a mono buffer is channel 0.
    float* getChannelData(int channel) {
        return reinterpret_cast<float*>((channel == 0 || channels < 2 ? rows_[0] : rows_[1]).pointer);
    }
    const float* getChannelData(int channel) const { return const_cast<AudioBuffer*>(this)->getChannelData(channel); }
    // Fills target in its format; throws for a combination other than 16-bit or float stereo
    // and float mono, leaving the target as it was.
    void convertTo(RawAudioBuffer& target) const;
    // Band peaks (min(bandCount, 1024) values in 0 .. 32767) and the Fourier magnitudes of the
    // last 2048-sample window (1024 values).
    std::vector<float> getSpectrum(int32_t bandCount) const;
    std::vector<float> getFourier() const;

    int32_t channels = 0;
    int32_t sampleNum = 0;

private:
    System::AlignedBuffer rows_[2];
};

// One decoded block of an input file, built from its bytes: 16- and 24-bit integer and 32-bit
// float, mono or stereo. Mono integer blocks become two equal channels; anything else gives an
// empty stereo buffer and a warning.
class AudioBlockBuffer : public AudioBuffer {
public:
    AudioBlockBuffer(int32_t sampleCount, int32_t channelCount) : AudioBuffer(sampleCount, channelCount) {}
    AudioBlockBuffer(const uint8_t* data, uint32_t bytes, int format, int bit, int channel);
};

// A gain pair (left, right) that a layer's volume and balance give.
struct Volume {
    float left = 1.0f;
    float right = 1.0f;
};

// The 2048-point in-place transform of the analyses (positive exponent, unnormalised).
void computeFFT(float* real, float* imaginary);

}  // namespace Media
