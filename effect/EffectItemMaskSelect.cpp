// The pictures a mask item gives to the effects that cut, place or displace by it.
#include "core/Text.h"
#include "effect/EffectItemFile.h"
#include "media/FigureList.h"
#include "media/ResourceBuffer.h"
#include "media/ShaderSet.h"
#include "media/ResourceService.h"
#include "render/CacheInstance.h"
#include "render/RenderObject.h"
#include "render/ResourceCache.h"

namespace Effect {

namespace {

// A figure drawn as alpha, turned into premultiplied white so that its brightness is the mask.
std::unique_ptr<Media::ResourceBuffer> whiteFigure(int32_t key, const Edit::Scene* scene, int32_t width,
                                                   int32_t height) {
    auto alpha = Resource::FigureList::shared().createFigureMask(key, scene, width, height);
    if (!alpha) return nullptr;
    auto white = std::make_unique<Media::ResourceBuffer>(alpha->width, alpha->height);
    auto& set = *Resource::ResourceService::Get().shaderSet;
    const float colour[4] = {1, 1, 1, 1};
    set.setConstants16(colour);
    set.alphaToColor.draw(*white, *alpha, set.constants16.buffer.GetAddressOf(), nullptr);
    return white;
}

}  // namespace

std::shared_ptr<Media::ResourceBuffer> EffectItemMaskSelect::getMaskImage(Render::RenderObject& context,
                                                                         int32_t width, int32_t height) const {
    if (scene < 0 && key >= 0) return whiteFigure(key, context.scene, width, height);
    if (scene >= 0 || path.empty()) return nullptr;
    if (path[0] == L'*') {
        if (!context.resourceCache) return nullptr;
        return context.resourceCache->find(System::toUtf8(path.substr(1)));
    }
    return Cache::CacheInstance::caches().vramCache().getResource(path);
}

void EffectItemMaskSelect::preload() const {
    if (scene >= 0 || key >= 0 || path.empty() || path[0] == L'*') return;
    Cache::CacheInstance::caches().vramCache().preloadImageFile(path);
}

}  // namespace Effect
