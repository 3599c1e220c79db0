/*
 * Gathers script modules into a map by name and lets the script service look up their functions.
 * The constructor scans the script folder and its direct sub-folders; files that pass the trust
 * check are loaded by registerPlugin and stored by insert, which also takes modules built from
 * supplied tables. The lookup hook is installed after the scan and removed by the destructor.
 */
#include "plugin/ScriptModuleService.h"

#include "core/File.h"
#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "effect/EffectService.h"
#include "script/ScriptService.h"
#include "core/Dialog.h"

namespace Plugin {

ScriptModuleService::ScriptModuleService() {
    const std::wstring scripts = System::FileName::expanded(L"%Script%");
    scanFolder(scripts, nullptr);
    for (const auto& folder : System::File::findFolders(L"%Script%\\*"))
        scanFolder(scripts + L"\\" + folder.path, &folder.path);
    // The hook captures this and returns a pointer into a module the map owns, so neither may be
    // used once the service is gone.
    ScriptService::setModuleLookup([this](const std::wstring& name) -> const std::vector<ScriptModuleFunction>* {
        const ScriptModule* module = findModule(name);
        return module ? &module->functions() : nullptr;
    });
}

// The hook goes first: modules_ is destroyed after this body, and a later lookup would reach a
// dead map.
ScriptModuleService::~ScriptModuleService() { ScriptService::setModuleLookup(nullptr); }

void ScriptModuleService::scanFolder(const std::wstring& folder, const std::wstring* subFolder) {
    const auto files = System::File::findFiles(folder + L"\\*.mod2", folder);
    for (const auto* file : System::File::sortFileList(files)) {
        // The trust check gets the bare file name, while the full path is used for loading.
        const size_t slash = file->path.rfind(L'\\');
        const std::wstring name = slash == std::wstring::npos ? file->path : file->path.substr(slash + 1);
        if (!Effect::EffectService::checkTrust(name, subFolder, 5)) continue;
        registerPlugin(file->path);
    }
}

void ScriptModuleService::registerPlugin(const std::wstring& path) {
    // Caught for each file, so one DLL that fails to load does not end the scan.
    try {
        insert(std::make_shared<ScriptModule>(path));
    } catch (const std::exception& e) {
        Dialog::showError("Failed to register script module.\n\n%s", e.what());
    }
}

void ScriptModuleService::registerPlugin(const ScriptModuleTable* table, const std::wstring& name) {
    try {
        if (table) insert(std::make_shared<ScriptModule>(*table, name));
    } catch (const std::exception& e) {
        Dialog::showError("Failed to register script module.\n\n%s", e.what());
    }
}

void ScriptModuleService::insert(std::shared_ptr<ScriptModule> module) {
    // Copied before the move, since module may be empty by the time the messages need the name.
    const std::wstring name = module->name();
    // The first module of a name wins, so one in the script folder beats a namesake in a
    // sub-folder.
    if (!modules_.try_emplace(name, std::move(module)).second) {
        Dialog::showError(L"Failed to register script module. [%s]\n\n%s", name.c_str(),
                          L"Duplicate effects with the same key exist.");
        return;  // the rejected module is released here
    }
    System::Log::infoW("Plugin::ScriptModuleService::registerPlugin", L"register script module [%s]", name.c_str());
}

const ScriptModule* ScriptModuleService::findModule(const std::wstring& name) const {
    auto found = modules_.find(name);
    return found == modules_.end() ? nullptr : found->second.get();
}

std::vector<ScriptModuleService::InfoEntry> ScriptModuleService::getModuleInfoList() const {
    std::wstring kindLabel = System::Table::moduleKindName(5);
    if (Translate::active)
        if (auto* translate = System::Singleton<Translate::TranslateService>::instance())
            kindLabel = translate->name().translate(kindLabel);
    std::vector<InfoEntry> list;
    // Modules without an information text are left out; the order is the hash map's, not sorted.
    for (const auto& [name, module] : modules_)
        if (!module->information().empty()) list.push_back({name, module->information(), kindLabel, L"", 5});
    return list;
}

}  // namespace Plugin
