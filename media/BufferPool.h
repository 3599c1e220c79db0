#pragma once
// Effect-format buffers kept for reuse. Making a texture costs far more than filling one on the
// software device (a 3840x2160 buffer about 90 ms to make against 30 to clear), so passes that
// write every pixel of a new buffer take it from here, and it comes back when its last owner lets
// it go. Idle buffers are bounded by bytes, the oldest dropped first.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "media/ResourceBuffer.h"

namespace Media {

class BufferPool : public std::enable_shared_from_this<BufferPool> {
public:
    explicit BufferPool(size_t idleLimit) : idleLimit_(idleLimit) {}
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // A w x h buffer in the effect format whose pixels are undefined: only for a pass that writes
    // them all.
    std::shared_ptr<ResourceBuffer> take(uint32_t width, uint32_t height);
    // Drops every idle buffer.
    void clear();
    size_t idleBytes() const;

private:
    static size_t bytesOf(const ResourceBuffer& buffer);
    void give(ResourceBuffer* buffer);

    const size_t idleLimit_;
    mutable std::mutex mutex_;
    std::list<std::unique_ptr<ResourceBuffer>> idle_;  // the most recently returned first
    size_t idleBytes_ = 0;
};

}  // namespace Media
