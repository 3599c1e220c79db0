#pragma once
// Decoded pictures in main memory: still images, frames of video files and tracks, and frames
// of scenes used as sources, by source name and frame, with one loader thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/Config.h"
#include "render/CacheKey.h"
#include "render/PreLoadCache.h"

namespace Media {
class ImageBuffer;
}
namespace Plugin {
class InputService;
}

namespace Cache {

// "*" followed by the scene id in decimal.
std::wstring makeSceneSourceName(int id);
// The scene id of a source name that starts with "*", or 0.
int parseSceneSourceId(const std::wstring& name);

class ImageCache {
public:
    // The "Cache" settings this cache owns.
    struct Settings {
        int32_t imageCacheSize = 768;  // megabytes
    };

    // What the render side registers so that scenes can serve as picture sources.
    struct SceneInfo {
        int rate = 0;
        int scale = 1;
        int lastFrame = 0;
    };
    struct SceneSource {
        std::function<bool(int id, SceneInfo& info)> findScene;
        // Renders one frame of a scene; the completion gets the frame, or empty when none came.
        std::function<void(int id, int frame, std::function<void(std::shared_ptr<Media::ImageBuffer>)> done)> renderFrame;
    };

    explicit ImageCache(Plugin::InputService& input);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    std::shared_ptr<Media::ImageBuffer> getImageFile(const std::wstring& path);
    void preloadImageFile(const std::wstring& path);
    std::shared_ptr<Media::ImageBuffer> getVideoFrame(const std::wstring& name, int track, double time);
    void preloadVideoFrame(const std::wstring& name, int track, double time);
    void removeIf(const std::function<bool(const ImageCacheKey&)>& predicate);
    // Drops every scene frame (the current scene changed).
    void removeSceneSources();
    void setCacheSize(int megabytes);
    void stop() { cache_.stop(); }
    // Waits for the loader thread, skipping what it has not begun (the displayed scene changes).
    void waitPreLoads() { cache_.waitLoads(); }

    const Settings& settings() const { return settings_; }
    System::PreLoadCache<ImageCacheKey, Media::ImageBuffer, MediaCacheKeyHash>& store() { return cache_; }

private:
    // Loads the "Cache" group; the cache's byte limit.
    uint64_t loadSettings();
    std::function<void()> makeLoader(const ImageCacheKey& key);
    // The loader of a still image: a failure is remembered and reported once, naming the file.
    std::function<void()> makeImageLoader(const ImageCacheKey& key);
    // True while the file failed before and has not changed since.
    bool failedBefore(const std::wstring& path);
    void rememberFailure(const std::wstring& path, const std::wstring& reason);
    // A still image larger than the whole cache is kept here for the next frames.
    std::shared_ptr<Media::ImageBuffer> findOversized(const std::wstring& path);
    // The key of a frame; false when the source cannot be found.
    bool frameKey(const std::wstring& name, int track, double time, ImageCacheKey& key, bool& scene);

    Plugin::InputService& input_;
    Settings settings_;
    System::Config config_{"Cache"};  // after settings_: stores them when the cache goes
    SceneSource scenes_;
    std::mutex mutex_;
    std::unordered_map<std::wstring, uint64_t> failures_;  // path -> the file's stamp when it failed
    std::wstring oversizedPath_;
    std::shared_ptr<Media::ImageBuffer> oversized_;
    System::PreLoadCache<ImageCacheKey, Media::ImageBuffer, MediaCacheKeyHash> cache_;
};

}  // namespace Cache
