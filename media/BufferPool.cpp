/*
 * Hands out effect-format textures through shared pointers whose deleter brings them back to an
 * idle list instead of destroying them. A request reuses an idle buffer only when size, format and
 * device match exactly, and makes a new one otherwise. The list and its byte count change together
 * under one mutex, so the count stays the sum of the listed buffers.
 */
#include "media/BufferPool.h"

#include "media/Direct3DService.h"

namespace Media {
namespace {

// Whether the buffer was made on the service's current device (not on one since replaced).
bool sameDevice(const ResourceBuffer& buffer, const Direct3DService& d3d) {
    Microsoft::WRL::ComPtr<ID3D11Device> device;
    buffer.texture->GetDevice(&device);
    return device.Get() == static_cast<ID3D11Device*>(d3d.device.Get());
}

}  // namespace

std::shared_ptr<ResourceBuffer> BufferPool::take(uint32_t width, uint32_t height) {
    auto& d3d = Direct3DService::Get();
    const uint32_t format = d3d.pixelFormat;
    std::unique_ptr<ResourceBuffer> buffer;
    {
        std::lock_guard lock(mutex_);
        for (auto it = idle_.begin(); it != idle_.end(); ++it) {
            if ((*it)->width == width && (*it)->height == height && (*it)->format == format &&
                sameDevice(**it, d3d)) {
                idleBytes_ -= bytesOf(**it);
                buffer = std::move(*it);
                idle_.erase(it);
                break;
            }
        }
    }
    // Made outside the lock, so a slow texture creation does not hold up other threads that take
    // or return buffers.
    if (!buffer) buffer = std::make_unique<ResourceBuffer>(width, height, format);
    // The deleter holds the pool weakly: a buffer that outlives the pool is simply deleted.
    std::weak_ptr<BufferPool> pool = weak_from_this();
    return std::shared_ptr<ResourceBuffer>(buffer.release(), [pool](ResourceBuffer* released) {
        if (auto owner = pool.lock())
            owner->give(released);
        else
            delete released;
    });
}

void BufferPool::give(ResourceBuffer* buffer) {
    std::unique_ptr<ResourceBuffer> owned(buffer);
    // A buffer someone re-made in another size or format still fits its new key; one without a
    // texture is of no use.
    if (!owned->texture || bytesOf(*owned) > idleLimit_) return;
    // Declared before the lock and so destroyed after it: the evicted textures are released once
    // the mutex is free.
    std::list<std::unique_ptr<ResourceBuffer>> dropped;
    std::lock_guard lock(mutex_);
    idleBytes_ += bytesOf(*owned);
    idle_.push_front(std::move(owned));
    // The new buffer alone fits the limit, so eviction from the back ends before reaching it.
    while (idleBytes_ > idleLimit_) {
        idleBytes_ -= bytesOf(*idle_.back());
        dropped.splice(dropped.end(), idle_, std::prev(idle_.end()));
    }
}

void BufferPool::clear() {
    std::list<std::unique_ptr<ResourceBuffer>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(idle_);
    idleBytes_ = 0;
}

size_t BufferPool::idleBytes() const {
    std::lock_guard lock(mutex_);
    return idleBytes_;
}

// Formats not named here count 4 bytes a texel; a 3840x2160 half-float buffer counts 3840 * 2160 *
// 8 = 66,355,200 bytes.
size_t BufferPool::bytesOf(const ResourceBuffer& buffer) {
    size_t texel = 4;
    if (buffer.format == DXGI_FORMAT_R16G16B16A16_FLOAT || buffer.format == DXGI_FORMAT_R16G16B16A16_UNORM) texel = 8;
    if (buffer.format == DXGI_FORMAT_R32G32B32A32_FLOAT) texel = 16;
    return size_t(buffer.width) * buffer.height * texel;
}

}  // namespace Media
