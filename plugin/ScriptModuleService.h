#pragma once
// The script modules of the run: the trusted ".mod2" DLLs of "%Script%" and its sub-folders and
// the modules general plug-ins supply, by name. While it exists, obj.module finds them here.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Hash.h"
#include "plugin/ScriptModule.h"

namespace Plugin {

class ScriptModuleService {
public:
    // Scans "%Script%\*.mod2", then each sub-folder's, asking the trust check for each file.
    ScriptModuleService();
    ~ScriptModuleService();
    ScriptModuleService(const ScriptModuleService&) = delete;
    ScriptModuleService& operator=(const ScriptModuleService&) = delete;

    // Failures and duplicate names are shown as error boxes; nothing is thrown.
    void registerPlugin(const std::wstring& path);
    void registerPlugin(const ScriptModuleTable* table, const std::wstring& name);

    const ScriptModule* findModule(const std::wstring& name) const;

    struct InfoEntry {
        std::wstring name, information, kindLabel, empty;
        int32_t kind = 5;
    };
    std::vector<InfoEntry> getModuleInfoList() const;

private:
    void scanFolder(const std::wstring& folder, const std::wstring* subFolder);
    void insert(std::shared_ptr<ScriptModule> module);

    std::unordered_map<std::wstring, std::shared_ptr<ScriptModule>, System::Fnv1aHash, std::equal_to<>> modules_;
};

}  // namespace Plugin
