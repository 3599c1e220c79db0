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
    if (!scene || !context.object || scene->videoRate <= 0) return 0;
    return (context.time - context.object->start) * scene->videoScale / scene->videoRate;
}

bool deviceReady() {
    return System::Singleton<Media::Direct3DService>::instance() &&
           System::Singleton<Resource::ResourceService>::instance();
}

void uploadData(Media::ConstantBufferCommon& buffer, const void* data) {
    Media::Direct3DService::Get().context->UpdateSubresource(buffer.buffer.Get(), 0, nullptr, data, 0, 0);
}

Resource::ShaderSet& shaders() { return *Resource::ResourceService::Get().shaderSet; }
ID3D11BlendState* blend(int position) { return Resource::ResourceService::Get().blendStateList.get(position); }
ID3D11SamplerState* sampler(int position) { return Resource::ResourceService::Get().samplerStateList.get(position); }

ID3D11Buffer* const* shared16(const void* data, size_t size) {
    uint8_t bytes[16] = {};
    std::memcpy(bytes, data, size);
    auto& set = shaders();
    set.setConstants16(bytes);
    return set.constants16.buffer.GetAddressOf();
}

Buffer draw(Media::PixelShader& shader, Media::ResourceBuffer& source, uint32_t w, uint32_t h,
            ID3D11Buffer* const* constants) {
    auto result = std::make_shared<Media::ResourceBuffer>(w, h);
    shader.draw(*result, source, constants, nullptr);
    return result;
}

Buffer pooledBuffer(uint32_t w, uint32_t h) { return Resource::ResourceService::Get().bufferPool->take(w, h); }

Buffer drawPooled(Media::PixelShader& shader, Media::ResourceBuffer& source, uint32_t w, uint32_t h,
                  ID3D11Buffer* const* constants) {
    Buffer result = pooledBuffer(w, h);
    shader.draw(*result, source, constants, nullptr);
    return result;
}

Buffer clearBuffer(uint32_t w, uint32_t h) {
    auto result = std::make_shared<Media::ResourceBuffer>(w, h);
    result->clear(0, 0, 0, 0);
    return result;
}

void addCentred(Media::ResourceBuffer& target, Media::ResourceBuffer& layer) {
    auto& set = shaders();
    if (layer.width == target.width && layer.height == target.height) {
        set.copy.draw(target, layer, nullptr, blend(12));
        return;
    }
    const int32_t offset[2] = {(int32_t(layer.width) - int32_t(target.width)) / 2,
                               (int32_t(layer.height) - int32_t(target.height)) / 2};
    set.copyOffset.draw(target, layer, shared16(offset), blend(12));
}

}  // namespace Effect::FilterPass
