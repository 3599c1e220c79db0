#include "plugin/ScriptModule.h"

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"
#include "plugin/PluginDll.h"

namespace Plugin {

ScriptModule::ScriptModule(const std::wstring& path) {
    const std::wstring expanded = System::FileName::expanded(path);
    name_ = System::FileName::getBaseName(expanded);
    System::Log::infoW("Plugin::ScriptModule::ScriptModule", L"LoadLibrary: %s", expanded.c_str());
    module_ = loadPluginDll(expanded, "Plugin::ScriptModule::ScriptModule");
    try {
        using TableProc = ScriptModuleTable* (*)();
        auto proc = findPluginProc<TableProc>(module_, "GetScriptModuleTable", "Plugin::ScriptModule::ScriptModule");
        const ScriptModuleTable* table = System::guardCall("GetScriptModuleTable", "Plugin::ScriptModule::ScriptModule",
                                                           [&] { return proc(); }, expanded.c_str());
        System::guardCall("initializeScriptModule", "Plugin::ScriptModule::ScriptModule",
                          [&] { readTable(table); }, expanded.c_str());
    } catch (...) {
        freePluginDll(module_, "Plugin::ScriptModule::~ScriptModule");
        throw;
    }
}

ScriptModule::ScriptModule(const ScriptModuleTable& table, const std::wstring& name) {
    name_ = System::FileName::getBaseName(System::FileName::expanded(name));
    readTable(&table);
}

ScriptModule::~ScriptModule() {
    if (!module_) return;
    try {
        freePluginDll(module_, "Plugin::ScriptModule::~ScriptModule");
    } catch (const std::exception&) {
        // Logged by the exception; shut-down goes on.
    }
}

void ScriptModule::readTable(const ScriptModuleTable* table) {
    if (!table) return;
    information_ = table->information ? table->information : L"";
    for (const ScriptModuleFunction* f = table->functions; f && f->name; ++f) functions_.push_back(*f);
}

}  // namespace Plugin
