#pragma once

namespace Plugin {

// Filter plug-ins loaded from the plug-in folder. First form: none loaded.
class FilterPluginService {
public:
    FilterPluginService() = default;
    FilterPluginService(const FilterPluginService&) = delete;
    FilterPluginService& operator=(const FilterPluginService&) = delete;
};

}  // namespace Plugin
