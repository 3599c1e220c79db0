#include "render/VramCache.h"

#include <algorithm>
#include <unordered_map>

#include "core/SettingService.h"
#include "media/ImageBuffer.h"
#include "render/ImageCache.h"

namespace Cache {
namespace {

constexpr uint64_t kMegabyte = 1048576;

uint64_t gpuBytes(uint64_t width, uint64_t height) { return width * height * 8; }

// The one picture whose GPU copy is larger than the whole budget, kept apart from the store and
// outside the budget for as long as frames use it: a long export of a huge still uploads it once
// (the store would drop it at once, and every other entry with it).
struct VramOversizedSlot {
    std::mutex mutex;
    std::wstring path;
    std::shared_ptr<Media::ResourceBuffer> buffer;
    bool used = false;  // asked for since the current frame began

    std::shared_ptr<Media::ResourceBuffer> find(const std::wstring& wanted) {
        std::lock_guard lock(mutex);
        if (!buffer || path != wanted) return nullptr;
        used = true;
        return buffer;
    }
    std::shared_ptr<Media::ResourceBuffer> keep(const std::wstring& wanted, std::shared_ptr<Media::ResourceBuffer> made) {
        std::lock_guard lock(mutex);
        path = wanted;
        buffer = std::move(made);
        used = true;
        return buffer;
    }
    bool holds(const std::wstring& wanted) {
        std::lock_guard lock(mutex);
        return buffer && path == wanted;
    }
    void drop() {
        std::lock_guard lock(mutex);
        buffer.reset();
        path.clear();
    }
    // A frame begins: a picture the last frame did not use goes.
    void beginFrame() {
        std::lock_guard lock(mutex);
        if (!used) buffer.reset(), path.clear();
        used = false;
    }
};

std::mutex vramSlotsMutex;
std::unordered_map<const VramCache*, std::unique_ptr<VramOversizedSlot>> vramOversizedSlots;

VramOversizedSlot& oversizedSlot(const VramCache* cache) {
    std::lock_guard lock(vramSlotsMutex);
    auto& slot = vramOversizedSlots[cache];
    if (!slot) slot = std::make_unique<VramOversizedSlot>();
    return *slot;
}

void releaseOversizedSlot(const VramCache* cache) {
    std::unique_ptr<VramOversizedSlot> gone;
    std::lock_guard lock(vramSlotsMutex);
    if (auto it = vramOversizedSlots.find(cache); it != vramOversizedSlots.end()) gone = std::move(it->second), vramOversizedSlots.erase(it);
}

// Whether the image's GPU copy exceeds the whole budget of a store in use (size above 0).
bool exceedsVramBudget(const Media::ImageBuffer& image, int megabytes) {
    return megabytes > 0 && gpuBytes(image.width, image.height) > uint64_t(megabytes) * kMegabyte;
}

}  // namespace

std::unique_ptr<Media::ResourceBuffer> createResourceBufferFromImage(const Media::ImageBuffer* image,
                                                                     Media::YUVSetting yuv) {
    if (!image) return {};
    return std::make_unique<Media::ResourceBuffer>(*image, yuv);
}

VramCache::VramCache(ImageCache& images) : images_(images) {
    loadSettings();
    setCacheSize(settings_.vramCacheSize);
}

VramCache::~VramCache() {
    {
        std::lock_guard lock(mutex_);
        store_.clear();
    }
    releaseOversizedSlot(this);
}

void VramCache::loadSettings() {
    config_.add("VramCacheSize", &settings_.vramCacheSize, 384);
    config_.loadUser();
}

bool VramCache::storeInUse() const { return previousUsage_ < limit_ && settings_.vramCacheSize > 0; }

std::shared_ptr<Media::ResourceBuffer> VramCache::createResourceBuffer(const std::shared_ptr<Media::ImageBuffer>& image) {
    return std::make_shared<Media::ResourceBuffer>(*image, Media::YUVSetting{});
}

VramCache::Creator VramCache::imageCreator(const std::wstring& path) {
    return [this, path]() -> std::shared_ptr<Media::ResourceBuffer> {
        auto image = images_.getImageFile(path);
        if (!image) return {};
        if (exceedsVramBudget(*image, settings_.vramCacheSize))
            return oversizedSlot(this).keep(path, createResourceBuffer(image));
        auto buffer = createResourceBuffer(image);
        store_.put({path, 0}, buffer, gpuBytes(image->width, image->height));
        return buffer;
    };
}

std::shared_ptr<Media::ResourceBuffer> VramCache::findOrCreate(const Key& key, const Creator& creator) {
    std::lock_guard lock(mutex_);
    if (auto buffer = store_.find(key)) return buffer;
    return creator ? creator() : nullptr;
}

// The oversized picture is not counted: it lies outside the budget, and counting it would keep
// every other image from the store in the next frame.
std::unique_ptr<Media::ResourceBuffer> VramCache::getImageFile(const std::wstring& path) {
    VramOversizedSlot& oversized = oversizedSlot(this);
    if (auto big = oversized.find(path)) return big->clone();
    if (storeInUse()) {
        auto shared = findOrCreate({path, 0}, imageCreator(path));
        if (!shared) return {};
        if (shared != oversized.find(path)) usage_ += gpuBytes(shared->width, shared->height);
        return shared->clone();
    }
    auto image = images_.getImageFile(path);
    if (!image) return {};
    if (exceedsVramBudget(*image, settings_.vramCacheSize)) return oversized.keep(path, createResourceBuffer(image))->clone();
    usage_ += gpuBytes(image->width, image->height);
    return createResourceBufferFromImage(image.get(), {});
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getResource(const std::wstring& path) {
    VramOversizedSlot& oversized = oversizedSlot(this);
    if (auto big = oversized.find(path)) return big;
    if (storeInUse()) {
        auto shared = findOrCreate({path, 0}, imageCreator(path));
        if (shared && shared != oversized.find(path)) usage_ += gpuBytes(shared->width, shared->height);
        return shared;
    }
    auto image = images_.getImageFile(path);
    if (!image) return {};
    if (exceedsVramBudget(*image, settings_.vramCacheSize)) return oversized.keep(path, createResourceBuffer(image));
    usage_ += gpuBytes(image->width, image->height);
    return createResourceBuffer(image);
}

void VramCache::preloadImageFile(const std::wstring& path) {
    if (oversizedSlot(this).holds(path)) return;
    bool stored;
    {
        std::lock_guard lock(mutex_);
        stored = store_.contains({path, 0});
    }
    if (!stored) images_.preloadImageFile(path);
}

void VramCache::putRenderBuffer(uint64_t effectId, uint32_t width, uint32_t height) {
    auto buffer = std::make_shared<Media::ResourceBuffer>(width, height);
    if (!buffer->renderTargetView) buffer->createRenderTargetView();
    buffer->clear(0, 0, 0, 0);
    std::lock_guard lock(mutex_);
    store_.put(effectKey(effectId), buffer, gpuBytes(width, height));
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getRenderBuffer(uint64_t effectId, uint32_t width, uint32_t height) {
    auto buffer = findOrCreate(effectKey(effectId), {});
    if (!buffer) return {};
    if ((width == 0 && height == 0) || (buffer->width == width && buffer->height == height)) return buffer;
    return {};
}

void VramCache::setCacheSize(int megabytes) {
    settings_.vramCacheSize = megabytes;
    // A size of 0 or less stores nothing.
    limit_ = uint64_t(std::max<int64_t>(megabytes, 0)) * kMegabyte;
    oversizedSlot(this).drop();
    std::lock_guard lock(mutex_);
    store_.setLimit(limit_);
}

void VramCache::beginFrame() {
    previousUsage_ = usage_.exchange(0);
    oversizedSlot(this).beginFrame();
}

void VramCache::clear() {
    oversizedSlot(this).drop();
    std::lock_guard lock(mutex_);
    store_.clear();
}

bool VramCache::isStored(const std::wstring& path) {
    if (oversizedSlot(this).holds(path)) return true;
    std::lock_guard lock(mutex_);
    return store_.contains({path, 0});
}

}  // namespace Cache
