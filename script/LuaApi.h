#pragma once
// The Lua 5.1 C interface as the program reaches it: the engine's types and constants and one
// table of the 51 entry points every runtime DLL exports, and LuaJIT's mode switch where it
// exists. Every call into an engine goes through the table of the runtime whose run is current,
// so one piece of code serves both runtimes.
#include <cstddef>
#include <cstdint>

struct lua_State;
struct lua_Debug;

namespace Plugin {

using LuaNumber = double;
using LuaInteger = ptrdiff_t;
using LuaCFunction = int (*)(lua_State*);
using LuaHook = void (*)(lua_State*, lua_Debug*);
using LuaAlloc = void* (*)(void* ud, void* ptr, size_t osize, size_t nsize);

struct LuaReg {
    const char* name;
    LuaCFunction func;
};

namespace Lua {
constexpr int kRegistryIndex = -10000;
constexpr int kGlobalsIndex = -10002;
constexpr int upvalueIndex(int i) { return kGlobalsIndex - i; }
enum Type : int { kNil = 0, kBoolean = 1, kLightUserData = 2, kNumber = 3, kString = 4, kTable = 5, kFunction = 6 };
constexpr int kMaskCount = 1 << 3;
constexpr int kGcCollect = 2;
constexpr int kGcCount = 3;
// luaJIT_setmode: the function at the index and all functions it defines, compiled never.
constexpr int kJitModeAllFunctionsOff = 3;
}  // namespace Lua

// The entry points in the order a runtime DLL is searched for them.
struct LuaApi {
    LuaNumber (*luaL_checknumber)(lua_State*, int);
    LuaInteger (*luaL_checkinteger)(lua_State*, int);
    const char* (*luaL_checklstring)(lua_State*, int, size_t*);
    int (*lua_pcall)(lua_State*, int, int, int);
    const char* (*lua_tolstring)(lua_State*, int, size_t*);
    int (*luaL_loadstring)(lua_State*, const char*);
    void (*lua_settop)(lua_State*, int);
    void (*luaL_register)(lua_State*, const char*, const LuaReg*);
    void (*luaL_openlibs)(lua_State*);
    lua_State* (*luaL_newstate)();
    void (*lua_close)(lua_State*);
    void (*lua_pushnumber)(lua_State*, LuaNumber);
    void (*lua_setfield)(lua_State*, int, const char*);
    void (*lua_pushnil)(lua_State*);
    void (*lua_getfield)(lua_State*, int, const char*);
    LuaNumber (*lua_tonumber)(lua_State*, int);
    LuaInteger (*lua_tointeger)(lua_State*, int);
    void (*lua_pushinteger)(lua_State*, LuaInteger);
    int (*lua_gettop)(lua_State*);
    void (*lua_createtable)(lua_State*, int, int);
    void (*lua_pushboolean)(lua_State*, int);
    int (*lua_isnumber)(lua_State*, int);
    int (*lua_isstring)(lua_State*, int);
    int (*lua_sethook)(lua_State*, LuaHook, int, int);
    int (*luaL_error)(lua_State*, const char*, ...);
    void (*lua_settable)(lua_State*, int);
    int (*lua_type)(lua_State*, int);
    void (*lua_gettable)(lua_State*, int);
    void (*lua_pushstring)(lua_State*, const char*);
    void (*lua_pushlightuserdata)(lua_State*, void*);
    void* (*lua_touserdata)(lua_State*, int);
    int (*lua_toboolean)(lua_State*, int);
    int (*lua_isuserdata)(lua_State*, int);
    void* (*lua_newuserdata)(lua_State*, size_t);
    int (*lua_next)(lua_State*, int);
    size_t (*lua_objlen)(lua_State*, int);
    void (*lua_rawget)(lua_State*, int);
    void (*lua_rawgeti)(lua_State*, int, int);
    void (*lua_rawseti)(lua_State*, int, int);
    int (*luaopen_base)(lua_State*);
    int (*luaopen_math)(lua_State*);
    int (*luaopen_string)(lua_State*);
    int (*luaopen_table)(lua_State*);
    void (*lua_pushcclosure)(lua_State*, LuaCFunction, int);
    void (*lua_call)(lua_State*, int, int);
    int (*lua_gc)(lua_State*, int, int);
    lua_State* (*lua_newstate)(LuaAlloc, void*);
    void (*lua_pushlstring)(lua_State*, const char*, size_t);
    void (*lua_pushvalue)(lua_State*, int);
    void (*lua_replace)(lua_State*, int);
    int (*lua_checkstack)(lua_State*, int);
    // LuaJIT only (null in other runtimes).
    int (*luaJIT_setmode)(lua_State*, int, int);
};

// The names of the entry points, in the table's order.
extern const char* const kLuaApiNames[52];
// The first entries every runtime exports; the rest may be missing.
inline constexpr size_t kLuaApiRequired = 51;
static_assert(sizeof(LuaApi) == 52 * sizeof(void*));

// The table of the runtime whose run is current; set and restored by the script instances
// under the script lock.
extern const LuaApi* currentLuaApi;

}  // namespace Plugin
