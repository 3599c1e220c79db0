#include "media/MaskBlur.h"

#include <mutex>

#include "core/Exception.h"
#include "media/BlurRoutine.h"
#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/Shader.h"
#include "media/ShaderSet.h"
#include "media/shader/MaskBoxRowPacked.h"
#include "media/shader/MaskPack.h"
#include "media/shader/MaskUnpack.h"

namespace Media {
namespace {

// The three passes, made again when the device is another one.
struct PackedPasses {
    Microsoft::WRL::ComPtr<ID3D11Device2> device;
    PixelShader pack, row, unpack;
};

PackedPasses& packedPasses() {
    static std::mutex mutex;
    static std::unique_ptr<PackedPasses> passes;
    std::lock_guard lock(mutex);
    auto& device = Direct3DService::Get().device;
    if (!passes || passes->device != device) {
        passes = std::make_unique<PackedPasses>();
        passes->device = device;
        passes->pack.loadFromMemory(kShaderMaskPack, sizeof kShaderMaskPack);
        passes->row.loadFromMemory(kShaderMaskBoxRowPacked, sizeof kShaderMaskBoxRowPacked);
        passes->unpack.loadFromMemory(kShaderMaskUnpack, sizeof kShaderMaskUnpack);
    }
    return *passes;
}

void drawPass(PixelShader& shader, ResourceBuffer& target, ResourceBuffer& source, const void* constants) {
    auto& set = *Resource::ResourceService::Get().shaderSet;
    set.setConstants16(constants);
    shader.draw(target, source, set.constants16.buffer.GetAddressOf(), nullptr);
}

}  // namespace

std::shared_ptr<ResourceBuffer> blurWhiteMask(std::shared_ptr<ResourceBuffer> mask, int32_t size) {
    if (size <= 0 || !mask) return mask;
    auto* routine = BlurRoutine::installed();
    if (!routine) throw System::makeException("Effect::EffectService::getDefaultEffect", "default effect not found",
                                              "Effect::BokashiFilter");
    PackedPasses& passes = packedPasses();
    const int32_t width = int32_t(mask->width);
    const uint32_t packedWidth = (mask->width + 3) / 4;
    struct {
        int32_t width, range;
        float divide;
        int32_t unused;
    } constants{width, 0, 0, 0};

    auto packed = std::make_shared<ResourceBuffer>(packedWidth, mask->height, mask->format);
    drawPass(passes.pack, *packed, *mask, &constants);
    mask.reset();
    // Box passes along different axes commute: both columns' passes run first, through the shared
    // blur with its rows' radius 0.
    packed = routine->blur(std::move(packed), size, -1.0f, FixedClamp);
    for (const int32_t range : {size - size / 2, size / 2}) {
        if (range <= 0) continue;
        constants.range = range;
        constants.divide = 1.0f / float(2 * range + 1);
        auto next = std::make_shared<ResourceBuffer>(packedWidth, packed->height, packed->format);
        drawPass(passes.row, *next, *packed, &constants);
        packed = std::move(next);
    }
    auto result = std::make_shared<ResourceBuffer>(uint32_t(width), packed->height, packed->format);
    drawPass(passes.unpack, *result, *packed, &constants);
    return result;
}

}  // namespace Media
