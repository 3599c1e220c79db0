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
#include "script/ScriptService.h"
#include "script/ScriptText.h"

namespace Plugin {
namespace {

constexpr const char* kValueTable = "_KV_VALUES";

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
    if (message.empty() || message[0] != '[') return false;
    size_t i = 0;
    int nesting = 0;
    do {
        if (message[i] == '[') ++nesting;
        if (message[i] == ']') --nesting;
        ++i;
    } while (i < message.size() && nesting > 0);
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
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return *end == '\0';
}

void countHook(lua_State* state, lua_Debug*) {
    currentLuaApi->luaL_error(state, "value evaluation takes too long");
}

// Instructions between two checks of the limits: a clock read per check costs nothing visible.
constexpr int kLimitCheckInstructions = 10000;

// The limits of the outermost run on this thread; the runs nested in it share them.
struct RunLimits {
    int64_t deadline = 0;   // performance counter; 0: no time limit
    int32_t seconds = 0;
    int32_t megabytes = 0;  // the state's own count, for engines that take no allocator
    std::string stopped;    // why the hook stopped the run
};
thread_local RunLimits* activeLimits = nullptr;

void limitHook(lua_State* state, lua_Debug*) {
    RunLimits* limits = activeLimits;
    if (!limits) return;
    if (limits->deadline) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        if (now.QuadPart >= limits->deadline)
            limits->stopped = "the script ran past its time limit (" + std::to_string(limits->seconds) + " s)";
    }
    if (limits->megabytes > 0 && currentLuaApi->lua_gc(state, Lua::kGcCount, 0) / 1024 >= limits->megabytes)
        limits->stopped = "the script ran past its memory limit (" + std::to_string(limits->megabytes) + " MB)";
    if (limits->stopped.empty()) return;
    // Once stopped, raised again at every instruction: a pcall in the script catches the error,
    // and the next instruction of its caller raises it again, up to the run.
    currentLuaApi->lua_sethook(state, &limitHook, Lua::kMaskCount, 1);
    currentLuaApi->luaL_error(state, "%s", limits->stopped.c_str());
}

// Sets the limits of a run on its state for its life; the outermost run of the thread starts the clock.
class LimitScope {
public:
    LimitScope(const LuaApi& lua, lua_State* state) : lua_(lua), state_(state) {
        if (!activeLimits) {
            own_.seconds = ScriptLimits::seconds();
            own_.megabytes = ScriptLimits::megabytes();
            if (own_.seconds > 0) {
                LARGE_INTEGER now, frequency;
                QueryPerformanceCounter(&now);
                QueryPerformanceFrequency(&frequency);
                own_.deadline = now.QuadPart + int64_t(own_.seconds) * frequency.QuadPart;
            }
            activeLimits = &own_;
            outermost_ = true;
        }
        if (activeLimits->deadline || activeLimits->megabytes > 0)
            lua_.lua_sethook(state_, &limitHook, Lua::kMaskCount, kLimitCheckInstructions);
    }
    ~LimitScope() {
        lua_.lua_sethook(state_, nullptr, 0, 0);
        if (outermost_) activeLimits = nullptr;
    }
    LimitScope(const LimitScope&) = delete;
    LimitScope& operator=(const LimitScope&) = delete;

    const std::string& stopped() const { return activeLimits->stopped; }

private:
    const LuaApi& lua_;
    lua_State* state_;
    RunLimits own_;
    bool outermost_ = false;
};

// The registry slot that holds a non-string error object while its text is made, the chunk that
// makes it (nothing for an object without __tostring), and the instructions it may take outside a run.
constexpr const char* kErrorObjectKey = "kelvra2.errorObject";
constexpr const char* kErrorTextChunk =
    "local e = ... local gm, ts = getmetatable, tostring "
    "if gm and ts then local m = gm(e) if m ~= nil and m.__tostring ~= nil then return ts(e) end end";
constexpr int kErrorTextInstructionLimit = 10000000;
constexpr int kUserData = 7;

// LuaJIT's compiled loops never call the hook: code that runs under a time limit is interpreted.
void keepInterpreted(const LuaApi& lua, lua_State* state) {
    if (lua.luaJIT_setmode && ScriptLimits::seconds() > 0) lua.luaJIT_setmode(state, -1, Lua::kJitModeAllFunctionsOff);
}

}  // namespace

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

