// The pictures a mask item gives to the effects that cut, place or displace by it.
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectItemFile.h"
#include "media/FigureList.h"
#include "media/ResourceBuffer.h"
#include "media/ShaderSet.h"
#include "media/ResourceService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/CacheInstance.h"
#include "render/RenderObject.h"
#include "render/ResourceCache.h"

namespace Effect {

namespace {

// A figure drawn as alpha, turned into premultiplied white so that its brightness is the mask.
std::unique_ptr<Media::ResourceBuffer> whiteFigure(int32_t key, const Edit::Scene* scene, int32_t width,
                                                   int32_t height) {
    // The mask is built in two steps because the figure list yields alpha only; a figure it cannot
    // make ends here as null, which getMaskImage passes on.
    auto alpha = Resource::FigureList::shared().createFigureMask(key, scene, width, height);
    if (!alpha) return nullptr;
    auto white = std::make_unique<Media::ResourceBuffer>(alpha->width, alpha->height);
    auto& set = *Resource::ResourceService::Get().shaderSet;
    const float colour[4] = {1, 1, 1, 1};
    // The colour has to be in constants16 before the draw, which takes that buffer as its input.
    set.setConstants16(colour);
    set.alphaToColor.draw(*white, *alpha, set.constants16.buffer.GetAddressOf(), nullptr);
    return white;
}

}  // namespace

// Sources are tried in a fixed order: a figure if no scene is set, then a scene, then the path. A
// scene number of 0 or more therefore hides both key and path, and 0 itself gives no mask. Only
// the figure is asked for at the wanted width and height.
std::shared_ptr<Media::ResourceBuffer> EffectItemMaskSelect::getMaskImage(Render::RenderObject& context,
                                                                         int32_t width, int32_t height) const {
    if (scene < 0 && key >= 0) return whiteFigure(key, context.scene, width, height);
    if (scene >= 0) {
        if (scene == 0) return nullptr;
        auto frame = Cache::CacheInstance::caches().imageCache().getVideoFrame(Cache::makeSceneSourceName(scene), 0,
                                                                               getSceneTime(context));
        if (!frame) return nullptr;
        return Cache::createResourceBufferFromImage(frame.get(), {});
    }
    if (path.empty()) return nullptr;
    // A leading star means a buffer in the context's own cache, looked up without the star: "*abc"
    // finds "abc".
    if (path[0] == L'*') {
        if (!context.resourceCache) return nullptr;
        return context.resourceCache->find(System::toUtf8(path.substr(1)));
    }
    return Cache::CacheInstance::caches().vramCache().getResource(path);
}

void EffectItemMaskSelect::preload(const Render::RenderObject& context) const {
    if (scene > 0) {
        Cache::CacheInstance::caches().imageCache().preloadVideoFrame(Cache::makeSceneSourceName(scene), 0,
                                                                      getSceneTime(context));
        return;
    }
    // A scene number of 0 or more can only be 0 here, which has no picture. Figures and starred
    // names are not image files, so they have nothing to preload.
    if (scene >= 0 || key >= 0 || path.empty() || path[0] == L'*') return;
    Cache::CacheInstance::caches().vramCache().preloadImageFile(path);
}

double secondsIntoObject(const Render::RenderObject& context) {
    const Edit::Scene* rendered = context.scene;
    if (!rendered || rendered->videoRate <= 0 || !context.object) return 0;
    // Frames become seconds: 30 frames in, at rate 30000 and scale 1001, give 30 * 1001 / 30000 =
    // 1.001.
    return (context.time - context.object->start) * rendered->videoScale / rendered->videoRate;
}

double EffectItemMaskSelect::getSceneTime(const Render::RenderObject& context) const {
    const double t = secondsIntoObject(context);
    if (scene < 0 || !lengthLink || !lengthLink->value || !context.object) return t;
    auto* edit = System::Singleton<Edit::EditService>::instance();
    const auto referred = edit ? edit->project.findScene(scene) : nullptr;
    if (!referred || referred->videoRate <= 0) return t;
    // The end frame belongs to the object, hence the + 1: frames 0 to 99 last 100 frames.
    const double length =
        double(context.object->end - context.object->start + 1) * context.scene->videoScale / context.scene->videoRate;
    if (length <= 0) return 0;
    // Stretches the whole referred scene over the object. With both at 30 frames a second, a
    // 200-frame scene in a 100-frame object is read at 2 s when t is 1 s. Widening lastFrame first
    // keeps the + 1 from overflowing.
    return double(int64_t(referred->lastFrame) + 1) * referred->videoScale / referred->videoRate * t / length;
}

}  // namespace Effect
