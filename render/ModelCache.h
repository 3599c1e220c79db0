#pragma once
// Loaded 3-D models for the model object, which asks for its model on every frame and pre-loads
// it ahead. A model loaded with adjusted coordinates is kept under the name "*" + path, so one
// file may be stored once per flag.
#include <cstdint>
#include <memory>
#include <mutex>
#include <map>
#include <string>

#include "core/Config.h"
#include "render/CacheKey.h"
#include "render/PreLoadCache.h"

namespace Media {
class ModelBuffer;
}
namespace Plugin {
class InputService;
}

namespace Cache {

class ModelCache {
public:
    static constexpr int kQueueBound = 16;

    explicit ModelCache(Plugin::InputService* input = nullptr);
    ~ModelCache();
    ModelCache(const ModelCache&) = delete;
    ModelCache& operator=(const ModelCache&) = delete;

    static ModelCacheKey makeKey(const std::wstring& path, bool adjustCoordinates);
    // The model, loaded on a miss (waiting for the loader); empty for a file that gives none,
    // which the next call reads again.
    std::shared_ptr<Media::ModelBuffer> get(const std::wstring& path, bool adjustCoordinates);
    void preLoad(const std::wstring& path, bool adjustCoordinates);
    void setCacheSize(int megabytes);

    System::PreLoadCache<ModelCacheKey, Media::ModelBuffer, MediaCacheKeyHash>& store() { return cache_; }

private:
    uint64_t loadSettings();
    void loadModel(const ModelCacheKey& key);

    Plugin::InputService* input_;
    // Whether this is the first report of the key for the file's present write stamp (recorded).
    static bool firstReport(std::map<std::wstring, uint64_t>& reported, const std::wstring& key, const std::wstring& path);

    // Keys whose last load failed, and those whose last load left a part out, with their file's
    // write stamp then. A failed model, and one too large to keep, is read again at every get;
    // each is reported once until the file is written again.
    std::mutex failedMutex_;
    std::map<std::wstring, uint64_t> failed_, partial_;
    int32_t cacheSize_ = 64;
    System::Config config_{"Cache"};  // after cacheSize_: stores it when the cache goes
    System::PreLoadCache<ModelCacheKey, Media::ModelBuffer, MediaCacheKeyHash> cache_;
};

}  // namespace Cache
