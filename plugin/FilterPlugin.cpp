/*
 * Copies a filter plug-in's table and texts in one guarded call, whether from a loaded DLL or a
 * table handed over, then derives kind and media from the copied flag.
 */
#include "plugin/FilterPlugin.h"

namespace Plugin {
namespace {

constexpr const char* kInitializePlace = "Plugin::FilterPlugin::initializeFilterPlugin";


}  // namespace

FilterPlugin::FilterPlugin(const std::wstring& path) {
    const char* place = "Plugin::FilterPlugin::FilterPlugin";
    module_ = std::make_unique<PluginModule>(path, place);
    auto getter = module_->require<FILTER_PLUGIN_TABLE* (*)()>("GetFilterPluginTable", place);
    const wchar_t* plugin = module_->path().c_str();
    const FILTER_PLUGIN_TABLE* source =
        module_->call("(FILTER_PLUGIN_TABLE* (*)())proc", place, plugin, [&] { return getter(); });
    initializeFilterPlugin(source, plugin);
}

FilterPlugin::FilterPlugin(const FILTER_PLUGIN_TABLE& source, const wchar_t* plugin) {
    initializeFilterPlugin(&source, plugin);
}

FilterPlugin::~FilterPlugin() = default;

void FilterPlugin::initializeFilterPlugin(const FILTER_PLUGIN_TABLE* source, const wchar_t* plugin) {
    auto copy = [&] {
        table = *source;
        name = copyPluginText(table.name);
        label = copyPluginText(table.label);
        information = copyPluginText(table.information);
    };
    // The path constructor must have set module_ by now; a null module_ means a handed-over table.
    if (module_) module_->call("memcpy", kInitializePlace, plugin, copy);
    else callPluginProc(copy, "memcpy", kInitializePlace, plugin);
    // Bit 4 marks an input: flag 5 gives kind 1 and media 1, while flag 3 gives kind 3 and media
    // 3.
    kind = (table.flag & 4) ? 1 : 3;
    const bool video = table.flag & 1, audio = table.flag & 2;
    if (!video && !audio) throw System::makeException(kInitializePlace, "invalid filter plugin flag");
    media = video && audio ? 3 : video ? 1 : 2;
    // Comes after kind is known, because the default label depends on it.
    if (label.empty()) label = kind == 1 ? L"カスタムオブジェクト" : L"加工";
}

}  // namespace Plugin
