// The functions through which a script reaches the rest of the effect system: filters run by
// name (or the rest of the object's own chain), and values of this or another object at any time.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "media/ResourceBuffer.h"
#include "project/LayerObjectList.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "script/ScriptEffect.h"
#include "script/ScriptFunctionSupport.h"

namespace Plugin::ScriptFunctions {
namespace {

// Dereferences the pointer at each call, so currentLuaApi must be set before any function here
// runs.
const LuaApi& lua() { return *currentLuaApi; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Runs filter over the run's object image the way a chain would, with the frame-filter flag
// cleared, and hands the script the object's new fields.
template <class Filter>
void filterObjectImage(ScriptPluginInstance& run, Render::RenderObject& target, Filter&& filter) {
    run.getObjectVariables();
    const uint8_t saved = target.filterObjectMode;
    target.filterObjectMode = 0;
    // Puts the flag back when the filter throws; on the normal path the line after the filter has
    // already done so, and the destructor just writes the same value again.
    struct Restore {
        Render::RenderObject& target;
        uint8_t flag;
        ~Restore() { target.filterObjectMode = flag; }
    } restore{target, saved};
    // The image is taken out of the run before the filter gets it, so a filter that throws leaves
    // setObjectImage uncalled.
    run.setObjectImage(filter(run.takeObjectImage()));
    target.filterObjectMode = saved;
    run.setObjectVariables();
}

// False for a missing buffer as well as for one with a zero side; effect() then returns without
// running anything.
bool hasPicture(const ScriptPluginInstance& run) {
    const auto& image = run.objectImage();
    return image && image->width > 0 && image->height > 0;
}

// Sets the parameters of pairs (2k, 2k+1) on a new effect; unknown names are logged and skipped.
void setEffectParameters(lua_State* state, Effect::EffectBase& effect, const std::wstring& effectName) {
    const int count = lua().lua_gettop(state);
    // A trailing name without a value is ignored: with four arguments only the pair (2, 3) is
    // read.
    for (int k = 2; k + 1 <= count; k += 2) {
        // The type has to be read before lua_tolstring below, which turns a number on the stack
        // into a string in place.
        const bool numeric = lua().lua_type(state, k + 1) == Lua::kNumber;
        const std::string key = lua().lua_tolstring(state, k, nullptr);
        const std::string value = lua().lua_tolstring(state, k + 1, nullptr);
        // The item's current name is tried first; findOldScriptItem is only asked when that finds
        // nothing.
        if (Effect::EffectItem* item = effect.findItem(System::fromUtf8(key))) {
            if (numeric)
                item->fromNumber(value);
            else
                item->fromString(value);
        } else if (Effect::EffectItem* legacy = effect.findOldScriptItem(key)) {
            legacy->fromTboParameter(value, key, effect.name, numeric);
        } else {
            System::Log::scriptW(scriptName().c_str(), L"invalid filter effect param. effect=%s param=%s",
                                 effectName.c_str(), System::fromUtf8(key).c_str());
        }
    }
}

// Creates the effect by name, sets its parameters from the stack, then runs it on the object
// image. The arguments must have passed the checks in effect(), since the lua_tolstring results
// are used without a null test.
void applyNamedEffect(lua_State* state, ScriptPluginInstance& run, Render::RenderObject& target) {
    const std::wstring name = System::fromUtf8(lua().lua_tolstring(state, 1, nullptr));
    auto* effects = System::Singleton<Effect::EffectService>::instance();
    std::shared_ptr<Effect::EffectBase> effect = effects ? effects->createEffect(name) : nullptr;
    // Only filters that handle video may run here; for anything else the name is logged, the image
    // stays as it was and the script goes on without an error.
    if (!effect || effect->kind != Effect::kKindFilter ||
        (effect->media != Effect::kMediaVideo && effect->media != Effect::kMediaBoth)) {
        System::Log::scriptW(scriptName().c_str(), L"invalid filter effect. effect=%s", name.c_str());
        return;
    }
    setEffectParameters(state, *effect, name);
    filterObjectImage(run, target, [&](Render::Buffer image) { return effect->filterVideo(target, std::move(image)); });
}

// ---- obj.getvalue

enum class ValueResult { kNone, kPushed, kInvalidTarget };

// The rate is a fraction: 30000 over 1001 gives about 29.97. Without a scene, or with a scale that
// is not positive, 30 is used, which also avoids a division by zero.
double framesPerSecond(const Render::RenderObject& context) {
    const Edit::Scene* scene = context.scene;
    return scene && scene->videoScale > 0 ? double(scene->videoRate) / scene->videoScale : 30.0;
}

// Moves the copy to t seconds from the object's start, its end (section < 0) or a section's start.
void moveInTime(lua_State* state, Render::RenderObject& copy, int timeArgument) {
    const int count = lua().lua_gettop(state);
    // Without a time argument the copy stays at the moment being rendered.
    if (count < timeArgument || !copy.object) return;
    const Edit::Object& object = *copy.object;
    const double t = lua().lua_tonumber(state, timeArgument);
    // With a start of 100, 30 frames per second and t = 2, the position is frame 160.
    double position = object.start + t * framesPerSecond(copy);
    if (count > timeArgument) {
        const int64_t section = int64_t(lua().lua_tointeger(state, timeArgument + 1));
        const int32_t length = object.end - object.start;
        // Sections count from 1 and their entries are offsets from the object's start; 0 adds
        // nothing. With sections {30, 60} and a length of 89, section 2 adds 60, while section 3
        // and any negative section add 89.
        if (section < 0)
            position += length;
        else if (section > 0)
            position += section <= int64_t(object.sections.size()) ? object.sections[size_t(section - 1)] : length;
    }
    // The time keeps its fraction while the frame drops it. The section data is then recomputed
    // from both, otherwise it would still describe the old moment.
    copy.time = position;
    copy.frame = int32_t(position);
    Render::RenderObject::setSectionTime(copy.section, object, copy.frame, copy.time);
}

// Only the first effect decides, and a disabled input counts as no input.
bool isVideoInput(const Edit::Object& object) {
    if (object.effects.empty()) return false;
    const Effect::EffectBase& first = *object.effects[0];
    return first.kind == Effect::kKindInput && !first.disable &&
           (first.media == Effect::kMediaVideo || first.media == Effect::kMediaBoth);
}

// Reads "N" of "layerN[.target]"; false for a number text without leading digits or out of range.
bool parseLayerNumber(std::string_view text, int32_t& layer, std::string_view& rest, bool& dotted) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    // The number ends at a dot or a control character. The cast keeps UTF-8 bytes from 0x80 up
    // from comparing as negative values and ending it early.
    size_t end = i;
    while (end < text.size() && text[end] != '.' && static_cast<unsigned char>(text[end]) >= 0x20) ++end;
    // "layer2.x" arrives as "2.x" and gives the number "2" and the rest "x"; "2" alone is not
    // dotted and leaves the rest empty.
    dotted = end < text.size() && text[end] == '.';
    rest = dotted ? text.substr(end + 1) : std::string_view();
    std::string_view number = text.substr(i, end - i);
    while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
    size_t j = 0;
    bool negative = false;
    if (j < number.size() && (number[j] == '+' || number[j] == '-')) negative = number[j++] == '-';
    if (j >= number.size() || !isDigit(number[j])) return false;
    int64_t value = 0;
    // Reading stops at the first character that is not a digit, so "12abc" gives 12.
    for (; j < number.size() && isDigit(number[j]); ++j) {
        value = value * 10 + (number[j] - '0');
        // One more than INT_MAX is let through because -2147483648 is valid; the range test after
        // the sign is applied refuses the positive case. Leaving early also keeps the 64-bit value
        // from overflowing on long input.
        if (value > int64_t(INT_MAX) + 1) return false;
    }
    value = negative ? -value : value;
    if (value < INT_MIN || value > INT_MAX) return false;
    layer = int32_t(value);
    return true;
}

// Pushes exactly one number for a known target; otherwise pushes nothing and clears known.
void pushPlacement(lua_State* state, std::string_view target, const Effect::OutputView& v, bool& known) {
    const struct {
        const char* name;
        float value;
    } fields[] = {{"x", v.x},   {"y", v.y},   {"z", v.z},   {"rx", v.rx}, {"ry", v.ry},     {"rz", v.rz},
                  {"sx", v.sx}, {"sy", v.sy}, {"sz", v.sz}, {"cx", v.cx}, {"cy", v.cy},     {"cz", v.cz},
                  {"alpha", v.alpha}};
    for (const auto& field : fields)
        if (target == field.name) {
            lua().lua_pushnumber(state, double(field.value));
            return;
        }
    if (target == "zoom") {
        // The largest of the three scales as a percentage: 1, 1.5 and 1 give 150.
        lua().lua_pushnumber(state, 100.0 * double(std::max({v.sx, v.sy, v.sz})));
        return;
    }
    if (target == "aspect") {
        float aspect = 0;
        // Positive when the object is stretched vertically, negative when horizontally: sx 1, sy 2
        // gives 0.5 and sx 2, sy 1 gives -0.5. The larger scale is the divisor, and the test
        // ensures it is above zero.
        if (v.sx > 0 || v.sy > 0) aspect = v.sy > v.sx ? 1.0f - v.sx / v.sy : v.sy / v.sx - 1.0f;
        lua().lua_pushnumber(state, double(aspect));
        return;
    }
    known = false;
}

// Resolves the target in a fixed order: scenechange, a track item, a layer prefix, then time,
// frame and placement names. Object and time changes are made on a copy of the render context, so
// the running render is not moved.
ValueResult getObjectValue(lua_State* state, ScriptPluginInstance& run) {
    // The string check in getvalue has already turned a number argument into text, so lua_isnumber
    // is what still recognises it. A string such as "1" counts as a number too.
    const bool numeric = lua().lua_type(state, 1) == Lua::kNumber || lua().lua_isnumber(state, 1);
    // The view points into the Lua string, so the argument must stay on the stack while target is
    // in use.
    std::string_view target = lua().lua_tolstring(state, 1, nullptr);
    if (target == "scenechange") {
        lua().lua_pushnumber(state, double(run.sceneChangeProgress));
        return ValueResult::kPushed;
    }
    Effect::EffectItemNumber* item = findTrackItem(run, target, numeric);
    const Render::RenderObject* context = run.context();
    if (!context) throw System::makeException("Plugin::ScriptPluginInstance::getRenderVideoTarget", "not effect script.");
    Render::RenderObject copy = *context;

    if (!item && target.substr(0, 5) == "layer") {
        int32_t layer = 0;
        std::string_view rest;
        bool dotted = false;
        if (!parseLayerNumber(target.substr(5), layer, rest, dotted)) {
            System::Log::scriptW(scriptName().c_str(), L"%s", L"invalid layer parameter");
            return ValueResult::kNone;
        }
        // The layer is searched at the current frame, because moveInTime has not run yet; the
        // requested time only applies within the object found.
        std::shared_ptr<Edit::Object> object = layerVideoObject(copy, layer);
        if (!dotted) {
            // A bare "layerN" asks whether a video object is there, while the dotted form goes on
            // with the rest as the target on that object.
            lua().lua_pushboolean(state, object != nullptr);
            return ValueResult::kPushed;
        }
        if (!object) return ValueResult::kNone;
        copy.setObject(object);
        target = rest;
    } else if (!item && copy.object && !copy.object->effects.empty() &&
               copy.object->effects[0]->kind != Effect::kKindInput && copy.targets && !copy.targets->empty()) {
        copy.setObject(copy.targets->front());
    }

    // Must come after the object has been switched, since the time is counted from the start, end
    // and sections of copy.object.
    moveInTime(state, copy, 2);
    const Edit::Object* object = copy.object.get();
    if (item) {
        // Narrowed to float first, so the script sees single precision; the item form in
        // getItemValue pushes its value without this step.
        lua().lua_pushnumber(state, double(float(item->getValue(copy))));
        return ValueResult::kPushed;
    }
    if (target == "time") {
        // Seconds since the object's start, after any time arguments: frame 160 of an object
        // starting at 100 is 2 at 30 frames per second.
        lua().lua_pushnumber(state, object ? (copy.time - object->start) / framesPerSecond(copy) : 0.0);
        return ValueResult::kPushed;
    }
    if (target == "frame_s" || target == "frame_e") {
        lua().lua_pushinteger(state, object ? (target == "frame_s" ? object->start : object->end) : 0);
        return ValueResult::kPushed;
    }
    Effect::OutputView view;
    // These defaults are what the script receives when there is no object, no video input or no
    // second effect to fill the view.
    view.resetPlacement();
    view.alpha = 1;
    if (object && isVideoInput(*object) && object->effects.size() > 1) object->effects[1]->getOutputView(view, copy);
    bool known = true;
    pushPlacement(state, target, view, known);
    return known ? ValueResult::kPushed : ValueResult::kInvalidTarget;
}

// The item form: an item of any effect of the current object, by effect name and label.
ValueResult getItemValue(lua_State* state, ScriptPluginInstance& run) {
    std::wstring effectName = System::fromUtf8(lua().lua_tolstring(state, 1, nullptr));
    const std::wstring label = System::fromUtf8(lua().lua_tolstring(state, 2, nullptr));
    int32_t skip = 0;
    // "Name:2" looks up "Name" with a skip of 2. When the part after the last colon is not a whole
    // number from 0 to INT_MAX, the colon stays part of the name.
    const size_t colon = effectName.rfind(L':');
    if (colon != std::wstring::npos) {
        int64_t n = 0;
        if (Effect::tryParseWholeInt(System::toUtf8(effectName.substr(colon + 1)), n) && n >= 0 && n <= INT_MAX) {
            skip = int32_t(n);
            effectName.resize(colon);
        }
    }
    const Render::RenderObject* context = run.context();
    if (!context || !context->object) return ValueResult::kNone;
    Effect::EffectItem* item = context->object->findItem(effectName, label, skip);
    if (!item || item->type > 198) return ValueResult::kNone;
    if (item->type == Effect::kItemNumber) {
        auto* number = dynamic_cast<Effect::EffectItemNumber*>(item);
        Render::RenderObject copy = run.getRenderVideoTarget();
        if (!number) return ValueResult::kNone;
        // The label takes the second slot here, so time and section are arguments 3 and 4. They
        // matter to number items only; other items are pushed as text without them.
        moveInTime(state, copy, 3);
        lua().lua_pushnumber(state, number->getValue(copy));
        return ValueResult::kPushed;
    }
    lua().lua_pushstring(state, item->toString().c_str());
    return ValueResult::kPushed;
}

}  // namespace

Effect::EffectItemNumber* findTrackItem(ScriptPluginInstance& run, std::string_view target, bool numeric) {
    const bool track = target.substr(0, 6) == "track.";
    if (!numeric && !track) return nullptr;
    const std::string_view rest = track ? target.substr(6) : target;
    // "track.0" and the number 0 both look up "track0", while "track.size" looks up "@local size".
    // An item of another type gives null.
    const std::string key = !rest.empty() && isDigit(rest[0]) ? "track" + std::string(rest)
                                                              : "@local " + std::string(rest);
    Effect::EffectItem* item = run.getEffect().findParameter(key);
    return item && item->type == Effect::kItemNumber ? dynamic_cast<Effect::EffectItemNumber*>(item) : nullptr;
}

std::shared_ptr<Edit::Object> layerVideoObject(const Render::RenderObject& context, int32_t layer) {
    const Edit::Scene* scene = context.scene;
    // Layers count from 1 for scripts and from 0 in the scene, so the valid range ends at
    // lastLayer + 1 and must also lie within the scene's layer count.
    if (!scene || layer < 1 || layer - 1 > scene->lastLayer || layer - 1 >= scene->layerCount()) return nullptr;
    const Edit::LayerObjectList& list = scene->getLayerObjectList(layer - 1);
    if (list.layer->hide) return nullptr;
    const auto& found = list.getObjectAtFrame(context.frame);
    return found && isVideoInput(*found) ? found : nullptr;
}

// Walks n effects from the running script along its object's chain, backwards for negative n; 0 is
// the script itself. Leaving the chain, or landing on something other than a script filter, gives
// an empty name.
std::wstring scriptNameAt(ScriptPluginInstance& run, int64_t n, bool skipDisabled) {
    Effect::ScriptEffect& self = run.getEffect();
    const Render::RenderObject* context = run.context();
    if (!context || !context->object) return {};
    const auto& chain = context->object->effects;
    auto at = std::find_if(chain.begin(), chain.end(), [&](const auto& e) { return e.get() == &self; });
    if (at == chain.end()) return {};
    int64_t index = at - chain.begin();
    const int64_t step = n < 0 ? -1 : 1;
    for (int64_t left = n < 0 ? -n : n; left > 0;) {
        index += step;
        if (index < 0 || index >= int64_t(chain.size())) return {};
        // Disabled effects are passed without being counted when skipDisabled is set. In the chain
        // A, B (disabled), C, self, n = -2 then reaches A; otherwise it reaches B.
        if (!skipDisabled || !chain[size_t(index)]->disable) --left;
    }
    const auto* found = dynamic_cast<const Effect::ScriptEffect*>(chain[size_t(index)].get());
    return found && found->kind == Effect::kKindFilter ? std::wstring(found->name) : std::wstring();
}

// With arguments, runs the named filter; without, the object's own chain relative to this script.
// The argument checks come before protect because a failing luaL_check call raises a Lua error and
// does not return.
int effect(lua_State* state) {
    const int count = lua().lua_gettop(state);
    if (count >= 1) lua().luaL_checklstring(state, 1, nullptr);
    for (int k = 2; k + 1 <= count; k += 2) {
        lua().luaL_checklstring(state, k, nullptr);
        // Numbers skip the string check, which would convert them in place and make
        // setEffectParameters treat them as text.
        if (lua().lua_type(state, k + 1) != Lua::kNumber) lua().luaL_checklstring(state, k + 1, nullptr);
    }
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        Render::RenderObject& target = run.getRenderVideoTarget();
        if (!hasPicture(run)) return 0;
        if (count >= 1) {
            applyNamedEffect(state, run, target);
            return 0;
        }
        Effect::ScriptEffect& self = run.getEffect();
        // While filterObjectMode is set the call without arguments does nothing; the named form
        // above is not held back by it.
        if (target.filterObjectMode) return 0;
        filterObjectImage(run, target,
                          [&](Render::Buffer image) { return target.filterVideo(std::move(image), &self, nullptr); });
        return 0;
    });
    // The error is raised only after protect has returned, when the objects of the callback are
    // already gone.
    return status < 0 ? raiseFailure(state) : 0;
}

