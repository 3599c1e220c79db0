#include "render/VramCache.h"

#include <algorithm>

#include "core/Exception.h"
#include "core/SettingService.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "render/ImageCache.h"

namespace Cache {
namespace {

constexpr uint64_t kMegabyte = 1048576;
constexpr uint64_t kLargeCopy = 256 * kMegabyte;

uint64_t gpuBytes(uint64_t width, uint64_t height) { return width * height * 8; }

// Drivers may keep the buffer drawn last alive, released or not, until other buffers take its
// place in their pipeline and they have finished with it. A one-pixel conversion takes its place
// and the device is waited for: a buffer released before is gone then.
void releaseDrawnBuffers() {
    Media::ResourceBuffer(*Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, 1, 1), Media::YUVSetting{});
    auto& d3d = Media::Direct3DService::Get();
    D3D11_QUERY_DESC desc{D3D11_QUERY_EVENT, 0};
    Microsoft::WRL::ComPtr<ID3D11Query> done;
    System::checkHResult(d3d.device->CreateQuery(&desc, &done), "Direct3D.device->CreateQuery",
                         "Cache::VramCache::createResourceBuffer");
    d3d.context->End(done.Get());
    d3d.context->Flush();
    BOOL finished = FALSE;
    while (d3d.context->GetData(done.Get(), &finished, sizeof finished, 0) == S_FALSE) Sleep(1);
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
}

void VramCache::loadSettings() {
    config_.add("VramCacheSize", &settings_.vramCacheSize, 384);
    config_.loadUser();
}

bool VramCache::storeInUse() const { return previousUsage_ < limit_ && settings_.vramCacheSize > 0; }

std::shared_ptr<Media::ResourceBuffer> VramCache::createResourceBuffer(const std::shared_ptr<Media::ImageBuffer>& image) {
    ++uploads_;
    // A picture larger than the whole budget is made anew for every use: when it is large, the
    // copy made for the last use goes first, so two never take the memory at once (the wait for
    // the device is not worth it for small ones).
    const uint64_t bytes = gpuBytes(image->width, image->height);
    if (bytes > limit_ && bytes >= kLargeCopy) releaseDrawnBuffers();
    return std::make_shared<Media::ResourceBuffer>(*image, Media::YUVSetting{});
}

VramCache::Creator VramCache::imageCreator(const std::wstring& path) {
    return [this, path]() -> std::shared_ptr<Media::ResourceBuffer> {
        auto image = images_.getImageFile(path);
        if (!image) return {};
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

std::shared_ptr<Media::ResourceBuffer> VramCache::bypassStore(const std::wstring& path) {
    auto image = images_.getImageFile(path);
    if (!image) return {};
    usage_ += gpuBytes(image->width, image->height);
    return createResourceBuffer(image);
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getImageFile(const std::wstring& path) {
    if (!storeInUse()) return bypassStore(path);
    auto shared = findOrCreate({path, 0}, imageCreator(path));
    if (!shared) return {};
    usage_ += gpuBytes(shared->width, shared->height);
    return shared->clone();
}

std::shared_ptr<Media::ResourceBuffer> VramCache::getResource(const std::wstring& path) {
    if (!storeInUse()) return bypassStore(path);
    // The shared buffer adds nothing to the frame's usage: its users (the meshes of a model, a
    // still drawn again) take no copy, so using it again costs no GPU memory.
    return findOrCreate({path, 0}, imageCreator(path));
}

void VramCache::preloadImageFile(const std::wstring& path) {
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
    std::lock_guard lock(mutex_);
    store_.setLimit(limit_);
}

void VramCache::beginFrame() {
    previousUsage_ = usage_.exchange(0);
}

void VramCache::clear() {
    std::lock_guard lock(mutex_);
    store_.clear();
}

bool VramCache::isStored(const std::wstring& path) {
    std::lock_guard lock(mutex_);
    return store_.contains({path, 0});
}

}  // namespace Cache
