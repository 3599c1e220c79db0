/*
 * Binds a Lua engine DLL at run time by looking up each name of one table and storing the address
 * in the API slot of the same index. The handle is kept only after the lookups succeed, so a
 * failed load can be tried again.
 */
#include "script/LuaModule.h"

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"

namespace Plugin {

// The order is a contract: entry i fills slot i of LuaApi, so a name and its field must move
// together. Names from index kLuaApiRequired on are optional.
const char* const kLuaApiNames[52] = {
    "luaL_checknumber", "luaL_checkinteger", "luaL_checklstring", "lua_pcall", "lua_tolstring",
    "luaL_loadstring", "lua_settop", "luaL_register", "luaL_openlibs", "luaL_newstate", "lua_close",
    "lua_pushnumber", "lua_setfield", "lua_pushnil", "lua_getfield", "lua_tonumber", "lua_tointeger",
    "lua_pushinteger", "lua_gettop", "lua_createtable", "lua_pushboolean", "lua_isnumber", "lua_isstring",
    "lua_sethook", "luaL_error", "lua_settable", "lua_type", "lua_gettable", "lua_pushstring",
    "lua_pushlightuserdata", "lua_touserdata", "lua_toboolean", "lua_isuserdata", "lua_newuserdata", "lua_next",
    "lua_objlen", "lua_rawget", "lua_rawgeti", "lua_rawseti", "luaopen_base", "luaopen_math", "luaopen_string",
    "luaopen_table", "lua_pushcclosure", "lua_call", "lua_gc", "lua_newstate", "lua_pushlstring", "lua_pushvalue",
    "lua_replace", "lua_checkstack", "luaJIT_setmode",
};

// Lua C functions such as those in LuaPattern receive only a lua_State, so they find the engine's
// table here; it must be set before they run.
const LuaApi* currentLuaApi = nullptr;

void LuaModule::loadModule(const std::wstring& fileName) {
    if (module_) return;
    System::Log::infoW("Plugin::LuaModule::loadModule", L"load script module [%s]", fileName.c_str());
    // A full path: a DLL of the same name in the current or system folder is never picked up.
    const std::wstring path = System::FileName::expanded(L"%AppInstall%\\" + fileName);
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) throw System::makeLastErrorException("LoadLibrary", "Plugin::LuaModule::loadModule");
    auto* slots = reinterpret_cast<FARPROC*>(&api_);
    for (size_t i = 0; i < std::size(kLuaApiNames); ++i) {
        slots[i] = GetProcAddress(module, kLuaApiNames[i]);
        // An optional entry that is missing stays null. The error is made before FreeLibrary,
        // which could overwrite the thread's last error code.
        if (!slots[i] && i < kLuaApiRequired) {
            auto error = System::makeLastErrorException("GetProcAddress", "Plugin::LuaModule::loadModule");
            FreeLibrary(module);
            api_ = {};
            throw error;
        }
    }
    module_ = module;
}

void LuaModule::freeModule() {
    if (!module_) return;
    System::Log::info("Plugin::LuaModule::freeModule", "free script module");
    HMODULE module = module_;
    // Cleared first, so the module counts as unloaded even when FreeLibrary fails and throws.
    module_ = nullptr;
    if (!FreeLibrary(module)) throw System::makeLastErrorException("FreeLibrary", "Plugin::LuaModule::freeModule");
}

}  // namespace Plugin
