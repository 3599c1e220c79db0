#pragma once
// Pictures of still inputs after the filters at the head of their chain whose result depends
// only on the picture and their own values (a still image under a constant blur). The image
// input hands every frame a fresh copy, so without this the same filters ran again for every
// frame of an export. The store is bounded and drops the least recently used first; a changed
// file or value makes another key, so a stale picture is never found. Inputs that draw their
// picture (figures) keep it here too, under their own key without filters.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "render/LruCache.h"

namespace Media {
class ResourceBuffer;
}

namespace Render {

class RenderObject;

// An input whose picture stays the same for as long as its key does.
class StillSource {
public:
    virtual ~StillSource() = default;
    // Names the picture the input gives now (its file and the file's write time and size);
    // empty when the picture may differ from frame to frame.
    virtual std::wstring stillKey(RenderObject& context) = 0;
    // The picture itself, shared with its other users: nobody may draw into it.
    virtual std::shared_ptr<Media::ResourceBuffer> stillPicture(RenderObject& context) = 0;
};

// A filter that never draws into its input picture and whose result depends on nothing but that
// picture and the values it names. It leaves the context as it found it, unless it only places
// the picture: such a filter passes its input on untouched and runs for every frame.
class CacheableFilter {
public:
    virtual ~CacheableFilter() = default;
    // Appends the filter's name and the values its result depends on at this context; false when
    // the result depends on more (time, chance, other objects).
    virtual bool appendCacheKey(RenderObject& context, std::wstring& key) = 0;
    // True for a filter that changes only the placement in the context, never the picture.
    virtual bool placesOnly() const { return false; }
};

// The base of filters that change where and how the picture is drawn, not the picture.
class PlacementFilter : public CacheableFilter {
public:
    bool appendCacheKey(RenderObject&, std::wstring&) override { return true; }
    bool placesOnly() const override { return true; }
};

class StillPictureCache {
public:
    static constexpr uint64_t kBudget = 64ull << 20;  // bytes of GPU pictures

    static StillPictureCache& instance();
    std::shared_ptr<Media::ResourceBuffer> find(const std::wstring& key);
    void put(const std::wstring& key, std::shared_ptr<Media::ResourceBuffer> picture);
    void clear();

private:
    StillPictureCache();
    std::mutex mutex_;
    System::LruCache<std::wstring, Media::ResourceBuffer> store_;
};

}  // namespace Render
