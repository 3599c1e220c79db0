/*
 * Runs one script on a Lua state, carrying parameters and object values into its globals and
 * results back out. The constructor takes the script lock and a state and makes the instance
 * current; the destructor undoes this, so nested instances must end in reverse order. An effect
 * run sets package paths, turns parameters into obj fields and a prelude, runs prelude and script
 * as one chunk, then reads obj back; a movement run only returns a number. Host access to obj goes
 * through accessGlobals. Failed calls end in failCall, which separates limit stops from script
 * errors, and compile errors in reportLoadError.
 */
#include "script/LuaInstance.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/Text.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemText.h"
#include "media/ResourceBuffer.h"
#include "render/RenderObject.h"
#include "script/LuaBase.h"
#include "script/ScriptEffect.h"
#include "script/ScriptFunctionSupport.h"
#include "script/ScriptLimits.h"
#include "script/ScriptMovement.h"
#include "script/ScriptRunLimits.h"
#include "script/ScriptService.h"
#include "script/ScriptText.h"

namespace Plugin {

// One access of the host to the script's globals: the globals and the obj table may carry
// metamethods the script set, which may fail or never end, so each access is a protected call
// under the run's limits. The request is handed over beside the call, read at its start.
struct GlobalAccess {
    // kCheckObject only tests that obj is a table. kGetNumber answers through number, kSetNumber
    // and kSetBoolean take their value from number and flag, and kPackagePaths uses the two paths
    // and leaves obj alone.
    enum Kind { kCheckObject, kGetNumber, kSetNumber, kSetBoolean, kPackagePaths } kind;
    const char* name = nullptr;  // the field of obj
    double number = 0;
    bool flag = false;
    // Borrowed pointers: the strings behind them must live until accessGlobals returns.
    const char* path = nullptr;   // package.path and package.cpath
    const char* cpath = nullptr;
    const LuaApi* lua = nullptr;
    bool objectMissing = false;  // obj is no table
};

namespace {

// The local table in the prelude that collects the chunk's arguments, which are the evaluated
// parameter values.
constexpr const char* kValueTable = "_KV_VALUES";

// Six decimals: 0.1234567 becomes "0.123457", and 1 becomes "1.000000".
std::string formatNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// Lines of a chunk; a lone CR, CR LF and LF all end a line.
std::vector<std::string> chunkLines(const std::string& chunk) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < chunk.size() && chunk[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// Splits "[chunk]:line: text" into its line and text; false for a message of another form.
bool splitChunkReference(const std::string& message, long& line, std::string& text) {
    // Lua names a chunk after its source, which may itself hold brackets, so they are counted. For
    // [string "a[1]=x"]:3: oops the count runs 1, 2, 1, 0, then 3 is the line and "oops" the text.
    // On false, line may already have been overwritten.
    if (message.empty() || message[0] != '[') return false;
    size_t i = 0;
    int nesting = 0;
    do {
        if (message[i] == '[') ++nesting;
        if (message[i] == ']') --nesting;
        ++i;
    } while (i < message.size() && nesting > 0);
    // Also catches brackets that never close, where the loop ran to the end of the message.
    if (i >= message.size() || message[i] != ':') return false;
    char* end = nullptr;
    line = std::strtol(message.c_str() + i + 1, &end, 10);
    if (end == message.c_str() + i + 1 || *end != ':') return false;
    text = end + 1;
    while (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return true;
}

// The report of "[chunk]:line: text": the text and the source lines around the line.
std::string describeError(const std::string& message, const std::string& chunk) {
    long line = 0;
    std::string report;
    if (!splitChunkReference(message, line, report)) return message;
    const auto lines = chunkLines(chunk);
    const long first = line <= 2 ? 1 : line - 1;
    for (long n = first; n <= first + 2 && n <= long(lines.size()); ++n) report += "\r\n> " + lines[n - 1];
    return report;
}

// The prelude text of a number, true/false/nil, or empty when it needs the sandbox.
bool isPlainLiteral(const std::string& text) {
    if (text == "true" || text == "false" || text == "nil") return true;
    // The character test keeps out forms that strtod would accept, such as "0x10", "inf" and
    // "nan". "1-2" passes it, but strtod stops at the minus, so that text goes to the sandbox as
    // an expression.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return *end == '\0';
}

// Raises the error through the current runtime's table, so an instance must be current while this
// hook is set. The error ends the nearest protected call.
void countHook(lua_State* state, lua_Debug*) {
    currentLuaApi->luaL_error(state, "value evaluation takes too long");
}

// runGlobalAccess takes the pointer before it touches Lua, so an access nested inside a metamethod
// may overwrite it without harm to the outer one.
thread_local GlobalAccess* pendingAccess = nullptr;

int runGlobalAccess(lua_State* state) {
    GlobalAccess& access = *pendingAccess;
    const LuaApi& lua = *access.lua;
    if (access.kind == GlobalAccess::kPackagePaths) {
        lua.lua_getfield(state, Lua::kGlobalsIndex, "package");
        // A script may have replaced package with something else; the paths are then left unset
        // without an error.
        if (lua.lua_type(state, -1) == Lua::kTable) {
            lua.lua_pushstring(state, access.path);
            lua.lua_setfield(state, -2, "path");
            lua.lua_pushstring(state, access.cpath);
            lua.lua_setfield(state, -2, "cpath");
        }
        return 0;
    }
    lua.lua_getfield(state, Lua::kGlobalsIndex, "obj");
    if (lua.lua_type(state, -1) != Lua::kTable) {
        // Reported by flag and not as a Lua error, so that accessGlobals can throw an exception of
        // its own for it.
        access.objectMissing = true;
        return 0;
    }
    switch (access.kind) {
    case GlobalAccess::kGetNumber:
        lua.lua_getfield(state, -1, access.name);
        // Reads 0 for a field that is nil or no number; a numeric string such as "12" converts to
        // 12.
        access.number = lua.lua_tonumber(state, -1);
        break;
    case GlobalAccess::kSetNumber:
        lua.lua_pushnumber(state, access.number);
        lua.lua_setfield(state, -2, access.name);
        break;
    case GlobalAccess::kSetBoolean:
        lua.lua_pushboolean(state, access.flag);
        lua.lua_setfield(state, -2, access.name);
        break;
    default: break;
    }
    return 0;
}

// What an access does, for the message of its failure.
std::string describeAccess(const GlobalAccess& access) {
    switch (access.kind) {
    case GlobalAccess::kGetNumber: return std::string("reading obj.") + access.name;
    case GlobalAccess::kSetNumber:
    case GlobalAccess::kSetBoolean: return std::string("writing obj.") + access.name;
    case GlobalAccess::kPackagePaths: return "setting package.path";
    default: return "reading obj";
    }
}

// The registry slot that holds a non-string error object while its text is made, the chunk that
// makes it (nothing for an object without __tostring), and the instructions it may take outside a run.
constexpr const char* kErrorObjectKey = "kelvra2.errorObject";
// If a script removed getmetatable or tostring, the chunk returns nothing. lua_pcall fills that up
// with nil, which errorObjectText takes as having no text.
constexpr const char* kErrorTextChunk =
    "local e = ... local gm, ts = getmetatable, tostring "
    "if gm and ts then local m = gm(e) if m ~= nil and m.__tostring ~= nil then return ts(e) end end";
constexpr int kErrorTextInstructionLimit = 10000000;
// Lua 5.1's type number for full userdata.
constexpr int kUserData = 7;

// LuaJIT's compiled loops never call the hook: code that runs under a time limit is interpreted.
void keepInterpreted(const LuaApi& lua, lua_State* state) {
    // Index -1 is the chunk just compiled, so this has to run straight after luaL_loadstring,
    // before arguments are pushed on top.
    if (lua.luaJIT_setmode && ScriptLimits::seconds() > 0) lua.luaJIT_setmode(state, -1, Lua::kJitModeAllFunctionsOff);
}

}  // namespace

// The lock comes first because createLuaState needs it held. makeCurrent comes last: if no state
// can be had, the constructor throws before any current pointer has changed.
LuaInstance::LuaInstance(LuaBase& runtime, Effect::ScriptEffect& effect, Render::RenderObject& context)
    : runtime_(runtime), lock_(ScriptService::scriptLock()) {
    context_ = &context;
    target_ = &context;
    effect_ = &effect;
    script_ = effect.script();
    if (effect.runsRestricted()) {
        restricted_ = true;
        state_ = runtime.createLuaStateRestricted();
    } else {
        state_ = runtime.createLuaState();
    }
    makeCurrent();
}

// A movement uses a pooled state in every case; target_ and effect_ are not set here, as its run
// passes nothing through obj.
LuaInstance::LuaInstance(LuaBase& runtime, const Effect::ScriptMovement& movement,
                         const Effect::EffectItemNumber& item, const Render::SectionTime& section,
                         const Render::RenderObject& context)
    : runtime_(runtime), lock_(ScriptService::scriptLock()) {
    context_ = &context;
    movement_ = &movement;
    movementItem_ = &item;
    targetSection_ = &section;
    script_ = &movement.script();
    state_ = runtime.createLuaState();
    makeCurrent();
}

// The state goes back in one of three ways: a restricted one is closed, a pooled one stopped for
// memory is thrown away with its globals, and any other returns to the pool with its globals kept.
LuaInstance::~LuaInstance() {
    if (restricted_)
        runtime_.closeLuaState(state_);
    else if (memoryStopped_)
        runtime_.discardLuaState();
    else
        runtime_.releaseLuaState();
    currentLuaApi = savedApi_;
    current_ = savedInstance_;
}

const LuaApi& LuaInstance::api() const { return runtime_.api(); }

// The saved pointers form a chain. When a LuaJIT run starts inside a Lua run, the LuaJIT table is
// current until the inner instance ends, and then the outer table is current again.
void LuaInstance::makeCurrent() {
    savedApi_ = currentLuaApi;
    savedInstance_ = current_;
    currentLuaApi = &runtime_.api();
    current_ = this;
}

// Repeated for each run because pooled states pass between scripts from different folders. The old
// search paths are replaced, not extended: for the folder "C:\s" they become "C:\s\?.lua" and
// "C:\s\?.dll". Restricted states are skipped, since they have no package library.
void LuaInstance::setPackagePaths() {
    if (restricted_ || !script_) return;
    const std::string folder = System::toAnsi(script_->folder);
    const std::string path = folder + "\\?.lua", cpath = folder + "\\?.dll";
    GlobalAccess access{GlobalAccess::kPackagePaths};
    access.path = path.c_str();
    access.cpath = cpath.c_str();
    accessGlobals(access);
}

void LuaInstance::executeEffect(const std::string& text) {
    ScriptFunctions::resetTextDefaults();
    // A pooled state may still hold values from an earlier run, and the stack positions used below
    // count from an empty stack.
    api().lua_settop(state_, 0);
    // What the host reads and writes of the script's globals counts towards the run's limits.
    ScriptRunLimits::Scope limits(api(), state_);
    // Without this reset a refusal in an earlier run would make an ordinary error here look like a
    // memory stop.
    runtime_.resetMemoryRefused();
    setPackagePaths();
    // Has to come before the chunk is put together, since it builds prelude_ and sandboxed_.
    setScriptVariables();
    setObjectVariables();
    // No line break separates the two, so the prelude shares the script's first line and shows up
    // in an error report that quotes it.
    chunk_ = prelude_.empty() ? text : prelude_ + text;
    if (api().luaL_loadstring(state_, chunk_.c_str()) != 0) reportLoadError(chunk_);
    keepInterpreted(api(), state_);
    // Pushed above the compiled chunk in list order, so that the first value arrives as
    // _KV_VALUES[1].
    for (const auto& value : sandboxed_) pushSandboxedValue(value);
    runChunk(chunk_, int(sandboxed_.size()), 0, "Plugin::LuaInstance::executeEffect");
    getObjectVariables();
    // The size is passed on before the reset, because the image may not outlive it.
    if (target_ && !target_->filterObjectMode && drewToFrame && objectImage_) {
        target_->drawOutputAnchor(int32_t(objectImage_->width), int32_t(objectImage_->height));
        objectImage_.reset();
    }
}

double LuaInstance::executeMovement(const std::string& text) {
    api().lua_settop(state_, 0);
    ScriptRunLimits::Scope limits(api(), state_);
    runtime_.resetMemoryRefused();
    setPackagePaths();
    chunk_ = text;
    if (api().luaL_loadstring(state_, text.c_str()) != 0) reportLoadError(text);
    keepInterpreted(api(), state_);
    runChunk(text, 0, 1, "Plugin::LuaInstance::executeMovement");
    // The run asked for one result, so further ones were dropped; a missing or non-numeric one
    // reads as 0.
    return api().lua_tonumber(state_, 1);
}

// Expects the function and its arguments on the stack. It returns only after success, since
// failCall throws on every path.
void LuaInstance::runChunk(const std::string& chunk, int arguments, int results, const char* place) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Taken right before the call, so compiling and setting variables do not count towards the
    // time since runStart_.
    runStart_ = counter.QuadPart;
    lua_State* state = state_;
    const LuaApi& lua = api();
    const int status =
        System::guardCall("lua.pcall", place, [&] { return lua.lua_pcall(state, arguments, results, 0); });
    if (status != 0) failCall(chunk);
}

// On success the stack is as it was before. A missing obj is checked after the call and throws
// without passing through failCall, because no Lua error has occurred.
void LuaInstance::accessGlobals(GlobalAccess& access) {
    const LuaApi& lua = api();
    lua_State* state = state_;
    access.lua = &lua;
    pendingAccess = &access;
    lua.lua_pushcclosure(state, &runGlobalAccess, 0);
    const int status = System::guardCall("lua.pcall", "Plugin::LuaInstance::accessGlobals",
                                         [&] { return lua.lua_pcall(state, 0, 0, 0); });
    if (status != 0) failCall(chunk_, describeAccess(access));
    if (access.objectMissing)
        throw System::makeException("Plugin::LuaInstance::VariableAccessSection::VariableAccessSection",
                                    "obj table not defined");
}

// Empty means an ordinary script error. A reason from ScriptRunLimits wins over a memory refusal,
// and a refusal counts whatever the error message says.
std::string LuaInstance::stopReason() const {
    std::string stopped = ScriptRunLimits::stopped();
    if (stopped.empty() && runtime_.memoryRefused())
        stopped = "the script ran past its memory limit (" + std::to_string(ScriptLimits::megabytes()) + " MB)";
    return stopped;
}

// Expects the error object on top of the stack and never returns. A limit stop throws
// ScriptLimitError, anything else a runtime_error, so callers can tell them apart. With what
// given, the message reads like "name: reading obj.x: text".
void LuaInstance::failCall(const std::string& chunk, const std::string& what) {
    std::string stopped = stopReason();
    if (stopped.empty()) {
        std::string message = errorObjectText();  // may run the object's __tostring, which may pass a limit
        stopped = stopReason();
        if (stopped.empty()) {
            logReport(message, chunk);
            if (!what.empty()) message = System::toUtf8(scriptLabel()) + ": " + what + ": " + message;
            throw std::runtime_error(System::toAnsi(System::fromUtf8(message)));
        }
    }
    // Read by the destructor, which then discards the pooled state instead of releasing it.
    memoryStopped_ = stopped.find("memory") != std::string::npos;
    const std::wstring name = script_ ? script_->name : std::wstring();
    System::Log::scriptW(name.c_str(), L"%s", System::fromUtf8(stopped).c_str());
    const LuaApi& lua = api();
    // The stack is emptied first, since values still on it would survive the collection that
    // follows a memory stop.
    lua.lua_settop(state_, 0);
    if (memoryStopped_) lua.lua_gc(state_, Lua::kGcCollect, 0);
    throw ScriptLimitError("script exception: " + System::toAnsi(scriptLabel()) + ": " + stopped);
}

std::wstring LuaInstance::scriptLabel() const { return script_ && !script_->name.empty() ? script_->name : L"script"; }

// Clears the stack as well, so the error object must have been turned into text before this call.
void LuaInstance::logReport(const std::string& message, const std::string& chunk) {
    const std::wstring name = script_ ? script_->name : std::wstring();
    const std::wstring report = System::fitText(System::fromUtf8(describeError(message, chunk)), System::kTextLimit);
    System::Log::scriptW(name.c_str(), L"%s", report.c_str());
    api().lua_settop(state_, 0);
}

std::string LuaInstance::errorObjectText() {
    const LuaApi& lua = api();
    const int type = lua.lua_type(state_, -1);
    // The size is taken along so that text with embedded zero bytes is kept whole.
    if (type == Lua::kString || type == Lua::kNumber) {
        size_t size = 0;
        const char* text = lua.lua_tolstring(state_, -1, &size);
        return text ? std::string(text, size) : std::string();
    }
    static const char* const kTypeNames[] = {"nil",      "boolean",  "light userdata", "number", "string",
                                             "table",    "function", "userdata",       "thread"};
    const std::string plain = std::string("(error object is a ") +
                              (type >= 0 && type < 9 ? kTypeNames[type] : "unknown") + " value)";
    if (type != Lua::kTable && type != kUserData) return plain;
    // An object with a __tostring gives its own text; that call runs under the run's limits (or,
    // outside a run, a bounded count of instructions), so a __tostring that never ends is stopped.
    lua.lua_setfield(state_, Lua::kRegistryIndex, kErrorObjectKey);
    // Storing the object above also popped it, so the chunk now lies on top and can take the
    // object as its argument.
    if (lua.luaL_loadstring(state_, kErrorTextChunk) != 0) {
        // Drops the compile message and puts the object back, to leave the stack as the caller had
        // it.
        lua.lua_settop(state_, -2);
        lua.lua_getfield(state_, Lua::kRegistryIndex, kErrorObjectKey);
        return plain;
    }
    lua.lua_getfield(state_, Lua::kRegistryIndex, kErrorObjectKey);
    // Inside a run the run's own limits are set again; false means there is none, and only then is
    // the counting hook set and later removed.
    const bool limited = ScriptRunLimits::rearm(lua, state_);
    if (!limited) lua.lua_sethook(state_, &countHook, Lua::kMaskCount, kErrorTextInstructionLimit);
    lua_State* state = state_;
    const int status =
        System::guardCall("lua.pcall", "Plugin::LuaInstance::errorObjectText", [&] { return lua.lua_pcall(state, 1, 1, 0); });
    if (!limited) lua.lua_sethook(state_, nullptr, 0, 0);
    std::string text;
    if (lua.lua_type(state_, -1) == Lua::kString) {
        size_t size = 0;
        const char* result = lua.lua_tolstring(state_, -1, &size);
        // A failing __tostring is added inside the closing bracket: "(error object is a table
        // value; its __tostring failed: oops)".
        text = status == 0 ? std::string(result, size)
                           : plain.substr(0, plain.size() - 1) + "; its __tostring failed: " + std::string(result, size) + ")";
    }
    lua.lua_settop(state_, -2);
    // The object itself stays at the top, as the caller found it.
    lua.lua_getfield(state_, Lua::kRegistryIndex, kErrorObjectKey);
    // Clearing the slot lets the object be collected once the caller drops it.
    lua.lua_pushnil(state_);
    lua.lua_setfield(state_, Lua::kRegistryIndex, kErrorObjectKey);
    return text.empty() ? plain : text;
}

void LuaInstance::reportLoadError(const std::string& chunk) {
    const std::string message = errorObjectText();
    logReport(message, chunk);
    long line = 0;
    std::string text;
    const std::string where = splitChunkReference(message, line, text) ? "line " + std::to_string(line) + ": " + text : message;
    throw ScriptSyntaxError(System::toAnsi(scriptLabel()) + ": " + System::toAnsi(System::fromUtf8(where)));
}

// Leaves exactly one value on the stack, nil included, which keeps the later values at their
// positions. The evaluator is the function prepareState stored in the registry.
void LuaInstance::pushSandboxedValue(const std::string& text) {
    const LuaApi& lua = api();
    lua.lua_getfield(state_, Lua::kRegistryIndex, kSandboxKey);
    lua.lua_pushstring(state_, text.c_str());
    lua.lua_sethook(state_, &countHook, Lua::kMaskCount, kSandboxInstructionLimit);
    lua_State* state = state_;
    const int status = System::guardCall("lua.pcall", "Plugin::LuaInstance::setScriptVariables",
                                         [&] { return lua.lua_pcall(state, 1, 1, 0); });
    // A state has a single hook, so the value's hook displaced the run's. It is put back before
    // the status is looked at, so that it is in force on failure too.
    ScriptRunLimits::rearm(lua, state_);
    if (status != 0) failCall(text);
}

void LuaInstance::setObjectVariables() {
    // Throws before any field is written if obj is no table.
    VariableAccessSection section(*this);
    ScriptPluginInstance::setObjectVariables();
}

void LuaInstance::getObjectVariables() {
    // Checked again after the run, because the script may have replaced obj.
    VariableAccessSection section(*this);
    ScriptPluginInstance::getObjectVariables();
}

// Numbers and checks whose key lacks a leading '@' are written to obj at once. The other values
// become assignments to globals in the prelude: the key "@speed" with the number 2 gives
// "speed=2.000000;".
void LuaInstance::setScriptVariables() {
    prelude_.clear();
    sandboxed_.clear();
    std::string statements;
    {
        VariableAccessSection section(*this);
        Effect::ScriptEffect& effect = getEffect();
        for (const auto& [key, item] : effect.parameters()) {
            const bool variable = !key.empty() && key[0] == '@';
            std::string value;
            switch (item->type) {
            case Effect::kItemNumber: {
                const double number = item->to<Effect::EffectItemNumber>().getValue(*context_);
                if (!variable) {
                    setFieldNumber(key.c_str(), number);
                    continue;
                }
                value = formatNumber(number);
                break;
            }
            case Effect::kItemCheck:
            case Effect::kItemCheckInteger: {
                const bool on = item->to<Effect::EffectItemCheck>().value != 0;
                if (!variable) {
                    setFieldBoolean(key.c_str(), on);
                    continue;
                }
                // The two check types differ for the script: one gives true or false, the other
                // 1.000000 or 0.000000.
                value = item->type == Effect::kItemCheck ? (on ? "true" : "false") : formatNumber(on ? 1 : 0);
                break;
            }
            case Effect::kItemText:
                value = quoteLuaString(System::toUtf8(item->to<Effect::EffectItemText>().text));
                break;
            case Effect::kItemScriptString:
                value = quoteLuaString(System::toUtf8(item->to<Effect::EffectItemString>().text));
                break;
            case Effect::kItemString:
                value = quoteStringValue(System::toUtf8(item->to<Effect::EffectItemString>().text));
                break;
            case Effect::kItemScriptExpression:
            case Effect::kItemScriptTable: {
                std::string text = System::toUtf8(item->to<Effect::EffectItemString>().text);
                // The braces go on before the literal test, so a table is sent to the sandbox even
                // when its text is empty: "1,2" becomes "{1,2}".
                if (item->type == Effect::kItemScriptTable) text = "{" + text + "}";
                if (text.empty() || isPlainLiteral(text)) {
                    value = text;
                } else {
                    sandboxed_.push_back(std::move(text));
                    // The size after the push is the value's index, which matches Lua's counting
                    // from 1.
                    value = std::string(kValueTable) + "[" + std::to_string(sandboxed_.size()) + "]";
                }
                break;
            }
            case Effect::kItemFile:
            case Effect::kItemFolder:
            case Effect::kItemFigureSelect:
            case Effect::kItemFontSelect:
            case Effect::kItemColor:
            case Effect::kItemColorOptional:
            case Effect::kItemSelect:
                if (!variable) continue;
                value = itemValueText(*item);
                break;
            case Effect::kItemData:
            case Effect::kItemGroupLabel: continue;
            default: throw System::makeException("Plugin::LuaInstance::setScriptVariables", "not implement.");
            }
            // An empty value is written as nil and not left out, so that a global from an earlier
            // run in a pooled state does not show through.
            statements += (variable ? key.substr(1) : key) + "=" + (value.empty() ? "nil" : value) + ";";
        }
    }
    // Must stand before the assignments that index it: "local
    // _KV_VALUES={...};pos=_KV_VALUES[1];". It is left out when no value needs the sandbox.
    if (!sandboxed_.empty()) prelude_ = std::string("local ") + kValueTable + "={...};";
    prelude_ += statements;
}

double LuaInstance::getFieldNumber(const char* name) {
    GlobalAccess access{GlobalAccess::kGetNumber, name};
    accessGlobals(access);
    return access.number;
}

void LuaInstance::setFieldNumber(const char* name, double value) {
    GlobalAccess access{GlobalAccess::kSetNumber, name, value};
    accessGlobals(access);
}

void LuaInstance::setFieldBoolean(const char* name, bool value) {
    // The 0 only fills number, which this kind does not read.
    GlobalAccess access{GlobalAccess::kSetBoolean, name, 0, value};
    accessGlobals(access);
}

// All the work is in this one check; the section holds nothing open, and each later field access
// looks obj up anew.
LuaInstance::VariableAccessSection::VariableAccessSection(LuaInstance& instance) {
    GlobalAccess access{GlobalAccess::kCheckObject};
    instance.accessGlobals(access);
}

}  // namespace Plugin
