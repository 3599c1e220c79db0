#pragma once
// GPU copies of image files in front of the image cache, and GPU buffers that effects keep from
// one frame to the next. A frame that asked for more than the budget makes the next frame
// bypass the store, so a working set larger than the budget does not churn it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media/ResourceBuffer.h"
#include "core/Config.h"
#include "render/CacheKey.h"
#include "render/LruCache.h"

namespace Media {
class ImageBuffer;
}

namespace Cache {

class ImageCache;

// A buffer made from an image with the given YUV settings; empty for an empty image. Not stored.
std::unique_ptr<Media::ResourceBuffer> createResourceBufferFromImage(const Media::ImageBuffer* image,
                                                                     Media::YUVSetting yuv);

class VramCache {
public:
    struct Settings {
        int32_t vramCacheSize = 384;  // megabytes
    };
    using Key = MediaCacheKey;
    using Creator = std::function<std::shared_ptr<Media::ResourceBuffer>()>;

    explicit VramCache(ImageCache& images);
    ~VramCache();
    VramCache(const VramCache&) = delete;
    VramCache& operator=(const VramCache&) = delete;

    // A copy the caller may draw into, or empty.
    std::shared_ptr<Media::ResourceBuffer> getImageFile(const std::wstring& path);
    // The shared buffer; read-only for the caller.
    std::shared_ptr<Media::ResourceBuffer> getResource(const std::wstring& path);
    void preloadImageFile(const std::wstring& path);
    void putRenderBuffer(uint64_t effectId, uint32_t width, uint32_t height);
    std::shared_ptr<Media::ResourceBuffer> getRenderBuffer(uint64_t effectId, uint32_t width, uint32_t height);
    std::shared_ptr<Media::ResourceBuffer> findOrCreate(const Key& key, const Creator& creator);
    std::shared_ptr<Media::ResourceBuffer> createResourceBuffer(const std::shared_ptr<Media::ImageBuffer>& image);
    void setCacheSize(int megabytes);
    // The video render worker calls this as a frame render begins.
    void beginFrame();
    void clear();

    bool isStored(const std::wstring& path);
    uint64_t usageThisFrame() const { return usage_; }
    // Images made into GPU buffers since the cache was built (the export's figures print it).
    uint64_t uploadCount() const { return uploads_; }
    const Settings& settings() const { return settings_; }

private:
    void loadSettings();
    bool storeInUse() const;
    Creator imageCreator(const std::wstring& path);
    // A new buffer made from the image cache's picture, not stored; its use is counted.
    std::shared_ptr<Media::ResourceBuffer> bypassStore(const std::wstring& path);
    static Key effectKey(uint64_t effectId) { return {L":" + std::to_wstring(effectId), 0}; }

    ImageCache& images_;
    Settings settings_;
    System::Config config_{"Cache"};  // after settings_: stores them when the cache goes
    System::LruCache<Key, Media::ResourceBuffer, MediaCacheKeyHash> store_;
    std::mutex mutex_;
    std::atomic<uint64_t> usage_{0};
    std::atomic<uint64_t> previousUsage_{0};
    std::atomic<uint64_t> limit_{0};
    std::atomic<uint64_t> uploads_{0};
};

}  // namespace Cache
