#pragma once

namespace Plugin {

// Script modules loaded from the script folder. First form: none loaded.
class ScriptModuleService {
public:
    ScriptModuleService() = default;
    ScriptModuleService(const ScriptModuleService&) = delete;
    ScriptModuleService& operator=(const ScriptModuleService&) = delete;
};

}  // namespace Plugin
