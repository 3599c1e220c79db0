#include "core/Singleton.h"
#include "effects/object/InputEffects.h"
#include "media/ResourceBuffer.h"
#include "plugin/InputService.h"
#include "render/CacheInstance.h"
#include "render/VramCache.h"

namespace Effect {

const wchar_t* ImageLoad::imageFilter() {
    auto* input = System::Singleton<Plugin::InputService>::instance();
    return input ? input->imageFilter().c_str() : L"";
}

EffectBase::Buffer ImageLoad::inputVideo(Render::RenderObject&) {
    auto* caches = System::Singleton<Cache::CacheSet>::instance();
    if (file.path.empty() || !caches) return {};
    return Buffer(caches->vramCache().getImageFile(file.path));
}

void ImageLoad::preInputVideo(Render::RenderObject&) {
    auto* caches = System::Singleton<Cache::CacheSet>::instance();
    if (!file.path.empty() && caches) caches->vramCache().preloadImageFile(file.path);
}

}  // namespace Effect
