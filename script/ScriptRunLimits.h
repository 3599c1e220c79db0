#pragma once
// The limits of the script run in progress on this thread: the deadline and memory bound that the
// outermost run sets and the runs nested in it share. The engine's instruction hook checks them
// between instructions; the host's own long loops that run scripts' work in C (the pattern
// matcher) check them as they go. A run past a limit is stopped, and raised again at every later
// instruction, so a pcall in the script cannot swallow the stop.
#include <string>

#include "script/LuaApi.h"

namespace Plugin::ScriptRunLimits {

bool rearm(const LuaApi& lua, lua_State* state);

// Arms the limits on a state for its life; the outermost scope of the thread starts the clock.
// A scope nested on the same state leaves the hook armed for the outer one when it ends.
class Scope {
public:
    Scope(const LuaApi& lua, lua_State* state);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    friend bool rearm(const LuaApi& lua, lua_State* state);
    const LuaApi& lua_;
    lua_State* state_;
    Scope* outer_;
    bool outermost_;
};

// Whether a run on this thread has its limits set.
bool active();
// Why the run was stopped; empty while it keeps within its limits (or without a run).
const std::string& stopped();
// Checks the limits now: true once the run is past one (its reason in stopped()), and from then
// on every instruction of the state raises the stop again.
bool passed(const LuaApi& lua, lua_State* state);
// Raises the stop as the Lua error of the state; call it outside every C++ scope.
int raiseStop(const LuaApi& lua, lua_State* state);
// Puts the limit hook back on a state whose hook another check used for a while; false (the hook
// cleared) when no scope of the thread is on that state.
bool rearm(const LuaApi& lua, lua_State* state);

}  // namespace Plugin::ScriptRunLimits
