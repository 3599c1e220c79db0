#include "render/CacheInstance.h"

#include "core/Exception.h"
#include "core/Singleton.h"
#include "media/ResourceService.h"
#include "plugin/InputService.h"
#include "project/UpdateSection.h"
#include "render/StillPictureCache.h"

namespace Cache {
namespace {

Plugin::InputService& runningInputService() {
    auto* input = System::Singleton<Plugin::InputService>::instance();
    if (!input) System::throwSingletonNotCreated("Plugin::InputService");
    return *input;
}

}  // namespace

CacheSet::CacheSet() : CacheSet(runningInputService()) {}

// The image cache is built first, the audio cache second, the waveform cache then and the VRAM
// cache last; they go in reverse order.
CacheSet::CacheSet(Plugin::InputService& input)
    : input_(input),
      imageCache_(std::make_unique<ImageCache>(input)),
      audioCache_(std::make_unique<AudioCache>(input)),
      waveformCache_(std::make_unique<WaveformCache>(input, *audioCache_)),
      vramCache_(std::make_unique<VramCache>(*imageCache_)),
      modelCache_(std::make_unique<ModelCache>(&input)) {
    Edit::UpdateSection::renderHooks().dropSceneFrames = [] {
        if (auto* caches = System::Singleton<CacheSet>::instance()) {
            caches->waveformCache().abortBuilds();  // a build may be waiting for the audio cache
            caches->imageCache().waitPreLoads();
            caches->imageCache().removeSceneSources();
            caches->audioCache().clearSceneCache();
        }
    };
    Edit::UpdateSection::renderHooks().clearMediaCaches = [] {
        if (auto* caches = System::Singleton<CacheSet>::instance()) caches->clearAll();
    };
}

namespace {

// The filters' idle pooled buffers go with the other GPU caches.
void clearBufferPool() {
    if (auto* resources = System::Singleton<Resource::ResourceService>::instance()) resources->bufferPool->clear();
}

}  // namespace

CacheSet::~CacheSet() {
    Edit::UpdateSection::renderHooks().clearMediaCaches = nullptr;
    modelCache_.reset();
    vramCache_.reset();
    Render::StillPictureCache::instance().clear();  // GPU pictures go before the device does
    clearBufferPool();
    waveformCache_.reset();
    audioCache_.reset();
    imageCache_.reset();
}

void CacheSet::clearAll() {
    imageCache_->store().clear();  // waits for the queued loads first
    waveformCache_->clear();
    audioCache_->store().clear();
    vramCache_->clear();
    modelCache_->store().clear();
    Render::StillPictureCache::instance().clear();
    clearBufferPool();
    input_.clearFileCache();
    ++mediaGeneration;
}

CacheSet& CacheInstance::caches() {
    auto* set = System::Singleton<CacheSet>::instance();
    if (!set) System::throwSingletonNotCreated("Cache::CacheSet");
    return *set;
}

}  // namespace Cache
