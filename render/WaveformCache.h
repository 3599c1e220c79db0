#pragma once
// The min/max summaries the timeline draws for the sound of audio and video files, built in the
// background one audio block at a time on the cache's own loader thread while the program is
// otherwise idle (no playback, no export). A miss never waits: it queues a build and returns
// nothing; a finished build announces itself with event command 4.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Config.h"
#include "render/CacheKey.h"
#include "render/PreLoadCache.h"

namespace Media {
class WaveformBuffer;
}
namespace Plugin {
class InputService;
}

namespace Cache {

class AudioCache;

class WaveformCache {
public:
    static constexpr int kQueueBound = 2;

    WaveformCache(Plugin::InputService& input, AudioCache& audio);
    ~WaveformCache();
    WaveformCache(const WaveformCache&) = delete;
    WaveformCache& operator=(const WaveformCache&) = delete;

    // The stored summary of a file's track, or empty after queueing its build when the loader
    // has room; never waits. Throws for a track index above the multi-track limit.
    std::shared_ptr<Media::WaveformBuffer> getWaveform(const std::wstring& path, int track);
    void setCacheSize(int megabytes);
    int32_t cacheSize() const { return cacheSize_; }  // megabytes
    // Stops the builds under way and queued, then empties the store.
    void clear();
    // Stops the build under way and every queued one, and returns once none runs; builds asked
    // for later run again.
    void abortBuilds();
    // At shut-down: every build stops and none starts again.
    void stop();

    // Whether playback or an export runs; builds stop while it is true. By default it asks the
    // running export service and the displayed scene's playing flag.
    void setBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }

    System::PreLoadCache<WaveformCacheKey, Media::WaveformBuffer, MediaCacheKeyHash>& store() { return cache_; }

private:
    uint64_t loadSettings();
    bool mayContinue() const;
    void buildWaveform(const WaveformCacheKey& key);

    Plugin::InputService& input_;
    AudioCache& audio_;
    int32_t cacheSize_ = 64;
    System::Config config_{"Cache"};  // after cacheSize_: stores it when the cache goes
    std::function<bool()> busy_;
    std::atomic<bool> abort_{false};
    System::PreLoadCache<WaveformCacheKey, Media::WaveformBuffer, MediaCacheKeyHash> cache_;
};

}  // namespace Cache
