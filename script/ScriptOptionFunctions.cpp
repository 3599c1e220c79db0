// The functions with which a script fills its object image from files, text, the frame, the
// temporary buffer and other layers (obj.load), sets the text defaults (setfont), reads state
// about the object (obj.getoption) and sets drawing options (obj.setoption).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectItemNumber.h"
#include "effect/Movement.h"
#include "effects/object/CameraControl.h"
#include "effects/object/TextInput.h"
#include "media/FigureList.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/SvgDocument.h"
#include "media/TextDraw.h"
#include "project/Scene.h"
#include "plugin/InputService.h"
#include "render/CacheInstance.h"
#include "render/RenderObject.h"
#include "render/RenderVideoWorker.h"
#include "render/ResourceCache.h"
#include "render/VramCache.h"
#include "script/ScriptBuffers.h"
#include "script/ScriptEffect.h"
#include "script/ScriptFunctionSupport.h"
#include "script/ScriptReadFiles.h"

namespace Plugin::ScriptFunctions {
namespace {

// Read afresh at each use, so a call goes through the API table that is current at that moment.
const LuaApi& lua() { return *currentLuaApi; }

// Made on a thread's first use and kept to the process end: MinGW destroys thread_local objects
// at thread exit after their TLS block has been freed, so a thread_local TextDefaults (its font
// string) freed heap that was no longer its own when a render thread ended.
TextDefaults& textDefaultsOfThread() {
    thread_local TextDefaults* defaults = nullptr;
    if (!defaults) defaults = new TextDefaults;
    return *defaults;
}

// The kinds of script error a protected body can report. The body hands the kind out as a value
// and the caller raises it afterwards, because luaL_error does not return and its jump may pass
// over the destructors of C++ objects still alive.
enum class Raise { kNone, kInvalidLoadType, kTempNotExist, kFigureMissing, kFigureUnsupported, kInvalidBlend, kInvalidDrawTarget,
                   kInvalidGetOption, kInvalidTrack, kNoCamera, kNotImplemented, kInvalidSampler };

int raise(lua_State* state, Raise kind) {
    switch (kind) {
    case Raise::kInvalidLoadType: return lua().luaL_error(state, "invalid load type");
    case Raise::kTempNotExist: return lua().luaL_error(state, "tempbuffer not exist");
    case Raise::kFigureMissing: return lua().luaL_error(state, "figure not exist");
    case Raise::kFigureUnsupported: return lua().luaL_error(state, "not supported figure file");
    case Raise::kInvalidBlend: return lua().luaL_error(state, "invalid blend type");
    case Raise::kInvalidDrawTarget: return lua().luaL_error(state, "invalid drawtarget type");
    case Raise::kInvalidGetOption: return lua().luaL_error(state, "invalid get option name");
    case Raise::kInvalidTrack: return lua().luaL_error(state, "invalid track name");
    case Raise::kNoCamera: return lua().luaL_error(state, "no camera control");
    case Raise::kNotImplemented: return lua().luaL_error(state, "not implement.");
    case Raise::kInvalidSampler: return lua().luaL_error(state, "invalid shader sampler type");
    case Raise::kNone: break;
    }
    // Reached for kNone only. The 0 then serves as a count of no results, which setoption returns
    // as it is.
    return 0;
}

std::string argText(lua_State* state, int index) {
    // Gives an empty text for an argument that is absent, nil or a table. For a number,
    // lua_tolstring changes the stack slot itself into a string, so a caller that cares about the
    // type has to ask for it first.
    const char* text = lua().lua_gettop(state) >= index ? lua().lua_tolstring(state, index, nullptr) : nullptr;
    return text ? text : "";
}
double argNumber(lua_State* state, int index, double fallback) {
    // Both an absent argument and nil give the fallback, so a script can pass nil to skip one. A
    // text that is no number reads as 0, not as the fallback.
    return lua().lua_gettop(state) >= index && lua().lua_type(state, index) != Lua::kNil ? lua().lua_tonumber(state, index)
                                                                                       : fallback;
}

D2D1_COLOR_F colourOf(int64_t c, float alpha) {
    // Reads 0xRRGGBB and ignores higher bits: 0xff8000 gives red 1, green 128/255 (about 0.5) and
    // blue 0.
    return {float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f, alpha};
}

double secondsInObject(const Render::RenderObject& context) {
    const Edit::Scene* scene = context.scene;
    // The rate is a fraction: 30000 over 1001 gives about 29.97 frames a second. Without a scene
    // or a positive scale 30 is taken, which also avoids dividing by zero.
    const double rate = scene && scene->videoScale > 0 ? double(scene->videoRate) / scene->videoScale : 30.0;
    const double start = context.object ? context.object->start : 0;
    // Times are in frames until this division: at time 90, with a start of 30, no offset and 30
    // frames a second, the result is 2 seconds.
    return (context.time - start - context.frameOffset) / rate;
}

std::unique_ptr<Media::TextDraw> makeTextDraw(const std::string& text, double speed, double time) {
    const TextDefaults& d = textDefaultsOfThread();
    // setfont already keeps the decoration within 0 to 6, but textDefaults() hands out a reference
    // that can be written to, so the index is bounded again before it reaches the table.
    const auto& deco = Effect::TextInput::kDecorations[std::clamp(d.decoration, 0, 6)];
    Media::TextDraw::Params p;
    p.text = System::fromUtf8(text);
    p.family = d.font;
    p.size = d.size;
    p.outlineRatio = deco.edge;
    p.shadowFactor = deco.shadow;
    p.round = deco.round;
    p.bold = d.bold;
    p.italic = d.italic;
    p.characterSpacing = d.letterSpacing;
    p.lineSpacing = d.lineSpacing;
    p.time = time;
    p.speed = speed;
    p.textColor = d.colour1;
    p.decorationColor = d.colour2;
    auto draw = std::make_unique<Media::TextDraw>(std::move(p));
    // Laid out before it is returned, because textSize takes the image size from the margins and
    // extents.
    draw->layoutText(nullptr);
    return draw;
}

void textSize(const Media::TextDraw& draw, uint32_t& width, uint32_t& height) {
    // The sum is rounded up, not each part, so that no partly covered pixel is cut off: margins of
    // 1.5 and 1.5 around an extent of 20.2 give 23.2, hence 24.
    width = uint32_t(std::ceil(draw.marginLeft + draw.extentX + draw.marginRight));
    height = uint32_t(std::ceil(draw.marginTop + draw.extentY + draw.marginBottom));
}

// Clamps a rectangle to a w x h image; false when nothing is left.
bool clampRange(double values[4], uint32_t width, uint32_t height, int32_t out[4]) {
    // The values are x, y, width and height. The corner is bounded first, and the size then to
    // what is left beyond it: on a 100 x 50 image, {80, -10, 40, 60} becomes {80, 0, 20, 50}. A
    // negative corner moves to 0 without shortening the size.
    out[0] = int32_t(std::clamp<double>(values[0], 0, width));
    out[1] = int32_t(std::clamp<double>(values[1], 0, height));
    out[2] = int32_t(std::clamp<double>(values[2], 0, double(width) - out[0]));
    out[3] = int32_t(std::clamp<double>(values[3], 0, double(height) - out[1]));
    return out[2] > 0 && out[3] > 0;
}

int32_t figureIndex(const std::wstring& name) {
    const Resource::FigureList& list = Resource::FigureList::shared();
    // A linear search for the exact name; if two figures share it, the first is taken.
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (list.getName(i) == name) return i;
    return -1;
}

// The load type a value names by itself: a file by the readers that claim its extension (still
// pictures before video), an SVG file or a figure of the list, else text.
std::string typeOfValue(std::string_view value) {
    const std::wstring name = System::fromUtf8(std::string(value));
    const std::wstring extension = System::FileName::getExtension(name);
    if (!extension.empty()) {
        // Without the input service only SVG files, figures and text can be told apart.
        if (auto* input = System::Singleton<Plugin::InputService>::instance()) {
            if (input->imageMap().count(extension)) return "image";
            if (input->videoMap().count(extension)) return "movie";
        }
        if (extension == L"svg") return "figure";
    }
    // Also reached by a name whose extension nobody claims, so such a file name is drawn as text
    // unless a figure bears it.
    return figureIndex(name) >= 0 ? "figure" : "text";
}

// A video frame at the time (seconds; default the current time in the object); the result is the
// file's length in seconds, 0 when it cannot be opened.
int loadMovie(lua_State* state, ScriptPluginInstance& run, Render::RenderObject& target, int first) {
    const std::string path = argText(state, first);
    // An empty path leaves the object's image as it is and pushes nothing, while a frame that
    // cannot be read sets no image and still pushes a length.
    if (path.empty()) return 0;
    const std::wstring file = run.resolveScriptPath(path);
    const double time = argNumber(state, first + 1, secondsInObject(target));
    auto frame = Cache::CacheInstance::caches().imageCache().getVideoFrame(file, 0, time);
    run.setObjectImage(frame ? Render::Buffer(Cache::createResourceBufferFromImage(frame.get(), {})) : nullptr);
    auto* input = System::Singleton<Plugin::InputService>::instance();
    auto opened = input ? input->getInputFile(file, 1) : nullptr;
    // The length comes from opening the file separately from the frame. Rate and scale must both
    // be positive before the division: 300 frames at 30000 over 1001 give 10.01 seconds.
    const bool timed = opened && opened->rate > 0 && opened->scale > 0;
    lua().lua_pushnumber(state, timed ? double(opened->frameCount) * opened->scale / opened->rate : 0.0);
    return 1;
}

// A figure of the list by name, else an SVG file named by its path as given.
int loadFigure(lua_State* state, ScriptPluginInstance& run, Render::RenderObject& target, int first, Raise& error) {
    const std::wstring name = System::fromUtf8(argText(state, first));
    const D2D1_COLOR_F colour = colourOf(int64_t(argNumber(state, first + 1, 0xffffff)), 1);
    const double size = argNumber(state, first + 2, 100);
    const float line = float(argNumber(state, first + 3, 4000));
    const bool flag = lua().lua_gettop(state) >= first + 4 && lua().lua_toboolean(state, first + 4);
    // Tested before the name is looked up, so a size below 1 sets no image and raises no error,
    // even for an unknown figure.
    if (size < 1) {
        run.setObjectImage(nullptr);
        return 0;
    }
    const uint32_t pixels = uint32_t(std::min(size, 16384.0));
    // The list is asked first, so a figure hides a file of the same name. The size is capped at
    // 16384 pixels a side in both cases.
    if (const int32_t index = figureIndex(name); index >= 0) {
        run.setObjectImage(Resource::FigureList::shared().createFigureBuffer(index, target.scene, pixels, pixels,
                                                                             colour, line, flag));
        return 0;
    }
    // The comma expression stores the kind for load() and returns no results. A path that does not
    // exist and a file that gives no image are told apart, so the script gets a different message
    // for each.
    if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return error = Raise::kFigureMissing, 0;
    auto image = Media::SvgDocument::createBuffer(name, pixels, pixels, colour);
    if (!image) return error = Raise::kFigureUnsupported, 0;
    run.setObjectImage(std::move(image));
    return 0;
}

// The camera control whose camera the render target is under, or none.
Effect::CameraControl* cameraOf(const Render::RenderObject& target) {
    // The control has to be the first effect of the camera object; the cast gives null for an
    // effect of another type. The pointer is borrowed and valid only while the camera object keeps
    // that effect.
    const auto& camera = target.baseView.cameraObject;
    return camera && !camera->effects.empty() ? dynamic_cast<Effect::CameraControl*>(camera->effects[0].get()) : nullptr;
}

// The fields of a camera view as scripts see them: the up vector negated.
constexpr const char* kCameraFields[] = {"x", "y", "z", "d", "tx", "ty", "tz", "rz", "ux", "uy", "uz"};

// Lists the view's members in the order of kCameraFields, which the two functions below pair by
// index. Entries 8 to 10 have to stay the up vector, because those are the ones negated. The
// pointers lead into `view` and must not outlive it.
std::array<float*, 11> cameraFields(Effect::CameraEyeView& view) {
    return {&view.eye[0], &view.eye[1], &view.eye[2], &view.distance, &view.target[0], &view.target[1],
            &view.target[2], &view.tilt, &view.up[0], &view.up[1], &view.up[2]};
}

void pushCameraView(lua_State* state, Effect::CameraEyeView view) {
    lua().lua_createtable(state, 0, 11);
    const auto fields = cameraFields(view);
    for (size_t i = 0; i < fields.size(); ++i) {
        // Negated here and again in readCameraView, so a view that is read and written back keeps
        // its direction: a stored up y of -1 is seen as uy = 1 and stored as -1 again.
        lua().lua_pushnumber(state, i >= 8 ? -*fields[i] : *fields[i]);
        lua().lua_setfield(state, -2, kCameraFields[i]);
    }
}

// Reads the table's fields into the view; a missing or non-number field reads as 0, as Lua's
// number conversion gives it.
void readCameraView(lua_State* state, int table, Effect::CameraEyeView& view) {
    const auto fields = cameraFields(view);
    for (size_t i = 0; i < fields.size(); ++i) {
        // Each value is pushed on top and popped after reading, so `table` has to be an index from
        // the stack's bottom; one counted from the top would no longer point to the table.
        lua().lua_getfield(state, table, kCameraFields[i]);
        const float value = float(lua().lua_tonumber(state, -1));
        lua().lua_settop(state, -2);
        *fields[i] = i >= 8 ? -value : value;
    }
}

// Runs one loader with its arguments from `first` on; gives the number of results pushed.
int runLoader(lua_State* state, ScriptPluginInstance& run, Render::RenderObject& target, std::string_view type,
              int first, Raise& error) {
    // The number of arguments without the type word. load("image", path) has first = 2 and
    // load(path) has first = 1, and both give 1.
    const int count = lua().lua_gettop(state) - first + 1;
    if (type == "image") {
        const std::string path = argText(state, first);
        // No path means nothing to load and keeps the current image; a path whose file cannot be
        // read sets no image.
        if (path.empty()) return 0;
        auto image = Cache::CacheInstance::caches().imageCache().getImageFile(run.resolveScriptPath(path));
        run.setObjectImage(image ? Render::Buffer(Cache::createResourceBufferFromImage(image.get(), {})) : nullptr);
        return 0;
    }
    if (type == "plane") {
        const double w = argNumber(state, first, 0), h = argNumber(state, first + 1, 0);
        // A side below one pixel sets no image. Testing before the conversion also keeps negative
        // numbers away from the unsigned size.
        if (w < 1 || h < 1) {
            run.setObjectImage(nullptr);
            return 0;
        }
        // Without a colour the plane is fully transparent; with one it is opaque. A nil in that
        // place counts as given and reads as 0, which makes an opaque black plane.
        const bool coloured = count >= 3;
        const D2D1_COLOR_F c = coloured ? colourOf(int64_t(argNumber(state, first + 2, 0)), 1) : D2D1_COLOR_F{0, 0, 0, 0};
        auto image = ScriptBuffers::replaceObjectImage(run, uint32_t(std::min(w, 16384.0)), uint32_t(std::min(h, 16384.0)));
        image->clear(c.r, c.g, c.b, c.a);
        return 0;
    }
    if (type == "text" || type == "textlayout") {
        const std::string text = argText(state, first);
        const double speed = argNumber(state, first + 1, 0), time = argNumber(state, first + 2, secondsInObject(target));
        auto draw = makeTextDraw(text, speed, time);
        uint32_t width = 0, height = 0;
        textSize(*draw, width, height);
        // Measuring stops here, before any image is replaced: the script gets width and height as
        // two results and keeps its object image.
        if (type == "textlayout") {
            lua().lua_pushinteger(state, width);
            lua().lua_pushinteger(state, height);
            return 2;
        }
        // A text without any extent leaves the current image in place, as an image needs at least
        // one pixel each way.
        if (width == 0 || height == 0) return 0;
        auto image = ScriptBuffers::replaceObjectImage(run, width, height);
        // The drawing below adds the text to the image, so it has to start out transparent.
        image->clear(0, 0, 0, 0);
        draw->draw(*image);
        return 0;
    }
    if (type == "framebuffer") {
        Media::RenderBuffer* frame = ScriptBuffers::frameBuffer(run);
        if (!frame) return 0;
        // Four or more arguments name a range as x, y, width and height; fewer take the whole
        // frame.
        const bool ranged = count >= 4;
        const bool direct = (count == 1 || count == 5) && lua().lua_toboolean(state, first + count - 1);
        if (!ranged) {
            run.setObjectImage(frame->createResourceBuffer(direct));
            return 0;
        }
        double values[4];
        for (int i = 0; i < 4; ++i) values[i] = argNumber(state, first + i, 0);
        int32_t r[4];
        // An empty range is only logged: the script runs on with the image it had.
        if (!clampRange(values, frame->width, frame->height, r)) {
            System::Log::scriptW(scriptName().c_str(), L"%s", L"invalid framebuffer range");
            return 0;
        }
        std::shared_ptr<Media::ResourceBuffer> whole = frame->createResourceBuffer(true);
        // The range's size goes first and its corner follows negated: a range at (100, 50) passes
        // -100 and -50.
        run.setObjectImage(whole->createSubBuffer(r[2], r[3], -r[0], -r[1]));
        return 0;
    }
    if (type == "tempbuffer") {
        Render::ResourceCache* cache = target.resourceCache;
        std::shared_ptr<Media::ResourceBuffer> temp = cache ? cache->find("tempbuffer") : nullptr;
        // The buffer exists once setoption has made it as a draw target with a size. Its absence
        // raises an error in the script, whereas a missing frame buffer above is passed over.
        if (!temp) return error = Raise::kTempNotExist, 0;
        // The whole buffer is the default range, so it goes through the same clamping as a range
        // the script gives.
        double values[4] = {0, 0, double(temp->width), double(temp->height)};
        if (count >= 4)
            for (int i = 0; i < 4; ++i) values[i] = argNumber(state, first + i, 0);
        int32_t r[4];
        if (!clampRange(values, temp->width, temp->height, r)) {
            System::Log::scriptW(scriptName().c_str(), L"%s", L"invalid tempbuffer range");
            return 0;
        }
        run.setObjectImage(temp->createSubBuffer(r[2], r[3], -r[0], -r[1]));
        return 0;
    }
    if (type == "layer") {
        const int64_t n = int64_t(argNumber(state, first, 0));
        const bool filters = count >= 2 && lua().lua_toboolean(state, first + 1);
        // The number is kept in 64 bits until its range is known, so a value beyond 32 bits finds
        // no object instead of wrapping round to some other layer.
        std::shared_ptr<Edit::Object> object = n >= 1 && n <= INT32_MAX ? layerVideoObject(target, int32_t(n)) : nullptr;
        // An object can lend its image only if its first effect is an input. Otherwise no image is
        // set, and the script sees no error.
        if (!object || object->effects[0]->kind != Effect::kKindInput) {
            run.setObjectImage(nullptr);
            return 0;
        }
        // The other object is rendered through a copy, so `target` goes on pointing to the object
        // whose script is running.
        Render::RenderObject copy = target;
        copy.setObject(object);
        Render::Buffer image = object->effects[0]->inputVideo(copy);
        // Starts at 1 because effect 0 is the input that made the image. Without the flag no
        // filter runs, and an image lost on the way ends the loop. Disabled effects, other kinds
        // and filters without video are passed over.
        for (size_t i = 1; filters && image && i < object->effects.size(); ++i) {
            auto& effect = *object->effects[i];
            if (effect.kind == Effect::kKindFilter && !effect.disable &&
                (effect.media == Effect::kMediaVideo || effect.media == Effect::kMediaBoth))
                image = effect.filterVideo(copy, std::move(image));
        }
        // The script gets a copy of its own, so changes to its object image do not reach a buffer
        // that the other object's effects may still hold.
        run.setObjectImage(image ? Render::Buffer(image->clone()) : nullptr);
        return 0;
    }
    if (type == "movie") return loadMovie(state, run, target, first);
    if (type == "figure") return loadFigure(state, run, target, first, error);
    if (type == "before") {
        // The render walk hands the image over: it holds it no longer.
        run.setObjectImage(target.videoWorker ? std::move(target.videoWorker->previousObjectBuffer) : nullptr);
        return 0;
    }
    // Only a type word that isScriptLoadType accepts but no branch above handles gets here, since
    // typeOfValue gives nothing but handled types.
    error = Raise::kInvalidLoadType;
    return 0;
}

}  // namespace

TextDefaults& textDefaults() { return textDefaultsOfThread(); }
// Assigns fresh defaults to the calling thread's object only; other threads keep theirs.
void resetTextDefaults() { textDefaultsOfThread() = {}; }

int load(lua_State* state) {
    // luaL_checklstring raises on a wrong argument, so it runs before anything that needs a
    // destructor exists. The view points into Lua's own string, which stays alive while it is in
    // stack slot 1.
    const std::string_view first = lua().luaL_checklstring(state, 1, nullptr);
    Raise error = Raise::kNone;
    int results = 0;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        const bool typed = isScriptLoadType(first);
        // load("image", x) names its type and has its arguments from 2 on; load("a.png") has the
        // type worked out from the value, which is then itself argument 1.
        const std::string type = typed ? std::string(first) : typeOfValue(first);
        Render::RenderObject& target = run.getRenderVideoTarget();
        // Reset before the loader runs, so the placement and alpha start afresh even when the load
        // then fails or keeps the old image.
        target.baseView.resetPlacement();
        target.baseView.alpha = 1;
        results = runLoader(state, run, target, type, typed ? 2 : 1, error);
        // An error leaves before the two calls below, so they run just for loads that raised none,
        // including those that kept the old image.
        if (error != Raise::kNone) return 0;
        run.setObjectVariables();
        run.dropSnapshot();
        return results;
    });
    // Raised only after protect has returned, when the strings and buffers of the body are already
    // destroyed.
    if (status < 0) return raiseFailure(state);
    if (error != Raise::kNone) return raise(state, error);
    return results;
}

