/*
 * Runs a module's function against a Lua stack that the module never sees. The call puts the Lua
 * state and the argument count into one shared context, the accessors of the parameter table read
 * and push through it, and the result count or the error is taken from it afterwards. Arguments
 * and items count from 0 for the module and from 1 in Lua, so the accessors add one. The accessors
 * work only while a call is running, and a nested call saves and restores the context.
 */
#include "script/ScriptModuleParam.h"

#include <string>

#include "core/Exception.h"
#include "core/Text.h"

namespace Plugin {
namespace {

struct CallContext {
    lua_State* state = nullptr;
    const LuaApi* api = nullptr;
    // The stack height when the call began. Results pushed later lie above it, so valid() does not
    // take them for arguments.
    int32_t arguments = 0;
    int32_t results = 0;
    std::string error;
    bool failed = false;
};
CallContext call;
// Kept outside the context so that the text can still be read after the call has restored the
// outer one. It stays until the next call that fails.
std::string lastError;

bool valid(int32_t index) { return index >= 0 && index < call.arguments; }

// Reads a field of a table argument without metamethods; anything else reads as the default.
template <class F, class R>
R withField(int32_t index, const char* key, R fallback, F&& read) {
    if (!valid(index) || !key || call.api->lua_type(call.state, index + 1) != Lua::kTable) return fallback;
    call.api->lua_pushstring(call.state, key);
    // The raw get replaces the key on top with the value, so just one slot has to be popped after
    // reading. The table is addressed from the stack's bottom, so the pushed key does not shift
    // its index.
    call.api->lua_rawget(call.state, index + 1);
    R value = read();
    call.api->lua_settop(call.state, -2);
    return value;
}

template <class F, class R>
R withItem(int32_t index, int32_t n, R fallback, F&& read) {
    // Item n is Lua's n + 1: item 0 reads t[1]. An item that is absent is nil, which reads as 0 or
    // a null text.
    if (!valid(index) || call.api->lua_type(call.state, index + 1) != Lua::kTable) return fallback;
    call.api->lua_rawgeti(call.state, index + 1, n + 1);
    R value = read();
    call.api->lua_settop(call.state, -2);
    return value;
}

int32_t topInt() { return int32_t(call.api->lua_tointeger(call.state, -1)); }
double topDouble() { return call.api->lua_tonumber(call.state, -1); }
const char* topString() { return call.api->lua_tolstring(call.state, -1, nullptr); }
bool topBoolean() { return call.api->lua_toboolean(call.state, -1) != 0; }

void pushed() { ++call.results; }

template <class T, class Push>
void returnFields(const char** keys, T* values, int32_t count, Push push) {
    call.api->lua_createtable(call.state, 0, 0);
    // Null arrays or a count of 0 skip the loop, and the empty table still counts as one result.
    for (int32_t i = 0; keys && values && i < count; ++i) {
        push(values[i]);
        // Setting the field pops the value, so the table is on top again for the next round.
        call.api->lua_setfield(call.state, -2, keys[i]);
    }
    pushed();
}

template <class T, class Push>
void returnItems(T* values, int32_t count, Push push) {
    call.api->lua_createtable(call.state, 0, 0);
    for (int32_t i = 0; values && i < count; ++i) {
        push(values[i]);
        call.api->lua_rawseti(call.state, -2, i + 1);
    }
    pushed();
}

void pushInt(int32_t v) { call.api->lua_pushinteger(call.state, v); }
void pushDouble(double v) { call.api->lua_pushnumber(call.state, v); }
void pushString(const char* v) {
    // A null text becomes nil. As a table value that leaves the key or the item out, since Lua
    // stores no nil.
    if (v)
        call.api->lua_pushstring(call.state, v);
    else
        call.api->lua_pushnil(call.state);
}

// The entries are matched to the members of ScriptModuleParam by position, so both must keep the
// same order. The lambdas capture nothing, which is what lets them become plain function pointers;
// that is why they reach their data through `call`.
ScriptModuleParam param = {
    [] { return call.arguments; },
    [](int32_t i) { return valid(i) ? int32_t(call.api->lua_tointeger(call.state, i + 1)) : 0; },
    [](int32_t i) { return valid(i) ? call.api->lua_tonumber(call.state, i + 1) : 0.0; },
    [](int32_t i) { return valid(i) ? call.api->lua_tolstring(call.state, i + 1, nullptr) : nullptr; },
    [](int32_t i) { return valid(i) ? call.api->lua_touserdata(call.state, i + 1) : nullptr; },
    [](int32_t i, const char* key) { return withField(i, key, int32_t(0), topInt); },
    [](int32_t i, const char* key) { return withField(i, key, 0.0, topDouble); },
    [](int32_t i, const char* key) { return withField(i, key, static_cast<const char*>(nullptr), topString); },
    [](int32_t i) { return valid(i) ? int32_t(call.api->lua_objlen(call.state, i + 1)) : 0; },
    [](int32_t i, int32_t n) { return withItem(i, n, int32_t(0), topInt); },
    [](int32_t i, int32_t n) { return withItem(i, n, 0.0, topDouble); },
    [](int32_t i, int32_t n) { return withItem(i, n, static_cast<const char*>(nullptr), topString); },
    [](int32_t v) { pushInt(v), pushed(); },
    [](double v) { pushDouble(v), pushed(); },
    [](const char* v) { pushString(v), pushed(); },
    [](void* v) { call.api->lua_pushlightuserdata(call.state, v), pushed(); },
    [](const char** keys, int32_t* values, int32_t count) { returnFields(keys, values, count, pushInt); },
    [](const char** keys, double* values, int32_t count) { returnFields(keys, values, count, pushDouble); },
    [](const char** keys, const char** values, int32_t count) { returnFields(keys, values, count, pushString); },
    [](int32_t* values, int32_t count) { returnItems(values, count, pushInt); },
    [](double* values, int32_t count) { returnItems(values, count, pushDouble); },
    [](const char** values, int32_t count) { returnItems(values, count, pushString); },
    [](const char* message) {
        // The error is only noted here, with its text copied. The module's function runs on until
        // it returns by itself, and callModuleFunction then reports the failure.
        call.error = message ? message : "";
        call.failed = true;
    },
    [](int32_t i) { return valid(i) && call.api->lua_toboolean(call.state, i + 1) != 0; },
    [](bool v) { call.api->lua_pushboolean(call.state, v), pushed(); },
    [](int32_t i, const char* key) { return withField(i, key, false, topBoolean); },
};

}  // namespace

ScriptModuleParam* scriptModuleParam() { return &param; }

int callModuleFunction(lua_State* state, const ScriptModuleFunction& function) {
    const CallContext saved = call;  // a module may run a script that calls a module
    call = {state, currentLuaApi, currentLuaApi->lua_gettop(state), 0, {}, false};
    try {
        System::guardCall(System::toAnsi(function.name).c_str(), "Plugin::ScriptModule::call",
                          [&] { function.func(&param); });
    } catch (...) {
        // The outer call gets its context back before the fault travels on, or its accessors would
        // go on with this call's state and counts.
        call = saved;
        throw;
    }
    // An error outweighs results: a function that pushed three values and then raised gives -2,
    // not 3. Both outcomes are read before the restore below overwrites them.
    const int results = call.failed ? -2 : call.results;
    if (call.failed) lastError = call.error;
    call = saved;
    return results;
}

const char* moduleErrorText() { return lastError.c_str(); }

}  // namespace Plugin
