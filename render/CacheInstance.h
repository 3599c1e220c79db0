#pragma once
// The shared media caches reached by effects through Cache::CacheInstance.
#include <atomic>
#include <memory>

#include "render/AudioCache.h"
#include "render/ImageCache.h"
#include "render/ModelCache.h"
#include "render/VramCache.h"
#include "render/WaveformCache.h"

namespace Plugin {
class InputService;
}

namespace Cache {

class CacheSet {
public:
    // Uses the input service of the running program.
    CacheSet();
    explicit CacheSet(Plugin::InputService& input);
    ~CacheSet();
    CacheSet(const CacheSet&) = delete;
    CacheSet& operator=(const CacheSet&) = delete;

    // Sets the waveform cache's stop flag and stops its pre-load loader.
    void stopWaveformCache() { waveformCache_->stop(); }

    // Empties the caches, closes the files the input service keeps open and moves the media
    // generation, so that every media input reads its source again.
    void clearAll();

    // Moved by every clearAll; a media input whose stamp differs refreshes its source information.
    static inline std::atomic<int> mediaGeneration{1};

    ImageCache& imageCache() { return *imageCache_; }
    AudioCache& audioCache() { return *audioCache_; }
    WaveformCache& waveformCache() { return *waveformCache_; }
    VramCache& vramCache() { return *vramCache_; }
    ModelCache& modelCache() { return *modelCache_; }

private:
    Plugin::InputService& input_;
    std::unique_ptr<ImageCache> imageCache_;
    std::unique_ptr<AudioCache> audioCache_;
    std::unique_ptr<WaveformCache> waveformCache_;
    std::unique_ptr<VramCache> vramCache_;
    std::unique_ptr<ModelCache> modelCache_;
};

// The base of effects that read media: they reach the program's cache set through it.
class CacheInstance {
public:
    // The running program's caches; throws when the cache set has not been created.
    static CacheSet& caches();
};

}  // namespace Cache
