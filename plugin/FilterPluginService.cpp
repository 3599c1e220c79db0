/*
 * Gathers filter plug-ins from files and from tables into one list, in the order they were
 * registered, and offers them to the effect registry. The constructor loads the files and then
 * installs a callback; the callback walks the list when it runs, so a plug-in added later is filed
 * by a later run. A plug-in that throws a standard exception while loading is reported in a dialog
 * and leaves the list unchanged.
 */
#include "plugin/FilterPluginService.h"

#include "core/Dialog.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "effect/EffectService.h"
#include "plugin/FilterPluginEffect.h"
#include "plugin/ModuleService.h"

namespace Plugin {

FilterPluginService::FilterPluginService() {
    // Without the trust list nothing is loaded.
    if (auto* modules = System::Singleton<ModuleService>::instance())
        for (const auto& path : modules->findTrustedPlugins(L"kvf2")) registerPlugin(path);
    Effect::EffectService::setFilterPluginSource([this](Effect::EffectService& registry) {
        for (const auto& plugin : plugins_) registry.registerEffect<FilterPluginEffect>(*plugin);
    });
}

FilterPluginService::~FilterPluginService() {
    // The callback holds a pointer to this service, so it is withdrawn before the plug-ins go; the
    // registry could otherwise call into a destroyed object.
    Effect::EffectService::setFilterPluginSource(nullptr);
    // Front to back, as the list was built.
    for (auto& plugin : plugins_) plugin.reset();
}

void FilterPluginService::registerPlugin(const std::wstring& path) {
    try {
        add(std::make_shared<FilterPlugin>(path));
    } catch (const std::exception& e) {
        Dialog::showError("Failed to register filter plugin.\n\n%s", e.what());
    }
}

void FilterPluginService::registerPlugin(const FILTER_PLUGIN_TABLE& table, const wchar_t* plugin) {
    try {
        add(std::make_shared<FilterPlugin>(table, plugin));
    } catch (const std::exception& e) {
        Dialog::showError("Failed to register filter plugin.\n\n%s", e.what());
    }
}

void FilterPluginService::add(std::shared_ptr<FilterPlugin> plugin) {
    // The name is logged before the move on the next line, which leaves the parameter empty.
    System::Log::infoW("Plugin::FilterPluginService::registerPlugin", L"register filter plugin [%s]", plugin->name.c_str());
    plugins_.push_back(std::move(plugin));
}

std::vector<FilterPluginService::InfoEntry> FilterPluginService::getInformationList() const {
    std::wstring kindLabel = L"フィルタプラグイン";
    if (Translate::active)
        if (auto* translate = System::Singleton<Translate::TranslateService>::instance())
            kindLabel = translate->name().translate(kindLabel);
    std::vector<InfoEntry> list;
    for (const auto& plugin : plugins_)
        if (!plugin->information.empty()) list.push_back({plugin->name, plugin->information, kindLabel, L"", 8});
    return list;
}

}  // namespace Plugin
