/*
 * Creates, fills and pools the Lua states that script instances run in, and evaluates one-shot
 * calculations on a separate state. A script state comes from newState, gets its libraries and
 * then passes through prepareState, which adds the script functions and leaves the parameter-value
 * evaluator in the registry, where LuaInstance fetches it. Full states stay in the pool at the
 * index of their nesting depth; a restricted one belongs to the caller that asked for it. Pool,
 * depth and memory counter have no lock of their own: runCalculation takes the script lock, and
 * callers of the state functions must already hold it.
 */
#include "script/LuaBase.h"

#include <cstdlib>

#include "core/Exception.h"
#include "script/LuaInstance.h"
#include "script/LuaPattern.h"
#include "script/ScriptFunctions.h"
#include "script/ScriptLimits.h"
#include "script/ScriptService.h"
#include "script/ScriptText.h"

namespace Plugin {
namespace {

// Run once on every new state. Gives back the value
// sandbox: parameter values from project files are evaluated where no file, process, package
// or debug access and no way back to the globals exist. Restricted states lose dofile and
// loadfile and load no precompiled chunks; full states ask before a script loads a DLL.
constexpr const char* kSetupChunk = R"LUA(
local pairs, type, error, loadstring, setfenv, setmetatable = pairs, type, error, loadstring, setfenv, setmetatable
local byte, jitOff = string.byte, jit and jit.off
local function copy(t) local c = {} for k, v in pairs(t) do c[k] = v end return c end
local safe = {math = copy(math), string = copy(string), table = copy(table), tonumber = tonumber,
  tostring = tostring, type = type, pairs = pairs, ipairs = ipairs, next = next, select = select,
  unpack = unpack}
local function textOnly(s) return type(s) ~= "string" or byte(s, 1) ~= 27 end
local function value(text)
  if not textOnly(text) then error("precompiled code is not a value", 0) end
  local f, message = loadstring("return " .. text, "=value")
  if not f then error(message, 0) end
  -- Compiled traces never call the instruction-count hook that stops an endless value.
  if jitOff then jitOff(f, true) end
  setfenv(f, setmetatable({}, {__index = safe}))
  return (f())
end
return value
)LUA";

// Byte 27 is the first byte of a precompiled Lua chunk. The new load joins the reader's pieces
// before it passes them on, so "ret" and "urn 1" arrive as "return 1" and meet the same first-byte
// test as loadstring. The functions used are held in locals, so globals a script reassigns later
// do not change them.
constexpr const char* kRestrictedLoaders = R"LUA(
dofile, loadfile = nil, nil
local rawloadstring, type, byte, concat = loadstring, type, string.byte, table.concat
loadstring = function(s, name)
  if type(s) == "string" and byte(s, 1) == 27 then return nil, "precompiled code is not loaded" end
  return rawloadstring(s, name)
end
load = function(reader, name)
  local parts = {}
  while true do
    local part = reader()
    if part == nil or part == "" then break end
    parts[#parts + 1] = part
  end
  return loadstring(concat(parts), name)
end
)LUA";

// Wraps entries 3 and 4 of package.loaders, which in Lua 5.1 load C libraries; entry 4 looks for
// the root name, so "a.b" is searched as "a". The search repeats the engine's own: with the
// template "C:\s\?.dll" the name "a.b" becomes "C:\s\a\b.dll". It reads package.cpath on each call
// and so follows later changes. A name with no file goes to the original loader, which reports the
// miss.
constexpr const char* kGuardedLoaders = R"LUA(
local trusted = ...
local loaders, gsub, gmatch, match, open, error = package.loaders, string.gsub, string.gmatch, string.match, io.open, error
local package = package
local function find(name)
  local file = gsub(name, "%.", "\\")
  for template in gmatch(package.cpath, "[^;]+") do
    local path = gsub(template, "%?", file)
    local f = open(path, "rb")
    if f then f:close() return path end
  end
end
for i = 3, 4 do
  local original = loaders[i]
  if original then
    loaders[i] = function(name)
      local path = find(i == 4 and match(name, "^[^.]+") or name)
      if path and not trusted(path) then error("module '" .. name .. "' is not trusted:\n\t" .. path, 0) end
      return original(name)
    end
  end
end
)LUA";

// A Lua hook receives no user pointer, so the table travels here. currentLuaApi cannot serve,
// since a calculation runs without a LuaInstance to set it.
thread_local const LuaApi* calculationApi = nullptr;

// luaL_error does not return: it jumps out to the lua_pcall in runCalculation, which then reports
// Failed.
void calculationHook(lua_State* state, lua_Debug*) { calculationApi->luaL_error(state, "calculation takes too long"); }

}  // namespace

