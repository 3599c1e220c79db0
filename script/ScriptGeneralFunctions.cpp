// The general functions given to scripts: the fixed random chain, bit operations, colour forms,
// rotation, curve interpolation, run information and data blocks.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/Exception.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/CurveMath.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemNumber.h"
#include "media/RGB8.h"
#include "plugin/OutputService.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "script/ScriptEffect.h"
#include "script/ScriptFunctionSupport.h"

namespace Plugin::ScriptFunctions {
namespace {

// Thread storage, not a local: the Lua error that reports it unwinds past every C++ scope.
thread_local std::string failure;

const LuaApi& lua() { return *currentLuaApi; }

// The run's base seed and frame, changed by the optional seed and frame arguments.
uint64_t randomValue(lua_State* state, int seedArgument) {
    // seedArgument is the stack index of the optional seed, and the frame follows it, so a frame
    // can be given only together with a seed. The count must be taken before the caller pushes a
    // result.
    const int count = lua().lua_gettop(state);
    const bool hasSeed = count >= seedArgument, hasFrame = count >= seedArgument + 1;
    const int64_t seedArg = hasSeed ? int64_t(lua().luaL_checkinteger(state, seedArgument)) : 0;
    const int64_t frameArg = hasFrame ? int64_t(lua().luaL_checkinteger(state, seedArgument + 1)) : 0;
    uint32_t s = 0, f = 0;
    const int result = protect([&] {
        const ScriptPluginInstance& run = current();
        if (const Render::RenderObject* context = run.context()) {
            const int32_t layer = context->object ? context->object->layer : context->layer;
            // The layer sets the base seed, so objects on different layers get different seeds.
            // Layer 3 gives 5739; with a render target, piece 2 then gives 5739 ^ 1514 = 4993.
            s = uint32_t(layer) * 1913u;
            if (run.hasRenderTarget()) s ^= uint32_t(context->pieceIndex) * 757u;
            // Unsigned subtraction wraps instead of overflowing, and the cast back to int32_t
            // below restores a negative difference.
            f = uint32_t(context->frame) - uint32_t(context->frameOffset);
        }
        if (const auto* item = run.movementItem()) s ^= uint32_t(item->getSeed());
        return 0;
    });
    // raiseFailure does not come back; the 0 merely satisfies the return type.
    if (result < 0) return raiseFailure(state), 0;
    if (hasSeed) {
        const int32_t g = int32_t(uint32_t(seedArg));
        // A seed of zero or more is added to the base, so layers still differ: 5 on layer 3 gives
        // 5744 when no piece or movement seed is mixed in. A negative seed replaces the base, so
        // -5 gives 5 on every layer. The negation is done in 64 bits because the lowest 32-bit
        // value has no positive counterpart.
        s = g < 0 ? uint32_t(-int64_t(g)) : s + uint32_t(g);
    }
    // A given frame is used as it stands, without the context's frame offset.
    if (hasFrame) f = uint32_t(frameArg);
    return Effect::mixRandom(int32_t(s), int32_t(f));
}

// The current object's progress: 0 at its first frame, approaching 1 at its last.
double objectProgress() {
    // current() throws outside a run, so callers have to wrap this function in protect.
    const Render::RenderObject* context = current().context();
    if (!context || !context->object) return 0.0;
    const auto& object = *context->object;
    // The end frame is part of the object, hence the + 1: with start 10 and end 19 the length is
    // 10, and time 19 gives 0.9. The 64-bit cast keeps that length from overflowing.
    return (context->time - object.start) / double(int64_t(object.end) - object.start + 1);
}

// Rounds to the nearest whole number, halves away from zero, and then limits: 127.5 gives 128 and
// -3 gives 0.
int64_t clampChannel(double value) { return std::clamp<int64_t>(std::llround(value), 0, 255); }

// Each channel must already be within 0 to 255, or its bits would run into its neighbours. 255,
// 128, 0 gives 0xFF8000.
int64_t joinColour(int64_t r, int64_t g, int64_t b) { return (r << 16) | (g << 8) | b; }

// Leaves red, green and blue in that order as three results; bits above the low 24 are ignored.
void pushChannels(lua_State* state, int64_t colour) {
    lua().lua_pushinteger(state, LuaInteger((colour >> 16) & 0xff));
    lua().lua_pushinteger(state, LuaInteger((colour >> 8) & 0xff));
    lua().lua_pushinteger(state, LuaInteger(colour & 0xff));
}

// Sine and cosine of an angle in single precision.
void sinCos(float radians, float& s, float& c) {
    s = std::sin(radians);
    c = std::cos(radians);
}

}  // namespace

// The pointer is good until the next keepFailure on the same thread; luaL_error copies the text
// while formatting its message.
const char* failureText() { return failure.c_str(); }

void keepFailure(const char* text) { failure = text; }

// Gives a reference where the instance's own current() gives null, so callers need no check but
// must stand inside protect.
ScriptPluginInstance& current() {
    auto* instance = ScriptPluginInstance::current();
    if (!instance) throw System::makeException("Plugin::ScriptPluginInstance::current", "script not running.");
    return *instance;
}

const std::wstring& scriptName() {
    // Static, because the function returns a reference that has to outlive the call when there is
    // no run or no script data.
    static const std::wstring none;
    auto* instance = ScriptPluginInstance::current();
    return instance && instance->scriptInformation() ? instance->scriptInformation()->name : none;
}

int rand(lua_State* state) {
    int64_t low = int64_t(lua().luaL_checkinteger(state, 1));
    int64_t high = int64_t(lua().luaL_checkinteger(state, 2));
    // The bounds may come in either order and both can be drawn.
    if (low > high) std::swap(low, high);
    const uint64_t r = randomValue(state, 3);
    const uint64_t range = uint64_t(high) - uint64_t(low) + 1;
    // The full 64-bit range has no modulus: every value is in it.
    lua().lua_pushinteger(state, LuaInteger(uint64_t(low) + (range ? r % range : r)));
    return 1;
}

int rand1(lua_State* state) {
    const uint64_t r = randomValue(state, 1);
    // Scales the low 32 bits to 0 up to but not including 1: 0x80000000 gives 0.5.
    lua().lua_pushnumber(state, double(r & 0xffffffffu) * (1.0 / 4294967296.0));
    return 1;
}

namespace {
// Works on 64 bits and cuts the result to its low 32 as an unsigned value, so OR of -1 and 0
// yields 0xFFFFFFFF before the push.
template <class Op>
int bitOperation(lua_State* state, Op op) {
    const uint64_t a = uint64_t(lua().luaL_checkinteger(state, 1));
    const uint64_t b = uint64_t(lua().luaL_checkinteger(state, 2));
    lua().lua_pushinteger(state, LuaInteger(uint32_t(op(a, b))));
    return 1;
}
}  // namespace

int bitOr(lua_State* state) { return bitOperation(state, [](uint64_t a, uint64_t b) { return a | b; }); }
int bitAnd(lua_State* state) { return bitOperation(state, [](uint64_t a, uint64_t b) { return a & b; }); }
int bitXor(lua_State* state) { return bitOperation(state, [](uint64_t a, uint64_t b) { return a ^ b; }); }

// A positive count shifts left within 32 bits and a negative one shifts right, keeping the sign.
// The left count wraps at 32, so shifting 1 by 32 gives 1 again, and shifting 1 by 31 gives
// -2147483648. The right count wraps at 64: -8 shifted by -1 gives -4. Negating the count as an
// unsigned number keeps the lowest 64-bit value from overflowing.
int shift(lua_State* state) {
    const uint32_t a = uint32_t(uint64_t(lua().luaL_checkinteger(state, 1)));
    const int64_t n = int64_t(lua().luaL_checkinteger(state, 2));
    int64_t result;
    if (n >= 0)
        result = int32_t(a << (n % 32));
    else
        result = int64_t(int32_t(a)) >> ((0 - uint64_t(n)) % 64);
    lua().lua_pushinteger(state, LuaInteger(result));
    return 1;
}

// The number of arguments picks the form: fewer than three split a colour into channels, three to
// five join the first three, and six or more blend two colours over the object's length.
int rgb(lua_State* state) {
    const int count = lua().lua_gettop(state);
    if (count < 3) {
        pushChannels(state, int64_t(lua().luaL_checkinteger(state, 1)));
        return 3;
    }
    int64_t c[6];
    for (int i = 0; i < (count >= 6 ? 6 : 3); ++i) c[i] = int64_t(lua().luaL_checkinteger(state, i + 1));
    if (count < 6) {
        lua().lua_pushinteger(state, LuaInteger(joinColour(std::clamp<int64_t>(c[0], 0, 255),
                                                           std::clamp<int64_t>(c[1], 0, 255),
                                                           std::clamp<int64_t>(c[2], 0, 255))));
        return 1;
    }
    double p = 0;
    // The comma expression stores the progress and returns 0, so a negative result can only mean
    // an exception.
    if (protect([&] { return p = objectProgress(), 0; }) < 0) return raiseFailure(state);
    int64_t mixed[3];
    // Limits apply after the blend, so end values outside 0 to 255 still shape the slope. From 100
    // to 200 at progress 0.25 the channel is 125.
    for (int i = 0; i < 3; ++i) mixed[i] = clampChannel(double(c[i]) * (1.0 - p) + double(c[i + 3]) * p);
    lua().lua_pushinteger(state, LuaInteger(joinColour(mixed[0], mixed[1], mixed[2])));
    return 1;
}

// Chooses its form by argument count as rgb does. Scripts see hue in degrees and the other two in
// percent, while the colour helpers work with fractions: a hue of 180 is passed on as 0.5.
int hsv(lua_State* state) {
    const int count = lua().lua_gettop(state);
    if (count < 3) {
        const int64_t colour = int64_t(lua().luaL_checkinteger(state, 1));
        const Media::HSV v = Media::RGB8::toHSV(float((colour >> 16) & 0xff) / 255.0f,
                                                float((colour >> 8) & 0xff) / 255.0f, float(colour & 0xff) / 255.0f);
        lua().lua_pushnumber(state, double(v.h) * 360.0);
        lua().lua_pushnumber(state, double(v.s) * 100.0);
        lua().lua_pushnumber(state, double(v.v) * 100.0);
        return 3;
    }
    double c[6];
    for (int i = 0; i < (count >= 6 ? 6 : 3); ++i) c[i] = lua().luaL_checknumber(state, i + 1);
    if (count >= 6) {
        double p = 0;
        if (protect([&] { return p = objectProgress(), 0; }) < 0) return raiseFailure(state);
        // Hue is blended as a plain number, not by the shorter way round the circle: halfway from
        // 350 to 10 is 180.
        for (int i = 0; i < 3; ++i) c[i] = c[i] * (1.0 - p) + c[i + 3] * p;
    }
    const System::RGBA colour = Media::RGB8::fromHSV({float(c[0] / 360.0), float(c[1] / 100.0), float(c[2] / 100.0)});
    lua().lua_pushinteger(state, LuaInteger(System::colorToRGB(colour)));
    return 1;
}

int rotation(lua_State* state) {
    // Takes four x, y pairs, then the zoom, then the angle in degrees. Any other argument count
    // returns no values and raises no error.
    if (lua().lua_gettop(state) != 10) return 0;
    float v[10];
    // lua_tonumber turns a value that is no number into 0 instead of raising an error.
    for (int i = 0; i < 10; ++i) v[i] = float(lua().lua_tonumber(state, i + 1));
    float s, c;
    sinCos(v[9] * 0.017453292f, s, c);
    const float zoom = v[8];
    for (int k = 0; k < 4; ++k) {
        // Rotates about the origin and then scales: the point (1, 0) at 90 degrees with zoom 2
        // lands at about (0, 2).
        const float x = v[k * 2], y = v[k * 2 + 1];
        lua().lua_pushnumber(state, double(zoom * (x * c - y * s)));
        lua().lua_pushnumber(state, double(zoom * (x * s + y * c)));
    }
    return 8;
}

int interpolation(lua_State* state) {
    const int count = lua().lua_gettop(state);
    // One parameter plus four points makes 13 arguments in three dimensions, 9 in two and 5 in
    // one. Counts in between fall to the lower form, and with fewer than 5 the number check raises
    // the error.
    const int dimensions = count >= 13 ? 3 : count >= 9 ? 2 : 1;
    const double t = lua().luaL_checknumber(state, 1);
    Effect::Point3 p[4] = {};
    for (int k = 0; k < 4; ++k)
        for (int d = 0; d < dimensions; ++d) p[k][d] = lua().luaL_checknumber(state, 2 + k * dimensions + d);
    const Effect::Point3 r = Effect::interpolateCurve(t, p[0], p[1], p[2], p[3]);
    for (int d = 0; d < dimensions; ++d) lua().lua_pushnumber(state, r[d]);
    return dimensions;
}

int getinfo(lua_State* state) {
    const std::string_view name = lua().luaL_checklstring(state, 1, nullptr);
    // Counts the values pushed inside the lambda. It stays 0 for an unknown name, which is
    // reported after the lambda so that the Lua error leaves no C++ scope open.
    int results = 0;
    const LuaApi& api = lua();
    const int status = protect([&] {
        const ScriptPluginInstance& run = current();
        const Render::RenderObject* context = run.context();
        if (name == "filter") {
            api.lua_pushboolean(state, context && context->filterObjectMode);
            return results = 1;
        }
        if (name == "clock") {
            LARGE_INTEGER now{};
            QueryPerformanceCounter(&now);
            auto* settings = System::Singleton<Setting::SettingService>::instance();
            const auto* m = settings ? &settings->measurements() : nullptr;
            LARGE_INTEGER frequency{};
            QueryPerformanceFrequency(&frequency);
            // Seconds run from the counter value kept by the settings, or from the counter's own
            // zero when there is no settings service.
            const int64_t start = m ? m->counterAtStart : 0;
            api.lua_pushnumber(state, double(now.QuadPart - start) / double(frequency.QuadPart));
            return results = 1;
        }
        if (name == "script_time") {
            LARGE_INTEGER now{}, frequency{};
            QueryPerformanceCounter(&now);
            QueryPerformanceFrequency(&frequency);
            // Milliseconds since the run started, unlike "clock", which gives seconds.
            api.lua_pushnumber(state, double(now.QuadPart - run.runStart()) * 1000.0 / double(frequency.QuadPart));
            return results = 1;
        }
        if (name == "script_path") {
            const std::wstring folder = run.scriptInformation() ? run.scriptInformation()->folder : std::wstring();
            // The backslash is added so that a script can append a file name directly.
            api.lua_pushstring(state, (System::toUtf8(folder) + "\\").c_str());
            return results = 1;
        }
        if (name == "saving") {
            auto* output = System::Singleton<Plugin::OutputService>::instance();
            api.lua_pushboolean(state, output && output->isExporting());
            return results = 1;
        }
        if (name == "bpm") {
            const Edit::Scene* scene = context ? context->scene : nullptr;
            // Without a scene three zeros are still pushed, so the script gets the same number of
            // results.
            api.lua_pushnumber(state, scene ? double(scene->tempoBpm) : 0.0);
            api.lua_pushinteger(state, scene ? scene->tempoBeat : 0);
            api.lua_pushnumber(state, scene ? double(scene->tempoOffset) : 0.0);
            return results = 3;
        }
        if (name == "image_max") {
            api.lua_pushinteger(state, 16384);
            api.lua_pushinteger(state, 16384);
            return results = 2;
        }
        if (name == "version") {
            api.lua_pushinteger(state, 2003200);
            return results = 1;
        }
        return results = 0;
    });
    if (status < 0) return raiseFailure(state);
    if (results == 0) return lua().luaL_error(state, "invalid get info name");
    return results;
}

int data(lua_State* state) {
    const char* name = lua().luaL_checklstring(state, 1, nullptr);
    void* block = nullptr;
    const int status = protect([&] {
        // The script leaves out the key's prefix: "buf" looks up the parameter "data.buf".
        Effect::EffectItem* item = current().getEffect().findParameter(std::string("data.") + name);
        if (!item || item->type != Effect::kItemData) return 0;
        auto& bytes = item->to<Effect::EffectItemData>().data;
        // An empty block, a missing item and an item of another type all leave the pointer null
        // and end in the same error below.
        block = bytes.empty() ? nullptr : bytes.data();
        return 0;
    });
    if (status < 0) return raiseFailure(state);
    if (!block) return lua().luaL_error(state, "invalid data name");
    // Lua gets the address of the item's own bytes, with no copy and no size; it holds only while
    // that storage is neither resized nor freed.
    lua().lua_pushlightuserdata(state, block);
    return 1;
}

}  // namespace Plugin::ScriptFunctions
