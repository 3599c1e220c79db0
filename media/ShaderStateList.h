#pragma once
// The fixed lists of blend, sampler and rasterizer states, addressed by position everywhere.
// Each state is made on the device the first time somebody asks for it.
#include <d3d11.h>

#include "media/ComResource.h"

namespace Shader {

class BlendStateList {
public:
    static constexpr int kCount = 22;
    static constexpr int kOpaque = 4;  // the only state with blending off
    BlendStateList();
    Media::ComResource<ID3D11BlendState> states[kCount];
    ID3D11BlendState* get(int position) { return states[position].createResource(); }
};

class SamplerStateList {
public:
    static constexpr int kCount = 8;
    SamplerStateList();
    Media::ComResource<ID3D11SamplerState> states[kCount];
    ID3D11SamplerState* get(int position) { return states[position].createResource(); }
};

class RasterizerStateList {
public:
    static constexpr int kCount = 3;
    RasterizerStateList();
    Media::ComResource<ID3D11RasterizerState> states[kCount];
    ID3D11RasterizerState* get(int position) { return states[position].createResource(); }
};

}  // namespace Shader

namespace Resource {

class ShaderSet;

// Gives its holder the resource service's three state lists.
class ShaderStateResource {
protected:
    ShaderStateResource();
    Shader::SamplerStateList* samplerStateList;
    Shader::BlendStateList* blendStateList;
    Shader::RasterizerStateList* rasterizerStateList;
};

// Gives its holder the built-in shader set.
class ShaderResource {
protected:
    ShaderResource();
    ShaderSet* shaderSet;
};

}  // namespace Resource
