#pragma once
// What the functions given to scripts share: exceptions turned into Lua errors raised outside
// every C++ scope, the current run, and the function groups each file registers.
#include <exception>
#include <string>

#include "script/LuaApi.h"
#include "script/ScriptPluginInstance.h"

namespace Plugin::ScriptFunctions {

// The text of the last exception a function caught on this thread.
char* failureText();
void keepFailure(const char* text);

// Runs f and keeps any exception's text for a Lua error; returns -1 when it failed.
template <class F>
int protect(F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        keepFailure(e.what());
    } catch (...) {
        keepFailure("unknown exception");
    }
    return -1;
}

// Raised outside every C++ scope, so the engine's unwinding meets no live object.
inline int raiseFailure(lua_State* state) { return currentLuaApi->luaL_error(state, "%s", failureText()); }

// The run in progress; throws when a function is called outside a run.
ScriptPluginInstance& current();
// The script's name, the place of its log lines.
const std::wstring& scriptName();

// The general functions: random numbers, bit operations, colours, rotation, interpolation,
// run information and data blocks.
int rand(lua_State* state);
int rand1(lua_State* state);
int bitOr(lua_State* state);
int bitAnd(lua_State* state);
int bitXor(lua_State* state);
int shift(lua_State* state);
int rgb(lua_State* state);
int hsv(lua_State* state);
int rotation(lua_State* state);
int interpolation(lua_State* state);
int getinfo(lua_State* state);
int data(lua_State* state);

// Effect and value access.
int effect(lua_State* state);
int filter(lua_State* state);
int getvalue(lua_State* state);

// Buffers and pixels.
int copybuffer(lua_State* state);
int clearbuffer(lua_State* state);
int pixeloption(lua_State* state);
int getpixel(lua_State* state);
int putpixel(lua_State* state);
int copypixel(lua_State* state);
int getpixeldata(lua_State* state);
int putpixeldata(lua_State* state);

}  // namespace Plugin::ScriptFunctions
