#include "media/ResourceService.h"

#include "core/Exception.h"
#include "core/Singleton.h"

namespace Resource {
namespace {

constexpr const char* kTextFormatKeys[ResourceService::kTextFormatCount] = {
    "Control", nullptr, "EditControl", "LayerObject", "PreviewTime", "TimeGauge", "LevelMeter", "Footer", "TextEdit", "Log"};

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
}

ResourceService::~ResourceService() = default;

ResourceService& ResourceService::Get() {
    auto* service = System::Singleton<ResourceService>::instance();
    if (!service) throw System::makeException("Resource::ResourceService::Get", "resource service not created.");
    return *service;
}

}  // namespace Resource