int setfont(lua_State* state) {
    const int count = lua().lua_gettop(state);
    // The checks below can leave by a jump at any argument, so the name stays Lua's plain pointer
    // and no C++ string is alive meanwhile.
    const char* name = lua().luaL_checklstring(state, 1, nullptr);
    TextDefaults& d = textDefaultsOfThread();
    // Each optional argument is taken only when it is present, and otherwise keeps its former
    // setting. Unlike in load(), nil does not skip a checked number: the check raises an error.
    if (count >= 2) d.size = float(lua().luaL_checknumber(state, 2));
    if (count >= 3) d.decoration = std::clamp<int32_t>(int32_t(lua().luaL_checkinteger(state, 3)), 0, 6);
    if (count >= 4) d.colour1 = colourOf(int64_t(lua().luaL_checkinteger(state, 4)), 1);
    if (count >= 5) d.colour2 = colourOf(int64_t(lua().luaL_checkinteger(state, 5)), 1);
    if (count >= 6) d.bold = lua().lua_toboolean(state, 6) != 0;
    if (count >= 7) d.italic = lua().lua_toboolean(state, 7) != 0;
    if (count >= 8) d.letterSpacing = float(lua().luaL_checknumber(state, 8));
    if (count >= 9) d.lineSpacing = float(lua().luaL_checknumber(state, 9));
    // Stored after the last check, so an argument error leaves the former font. Settings taken
    // before the faulty argument have changed by then.
    d.font = System::fromUtf8(name);
    return 0;
}

