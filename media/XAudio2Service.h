#pragma once
// The program's only sound output: one XAudio2 engine, a mastering voice on the default device and
// one source voice of 32-bit float stereo, fed with blocks the preview player submits. The service
// owns the blocks until the voice has played them. XAudio2 is loaded at run time, so without it (or
// without an audio device) the voices are simply absent and playback is silent.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>

#include "core/AlignedBuffer.h"

struct IXAudio2;
struct IXAudio2MasteringVoice;
struct IXAudio2SourceVoice;

namespace Media {

class XAudio2Service {
public:
    using Block = std::unique_ptr<System::AlignedBuffer>;

    XAudio2Service() = default;
    ~XAudio2Service();
    XAudio2Service(const XAudio2Service&) = delete;
    XAudio2Service& operator=(const XAudio2Service&) = delete;

    // Makes sure the engine and both voices exist with the source voice at this rate; a failure
    // is logged as a warning and leaves no voice. Never throws.
    void createPlayer(int32_t sampleRate);
    void destroyPlayer();
    void play();
    void stop();
    // 0 .. 100 (clamped) as gain 0.0 .. 1.0.
    void setVolume(int32_t volume);
    // Keeps the block until the voice has played it; returns the stored block for submission.
    System::AlignedBuffer& pushBuffer(Block block);
    void submitBuffer(const System::AlignedBuffer& block);
    // Frees the front blocks the voice no longer holds.
    void releasePlayedBuffers();
    void clearBuffer();

    bool hasVoice() const { return sourceVoice_ != nullptr; }
    bool isStarted() const { return started_ != 0; }
    // Buffers the voice still holds (0 without a voice).
    uint32_t voiceBuffersQueued() const;
    size_t blockCount() const { return queue_.size(); }
    int32_t queuedBytes() const { return queuedBytes_; }
    int32_t sampleRate() const { return sampleRate_; }
    IXAudio2SourceVoice* sourceVoice() const { return sourceVoice_; }

private:
    void initialize();
    void destroyVoices();

    std::deque<Block> queue_;
    int32_t queuedBytes_ = 0;
    uint8_t started_ = 0;
    IXAudio2* engine_ = nullptr;
    IXAudio2MasteringVoice* masteringVoice_ = nullptr;
    IXAudio2SourceVoice* sourceVoice_ = nullptr;
    int32_t sampleRate_ = 0;
};

}  // namespace Media
