/*
 * A list ordered by use owns the entries, and a hash index holds iterators into it; every change
 * touches both, so they hold the same names. Lookups and stores bring an entry to the front, and
 * trimming removes from the back until the running pixel total fits the budget. Nothing here
 * locks, so calls on one cache must not overlap.
 */
#include "render/ResourceCache.h"

#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"

namespace Render {

std::shared_ptr<Media::ResourceBuffer> ResourceCache::find(const std::string& name) {
    auto it = index_.find(name);
    if (it == index_.end()) return nullptr;
    // Splicing relinks the node without copying it, so the iterator in the index stays valid.
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->buffer;
}

void ResourceCache::put(const std::string& name, std::shared_ptr<Media::ResourceBuffer> buffer, int64_t size) {
    if (auto it = index_.find(name); it != index_.end()) {
        total_ -= it->second->size;
        entries_.erase(it->second);
        index_.erase(it);
    }
    entries_.push_front({size, std::move(buffer), name});
    index_.emplace(name, entries_.begin());
    total_ += size;
    trim();
}

void ResourceCache::trim() {
    while (total_ > budget_ && !entries_.empty()) {
        Entry& last = entries_.back();
        total_ -= last.size;
        // The index goes first: its key is read from the node that pop_back destroys.
        index_.erase(last.name);
        entries_.pop_back();
    }
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::getOrCreate(const std::string& name, uint32_t width,
                                                                 uint32_t height) {
    std::shared_ptr<Media::ResourceBuffer> buffer = find(name);
    if (!buffer || buffer->width != width || buffer->height != height) {
        buffer = std::make_shared<Media::ResourceBuffer>(width, height);
    }
    put(name, buffer, int64_t(width) * height);
    return buffer;
}

std::shared_ptr<Media::ResourceBuffer> ResourceCache::createFromImage(const std::string& name,
                                                                     const Media::ImageBuffer& image) {
    auto buffer = std::make_shared<Media::ResourceBuffer>(image);
    put(name, buffer, int64_t(buffer->width) * buffer->height);
    return buffer;
}

}  // namespace Render