int getoption(lua_State* state) {
    const std::string_view name = lua().luaL_checklstring(state, 1, nullptr);
    Raise error = Raise::kNone;
    int results = 0;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        if (name == "track_mode") {
            // lua_isnumber also accepts a text that reads as a number, so "2" is passed on as
            // numeric just like 2.
            const bool numeric = lua().lua_isnumber(state, 2);
            Effect::EffectItemNumber* item = findTrackItem(run, argText(state, 2), numeric);
            if (!item) return error = Raise::kInvalidTrack, 0;
            // No movement at all and the movement of this name both give the number 0; another one
            // gives its name as text, so the script can tell by the type.
            if (!item->movement || item->movement->name == L"移動無し")
                lua().lua_pushinteger(state, 0);
            else
                lua().lua_pushstring(state, System::toUtf8(item->movement->name).c_str());
            // The count goes into the captured variable as well, because that is what getoption
            // returns after protect has ended.
            return results = 1;
        }
        if (name == "section_num") {
            const Render::RenderObject* context = run.context();
            // Without an object the answer is 1.
            lua().lua_pushinteger(state, context && context->object ? context->object->sectionCount() : 1);
            return results = 1;
        }
        if (name == "multi_object") {
            // True for a count other than 1, which includes 0.
            lua().lua_pushboolean(state, run.getRenderVideoTarget().pieceCount != 1);
            return results = 1;
        }
        if (name == "camera_mode") {
            lua().lua_pushboolean(state, run.getRenderVideoTarget().baseView.cameraObject != nullptr);
            return results = 1;
        }
        if (name == "camera_param") {
            Effect::CameraControl* camera = cameraOf(run.getRenderVideoTarget());
            if (!camera) return error = Raise::kNoCamera, 0;
            // The script gets a table filled from a copy, so changing it does nothing to the
            // camera until it is handed to setoption.
            pushCameraView(state, camera->view);
            return results = 1;
        }
        if (name == "gui") {
            lua().lua_pushboolean(state, publishesAnchors(run, run.getRenderVideoTarget()));
            return results = 1;
        }
        if (name == "script_name") {
            const int64_t n = lua().lua_gettop(state) >= 2 ? int64_t(lua().lua_tointeger(state, 2)) : 0;
            const bool skipDisabled = lua().lua_gettop(state) >= 3 && lua().lua_toboolean(state, 3);
            lua().lua_pushstring(state, System::toUtf8(scriptNameAt(run, n, skipDisabled)).c_str());
            return results = 1;
        }
        // An unknown name raises an error here, since the script is waiting for a value; setoption
        // only logs one.
        return error = Raise::kInvalidGetOption, 0;
    });
    if (status < 0) return raiseFailure(state);
    if (error != Raise::kNone) return raise(state, error);
    return results;
}

