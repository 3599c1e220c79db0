#pragma once
// One loaded filter plug-in: its table copy, name, information, kind (input or filter) and
// media, and the module it lives in (none for a table a general plug-in handed over).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "plugin/PluginDll.h"
#include "plugin/PluginRecords.h"

namespace Plugin {

class FilterPlugin {
public:
    // Loads the DLL and evaluates its table; throws when it cannot be loaded or its flag is bad.
    explicit FilterPlugin(const std::wstring& path);
    FilterPlugin(const FILTER_PLUGIN_TABLE& table, const wchar_t* plugin);
    ~FilterPlugin();
    FilterPlugin(const FilterPlugin&) = delete;
    FilterPlugin& operator=(const FilterPlugin&) = delete;

    // A guarded call into the plug-in (after a fault the module is called no more).
    template <class F>
    auto call(const char* callText, const char* place, F&& f) {
        if (module_) return module_->call(callText, place, information.c_str(), std::forward<F>(f));
        return callPluginProc(std::forward<F>(f), callText, place, information.c_str());
    }

    FILTER_PLUGIN_TABLE table{};
    std::wstring name, label, information;
    uint8_t kind = 3;   // 1 input, 3 filter
    uint8_t media = 1;  // 1 video, 2 audio, 3 both
    std::map<std::wstring, std::wstring> fileFilters;  // of "file" items, by item name

private:
    void initializeFilterPlugin(const FILTER_PLUGIN_TABLE* source, const wchar_t* plugin);

    std::unique_ptr<PluginModule> module_;
};

}  // namespace Plugin
