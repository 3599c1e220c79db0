/*
 * Builds a script module's name, information text and function list from a table, fetched from a
 * DLL or handed in by the caller, with both the DLL's table getter and the reading of its table
 * run inside the module's fault guard.
 */
#include "plugin/ScriptModule.h"

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"
#include "plugin/PluginDll.h"

namespace Plugin {

ScriptModule::ScriptModule(const std::wstring& path) {
    const char* place = "Plugin::ScriptModule::ScriptModule";
    module_ = std::make_unique<PluginModule>(path, place);
    name_ = System::FileName::getBaseName(module_->path());
    using TableProc = ScriptModuleTable* (*)();
    auto proc = module_->require<TableProc>("GetScriptModuleTable", place);
    const wchar_t* plugin = module_->path().c_str();
    const ScriptModuleTable* table = module_->call("(SCRIPT_MODULE_TABLE* (*)())proc", place, plugin, [&] { return proc(); });
    module_->call("initializeScriptModule", place, plugin, [&] { readTable(table); });
}

ScriptModule::ScriptModule(const ScriptModuleTable& table, const std::wstring& name) {
    name_ = System::FileName::getBaseName(System::FileName::expanded(name));
    readTable(&table);
}

ScriptModule::~ScriptModule() = default;

void ScriptModule::readTable(const ScriptModuleTable* table) {
    if (!table) return;
    information_ = table->information ? table->information : L"";
    // The list ends at the first entry with a null name; a null list gives no functions.
    for (const ScriptModuleFunction* f = table->functions; f && f->name; ++f) functions_.push_back(*f);
}

}  // namespace Plugin
