/*
 * Turns the image names used in scripts into a Named and moves pixels between such images. A Named
 * carries either a shared effect image or a raw pointer to the frame, and copy and clear branch on
 * which one is set. The object image and cache entries can be made to a wanted size, while the
 * frame is accepted just as it is. A name that leads nowhere is logged and gives an empty Named,
 * which copy and clear pass over.
 */
#include "script/ScriptBuffers.h"

#include "core/Log.h"
#include "core/Text.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "render/RenderObject.h"
#include "render/ResourceCache.h"
#include "script/ScriptFileParser.h"
#include "script/ScriptPluginInstance.h"

namespace Plugin::ScriptBuffers {
namespace {

void logInvalidName(const ScriptPluginInstance& run, std::string_view name) {
    const std::wstring place = run.scriptInformation() ? run.scriptInformation()->name : std::wstring();
    const std::wstring text = name.empty() ? L"unknown" : System::fromUtf8(std::string(name));
    System::Log::scriptW(place.c_str(), L"invalid buffer type. name=%s", text.c_str());
}

Render::ResourceCache* cacheOf(ScriptPluginInstance& run) { return run.getRenderVideoTarget().resourceCache; }

Resource::ShaderSet& shaders() { return *Resource::ResourceService::Get().shaderSet; }

}  // namespace

uint32_t Named::width() const { return resource ? resource->width : frame ? frame->width : 0; }
uint32_t Named::height() const { return resource ? resource->height : frame ? frame->height : 0; }
// Two empty results both give null and so compare equal; test for emptiness before comparing.
const void* Named::identity() const {
    return resource ? static_cast<const void*>(resource.get()) : static_cast<const void*>(frame);
}

bool isCacheName(std::string_view name) { return name == "tempbuffer" || name.substr(0, 6) == "cache:"; }

Media::RenderBuffer* frameBuffer(ScriptPluginInstance& run) {
    Media::RenderBuffer* frame = run.getRenderVideoTarget().baseView.target;
    // A frame without a texture counts as no frame, so callers need a single null test.
    return frame && frame->texture ? frame : nullptr;
}

Named findSource(ScriptPluginInstance& run, std::string_view name) {
    Named found;
    if (name == "object") {
        found.resource = run.objectImage();
    } else if (isCacheName(name)) {
        // With no cache, found stays empty and the name is logged below as if it were unknown.
        if (auto* cache = cacheOf(run)) found.resource = cache->find(std::string(name));
    } else if (name == "framebuffer") {
        found.frame = frameBuffer(run);
    }
    if (!found) logInvalidName(run, name);
    return found;
}

std::shared_ptr<Media::ResourceBuffer> replaceObjectImage(ScriptPluginInstance& run, uint32_t width, uint32_t height) {
    auto image = std::make_shared<Media::ResourceBuffer>(width, height);
    run.setObjectImage(image);
    return image;
}

Named findDestination(ScriptPluginInstance& run, std::string_view name, uint32_t width, uint32_t height) {
    Named found;
    if (name == "object") {
        const auto& image = run.objectImage();
        // An image of exactly the wanted size is reused with its pixels. A 200x100 image asked for
        // as 200x101 is replaced, and its pixels are not carried over.
        found.resource = image && image->width == width && image->height == height
                             ? image
                             : replaceObjectImage(run, width, height);
    } else if (isCacheName(name)) {
        if (auto* cache = cacheOf(run)) found.resource = cache->getOrCreate(std::string(name), width, height);
    } else if (name == "framebuffer") {
        Media::RenderBuffer* frame = frameBuffer(run);
        if (frame && frame->width == width && frame->height == height) return Named{nullptr, frame};
        // This path returns with its own message, so logInvalidName is not reached; a missing
        // frame is reported the same way.
        const std::wstring place = run.scriptInformation() ? run.scriptInformation()->name : std::wstring();
        System::Log::scriptW(place.c_str(), L"%s", L"different buffer size");
        return found;
    }
    if (!found) logInvalidName(run, name);
    return found;
}

// Frame to frame, or an empty side, matches no branch and draws nothing.
void copy(const Named& destination, const Named& source) {
    auto& copyShader = shaders().copy;
    if (destination.resource && source.resource)
        copyShader.draw(*destination.resource, *source.resource, nullptr);
    else if (destination.resource && source.frame)
        copyShader.draw(*destination.resource, *source.frame);
    else if (destination.frame && source.resource)
        copyShader.draw(*destination.frame, *source.resource, static_cast<ID3D11Buffer* const*>(nullptr), nullptr);
}

void clear(const Named& target, const float color[4]) {
    if (target.resource) {
        target.resource->clear(color[0], color[1], color[2], color[3]);
    } else if (target.frame) {
        // The clear call needs a render target view, which the frame may not have yet.
        if (!target.frame->renderTargetView) target.frame->createRenderTargetView();
        target.frame->Direct3D->context->ClearRenderTargetView(target.frame->renderTargetView.Get(), color);
    }
}

}  // namespace Plugin::ScriptBuffers
