#pragma once
// What the functions given to scripts share: exceptions turned into Lua errors raised outside
// every C++ scope, the current run, and the function groups each file registers.
#include <d2d1.h>
#include <d3d11.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "script/LuaApi.h"
#include "script/ScriptPluginInstance.h"

namespace Edit {
class Object;
}
namespace Effect {
class EffectItemNumber;
}
namespace Render {
class RenderObject;
}

namespace Plugin::ScriptFunctions {

// The text of the last exception a function caught on this thread.
const char* failureText();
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

// The number item a target names among the script's parameters ("track.0", 0, "track.name"), or null.
Effect::EffectItemNumber* findTrackItem(ScriptPluginInstance& run, std::string_view target, bool numeric);
// The object a script reaches as layer n (1-based) at the context's frame: shown layer, enabled
// video input; null otherwise.
std::shared_ptr<Edit::Object> layerVideoObject(const Render::RenderObject& context, int32_t layer);
// The display name of the script filter n places after (before, n < 0) the running script effect
// in the current object's chain, or empty.
std::wstring scriptNameAt(ScriptPluginInstance& run, int64_t n, bool skipDisabled);

// The text defaults of loaded text, reset before every effect run.
struct TextDefaults {
    std::wstring font;  // empty: the text drawer's default font
    float size = 40.0f;
    int32_t decoration = 0;
    float letterSpacing = 0, lineSpacing = 0;
    D2D1_COLOR_F colour1{1, 1, 1, 1};
    D2D1_COLOR_F colour2{0, 0, 0, 1};
    bool bold = false, italic = false;
};
TextDefaults& textDefaults();
void resetTextDefaults();

// The sampler state of a script sampler name ("clip", "clamp", "loop", "mirror", "dot"); false
// for any other name.
bool samplerNamed(std::string_view name, ID3D11SamplerState*& sampler);

// Parameter points and the points a script publishes on the preview.
int getpoint(lua_State* state);
int setanchor(lua_State* state);
// Whether the run's anchors reach the preview: anchors collected, the scene's focused object, the
// effect and the object's layer unlocked.
bool publishesAnchors(ScriptPluginInstance& run, const Render::RenderObject& target);

// Script shaders.
int pixelshader(lua_State* state);
int computeshader(lua_State* state);

// Drawing.
int draw(lua_State* state);
int drawpoly(lua_State* state);

// Loading, fonts and options.
int load(lua_State* state);
int setfont(lua_State* state);
int getoption(lua_State* state);
int setoption(lua_State* state);

// Effect and value access.
int effect(lua_State* state);
int filter(lua_State* state);
int getvalue(lua_State* state);
int getaudio(lua_State* state);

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
