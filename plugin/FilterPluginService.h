#pragma once
// Filter plug-ins: the trusted ".kvf2" files of "%Plugin%" (and one sub-folder level), loaded
// once at start-up and kept to shut-down, and tables general plug-ins hand over. The effect
// registry files one effect per plug-in through the source this service installs.
#include <memory>
#include <string>
#include <vector>

#include "plugin/FilterPlugin.h"

namespace Plugin {

class FilterPluginService {
public:
    struct InfoEntry {
        std::wstring name, information, kindLabel, note;
        int kind = 8;
    };

    FilterPluginService();
    ~FilterPluginService();
    FilterPluginService(const FilterPluginService&) = delete;
    FilterPluginService& operator=(const FilterPluginService&) = delete;

    // A failure shows "Failed to register filter plugin." and the next plug-in follows.
    void registerPlugin(const std::wstring& path);
    void registerPlugin(const FILTER_PLUGIN_TABLE& table, const wchar_t* plugin);
    const std::vector<std::shared_ptr<FilterPlugin>>& plugins() const { return plugins_; }
    std::vector<InfoEntry> getInformationList() const;

private:
    void add(std::shared_ptr<FilterPlugin> plugin);

    std::vector<std::shared_ptr<FilterPlugin>> plugins_;
};

}  // namespace Plugin