void LuaInstance::makeCurrent() {
    savedApi_ = currentLuaApi;
    savedInstance_ = current_;
    currentLuaApi = &runtime_.api();
    current_ = this;
}

void LuaInstance::setPackagePaths() {
    if (restricted_ || !script_) return;
    const std::string folder = System::toAnsi(script_->folder);
    const LuaApi& lua = api();
    lua.lua_getfield(state_, Lua::kGlobalsIndex, "package");
    if (lua.lua_type(state_, -1) == Lua::kTable) {
        lua.lua_pushstring(state_, (folder + "\\?.lua").c_str());
        lua.lua_setfield(state_, -2, "path");
        lua.lua_pushstring(state_, (folder + "\\?.dll").c_str());
        lua.lua_setfield(state_, -2, "cpath");
    }
    lua.lua_settop(state_, lua.lua_gettop(state_) - 1);
}

void LuaInstance::executeEffect(const std::string& text) {
    ScriptFunctions::resetTextDefaults();
    api().lua_settop(state_, 0);
    setPackagePaths();
    setScriptVariables();
    setObjectVariables();
    const std::string chunk = prelude_.empty() ? text : prelude_ + text;
    if (api().luaL_loadstring(state_, chunk.c_str()) != 0) reportLoadError(chunk);
    keepInterpreted(api(), state_);
    for (const auto& value : sandboxed_) pushSandboxedValue(value);
    runChunk(chunk, int(sandboxed_.size()), 0, "Plugin::LuaInstance::executeEffect");
    getObjectVariables();
    if (target_ && !target_->filterObjectMode && drewToFrame && objectImage_) {
        target_->drawOutputAnchor(int32_t(objectImage_->width), int32_t(objectImage_->height));
        objectImage_.reset();
    }
}

double LuaInstance::executeMovement(const std::string& text) {
    api().lua_settop(state_, 0);
    setPackagePaths();
    if (api().luaL_loadstring(state_, text.c_str()) != 0) reportLoadError(text);
    keepInterpreted(api(), state_);
    runChunk(text, 0, 1, "Plugin::LuaInstance::executeMovement");
    return api().lua_tonumber(state_, 1);
}

void LuaInstance::runChunk(const std::string& chunk, int arguments, int results, const char* place) {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    runStart_ = counter.QuadPart;
    lua_State* state = state_;
    const LuaApi& lua = api();
    LimitScope limits(lua, state);
    runtime_.resetMemoryRefused();
    const int status =
        System::guardCall("lua.pcall", place, [&] { return lua.lua_pcall(state, arguments, results, 0); });
    if (status == 0) return;
    std::string stopped = limits.stopped();
    if (stopped.empty() && runtime_.memoryRefused())
        stopped = "the script ran past its memory limit (" + std::to_string(ScriptLimits::megabytes()) + " MB)";
    if (stopped.empty()) reportError(chunk);
    memoryStopped_ = stopped.find("memory") != std::string::npos;
    const std::wstring name = script_ ? script_->name : std::wstring();
    System::Log::scriptW(name.c_str(), L"%s", System::fromUtf8(stopped).c_str());
    lua.lua_settop(state, 0);
    if (memoryStopped_) lua.lua_gc(state, Lua::kGcCollect, 0);
    throw ScriptLimitError("script exception: " + System::toAnsi(name.empty() ? L"script" : name) + ": " + stopped);
}

std::string LuaInstance::logError(const std::string& chunk) {
    const std::string message = errorObjectText();
    const std::wstring name = script_ ? script_->name : std::wstring();
    const std::wstring report = System::fitText(System::fromUtf8(describeError(message, chunk)), System::kTextLimit);
    System::Log::scriptW(name.c_str(), L"%s", report.c_str());
    api().lua_settop(state_, 0);
    return message;
}

