/*
 * Builds the global and obj tables of a Lua state and supplies the functions that print messages,
 * load native modules and answer the trust question. These functions read their arguments first,
 * do the C++ work inside protect, and raise a Lua error after that scope has closed, because the
 * error jumps out of the function. A module becomes a Lua table of closures, each carrying a
 * pointer to its function entry, which moduleFunction reads back on a call.
 */
#include "script/ScriptFunctions.h"

#include <cstring>
#include <exception>
#include <vector>

#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"
#include "effect/EffectService.h"
#include "script/ScriptEffect.h"
#include "script/ScriptFunctionSupport.h"
#include "script/ScriptModuleParam.h"
#include "script/ScriptModuleTable.h"
#include "script/ScriptPluginInstance.h"
#include "script/ScriptService.h"

namespace Plugin {
namespace {

using ScriptFunctions::protect;
using ScriptFunctions::raiseFailure;
using ScriptFunctions::scriptName;

// Without a current run the text is dropped and no error is raised. The text pointer stays valid
// because the string remains on the Lua stack as argument 1.
int mes(lua_State* state) {
    const char* text = currentLuaApi->luaL_checklstring(state, 1, nullptr);
    const int result = protect([&] {
        if (auto* instance = ScriptPluginInstance::current()) instance->appendMessage(System::fromUtf8(text));
        return 0;
    });
    return result < 0 ? raiseFailure(state) : result;
}

int debugPrint(lua_State* state) {
    const char* text = currentLuaApi->luaL_checklstring(state, 1, nullptr);
    const int result = protect([&] {
        // The text goes in as an argument to "%s", so percent signs typed by a script are not
        // taken as format codes.
        System::Log::scriptW(scriptName().c_str(), L"%s", System::fromUtf8(text).c_str());
        return 0;
    });
    return result < 0 ? raiseFailure(state) : result;
}

int moduleFunction(lua_State* state) {
    // The closure's first upvalue is the entry that module() stored when it built the table.
    auto* entry = static_cast<const ScriptModuleFunction*>(currentLuaApi->lua_touserdata(state, Lua::upvalueIndex(1)));
    if (!entry) return currentLuaApi->luaL_error(state, "undefine function");
    const int result = protect([&] { return callModuleFunction(state, *entry); });
    // -2 is the module call's own error, with its text in moduleErrorText; -1 comes from protect.
    // This test must come first, or the general one below would report the wrong text. Other
    // results are the number of values left for Lua.
    if (result == -2) return currentLuaApi->luaL_error(state, "%s", moduleErrorText());
    return result < 0 ? raiseFailure(state) : result;
}

int module(lua_State* state) {
    const char* name = currentLuaApi->luaL_checklstring(state, 1, nullptr);
    // Declared outside the lambda so that the errors below can be raised once the lambda and its
    // temporary strings are gone.
    const std::vector<ScriptModuleFunction>* functions = nullptr;
    const int found = protect([&] {
        const auto& lookup = ScriptService::moduleLookup();
        functions = lookup ? lookup(System::fromUtf8(name)) : nullptr;
        return functions ? 1 : 0;
    });
    if (found < 0) return raiseFailure(state);
    if (!functions) return currentLuaApi->luaL_error(state, "module not found");
    const LuaApi& lua = *currentLuaApi;
    lua.lua_createtable(state, 0, 0);
    for (const auto& function : *functions) {
        // Lua stores the bare address and owns nothing, so the vector behind the lookup must stay
        // in place for as long as a script can call these closures.
        lua.lua_pushlightuserdata(state, const_cast<ScriptModuleFunction*>(&function));
        lua.lua_pushcclosure(state, &moduleFunction, 1);
        // The closure is on top and the table just below it, hence -2; setting the field pops the
        // closure and leaves the table for the next round.
        lua.lua_setfield(state, -2, System::toUtf8(function.name).c_str());
    }
    return 1;
}

// Whether the DLL at the path (argument 1) may be loaded: the module trust question with the
// file name and its sub-folder of the script folder.
bool isModuleTrusted(const std::wstring& path) {
    // With the script folder at "C:\S", "C:\S\a.dll" passes a null sub-folder, "C:\S\Sub\a.dll"
    // passes "Sub", and "C:\S\x\y\a.dll" passes its whole folder. The comparison ignores case.
    const size_t slash = path.rfind(L'\\');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    const std::wstring scripts = System::FileName::expanded(L"%Script%");
    const size_t parentEnd = folder.rfind(L'\\');
    const std::wstring parent = parentEnd == std::wstring::npos ? std::wstring() : folder.substr(0, parentEnd);
    const std::wstring sub = parentEnd == std::wstring::npos ? folder : folder.substr(parentEnd + 1);
    const std::wstring* subFolder = _wcsicmp(folder.c_str(), scripts.c_str()) == 0   ? nullptr
                                    : _wcsicmp(parent.c_str(), scripts.c_str()) == 0 ? &sub
                                                                                      : &folder;
    // Without a backslash, slash + 1 wraps round to 0 and the whole path is the file name.
    return Effect::EffectService::checkTrust(path.substr(slash + 1), subFolder, 5);
}

int trusted(lua_State* state) {
    const char* path = currentLuaApi->luaL_checklstring(state, 1, nullptr);
    // The answer has three states: 1 and 0 become a Lua boolean, while -1 means an exception and
    // must not be read as true.
    const int answer = protect([&] { return isModuleTrusted(System::fromUtf8(path)) ? 1 : 0; });
    if (answer < 0) return raiseFailure(state);
    currentLuaApi->lua_pushboolean(state, answer);
    return 1;
}

namespace F = ScriptFunctions;

// The null pair ends the list for luaL_register and has to stay last, here and in the table below.
const LuaReg kGlobalFunctions[] = {
    {"OR", &F::bitOr},     {"AND", &F::bitAnd},         {"XOR", &F::bitXor},     {"SHIFT", &F::shift},
    {"RGB", &F::rgb},      {"HSV", &F::hsv},            {"mes", &mes},           {"rand", &F::rand},
    {"rand1", &F::rand1},  {"rotation", &F::rotation},  {"setfont", &F::setfont},
    {"debug_print", &debugPrint}, {nullptr, nullptr}};

const LuaReg kObjectFunctions[] = {
    {"getpoint", &F::getpoint},    {"mes", &mes},
    {"rand", &F::rand},               {"rand1", &F::rand1},
    {"interpolation", &F::interpolation}, {"effect", &F::effect},
    {"draw", &F::draw},        {"load", &F::load},
    {"setfont", &F::setfont},     {"drawpoly", &F::drawpoly},
    {"pixelshader", &F::pixelshader}, {"computeshader", &F::computeshader},
    {"setoption", &F::setoption},   {"getoption", &F::getoption},
    {"getvalue", &F::getvalue},       {"setanchor", &F::setanchor},
    {"getaudio", &F::getaudio},    {"copybuffer", &F::copybuffer},
    {"clearbuffer", &F::clearbuffer}, {"getpixel", &F::getpixel},
    {"putpixel", &F::putpixel},    {"copypixel", &F::copypixel},
    {"pixeloption", &F::pixeloption}, {"getpixeldata", &F::getpixeldata},
    {"putpixeldata", &F::putpixeldata}, {"getinfo", &F::getinfo},
    {"data", &F::data},               {"module", &module},
    {"filter", &F::filter},           {nullptr, nullptr}};

}  // namespace

void registerScriptFunctions(const LuaApi& api, lua_State* state) {
    api.luaL_register(state, "_G", kGlobalFunctions);
    api.luaL_register(state, "obj", kObjectFunctions);
    // Each luaL_register call leaves its table on the stack; this removes both.
    api.lua_settop(state, 0);
}

void pushTrustFunction(const LuaApi& api, lua_State* state) { api.lua_pushcclosure(state, &trusted, 0); }

}  // namespace Plugin
