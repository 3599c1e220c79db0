#pragma once
// Decoded audio in one-second blocks by source name and block, with one loader thread, and the
// cutting of the samples one render request needs from them at the request's rate, speed and
// direction. Scene sources ("*" + id) are rendered by the audio render worker.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/Config.h"
#include "render/CacheKey.h"
#include "render/PreLoadCache.h"

namespace Media {
class AudioBuffer;
class AudioBlockBuffer;
}  // namespace Media
namespace Plugin {
class InputFile;
class InputService;
}

namespace Cache {

// Where an output sample falls in the source: positions in exact units of 1 / requestRate.
struct AudioSourcePosition {
    int32_t block = 0;
    int32_t samplesPerBlock = 0;  // R, the source rate
    int32_t sampleInBlock = 0;
    int32_t fraction = 0;         // 0 .. requestRate - 1
    int32_t requestRate = 0;      // Q
    int32_t step = 0;             // G: source samples per output sample, in units of 1 / Q
    bool reverse = false;
};

// The samples a request wants: position P in output samples at rate Q.
struct AudioRequest {
    int64_t position = 0;
    int32_t rate = 0;
};

class AudioCache {
public:
    using Block = std::shared_ptr<Media::AudioBlockBuffer>;
    // How scene sources are reached: through the running edit and render services.
    struct SceneSource {
        std::function<int(int id)> sampleRate;  // 0 without such a scene
        std::function<void(int id, int block, std::function<void(Block)> done)> renderBlock;
    };

    explicit AudioCache(Plugin::InputService& input);
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // A new stereo buffer of count samples, or empty when the source has no sample rate.
    std::shared_ptr<Media::AudioBuffer> getAudioBlock(const std::wstring& name, int track, AudioRequest request,
                                                      int32_t count, double offset, double speed);
    // Queues the loads (or scene renders) of every block the same request touches.
    void preloadAudio(const std::wstring& name, int track, AudioRequest request, int32_t count, double offset,
                      double speed);
    int getSampleRate(const std::wstring& keyName);
    // One block of a source by its key name, waiting for a file block's decode; empty when the
    // block cannot be read (or, for a scene source, is not rendered).
    Block getBlock(const std::wstring& keyName, int32_t block) { return fetch(keyName, block); }
    void clearSceneCache();
    void setCacheSize(int megabytes);
    int32_t cacheSize() const { return cacheSize_; }  // megabytes
    void stop() { cache_.stop(); }
    static AudioSourcePosition computeSourcePosition(int64_t position, int32_t requestRate, int32_t sourceRate,
                                                     double offset, double speed);

    System::PreLoadCache<AudioCacheKey, Media::AudioBlockBuffer, MediaCacheKeyHash>& store() { return cache_; }

private:
    class Reader;
    uint64_t loadSettings();
    // The stored block; for files the one under way once it arrives, or the one the loader reads.
    Block fetch(const std::wstring& keyName, int32_t block);
    std::function<void()> makeLoader(const AudioCacheKey& key);
    // The file's sound; a file that cannot give one is reported once, naming it and why.
    std::shared_ptr<Plugin::InputFile> openSound(const std::wstring& name);
    // Logs and shows a file's failure, once per file.
    void reportFailure(const std::wstring& name, const std::wstring& reason);

    Plugin::InputService& input_;
    std::mutex failedMutex_;
    std::set<std::wstring> failed_;  // files reported as failing
    int32_t cacheSize_ = 64;
    System::Config config_{"Cache"};  // after cacheSize_: stores it when the cache goes
    SceneSource scenes_;
    System::PreLoadCache<AudioCacheKey, Media::AudioBlockBuffer, MediaCacheKeyHash> cache_;
};

}  // namespace Cache
