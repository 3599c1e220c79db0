#include "media/ResourceService.h"

#include "core/Exception.h"
#include "core/Singleton.h"

namespace Resource {

ResourceService::ResourceService() : shaderSet(std::make_unique<ShaderSet>()) {}

ResourceService::~ResourceService() = default;

ResourceService& ResourceService::Get() {
    auto* service = System::Singleton<ResourceService>::instance();
    if (!service) throw System::makeException("Resource::ResourceService::Get", "resource service not created.");
    return *service;
}

}  // namespace Resource
