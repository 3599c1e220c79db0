#pragma once

namespace Media {

// Audio playback through XAudio2; created empty, the engine is loaded on first use.
class XAudio2Service {
public:
    XAudio2Service() = default;
    XAudio2Service(const XAudio2Service&) = delete;
    XAudio2Service& operator=(const XAudio2Service&) = delete;
};

}  // namespace Media
