#pragma once

namespace Resource {

// Shared graphics resources: state lists, built-in shaders, fonts, figures, transition patterns. First form: empty.
class ResourceService {
public:
    ResourceService() = default;
    ResourceService(const ResourceService&) = delete;
    ResourceService& operator=(const ResourceService&) = delete;
};

}  // namespace Resource
