/*
 * Keeps the script runtimes in a map by key and hands them out as shared pointers. The constructor
 * registers both runtimes through registerPlugin, which reports a failed one in a dialog and goes
 * on, so a lookup can still throw later. Calculations go through the runtime's calculate, which
 * unless overridden runs executeScript, and that in turn throws unless overridden.
 */
#include "script/ScriptService.h"

#include <cwchar>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "script/LuaBase.h"
#include "core/Dialog.h"

namespace Plugin {

ScriptService::ScriptService() {
    registerPlugin<LuaScript>();
    registerPlugin<LuaJitScript>();
    auto found = plugins_.find(std::string_view("luaJIT"));
    // Not owning: plugins_ keeps the runtime alive. Null when its registration failed.
    default_ = found == plugins_.end() ? nullptr : found->second.get();
}

ScriptService::~ScriptService() = default;

ScriptService& ScriptService::current() {
    auto* service = System::Singleton<ScriptService>::instance();
    if (!service) System::throwSingletonNotCreated(typeid(ScriptService).name());
    return *service;
}

void ScriptService::insert(std::shared_ptr<ScriptPlugin> plugin, const char*) {
    // Key and name are copied out first, because the plugin pointer is moved into the map before
    // the log line needs the name.
    const std::string key = plugin->key;
    const std::wstring name = plugin->displayName;
    // The first plugin of a key stays; a second one is dropped, though the log line is still
    // written.
    plugins_.try_emplace(key, std::move(plugin));
    System::Log::infoW("Plugin::ScriptService::registerPlugin", L"register script plugin [%s]", name.c_str());
}

void ScriptService::reportFailure(const char* className, const std::exception& e) {
    Dialog::showError("failed to register script plugin. [%s]\n\n%s", className, e.what());
}

std::shared_ptr<ScriptPlugin> ScriptService::findScriptPlugin(const char* key) const {
    const std::string_view name = key ? key : "luaJIT";
    auto found = plugins_.find(name);
    if (found == plugins_.end())
        throw System::makeException("Plugin::ScriptService::findScriptPlugin", "not found script plugin.",
                                    std::string(name).c_str());
    return found->second;
}

std::shared_ptr<ScriptPlugin> ScriptService::tryFindScriptPlugin(const char* key) {
    auto* service = System::Singleton<ScriptService>::instance();
    // Null stands only for a missing service; with a service, an unknown key still throws.
    return service ? service->findScriptPlugin(key) : nullptr;
}

double ScriptService::executeCalc(const std::wstring& text) {
    try {
        double result = 0;
        if (current().findScriptPlugin(nullptr)->calculate("return " + System::toUtf8(text), result)) return result;
    } catch (const std::exception&) {
    }
    // Reached on an exception or a false result. For "12abc" this gives 12, for "abc" 0.
    return std::wcstod(text.c_str(), nullptr);
}

}  // namespace Plugin

double Plugin::ScriptPlugin::executeScript(const std::string&) {
    throw System::makeException("Plugin::ScriptPlugin::executeScript", "not implement.");
}

bool Plugin::ScriptPlugin::calculate(const std::string& text, double& result) {
    result = executeScript(text);
    return true;
}
