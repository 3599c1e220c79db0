#pragma once
// The program-wide audio read buffer: one second of decoded bytes and their format, shared by
// the audio reads of the built-in readers and the input plug-ins and serialised by its mutex.
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/AlignedBuffer.h"
#include "media/AudioBuffer.h"

namespace Plugin {

class InputAudioBlock {
public:
    static InputAudioBlock& instance() {
        static InputAudioBlock block;
        return block;
    }

    // Sizes the buffer to one second of the format, silent. Call under the mutex.
    void prepare(int tag, int rate, int bitsPerSample, int channelCount) {
        format = tag, sampleRate = rate, bits = bitsPerSample, channels = channelCount;
        const uint32_t bytes = uint32_t(channelCount * bitsPerSample / 8) * uint32_t(rate);
        data.allocMemory((bytes + 31) & ~31u);
        data.size = bytes;
        std::memset(data.pointer, 0, data.capacity);
    }
    // The block's samples as the program's audio buffer. Call under the mutex.
    std::shared_ptr<Media::AudioBlockBuffer> makeBlock() const {
        return std::make_shared<Media::AudioBlockBuffer>(data.pointer, data.size, format, bits, channels);
    }

    std::mutex mutex;
    System::AlignedBuffer data;
    int format = 1;
    int sampleRate = 0;
    int bits = 16;
    int channels = 2;

private:
    InputAudioBlock() = default;
};

}  // namespace Plugin
