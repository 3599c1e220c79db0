/*
 * Puts one process-wide picture store behind a mutex, so that threads can share it.
 */
#include "render/StillPictureCache.h"

#include "media/ResourceBuffer.h"

namespace Render {

StillPictureCache::StillPictureCache() { store_.setLimit(kBudget); }

StillPictureCache& StillPictureCache::instance() {
    static StillPictureCache cache;
    return cache;
}

std::shared_ptr<Media::ResourceBuffer> StillPictureCache::find(const std::wstring& key) {
    std::lock_guard lock(mutex_);
    return store_.find(key);
}

void StillPictureCache::put(const std::wstring& key, std::shared_ptr<Media::ResourceBuffer> picture) {
    if (!picture) return;
    // Worked out before the move below empties the pointer. At 8 bytes a pixel, 1920 x 1080 costs
    // 16588800 bytes.
    const uint64_t bytes = uint64_t(picture->width) * picture->height * 8;
    std::lock_guard lock(mutex_);
    store_.put(key, std::move(picture), bytes);
}

void StillPictureCache::clear() {
    std::lock_guard lock(mutex_);
    store_.clear();
}

}  // namespace Render
