#pragma once
// One Lua engine DLL and its API table. The DLL is loaded by full path from the installation
// folder (never through the DLL search order) and counts as loaded only once every entry point
// was found.
#include <windows.h>

#include <string>

#include "script/LuaApi.h"

namespace Plugin {

class LuaModule {
public:
    LuaModule() = default;
    ~LuaModule() = default;
    LuaModule(const LuaModule&) = delete;
    LuaModule& operator=(const LuaModule&) = delete;

    // Loads "%AppInstall%\<fileName>" unless loaded; throws the Windows error of the failing call.
    void loadModule(const std::wstring& fileName);
    void freeModule();
    bool loaded() const { return module_ != nullptr; }
    const LuaApi& api() const { return api_; }

private:
    HMODULE module_ = nullptr;
    LuaApi api_{};
};

}  // namespace Plugin