std::string LuaInstance::errorObjectText() {
    const LuaApi& lua = api();
    const int type = lua.lua_type(state_, -1);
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
    if (lua.luaL_loadstring(state_, kErrorTextChunk) != 0) {
        lua.lua_settop(state_, -2);
        lua.lua_getfield(state_, Lua::kRegistryIndex, kErrorObjectKey);
        return plain;
    }
    lua.lua_getfield(state_, Lua::kRegistryIndex, kErrorObjectKey);
    if (activeLimits)
        lua.lua_sethook(state_, &limitHook, Lua::kMaskCount, kLimitCheckInstructions);
    else
        lua.lua_sethook(state_, &countHook, Lua::kMaskCount, kErrorTextInstructionLimit);
    lua_State* state = state_;
    const int status =
        System::guardCall("lua.pcall", "Plugin::LuaInstance::errorObjectText", [&] { return lua.lua_pcall(state, 1, 1, 0); });
    if (!activeLimits) lua.lua_sethook(state_, nullptr, 0, 0);
    std::string text;
    if (lua.lua_type(state_, -1) == Lua::kString) {
        size_t size = 0;
        const char* result = lua.lua_tolstring(state_, -1, &size);
        text = status == 0 ? std::string(result, size)
                           : plain.substr(0, plain.size() - 1) + "; its __tostring failed: " + std::string(result, size) + ")";
    }
    lua.lua_settop(state_, -2);
    // The object itself stays at the top, as the caller found it.
    lua.lua_getfield(state_, Lua::kRegistryIndex, kErrorObjectKey);
    lua.lua_pushnil(state_);
    lua.lua_setfield(state_, Lua::kRegistryIndex, kErrorObjectKey);
    return text.empty() ? plain : text;
}

void LuaInstance::reportError(const std::string& chunk) {
    throw std::runtime_error(System::toAnsi(System::fromUtf8(logError(chunk))));
}

void LuaInstance::reportLoadError(const std::string& chunk) {
    const std::string message = logError(chunk);
    long line = 0;
    std::string text;
    const std::string where = splitChunkReference(message, line, text) ? "line " + std::to_string(line) + ": " + text : message;
    const std::wstring name = script_ && !script_->name.empty() ? script_->name : L"script";
    throw ScriptSyntaxError(System::toAnsi(name) + ": " + System::toAnsi(System::fromUtf8(where)));
}

void LuaInstance::pushSandboxedValue(const std::string& text) {
    const LuaApi& lua = api();
    lua.lua_getfield(state_, Lua::kRegistryIndex, kSandboxKey);
    lua.lua_pushstring(state_, text.c_str());
    lua.lua_sethook(state_, &countHook, Lua::kMaskCount, kSandboxInstructionLimit);
    lua_State* state = state_;
    const int status = System::guardCall("lua.pcall", "Plugin::LuaInstance::setScriptVariables",
                                         [&] { return lua.lua_pcall(state, 1, 1, 0); });
    lua.lua_sethook(state_, nullptr, 0, 0);
    if (status != 0) reportError(text);
}

void LuaInstance::setObjectVariables() {
    VariableAccessSection section(*this);
    ScriptPluginInstance::setObjectVariables();
}

void LuaInstance::getObjectVariables() {
    VariableAccessSection section(*this);
    ScriptPluginInstance::getObjectVariables();
}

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
                if (item->type == Effect::kItemScriptTable) text = "{" + text + "}";
                if (text.empty() || isPlainLiteral(text)) {
                    value = text;
                } else {
                    sandboxed_.push_back(std::move(text));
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
            statements += (variable ? key.substr(1) : key) + "=" + (value.empty() ? "nil" : value) + ";";
        }
    }
    if (!sandboxed_.empty()) prelude_ = std::string("local ") + kValueTable + "={...};";
    prelude_ += statements;
}

double LuaInstance::getFieldNumber(const char* name) {
    api().lua_getfield(state_, -1, name);
    const double value = api().lua_tonumber(state_, -1);
    api().lua_settop(state_, -2);
    return value;
}

void LuaInstance::setFieldNumber(const char* name, double value) {
    api().lua_pushnumber(state_, value);
    api().lua_setfield(state_, -2, name);
}

void LuaInstance::setFieldBoolean(const char* name, bool value) {
    api().lua_pushboolean(state_, value);
    api().lua_setfield(state_, -2, name);
}

LuaInstance::VariableAccessSection::VariableAccessSection(LuaInstance& instance) : instance_(instance) {
    const LuaApi& lua = instance.api();
    lua.lua_getfield(instance.state_, Lua::kGlobalsIndex, "obj");
    if (lua.lua_type(instance.state_, -1) != Lua::kTable) {
        lua.lua_settop(instance.state_, -2);
        throw System::makeException("Plugin::LuaInstance::VariableAccessSection::VariableAccessSection",
                                    "obj table not defined");
    }
}

LuaInstance::VariableAccessSection::~VariableAccessSection() {
    instance_.api().lua_settop(instance_.state_, -2);
}

}  // namespace Plugin