int filter(lua_State* state) { return lua().luaL_error(state, "unsupported"); }

int getvalue(lua_State* state) {
    lua().luaL_checklstring(state, 1, nullptr);
    const int count = lua().lua_gettop(state);
    // The second argument picks the form: missing or numeric, even as a string like "2", means the
    // object form with time and section; any other value must be an item's label.
    const bool itemForm = count >= 2 && !lua().lua_isnumber(state, 2);
    if (itemForm) {
        lua().luaL_checklstring(state, 2, nullptr);
        if (count >= 3) lua().luaL_checknumber(state, 3);
        if (count >= 4) lua().luaL_checkinteger(state, 4);
    } else {
        if (count >= 2) lua().luaL_checknumber(state, 2);
        if (count >= 3) lua().luaL_checkinteger(state, 3);
    }
    // Kept outside the callback because protect's own return value only carries the status.
    ValueResult result = ValueResult::kNone;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        result = itemForm ? getItemValue(state, run) : getObjectValue(state, run);
        return 0;
    });
    if (status < 0) return raiseFailure(state);
    if (result == ValueResult::kInvalidTarget) return lua().luaL_error(state, "invalid get value target");
    // kNone returns no values, so an assignment in the script gets nil rather than an error.
    return result == ValueResult::kPushed ? 1 : 0;
}

}  // namespace Plugin::ScriptFunctions
