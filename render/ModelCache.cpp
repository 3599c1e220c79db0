#include "render/ModelCache.h"

#include <algorithm>

#include "core/FileName.h"
#include "media/ModelBuffer.h"
#include "plugin/InputService.h"

namespace Cache {
namespace {
constexpr uint64_t kMegabyte = 1048576;
}

ModelCache::ModelCache(Plugin::InputService* input) : input_(input), cache_(loadSettings(), kQueueBound) {}

ModelCache::~ModelCache() { cache_.stop(); }

uint64_t ModelCache::loadSettings() {
    config_.add("ModelCacheSize", &cacheSize_, 64);
    config_.loadUser();
    return uint64_t(std::max<int64_t>(cacheSize_, 0)) * kMegabyte;
}

void ModelCache::setCacheSize(int megabytes) {
    cacheSize_ = megabytes;
    cache_.setLimit(uint64_t(std::max(megabytes, 0)) * kMegabyte);
}

ModelCacheKey ModelCache::makeKey(const std::wstring& path, bool adjustCoordinates) {
    return {adjustCoordinates ? L"*" + path : path, 0};
}

std::shared_ptr<Media::ModelBuffer> ModelCache::get(const std::wstring& path, bool adjustCoordinates) {
    const auto key = makeKey(path, adjustCoordinates);
    return cache_.get(key, [this, key] { loadModel(key); });
}

void ModelCache::preLoad(const std::wstring& path, bool adjustCoordinates) {
    const auto key = makeKey(path, adjustCoordinates);
    cache_.preLoad(key, [this, key] { loadModel(key); });
}

void ModelCache::loadModel(const ModelCacheKey& key) {
    const bool adjust = !key.name.empty() && key.name.front() == L'*';
    Media::ModelBuffer::TextureCheck textureCheck;
    if (input_)
        textureCheck = [input = input_](const std::wstring& path) {
            return input->videoMap().count(System::FileName::getExtension(path)) != 0;
        };
    auto model = Media::ModelBuffer::loadFromFile(adjust ? key.name.substr(1) : key.name, adjust, textureCheck);
    if (model) cache_.put(key, model, model->getDataSize() / 32 * 32);
}

}  // namespace Cache
