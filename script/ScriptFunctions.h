#pragma once
// The functions every Lua state receives: the global table and the obj table. Each function
// reaches its run through the current script instance and never lets a C++ exception cross the
// engine: failures become Lua errors.
#include "script/LuaApi.h"

namespace Plugin {

// Registers the global and obj function tables into a new state (the stack is left empty).
void registerScriptFunctions(const LuaApi& api, lua_State* state);
// Pushes a C function that answers whether a DLL a script is about to load is trusted.
void pushTrustFunction(const LuaApi& api, lua_State* state);

}  // namespace Plugin
