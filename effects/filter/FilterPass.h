#pragma once
// What the GPU filters share: item values at the render time, shaders loaded from their embedded
// byte code, constant blocks with a CPU copy, and one draw of a shader over a whole new buffer.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "effect/BuiltinEffect.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "render/RenderObject.h"

namespace Resource {
class ShaderSet;
}

namespace Effect::FilterPass {

using Buffer = EffectBase::Buffer;

// A number item at the context's time, rounded half away from zero, or as a float.
inline int32_t rounded(const EffectItemNumber& item, const Render::RenderObject& context) {
    return int32_t(std::round(item.getValue(context)));
}
inline float value(const EffectItemNumber& item, const Render::RenderObject& context) {
    return float(item.getValue(context));
}

// Seconds from the current object's first frame to the context's time, at the scene's rate.
double objectSeconds(const Render::RenderObject& context);

// Whether the GPU device exists; programs without one (model tools) build class resources lazily.
bool deviceReady();

template <class Shader, size_t N>
void load(Shader& shader, const unsigned char (&code)[N]) {
    shader.loadFromMemory(code, N);
}

void uploadData(Media::ConstantBufferCommon& buffer, const void* data);

// A constant buffer with its CPU copy; the size of T is a multiple of 16.
template <class T>
struct ConstantBlock {
    static_assert(sizeof(T) % 16 == 0);
    void create() { buffer.create(nullptr, sizeof(T)); }
    ID3D11Buffer* const* upload() {
        uploadData(buffer, &data);
        return buffer.buffer.GetAddressOf();
    }
    T data{};
    Media::ConstantBufferCommon buffer;
};

Resource::ShaderSet& shaders();
ID3D11BlendState* blend(int position);
ID3D11SamplerState* sampler(int position);
// Writes up to 16 bytes into the shader set's shared constant buffer and gives its slot array.
ID3D11Buffer* const* shared16(const void* data, size_t size);
template <class T>
ID3D11Buffer* const* shared16(const T& block) {
    static_assert(sizeof(T) <= 16);
    return shared16(&block, sizeof(T));
}

// A buffer of w x h from the shared pool, its pixels undefined: for a pass that writes them all.
Buffer pooledBuffer(uint32_t w, uint32_t h);
// Draws `shader` from `source` into a buffer of w x h of its own (from the pool: a full-screen
// pass without blending writes every pixel) without blending; the shader must not discard.
Buffer draw(Media::PixelShader& shader, Media::ResourceBuffer& source, uint32_t w, uint32_t h,
            ID3D11Buffer* const* constants);
// Draws `shader` from one or two sources over the given rectangles of `target` only (each as
// its viewport, so pixel positions stay those of the whole target), without blending; empty
// rectangles are skipped.
void drawRects(Media::PixelShader& shader, Media::ResourceBuffer& target, Media::ResourceBuffer& source0,
               Media::ResourceBuffer* source1, ID3D11Buffer* const* constants, std::initializer_list<D3D11_RECT> rects);
// A transparent buffer of w x h (a pooled one, cleared).
Buffer clearBuffer(uint32_t w, uint32_t h);
// `layer` added into `target` with blend state 12, centred on each other.
void addCentred(Media::ResourceBuffer& target, Media::ResourceBuffer& layer);

// The common-resource hooks of a class whose CommonResource builds its shaders in its
// constructor: made at once when the device exists (a refused shader then leaves the effect
// unregistered), else on the first draw.
template <class E>
void createCommonResource(E& effect) {
    effect.resource.reset();
    if (FilterPass::deviceReady()) effect.resource = std::make_shared<typename E::CommonResource>();
}
template <class E>
typename E::CommonResource& commonResource(E& effect) {
    if (!effect.resource) effect.resource = std::make_shared<typename E::CommonResource>();
    return *effect.resource;
}

// The constants of the line blurs (directional blur, glow rays): where the target's pixel (0, 0)
// lies in the source, the step between taps, the factor on the backward step and the taps per side.
struct LineConstants {
    float offset[2];
    float step[2];
    float stepRatio;
    int32_t sampleNum;
    float pad[2];
};

}  // namespace Effect::FilterPass

namespace Effect {

// A built-in filter with a class resource (Self::CommonResource, held in Self::resource) that the
// template makes and every instance shares.
template <class Self>
class GpuFilter : public BuiltinEffect<Self> {
public:
    using BuiltinEffect<Self>::BuiltinEffect;
    void createResource() override { FilterPass::createCommonResource(static_cast<Self&>(*this)); }
    void shareResource(const EffectBase& templ) override {
        static_cast<Self&>(*this).resource = dynamic_cast<const Self&>(templ).resource;
    }
};

}  // namespace Effect
