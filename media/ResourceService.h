#pragma once
// Shared graphics resources: stroke styles, the text formats of the user interface, the GDI fonts
// of native controls, state lists, built-in shaders and the generated lookup textures. Direct2D,
// DirectWrite and Direct3D objects are made on first use; only the GDI fonts exist from
// construction on.
#include <array>
#include <memory>

#include "media/BufferPool.h"
#include "media/LookupTexture.h"
#include "media/ShaderSet.h"
#include "media/ShaderStateList.h"
#include "media/StyleResource.h"
#include "media/TextFormat.h"

namespace Resource {

class ResourceService {
public:
    // Text formats by position; kControlSmall is kControl's family at 0.8 times its size.
    enum TextFormatPosition : size_t {
        kControl, kControlSmall, kEditControl, kLayerObject, kPreviewTime,
        kTimeGauge, kLevelMeter, kFooter, kTextEdit, kLog, kTextFormatCount
    };

    ResourceService();
    ~ResourceService();
    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;
    static ResourceService& Get();

    StrokeStyleList strokeStyleList;
    std::array<TextFormat, kTextFormatCount> textFormatList;
    Shader::SamplerStateList samplerStateList;
    Shader::BlendStateList blendStateList;
    Shader::RasterizerStateList rasterizerStateList;
    std::unique_ptr<ShaderSet> shaderSet;
    GdiFontList gdiFontList;
    GeneratedTexture randomTexture;
    GeneratedTexture noiseTexture;
    // Buffers of the passes that overwrite every pixel, kept for reuse (up to 256 MB idle).
    std::shared_ptr<Media::BufferPool> bufferPool = std::make_shared<Media::BufferPool>(size_t(256) << 20);

    // Generators of the two lookup textures (R32_FLOAT, 256 x 256); out gets the filled buffer.
    static void createRandomTexture(std::shared_ptr<Media::ResourceBuffer>& out);
    static void createNoiseTexture(std::shared_ptr<Media::ResourceBuffer>& out);
};

// Mix-ins giving controls the service's text formats and stroke styles.
class FontResource {
protected:
    FontResource() : textFormatList(&ResourceService::Get().textFormatList) {}
    std::array<TextFormat, ResourceService::kTextFormatCount>* textFormatList;
};

class StrokeStyleResource {
protected:
    StrokeStyleResource() : strokeStyleList(&ResourceService::Get().strokeStyleList) {}
    StrokeStyleList* strokeStyleList;
};

}  // namespace Resource
