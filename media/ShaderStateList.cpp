/*
 * Turns three constant tables into blend, sampler and rasterizer states. Each list constructor
 * only stores a generator per position; the generator reads its table row, fills a Direct3D
 * description and creates the state when get first needs it. A bad row or a failing device
 * therefore surfaces as an exception at that first use, not when the list is built. The classes at
 * the end hand their holders pointers to the lists and the shader set owned by the resource
 * service.
 */
#include "media/ShaderStateList.h"

#include "core/Exception.h"
#include "media/Direct3DService.h"
#include "media/ResourceService.h"

namespace Shader {
namespace {

// One row of the blend table: the first three factors and operation act on colour, the last three
// on alpha. The result is source * src combined with target * dest by op.
struct BlendRow {
    bool enable;
    D3D11_BLEND src, dest;
    D3D11_BLEND_OP op;
    D3D11_BLEND srcAlpha, destAlpha;
    D3D11_BLEND_OP opAlpha;
};

#define B(x) D3D11_BLEND_##x
constexpr D3D11_BLEND_OP ADD = D3D11_BLEND_OP_ADD, MAX = D3D11_BLEND_OP_MAX;
// The row index is the position callers pass to get, so rows must not be reordered, and the row
// with blending off must stay at kOpaque. Row 0 expects colour already multiplied by alpha, row 2
// does not: colour 0.6 at alpha 0.5 over 0.8 gives 0.3 + 0.8 * 0.5 = 0.7 in row 0 (fed 0.3) and
// 0.6 * 0.5 + 0.4 = 0.7 in row 2. Rows 5 to 7 read SRC1 and need a pixel shader with a second
// colour output. Rows 14, 20 and 21 depend on the blend factor set with the state. Row 16 takes
// the maximum, which ignores the factors.
const BlendRow kBlendRows[BlendStateList::kCount] = {
    {true, B(ONE), B(INV_SRC_ALPHA), ADD, B(ONE), B(INV_SRC_ALPHA), ADD},
    {true, B(INV_DEST_ALPHA), B(ONE), ADD, B(INV_DEST_ALPHA), B(ONE), ADD},
    {true, B(SRC_ALPHA), B(INV_SRC_ALPHA), ADD, B(ONE), B(INV_SRC_ALPHA), ADD},
    {true, B(DEST_ALPHA), B(INV_SRC_ALPHA), ADD, B(ZERO), B(ONE), ADD},
    {false, B(ZERO), B(ZERO), ADD, B(ZERO), B(ZERO), ADD},
    {true, B(INV_SRC1_ALPHA), B(SRC1_ALPHA), ADD, B(INV_SRC1_ALPHA), B(SRC1_ALPHA), ADD},
    {true, B(SRC1_ALPHA), B(INV_SRC1_ALPHA), ADD, B(SRC1_ALPHA), B(INV_SRC1_ALPHA), ADD},
    {true, B(INV_SRC1_ALPHA), B(ZERO), ADD, B(INV_SRC1_ALPHA), B(ZERO), ADD},
    {true, B(ZERO), B(SRC_ALPHA), ADD, B(ZERO), B(SRC_ALPHA), ADD},
    {true, B(ZERO), B(INV_SRC_ALPHA), ADD, B(ZERO), B(INV_SRC_ALPHA), ADD},
    {true, B(ZERO), B(SRC_ALPHA), ADD, B(ONE), B(ZERO), ADD},
    {true, B(ZERO), B(SRC_COLOR), ADD, B(ZERO), B(ONE), ADD},
    {true, B(ONE), B(ONE), ADD, B(ONE), B(INV_SRC_ALPHA), ADD},
    {true, B(ONE), B(ONE), ADD, B(INV_DEST_ALPHA), B(ONE), ADD},
    {true, B(BLEND_FACTOR), B(ONE), ADD, B(BLEND_FACTOR), B(INV_SRC_ALPHA), ADD},
    {true, B(DEST_ALPHA), B(ZERO), ADD, B(DEST_ALPHA), B(ZERO), ADD},
    {true, B(ONE), B(ONE), MAX, B(ONE), B(ONE), MAX},
    {true, B(ZERO), B(SRC_ALPHA), ADD, B(ZERO), B(ONE), ADD},
    {true, B(ONE), B(ONE), ADD, B(ONE), B(ONE), ADD},
    {true, B(DEST_ALPHA), B(ONE), ADD, B(ZERO), B(ONE), ADD},
    {true, B(BLEND_FACTOR), B(INV_BLEND_FACTOR), ADD, B(BLEND_FACTOR), B(INV_BLEND_FACTOR), ADD},
    {true, B(INV_BLEND_FACTOR), B(BLEND_FACTOR), ADD, B(INV_BLEND_FACTOR), B(BLEND_FACTOR), ADD},
};
#undef B

struct SamplerRow {
    D3D11_FILTER filter;
    D3D11_TEXTURE_ADDRESS_MODE u, v, w;
    float border;
};

constexpr auto LINEAR = D3D11_FILTER_MIN_MAG_MIP_LINEAR, POINT = D3D11_FILTER_MIN_MAG_MIP_POINT;
constexpr auto BORDER = D3D11_TEXTURE_ADDRESS_BORDER, CLAMP = D3D11_TEXTURE_ADDRESS_CLAMP,
               WRAP = D3D11_TEXTURE_ADDRESS_WRAP, MIRROR = D3D11_TEXTURE_ADDRESS_MIRROR;
// Also addressed by position. Row 7 is row 0 with a border of 1 instead of 0, so reads outside the
// texture give opaque white rather than transparent black. Row 4 mirrors along u but uses the
// border along v.
const SamplerRow kSamplerRows[SamplerStateList::kCount] = {
    {LINEAR, BORDER, BORDER, BORDER, 0}, {LINEAR, CLAMP, CLAMP, CLAMP, 0},    {LINEAR, WRAP, WRAP, WRAP, 0},
    {LINEAR, MIRROR, MIRROR, MIRROR, 0}, {LINEAR, MIRROR, BORDER, BORDER, 0}, {POINT, BORDER, BORDER, BORDER, 0},
    {POINT, CLAMP, CLAMP, CLAMP, 0},     {LINEAR, BORDER, BORDER, BORDER, 1},
};

const std::pair<D3D11_FILL_MODE, D3D11_CULL_MODE> kRasterizerRows[RasterizerStateList::kCount] = {
    {D3D11_FILL_SOLID, D3D11_CULL_NONE}, {D3D11_FILL_SOLID, D3D11_CULL_BACK}, {D3D11_FILL_WIREFRAME, D3D11_CULL_NONE}};

void check(HRESULT hr, const char* call, const char* place) {
    if (FAILED(hr)) throw System::makeHResultException(call, place, hr);
}

}  // namespace

BlendStateList::BlendStateList() {
    // The index is captured by value because the generator runs long after the loop variable is
    // gone.
    for (int i = 0; i < kCount; ++i)
        states[i].generator = [i](ID3D11BlendState** out) {
            const BlendRow& row = kBlendRows[i];
            // Zeroing leaves IndependentBlendEnable off, so target 0's settings apply to every
            // bound render target.
            D3D11_BLEND_DESC desc{};
            auto& target = desc.RenderTarget[0];
            target.BlendEnable = row.enable;
            target.SrcBlend = row.src;
            target.DestBlend = row.dest;
            target.BlendOp = row.op;
            target.SrcBlendAlpha = row.srcAlpha;
            target.DestBlendAlpha = row.destAlpha;
            target.BlendOpAlpha = row.opAlpha;
            // Must be set explicitly: the zeroed mask would write no channel at all.
            target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
            check(Media::Direct3DService::Get().device->CreateBlendState(&desc, out),
                  "Direct3DService::Get().device->CreateBlendState", "Shader::BlendStateList::{ctor}");
        };
}

SamplerStateList::SamplerStateList() {
    for (int i = 0; i < kCount; ++i)
        states[i].generator = [i](ID3D11SamplerState** out) {
            const SamplerRow& row = kSamplerRows[i];
            // The zeroed MinLOD and MaxLOD hold sampling to the most detailed mip level, even with
            // the linear mip filter.
            D3D11_SAMPLER_DESC desc{};
            desc.Filter = row.filter;
            desc.AddressU = row.u;
            desc.AddressV = row.v;
            desc.AddressW = row.w;
            // Zero is not a valid comparison value, so one is named, though these filters do not
            // compare.
            desc.ComparisonFunc = D3D11_COMPARISON_ALWAYS;
            for (float& c : desc.BorderColor) c = row.border;
            check(Media::Direct3DService::Get().device->CreateSamplerState(&desc, out),
                  "Direct3DService::Get().device->CreateSamplerState", "Shader::SamplerStateList::{ctor}");
        };
}

RasterizerStateList::RasterizerStateList() {
    for (int i = 0; i < kCount; ++i)
        states[i].generator = [i](ID3D11RasterizerState** out) {
            // Zeroing makes clockwise triangles the front faces, so row 1 drops counter-clockwise
            // ones, and leaves the scissor test off.
            D3D11_RASTERIZER_DESC desc{};
            desc.FillMode = kRasterizerRows[i].first;
            desc.CullMode = kRasterizerRows[i].second;
            // Depth clipping is on by default in Direct3D, but the zeroed description would turn
            // it off.
            desc.DepthClipEnable = TRUE;
            check(Media::Direct3DService::Get().device->CreateRasterizerState(&desc, out),
                  "Direct3DService::Get().device->CreateRasterizerState", "Shader::RasterizerStateList::{ctor}");
        };
}

}  // namespace Shader

namespace Resource {

ShaderStateResource::ShaderStateResource()
    : samplerStateList(&ResourceService::Get().samplerStateList),
      blendStateList(&ResourceService::Get().blendStateList),
      rasterizerStateList(&ResourceService::Get().rasterizerStateList) {}

// Copies the pointer as it is now, so the service must have built its shader set before any holder
// is constructed.
ShaderResource::ShaderResource() : shaderSet(ResourceService::Get().shaderSet.get()) {}

}  // namespace Resource
