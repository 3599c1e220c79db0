/*
 * Supplies the passes and lookups that the GPU filters are built from, on top of the Direct3D and
 * resource services. In a usual pass the caller fills constants through shared16 or a
 * ConstantBlock, and draw takes a target from the pool and runs the shader into it. Shaders,
 * states, pool and the 16-byte constant buffer all come from the resource service, so it must
 * exist before the first pass.
 */
#include "effects/filter/FilterPass.h"

#include <cstring>

#include "core/Singleton.h"
#include "media/Direct3DService.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "project/Scene.h"

namespace Effect::FilterPass {

double objectSeconds(const Render::RenderObject& context) {
    const Edit::Scene* scene = context.scene;
    // A missing scene or object, or a rate of 0, counts as the first frame. Otherwise frame 45 of
    // an object starting at 15, with rate 30 and scale 1, gives 1 second.
    if (!scene || !context.object || scene->videoRate <= 0) return 0;
    return (context.time - context.object->start) * scene->videoScale / scene->videoRate;
}

bool deviceReady() {
    return System::Singleton<Media::Direct3DService>::instance() &&
           System::Singleton<Resource::ResourceService>::instance();
}

void uploadData(Media::ConstantBufferCommon& buffer, const void* data) {
    // The whole buffer is replaced, so data must hold at least the size it was created with; the
    // CPU copy may change right after the call.
    Media::Direct3DService::Get().context->UpdateSubresource(buffer.buffer.Get(), 0, nullptr, data, 0, 0);
}

Resource::ShaderSet& shaders() { return *Resource::ResourceService::Get().shaderSet; }
ID3D11BlendState* blend(int position) { return Resource::ResourceService::Get().blendStateList.get(position); }
ID3D11SamplerState* sampler(int position) { return Resource::ResourceService::Get().samplerStateList.get(position); }

ID3D11Buffer* const* shared16(const void* data, size_t size) {
    // Shorter blocks are filled up with zeros. The template overload checks the limit of 16 bytes;
    // a direct caller must keep to it.
    uint8_t bytes[16] = {};
    std::memcpy(bytes, data, size);
    auto& set = shaders();
    // There is one such buffer and the next call overwrites it, so call shared16 right at the draw
    // that uses it.
    set.setConstants16(bytes);
    return set.constants16.buffer.GetAddressOf();
}

Buffer pooledBuffer(uint32_t w, uint32_t h) { return Resource::ResourceService::Get().bufferPool->take(w, h); }

Buffer draw(Media::PixelShader& shader, Media::ResourceBuffer& source, uint32_t w, uint32_t h,
            ID3D11Buffer* const* constants) {
    // A full-screen pass without blending writes every pixel, so a kept buffer serves as well as a
    // new one and saves making (and zeroing) a texture for every pass of every frame.
    Buffer result = pooledBuffer(w, h);
    shader.draw(*result, source, constants, nullptr);
    return result;
}

void drawRects(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer& source0,
               Media::ResourceBuffer* source1, ID3D11Buffer* const* constants, std::initializer_list<D3D11_RECT> rects) {
    auto& d3d = Media::Direct3DService::Get();
    auto viewOf = [](Media::ResourceBuffer& buffer) {
        if (!buffer.shaderResourceView) buffer.createShaderResourceView();
        return buffer.shaderResourceView.Get();
    };
    ID3D11ShaderResourceView* views[2] = {viewOf(source0), source1 ? viewOf(*source1) : nullptr};
    const UINT count = source1 ? 2 : 1;
    if (constants) d3d.context->PSSetConstantBuffers(0, 1, constants);
    d3d.setRenderTarget(target);
    d3d.context->PSSetShaderResources(0, count, views);
    for (const D3D11_RECT& r : rects) {
        if (r.left >= r.right || r.top >= r.bottom) continue;
        const D3D11_VIEWPORT viewport{float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top), 0, 1};
        d3d.context->RSSetViewports(1, &viewport);
        Media::PixelShader::drawFullScreen(&shader, nullptr, nullptr);
    }
    // Direct3D does not let a texture be read while it is bound as a target, so both ends are
    // released and the next pass may read this target or draw into a source.
    ID3D11ShaderResourceView* none[2] = {};
    d3d.context->PSSetShaderResources(0, count, none);
    d3d.context->OMSetRenderTargets(0, nullptr, nullptr);
}

Buffer clearBuffer(uint32_t w, uint32_t h) {
    Buffer result = pooledBuffer(w, h);
    // Pooled buffers keep old pixels, which would show wherever the caller draws nothing.
    result->clear(0, 0, 0, 0);
    return result;
}

void addCentred(Media::ResourceBuffer& target, Media::ResourceBuffer& layer) {
    auto& set = shaders();
    if (layer.width == target.width && layer.height == target.height) {
        set.copy.draw(target, layer, nullptr, blend(12));
        return;
    }
    // The casts keep the difference signed, as the layer may be the smaller one: 120 on 100 gives
    // 10, 80 on 100 gives -10. An odd difference is cut towards zero, so 5 gives 2.
    const int32_t offset[2] = {(int32_t(layer.width) - int32_t(target.width)) / 2,
                               (int32_t(layer.height) - int32_t(target.height)) / 2};
    set.copyOffset.draw(target, layer, shared16(offset), blend(12));
}

}  // namespace Effect::FilterPass
