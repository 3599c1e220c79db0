#pragma once
// Shared graphics resources: state lists, built-in shaders, fonts, figures, transition patterns.
// This form holds the state lists and the built-in shader set.
#include <memory>

#include "media/ShaderSet.h"
#include "media/ShaderStateList.h"

namespace Resource {

class ResourceService {
public:
    ResourceService();
    ~ResourceService();
    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;
    static ResourceService& Get();

    Shader::SamplerStateList samplerStateList;
    Shader::BlendStateList blendStateList;
    Shader::RasterizerStateList rasterizerStateList;
    std::unique_ptr<ShaderSet> shaderSet;
};

}  // namespace Resource