// Follows the lua_Alloc contract: a new size of 0 frees, anything else allocates or resizes. With
// a limit of 64 MB (67108864 bytes) and 67108000 in use, growing a block from 1000 to 2000 bytes
// would give 67109000 and is refused.
void* LuaBase::allocate(void* memory, void* block, size_t oldSize, size_t newSize) {
    auto& counter = *static_cast<Memory*>(memory);
    if (!newSize) {
        std::free(block);
        counter.used -= block ? oldSize : 0;
        return nullptr;
    }
    const size_t held = block ? oldSize : 0;
    const int32_t megabytes = ScriptLimits::megabytes();
    // Shrinking is let through even above the limit, because Lua assumes that it cannot fail. A
    // limit of 0 or less means no limit.
    if (newSize > held && megabytes > 0 && counter.used - held + newSize > size_t(megabytes) * 1048576) {
        // The flag lets LuaInstance tell a stop at the limit from other script errors; the null
        // result makes Lua raise its memory error.
        counter.refused = true;
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    // When realloc fails the old block stays valid and Lua keeps it, so the count must not move.
    if (grown) counter.used = counter.used - held + newSize;
    return grown;
}

// The first null from lua_newstate sets unsupported, and later states then come straight from
// luaL_newstate, outside the counter.
lua_State* LuaBase::newState(const char* place) {
    const LuaApi& lua = api();
    lua_State* state = nullptr;
    if (!memory_.unsupported) {
        state = lua.lua_newstate(&LuaBase::allocate, &memory_);
        memory_.unsupported = !state;
    }
    if (!state) state = lua.luaL_newstate();
    if (!state) throw System::makeException(place, "luaL_newstate() failed.");
    return state;
}

LuaBase::LuaBase(const wchar_t* displayName, const char* key, const wchar_t* dll) {
    this->displayName = displayName;
    this->key = key;
    dllName = dll;
}

// The states must be closed before freeModule, because lua_close itself lies in the DLL. Empty
// pool slots are those discardLuaState left behind.
LuaBase::~LuaBase() {
    if (!loaded()) return;
    for (lua_State* state : pool_)
        if (state) api().lua_close(state);
    if (immediate_) api().lua_close(immediate_);
    try {
        freeModule();
    } catch (const std::exception&) {
        // Shut-down goes on; the error is in the log.
    }
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createMovementInstance(const Effect::ScriptMovement& movement,
                                                                      const Effect::EffectItemNumber& item,
                                                                      const Render::SectionTime& section,
                                                                      const Render::RenderObject& context) {
    return std::make_unique<LuaInstance>(*this, movement, item, section, context);
}

std::unique_ptr<ScriptPluginInstance> LuaBase::createEffectInstance(Effect::ScriptEffect& effect,
                                                                    Render::RenderObject& context) {
    return std::make_unique<LuaInstance>(*this, effect, context);
}

// depth_ counts the pooled states in use and is also the index of the next one: at depth 1 the
// call returns pool_[1] and leaves 2. It grows only once a state is ready, so a throw here needs
// no releaseLuaState.
lua_State* LuaBase::createLuaState() {
    if (depth_ < int(pool_.size()) && pool_[size_t(depth_)]) return pool_[size_t(depth_++)];
    if (depth_ >= kMaxDepth)
        throw System::makeException("Plugin::LuaBase::createLuaState", "lua recursive call limit exceeded.");
    loadModule(dllName);
    lua_State* state = newState("Plugin::LuaBase::createLuaState");
    api().luaL_openlibs(state);
    try {
        prepareState(state, false);
    } catch (...) {
        api().lua_close(state);
        throw;
    }
    // A slot emptied by discardLuaState is refilled in place; appending instead would break the
    // match between index and depth.
    if (depth_ < int(pool_.size()))
        pool_[size_t(depth_)] = state;
    else
        pool_.push_back(state);
    ++depth_;
    return state;
}

// Takes the place of releaseLuaState for this run, as both lower the depth. At depth 2 it closes
// pool_[1]; the slot stays as null so that the other indices hold.
void LuaBase::discardLuaState() {
    --depth_;
    api().lua_close(pool_[size_t(depth_)]);
    pool_[size_t(depth_)] = nullptr;
}

// These states do not enter the pool or count towards kMaxDepth.
lua_State* LuaBase::createLuaStateRestricted() {
    loadModule(dllName);
    const LuaApi& lua = api();
    lua_State* state = newState("Plugin::LuaBase::createLuaStateRestricted");
    const std::pair<LuaCFunction, const char*> libraries[] = {
        {lua.luaopen_base, ""}, {lua.luaopen_table, "table"}, {lua.luaopen_string, "string"}, {lua.luaopen_math, "math"}};
    for (const auto& [open, name] : libraries) {
        // In Lua 5.1 a library opener has to be called through Lua with its name as argument, not
        // directly from C.
        lua.lua_pushcclosure(state, open, 0);
        lua.lua_pushstring(state, name);
        lua.lua_call(state, 1, 0);
    }
    try {
        prepareState(state, true);
    } catch (...) {
        lua.lua_close(state);
        throw;
    }
    return state;
}

// On a throw the state is left half prepared, and both callers close it.
void LuaBase::prepareState(lua_State* state, bool restricted) {
    const LuaApi& lua = api();
    LuaPattern::install(lua, state);  // before the setup copies the string library
    registerScriptFunctions(lua, state);
    auto run = [&](const char* chunk, int results, auto pushArguments) {
        if (lua.luaL_loadstring(state, chunk) != 0) {
            const char* message = lua.lua_tolstring(state, -1, nullptr);
            throw System::makeException("Plugin::LuaBase::prepareState", message ? message : "loadstring failed");
        }
        const int arguments = pushArguments();
        if (lua.lua_pcall(state, arguments, results, 0) != 0) {
            const char* message = lua.lua_tolstring(state, -1, nullptr);
            throw System::makeException("Plugin::LuaBase::prepareState", message ? message : "pcall failed");
        }
    };
    // The setup runs before the loaders are replaced, so the evaluator keeps the engine's own
    // loadstring. Its one result, the value function, is popped into the registry by the next
    // call.
    run(kSetupChunk, 1, [] { return 0; });
    lua.lua_setfield(state, Lua::kRegistryIndex, kSandboxKey);
    if (restricted)
        run(kRestrictedLoaders, 0, [] { return 0; });
    else
        run(kGuardedLoaders, 0, [&] {
            pushTrustFunction(lua, state);
            return 1;
        });
    lua.lua_settop(state, 0);
}

// Turns the two failure outcomes into exceptions, for callers that do not expect a failing text.
double LuaBase::executeScript(const std::string& text) {
    double result = 0;
    switch (runCalculation(text, result)) {
    case Calculation::NotLoaded: throw System::makeException("Plugin::LuaBase::executeScript", "loadstring failed");
    case Calculation::Failed: throw System::makeException("Plugin::LuaBase::executeScript", "pcall failed");
    default: return result;
    }
}

// Text that does not compile or run gives false, but a DLL or state that cannot be had still
// throws.
bool LuaBase::calculate(const std::string& text, double& result) { return runCalculation(text, result) == Calculation::Done; }

// The text must be a whole chunk: "return 2+3" gives 5, while "2+3" alone does not compile. result
// is written only on Done.
LuaBase::Calculation LuaBase::runCalculation(const std::string& text, double& result) {
    std::lock_guard<std::recursive_mutex> lock(ScriptService::scriptLock());
    loadModule(dllName);
    const LuaApi& lua = api();
    // This state has no libraries, bypasses the memory counter and is kept until the destructor,
    // so a global one calculation sets is still there for the next.
    if (!immediate_) {
        immediate_ = lua.luaL_newstate();
        if (!immediate_)
            throw System::makeException("Plugin::LuaBase::getImmediateLuaState", "luaL_newstate() failed.");
    }
    lua_State* state = immediate_;
    lua.lua_settop(state, 0);
    if (lua.luaL_loadstring(state, text.c_str()) != 0) {
        lua.lua_settop(state, 0);
        return Calculation::NotLoaded;
    }
    // A calculation typed into a field is bounded like a parameter value (and kept out of the
    // compiler, whose loops never call the hook).
    if (lua.luaJIT_setmode) lua.luaJIT_setmode(state, -1, Lua::kJitModeAllFunctionsOff);
    calculationApi = &lua;
    lua.lua_sethook(state, &calculationHook, Lua::kMaskCount, kSandboxInstructionLimit);
    const int status =
        System::guardCall("pcall", "Plugin::LuaBase::executeScript", [&] { return lua.lua_pcall(state, 0, 1, 0); });
    lua.lua_sethook(state, nullptr, 0, 0);
    if (status != 0) {
        lua.lua_settop(state, 0);
        return Calculation::Failed;
    }
    // A chunk that returns nothing, or something that is no number, counts as Done with 0.
    result = lua.lua_tonumber(state, 1);
    return Calculation::Done;
}

}  // namespace Plugin
