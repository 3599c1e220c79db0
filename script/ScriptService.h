#pragma once
// The script runtimes of the process ("lua" and the default "luaJIT"), the one recursive lock
// every script run holds, and the hooks through which higher areas answer scripts: the module
// lookup of obj.module and the trust question for DLLs a script loads.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Hash.h"
#include "script/ScriptLimits.h"
#include "script/ScriptPlugin.h"

namespace Plugin {

struct ScriptModuleFunction;

class ScriptService {
public:
    ScriptService();
    ~ScriptService();
    ScriptService(const ScriptService&) = delete;
    ScriptService& operator=(const ScriptService&) = delete;

    // The service of the run; throws when it was not created.
    static ScriptService& current();

    template <class T>
    void registerPlugin();
    // None means "luaJIT"; an unknown key throws "not found script plugin.".
    std::shared_ptr<ScriptPlugin> findScriptPlugin(const char* key) const;
    // The runtime of that key when the service exists, else none (registration without runtimes).
    static std::shared_ptr<ScriptPlugin> tryFindScriptPlugin(const char* key);

    // Evaluates "return <text>" on the default runtime; falls back to the plain number.
    static double executeCalc(const std::wstring& text);

    // Held by every run from the creation of its instance to its destruction.
    static std::recursive_mutex& scriptLock() { return lock_; }

    // The functions of a loaded script module, or null when no module has that name.
    using ModuleLookup = std::function<const std::vector<ScriptModuleFunction>*(const std::wstring& name)>;
    static void setModuleLookup(ModuleLookup lookup) { moduleLookup_ = std::move(lookup); }
    static const ModuleLookup& moduleLookup() { return moduleLookup_; }

private:
    void insert(std::shared_ptr<ScriptPlugin> plugin, const char* className);
    static void reportFailure(const char* className, const std::exception& e);

    ScriptLimits limits_;  // before the runtimes: their states are bounded from the first run
    std::unordered_map<std::string, std::shared_ptr<ScriptPlugin>, System::Fnv1aHash, std::equal_to<>> plugins_;
    ScriptPlugin* default_ = nullptr;
    static inline std::recursive_mutex lock_;
    static inline ModuleLookup moduleLookup_;
};

template <class T>
void ScriptService::registerPlugin() {
    try {
        insert(std::make_shared<T>(), T::kClassName);
    } catch (const std::exception& e) {
        reportFailure(T::kClassName, e);
    }
}

}  // namespace Plugin
