#include "media/ResourceService.h"

#include <cstring>

#include "core/Exception.h"
#include "core/Singleton.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/TransitionPattern.h"

namespace Resource {
namespace {

constexpr const char* kTextFormatKeys[ResourceService::kTextFormatCount] = {
    "Control", nullptr, "EditControl", "LayerObject", "PreviewTime", "TimeGauge", "LevelMeter", "Footer", "TextEdit", "Log"};

// Stages the values in a CPU image and uploads them as a single-channel float texture.
std::shared_ptr<Media::ResourceBuffer> uploadLookupValues(const std::vector<float>& values) {
    constexpr uint32_t size = kLookupTextureSize;
    auto image = Media::ImageBuffer::create(DXGI_FORMAT_R32_FLOAT, size, size, size * sizeof(float));
    std::memcpy(image->data.pointer, values.data(), values.size() * sizeof(float));
    auto buffer = std::make_shared<Media::ResourceBuffer>(0, 0, DXGI_FORMAT_R32_FLOAT);
    buffer->uploadImageBuffer(*image);
    return buffer;
}

}  // namespace

ResourceService::ResourceService() : shaderSet(std::make_unique<ShaderSet>()) {
    for (size_t i = 0; i < kTextFormatCount; ++i) {
        if (const char* key = kTextFormatKeys[i])
            textFormatList[i].format.generator = [key](IDWriteTextFormat** out) { TextFormat::createFromStyle(key, out); };
    }
    textFormatList[kControlSmall].format.generator = [this](IDWriteTextFormat** out) {
        TextFormat& control = textFormatList[kControl];
        float size = control.get()->GetFontSize();
        *out = TextFormat::create(control.getName(), size * 0.8f);
    };
    randomTexture.generator = &ResourceService::createRandomTexture;
    noiseTexture.generator = &ResourceService::createNoiseTexture;
}

void ResourceService::createRandomTexture(std::shared_ptr<Media::ResourceBuffer>& out) {
    out = uploadLookupValues(computeRandomValues());
}

void ResourceService::createNoiseTexture(std::shared_ptr<Media::ResourceBuffer>& out) {
    out = uploadLookupValues(computeNoiseValues());
}

// The wipe images are GPU textures too: kept past this point they would keep the device alive
// until the process ends, and the device would be torn down while the process exits.
ResourceService::~ResourceService() { Transition::releaseImages(); }

ResourceService& ResourceService::Get() {
    auto* service = System::Singleton<ResourceService>::instance();
    if (!service) throw System::makeException("Resource::ResourceService::Get", "resource service not created.");
    return *service;
}

}  // namespace Resource
