#pragma once

namespace Plugin {

// The trusted-module list and package installation. First form: an empty trust list.
class ModuleService {
public:
    ModuleService() = default;
    ModuleService(const ModuleService&) = delete;
    ModuleService& operator=(const ModuleService&) = delete;
    void saveTrustList() {}
};

}  // namespace Plugin
