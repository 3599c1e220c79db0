#pragma once
// The call of a script module function: the process-wide call context (state, arguments,
// results, error) that the 26 accessors of the parameter table work on. Calls run under the
// script lock, one at a time.
#include "script/LuaApi.h"
#include "script/ScriptModuleTable.h"

namespace Plugin {

// The parameter table handed to every module function.
ScriptModuleParam* scriptModuleParam();
// Calls the function inside the plug-in fault guard; gives the number of results, or -2 when
// the module raised an error (its text is moduleErrorText()). A fault throws.
int callModuleFunction(lua_State* state, const ScriptModuleFunction& function);
const char* moduleErrorText();

}  // namespace Plugin