int setoption(lua_State* state) {
    const std::string_view name = lua().luaL_checklstring(state, 1, nullptr);
    Raise error = Raise::kNone;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        const bool numberValue = lua().lua_type(state, 2) == Lua::kNumber;  // before the text form replaces it
        const std::string value = argText(state, 2);
        if (name == "focus_mode") {
            // This only switches the mode on; another value is ignored and does not switch it off.
            if (value == "fixed_size") run.getRenderVideoTarget().fixedSizeAnchor = 1;
        } else if (name == "drawtarget" || name == "dst") {
            Render::RenderObject& target = run.getRenderVideoTarget();
            if (value == "tempbuffer" || value == "tmp") {
                Render::ResourceCache* cache = target.resourceCache;
                // With a width and a height the buffer is fetched or made, and cleared to
                // transparent. Without them the existing one is used with its content kept, so a
                // script can return to it and draw on.
                if (cache && lua().lua_gettop(state) >= 4) {
                    const double w = std::clamp(lua().lua_tonumber(state, 3), 1.0, 16384.0);
                    const double h = std::clamp(lua().lua_tonumber(state, 4), 1.0, 16384.0);
                    run.drawTarget = cache->getOrCreate("tempbuffer", uint32_t(w), uint32_t(h));
                    run.drawTarget->clear(0, 0, 0, 0);
                } else {
                    // If no buffer was made yet this stores null, the same state that
                    // "framebuffer" sets below.
                    run.drawTarget = cache ? cache->find("tempbuffer") : nullptr;
                }
            } else if (value == "framebuffer" || value == "frm") {
                run.drawTarget.reset();
            } else {
                error = Raise::kInvalidDrawTarget;
            }
        } else if (name == "blend") {
            Render::RenderObject& target = run.getRenderVideoTarget();
            if (numberValue) {
                // A number is bounded: 30 becomes 23 and -1 becomes 0. argText has turned the slot
                // into text by now, and lua_tointeger converts it back. A word without a blend
                // mode raises an error instead.
                target.baseView.blend = std::clamp<int32_t>(int32_t(lua().lua_tointeger(state, 2)), 0, 23);
            } else {
                const int32_t mode = System::Table::blendKeyword(value);
                if (mode < 0) return error = Raise::kInvalidBlend, 0;
                target.baseView.blend = mode;
            }
        } else if (name == "culling") {
            run.getRenderVideoTarget().baseView.culling = lua().lua_tointeger(state, 2) != 0;
        } else if (name == "billboard") {
            run.getRenderVideoTarget().baseView.billboard = int32_t(lua().lua_tointeger(state, 2));
        } else if (name == "draw_state") {
            run.drewToFrame = lua().lua_toboolean(state, 2) != 0;
        } else if (name == "camera_param") {
            Effect::CameraControl* camera = cameraOf(run.getRenderVideoTarget());
            if (!camera) return error = Raise::kNoCamera, 0;
            // Writes into the camera's own view, not a copy. Fields left out of the table become
            // 0, so a script that wants to change one value should start from the table getoption
            // gives. A value that is no table changes nothing.
            if (lua().lua_type(state, 2) == Lua::kTable) readCameraView(state, 2, camera->view);
        } else if (name == "sampler") {
            ID3D11SamplerState* sampler = nullptr;
            // An empty or missing name passes this test and stores a null sampler, which takes
            // back an earlier choice.
            if (!value.empty() && !samplerNamed(value, sampler)) return error = Raise::kInvalidSampler, 0;
            run.getRenderVideoTarget().baseView.sampler = sampler;
        } else if (name != "antialias" && name != "shadow") {
            // An unknown name is logged and the script runs on. "antialias" and "shadow" are
            // accepted without a message and change nothing.
            System::Log::scriptW(scriptName().c_str(), L"invalid set option name=%s",
                                 System::fromUtf8(std::string(name)).c_str());
        }
        return 0;
    });
    if (status < 0) return raiseFailure(state);
    // For kNone this returns 0, which tells Lua that there are no results; a real error does not
    // come back from here.
    return raise(state, error);
}

}  // namespace Plugin::ScriptFunctions
