#include "script/ScriptRunLimits.h"

#include <windows.h>

#include <cstdint>

#include "script/ScriptLimits.h"

namespace Plugin::ScriptRunLimits {
namespace {

// Instructions between two checks of the limits: a clock read per check costs nothing visible.
constexpr int kCheckInstructions = 10000;

struct RunLimits {
    int64_t deadline = 0;   // performance counter; 0: no time limit
    int32_t seconds = 0;
    int32_t megabytes = 0;  // the state's own count, for engines that take no allocator
    std::string stopped;    // why the run was stopped
};
thread_local RunLimits limits;
thread_local Scope* innermost = nullptr;
const std::string kNone;

void limitHook(lua_State* state, lua_Debug*) {
    if (passed(*currentLuaApi, state)) raiseStop(*currentLuaApi, state);
}

void arm(const LuaApi& lua, lua_State* state) {
    if (!limits.deadline && limits.megabytes <= 0)
        lua.lua_sethook(state, nullptr, 0, 0);
    else
        lua.lua_sethook(state, &limitHook, Lua::kMaskCount, limits.stopped.empty() ? kCheckInstructions : 1);
}

}  // namespace

Scope::Scope(const LuaApi& lua, lua_State* state) : lua_(lua), state_(state), outer_(innermost), outermost_(!innermost) {
    if (outermost_) {
        limits = {};
        limits.seconds = ScriptLimits::seconds();
        limits.megabytes = ScriptLimits::megabytes();
        if (limits.seconds > 0) {
            LARGE_INTEGER now, frequency;
            QueryPerformanceCounter(&now);
            QueryPerformanceFrequency(&frequency);
            limits.deadline = now.QuadPart + int64_t(limits.seconds) * frequency.QuadPart;
        }
    }
    innermost = this;
    arm(lua, state);
}

Scope::~Scope() {
    innermost = outer_;
    rearm(lua_, state_);
}

bool active() { return innermost != nullptr; }

const std::string& stopped() { return innermost ? limits.stopped : kNone; }

bool passed(const LuaApi& lua, lua_State* state) {
    if (!innermost) return false;
    if (limits.stopped.empty()) {
        if (limits.deadline) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            if (now.QuadPart >= limits.deadline)
                limits.stopped = "the script ran past its time limit (" + std::to_string(limits.seconds) + " s)";
        }
        if (limits.megabytes > 0 && lua.lua_gc(state, Lua::kGcCount, 0) / 1024 >= limits.megabytes)
            limits.stopped = "the script ran past its memory limit (" + std::to_string(limits.megabytes) + " MB)";
        if (limits.stopped.empty()) return false;
    }
    // Raised again at every instruction: a pcall in the script catches the error, and the next
    // instruction of its caller raises it again, up to the run.
    lua.lua_sethook(state, &limitHook, Lua::kMaskCount, 1);
    return true;
}

int raiseStop(const LuaApi& lua, lua_State* state) { return lua.luaL_error(state, "%s", limits.stopped.c_str()); }

bool rearm(const LuaApi& lua, lua_State* state) {
    for (const Scope* scope = innermost; scope; scope = scope->outer_)
        if (scope->state_ == state) {
            arm(lua, state);
            return true;
        }
    lua.lua_sethook(state, nullptr, 0, 0);
    return false;
}

}  // namespace Plugin::ScriptRunLimits
