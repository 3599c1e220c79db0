#pragma once
// The images scripts name: "object" (the run's object image), "framebuffer" (the frame being
// rendered), "tempbuffer" and "cache:" images of the render operation's cache, and the rules that
// turn a name into one of them for reading and for writing.
#include <cstdint>
#include <memory>
#include <string_view>

namespace Media {
class ResourceBuffer;
class RenderBuffer;
}  // namespace Media

namespace Plugin {

class ScriptPluginInstance;

namespace ScriptBuffers {

// One named image: an effect-format image or the frame.
struct Named {
    std::shared_ptr<Media::ResourceBuffer> resource;
    Media::RenderBuffer* frame = nullptr;

    explicit operator bool() const { return resource || frame; }
    uint32_t width() const;
    uint32_t height() const;
    // Tells whether two names lead to the same image.
    const void* identity() const;
};

bool isCacheName(std::string_view name);
// The frame of the run's render target, or null.
Media::RenderBuffer* frameBuffer(ScriptPluginInstance& run);
// Reading: "object", "tempbuffer", "cache:" names and "framebuffer"; anything else, or a name that
// gives nothing, is logged "invalid buffer type. name=%s" and gives nothing.
Named findSource(ScriptPluginInstance& run, std::string_view name);
// Writing a w x h block: the object image or a cache entry made that size; the frame only when it
// already is ("different buffer size" logged otherwise).
Named findDestination(ScriptPluginInstance& run, std::string_view name, uint32_t width, uint32_t height);
// Replaces every pixel of the destination by the source's pixel at the same place.
void copy(const Named& destination, const Named& source);
// Sets every pixel to one premultiplied colour.
void clear(const Named& target, const float color[4]);
// An object image of w x h that replaces the run's one.
std::shared_ptr<Media::ResourceBuffer> replaceObjectImage(ScriptPluginInstance& run, uint32_t width, uint32_t height);

}  // namespace ScriptBuffers
}  // namespace Plugin
