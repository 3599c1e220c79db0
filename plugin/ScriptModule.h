#pragma once
// One script module: a ".mod2" DLL (or a table a general plug-in hands over) with its name,
// information text and function list. The DLL stays loaded while the module lives.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/PluginDll.h"
#include "script/ScriptModuleTable.h"

namespace Plugin {

class ScriptModule {
public:
    // Loads the DLL through the plug-in loading sequence and reads its table; throws on failure.
    explicit ScriptModule(const std::wstring& path);
    // A module a general plug-in supplies.
    ScriptModule(const ScriptModuleTable& table, const std::wstring& name);
    ~ScriptModule();
    ScriptModule(const ScriptModule&) = delete;
    ScriptModule& operator=(const ScriptModule&) = delete;

    const std::wstring& name() const { return name_; }
    const std::wstring& information() const { return information_; }
    const std::vector<ScriptModuleFunction>& functions() const { return functions_; }

private:
    void readTable(const ScriptModuleTable* table);

    std::wstring name_, information_;
    std::vector<ScriptModuleFunction> functions_;
    std::unique_ptr<PluginModule> module_;
};

}  // namespace Plugin
