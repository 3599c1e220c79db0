#pragma once
// The pattern functions of the string library given to scripts (find, match, gmatch, gsub and,
// where the engine has it, the older name gfind), the program's own. The engines match in C,
// where the instruction hook that bounds a run never comes, so a pattern that backtracks without
// end would hold the run for good; these count their steps and stop at the run's limits as the
// hook does. They follow Lua 5.1's patterns: single-character classes, sets, the quantifiers
// * + - ?, anchors, captures and position captures, back references, %b and %f. A pattern nested
// deeper than kMaxDepth items fails with "pattern too complex" instead of exhausting the stack.
#include "script/LuaApi.h"

namespace Plugin::LuaPattern {

inline constexpr int kMaxCaptures = 32;
inline constexpr int kMaxDepth = 200;

// Puts the functions into the state's string table, before anything copies it.
void install(const LuaApi& lua, lua_State* state);

}  // namespace Plugin::LuaPattern
