#pragma once

namespace Plugin {

// General plug-ins and the host tables given to them. First form: none loaded.
class CommonPluginService {
public:
    CommonPluginService() = default;
    CommonPluginService(const CommonPluginService&) = delete;
    CommonPluginService& operator=(const CommonPluginService&) = delete;
};

}  // namespace Plugin
