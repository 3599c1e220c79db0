#pragma once
// The named temporary GPU images of one render operation ("tempbuffer" and the "cache:" images
// of scripts), most recently used first, bounded by a budget counted in pixels. Every render
// gets a fresh one, dropped with the render.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/Hash.h"

namespace Media {
class ResourceBuffer;
class ImageBuffer;
}

namespace Render {

class ResourceCache {
public:
    struct Entry {
        int64_t size;  // width x height
        std::shared_ptr<Media::ResourceBuffer> buffer;
        std::string name;
    };

    explicit ResourceCache(int32_t budget) : budget_(budget) { trim(); }
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    // The image of that name, made the most recent; null when there is none.
    std::shared_ptr<Media::ResourceBuffer> find(const std::string& name);
    // Stores an image under a name (replacing an earlier one) and trims to the budget.
    void put(const std::string& name, std::shared_ptr<Media::ResourceBuffer> buffer, int64_t size);
    // Drops the least recently used entries while the total exceeds the budget; an entry larger
    // than the whole budget goes with the same call that stored it (its caller still holds it).
    void trim();
    // The w x h image of that name, made anew in the effect pixel format when there is none or
    // it has another size; stored again as the most recent either way.
    std::shared_ptr<Media::ResourceBuffer> getOrCreate(const std::string& name, uint32_t width, uint32_t height);
    // A new image of that name made from a picture in main memory.
    std::shared_ptr<Media::ResourceBuffer> createFromImage(const std::string& name, const Media::ImageBuffer& image);
    int64_t total() const { return total_; }
    int64_t budget() const { return budget_; }
    size_t count() const { return entries_.size(); }

private:
    std::list<Entry> entries_;
    std::unordered_map<std::string, std::list<Entry>::iterator, System::Fnv1aHash, std::equal_to<>> index_;
    int64_t budget_;
    int64_t total_ = 0;
};

}  // namespace Render
