/*
 * Packs the mask, blurs it by drawing back and forth between two packed buffers, and unpacks the
 * result into its place in the target. Shaders and buffers sit in one static set, guarded by a
 * mutex and rebuilt when the Direct3D device changes. Each draw takes its numbers from the shared
 * constants16 buffer, which is filled just before it.
 */
#include "media/MaskBlur.h"

#include <memory>
#include <mutex>

#include "media/Direct3DService.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/Shader.h"
#include "media/ShaderSet.h"
#include "media/shader/MaskBoxColumn.h"
#include "media/shader/MaskBoxRowPacked.h"
#include "media/shader/MaskPack.h"
#include "media/shader/MaskUnpack.h"

namespace Media {
namespace {

// The passes and the two packed buffers they take turns on, made again for another device.
struct PackedPasses {
    // Holding a reference keeps the old device alive, so a new device cannot reuse its address and
    // pass for the same one in the comparison.
    Microsoft::WRL::ComPtr<ID3D11Device2> device;
    PixelShader pack, column, row, unpack;
    std::unique_ptr<ResourceBuffer> buffers[2];

    // Two width x height buffers in the format, kept while the next mask needs the same.
    void prepare(uint32_t width, uint32_t height, uint32_t format) {
        for (auto& buffer : buffers)
            if (!buffer || buffer->width != width || buffer->height != height || buffer->format != format)
                buffer = std::make_unique<ResourceBuffer>(width, height, format);
    }
};

// Four 4-byte fields fill one 16-byte shader constant register, so their order and size must match
// what the shaders read. A range of 2 covers 2 * 2 + 1 = 5 pixels and gives a divide of 0.2.
struct Box {
    int32_t extent, range;
    float divide;
    int32_t unused;
    static Box of(int32_t extent, int32_t range) { return {extent, range, 1.0f / float(2 * range + 1), 0}; }
};

void drawPass(PixelShader& shader, ResourceBuffer& target, ResourceBuffer& source, const void* constants) {
    auto& set = *Resource::ResourceService::Get().shaderSet;
    set.setConstants16(constants);
    shader.draw(target, source, set.constants16.buffer.GetAddressOf(), nullptr);
}

}  // namespace

void blurWhiteMask(ResourceBuffer& mask, int32_t size, ResourceBuffer& target, uint32_t x, uint32_t y) {
    static std::mutex mutex;
    static std::unique_ptr<PackedPasses> passes;
    // Held to the end: the packed buffers are this call's until its passes are queued.
    std::lock_guard lock(mutex);
    auto& d3d = Direct3DService::Get();
    if (!passes || passes->device != d3d.device) {
        passes = std::make_unique<PackedPasses>();
        passes->device = d3d.device;
        passes->pack.loadFromMemory(kShaderMaskPack, sizeof kShaderMaskPack);
        passes->column.loadFromMemory(kShaderMaskBoxColumn, sizeof kShaderMaskBoxColumn);
        passes->row.loadFromMemory(kShaderMaskBoxRowPacked, sizeof kShaderMaskBoxRowPacked);
        passes->unpack.loadFromMemory(kShaderMaskUnpack, sizeof kShaderMaskUnpack);
    }
    const int32_t width = int32_t(mask.width), height = int32_t(mask.height);
    // Rounds up so that a partly filled last texel is kept: a mask 10 pixels wide packs into 3
    // texels.
    passes->prepare((mask.width + 3) / 4, mask.height, mask.format);
    int current = 0;
    // Draws into the buffer that is not current and then makes it current, so current always names
    // the newest result and a pass never reads the buffer it writes.
    auto step = [&](PixelShader& shader, ResourceBuffer& source, const Box& box) {
        drawPass(shader, *passes->buffers[current ^ 1], source, &box);
        current ^= 1;
    };
    current = 1;
    step(passes->pack, mask, Box{width, 0, 0, 0});
    // Box passes along different axes commute: both column passes run first.
    for (const int32_t range : {size - size / 2, size / 2})
        if (range > 0) step(passes->column, *passes->buffers[current], Box::of(height, range));
    // Size 5 gives ranges 3 and 2; size 1 gives 1 and 0, and the empty pass is skipped. The extent
    // is the width in mask pixels, not in packed texels.
    for (const int32_t range : {size - size / 2, size / 2})
        if (range > 0) step(passes->row, *passes->buffers[current], Box::of(width, range));

    // Outside the mask's place the target is cleared; inside, the packed result is spread out.
    const int32_t left = int32_t(x), top = int32_t(y), right = left + width, bottom = top + height;
    const int32_t fullWidth = int32_t(target.width), fullHeight = int32_t(target.height);
    // The upper and lower bands span the full width, the side bands only the mask's rows, so none
    // overlap. A band is empty where the mask touches that edge.
    target.clearRect(0, 0, 0, 0, 0, 0, fullWidth, top);
    target.clearRect(0, 0, 0, 0, 0, bottom, fullWidth, fullHeight);
    target.clearRect(0, 0, 0, 0, 0, top, left, bottom);
    target.clearRect(0, 0, 0, 0, right, top, fullWidth, bottom);
    ResourceBuffer& packed = *passes->buffers[current];
    if (!packed.shaderResourceView) packed.createShaderResourceView();
    // Pixel positions in a shader count from the target's corner even under a shifted viewport, so
    // the mask's corner is passed along.
    const int32_t origin[4] = {left, top, 0, 0};
    auto& set = *Resource::ResourceService::Get().shaderSet;
    set.setConstants16(origin);
    auto* context = d3d.context.Get();
    context->PSSetConstantBuffers(0, 1, set.constants16.buffer.GetAddressOf());
    context->PSSetShaderResources(0, 1, packed.shaderResourceView.GetAddressOf());
    d3d.setRenderTarget(target);
    const D3D11_VIEWPORT viewport{float(left), float(top), float(width), float(height), 0, 1};
    context->RSSetViewports(1, &viewport);
    PixelShader::drawFullScreen(&passes->unpack, nullptr, nullptr);
    // Both bindings are undone because Direct3D 11 does not let a buffer be shader input and
    // render target at once, and the next blur draws into these packed buffers again.
    ID3D11ShaderResourceView* none = nullptr;
    context->PSSetShaderResources(0, 1, &none);
    context->OMSetRenderTargets(0, nullptr, nullptr);
}

}  // namespace Media
