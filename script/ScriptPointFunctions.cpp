// obj.getpoint: what a movement script reads of the number item whose value it computes (values
// at its section points, parameters, flags, section times, time-control easing, link group).
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "effect/AnchorList.h"
#include "effect/EffectItemNumber.h"
#include "project/Scene.h"
#include "project/LayerObjectList.h"
#include "render/RenderObject.h"
#include "script/ScriptEffect.h"
#include "script/ScriptFunctionSupport.h"

namespace Plugin::ScriptFunctions {
namespace {

// Looked up at each use, so currentLuaApi must be set before a function here runs.
const LuaApi& lua() { return *currentLuaApi; }

// Errors getPoint reports to its caller instead of raising them, because a Lua error leaves the
// function at once; getpoint raises them after getPoint has returned and its locals are gone.
enum class Raise { kNone, kNoParam, kTimeControl, kTarget };

double framesPerSecond(const Render::RenderObject& context) {
    const Edit::Scene* scene = context.scene;
    return scene && scene->videoScale > 0 ? double(scene->videoRate) / scene->videoScale : 30.0;
}

// Returns how many values it pushed, as Lua expects of a function, or 0 with error set.
int getPoint(lua_State* state, ScriptPluginInstance& run, Raise& error) {
    // Called only for its exception, which stops a run that has no movement before the item is
    // read.
    run.getMovement();
    const Effect::EffectItemNumber& item = run.getEffectItem();
    const Render::RenderObject& context = *run.context();
    const int count = lua().lua_gettop(state);
    const double first = context.object ? context.object->start : 0, last = context.object ? context.object->end : 0;
    const double fps = framesPerSecond(context);

    // Tests the actual type, so the string "1" is taken as a target name and not as an index.
    if (lua().lua_type(state, 1) == Lua::kNumber) {
        const int32_t index = int32_t(lua().lua_tointeger(state, 1));
        if (count < 2) {
            lua().lua_pushnumber(state, item.valueAt(index));
            return 1;
        }
        const int32_t offset = int32_t(lua().lua_tointeger(state, 2));
        const int64_t values = count >= 3 ? int64_t(lua().lua_tointeger(state, 3)) : 1;
        // Arguments 0, 1, 3 push the values at index 0 for the linked offsets 1, 2 and 3. A count
        // of zero or less pushes nothing, and the result is then held at 0.
        for (int64_t i = 0; i < values; ++i)
            lua().lua_pushnumber(state, item.getLinkedItem(offset + int32_t(i)).valueAt(index));
        return int(std::max<int64_t>(values, 0));
    }
    const std::string_view target = lua().lua_tolstring(state, 1, nullptr);
    if (target == "index") {
        lua().lua_pushnumber(state, item.getSectionTime(context, context.time));
        return 1;
    }
    if (target == "num") {
        lua().lua_pushinteger(state, LuaInteger(item.values.size()));
        return 1;
    }
    if (target == "param") {
        const auto& params = item.movementParams();
        // An item without parameters is an error for the script, not an empty result.
        if (params.empty()) return error = Raise::kNoParam, 0;
        for (double p : params) lua().lua_pushnumber(state, p);
        return int(params.size());
    }
    if (target == "accelerate" || target == "decelerate") {
        lua().lua_pushboolean(state, (item.flags & (target == "accelerate" ? 1u : 2u)) != 0);
        return 1;
    }
    // Seconds from the object's start: of the current frame, or of a section point when an index
    // follows.
    if (target == "time") {
        double frame = context.time;
        if (count >= 2) {
            const int64_t index = int64_t(lua().lua_tointeger(state, 2));
            const int64_t points = int64_t(item.values.size());
            const auto& sections = context.object ? context.object->sections : std::vector<int32_t>();
            // Sections hold frames relative to the start. With start 100, sections {30}, three
            // values and 30 fps, index 1 is frame 130, or 1 second. Indexes outside the points
            // fall on the first or last frame.
            if (index <= 0)
                frame = first;
            else if (index < points - 1)
                frame = index - 1 < int64_t(sections.size()) ? first + sections[size_t(index - 1)] : last + 1;
            else
                frame = last;
        }
        lua().lua_pushnumber(state, (frame - first) / fps);
        return 1;
    }
    if (target == "timecontrol") {
        const std::string_view option = count >= 2 ? lua().lua_tolstring(state, 2, nullptr) : "";
        double c = run.getTargetSection().ratio;
        const double length = (last - first) / fps;
        // A third argument is a time in seconds that replaces the section's ratio. In an object 2
        // seconds long, 0.5 becomes 0.25; times outside are clamped, and a zero length gives 0
        // instead of a division by zero.
        if (count >= 3) c = length > 0 ? std::clamp(lua().lua_tonumber(state, 3) / length, 0.0, 1.0) : 0.0;
        const double eased = item.applyEasingCurve(c);
        // The eased ratio is returned as it is, as seconds, or as a section position. With a
        // length of 2 seconds an eased 0.5 gives 0.5 or 1. A missing or unknown option is an
        // error.
        if (option == "value") {
            lua().lua_pushnumber(state, eased);
        } else if (option == "time") {
            lua().lua_pushnumber(state, eased * length);
        } else if (option == "index") {
            lua().lua_pushnumber(state, item.getSectionTime(context, first + (last - first) * eased));
        } else {
            return error = Raise::kTimeControl, 0;
        }
        return 1;
    }
    if (target == "framerate") {
        lua().lua_pushnumber(state, fps);
        return 1;
    }
    if (target == "link") {
        // An item outside a linked group counts as a group of one, so the script gets 0 and 1.
        int64_t position = 0, size = 1;
        if (item.group && item.group->linked && !item.group->items.empty()) {
            const auto& members = item.group->items;
            const auto own = std::find(members.begin(), members.end(), &item);
            size = int64_t(members.size());
            position = own == members.end() ? 0 : (own - members.begin()) % size;
        }
        lua().lua_pushinteger(state, LuaInteger(position));
        lua().lua_pushinteger(state, LuaInteger(size));
        return 2;
    }
    return error = Raise::kTarget, 0;
}

// What obj.setanchor read from its arguments.
struct AnchorRequest {
    bool fromTable = false;
    std::string source;  // a variable's name or "track"; empty for a table
    // Number of points, not of coordinates. The script may pass a negative number, so its users
    // clamp it to 0 before sizing anything.
    int64_t count = 0;
    size_t dimensions = 2;
    // Splits the points into two groups, the first half and the second.
    bool inout = false;
    // White unless "color" is given; with inout it is only the fallback for the colours in the
    // settings.
    uint32_t colour = 0xffffff;
    std::string style;  // "line", "loop", "star", "arm" or none
};

// Reads only the options; setAnchor fills in source and count. Unknown strings are passed over.
AnchorRequest readAnchorRequest(lua_State* state) {
    AnchorRequest request;
    const int top = lua().lua_gettop(state);
    // Options start at the third argument. "color" also consumes the argument after it, so the
    // index moves on inside the loop and the number is not looked at again.
    for (int i = 3; i <= top; ++i) {
        if (lua().lua_type(state, i) != Lua::kString) continue;
        const std::string_view option = lua().lua_tolstring(state, i, nullptr);
        if (option == "xyz") request.dimensions = 3;
        else if (option == "inout") request.inout = true;
        else if (option == "color" && i < top) request.colour = uint32_t(lua().lua_tointeger(state, ++i)) & 0xffffff;
        else if (option == "line" || option == "loop" || option == "star" || option == "arm") request.style = option;
    }
    return request;
}

// The largest number of section points among the track items the points use.
int64_t trackPointCount(const Effect::ScriptEffect& effect, size_t dimensions) {
    int64_t count = 0;
    for (size_t j = 0; j < dimensions; ++j)
        if (const Effect::EffectItemNumber* item = effect.getTrackItem(int(j)))
            count = std::max<int64_t>(count, int64_t(item->values.size()));
    return count;
}

// Track j's value at point i: stored per section point when the item keeps one per point, else
// its value where section i starts.
double trackValueAt(const Effect::EffectItemNumber& item, const Render::RenderObject& context, size_t i) {
    const auto& values = item.values;
    const Edit::Object* object = context.object.get();
    const size_t boundaries = object ? object->sections.size() : 0;
    // An item with fewer than two values does not change along the object, so its first value
    // serves for each point.
    if (i == 0 || values.size() < 2) return item.valueAt(0);
    if (i > boundaries) return item.valueAt(int32_t(values.size()) - 1);
    // The boundaries plus both ends make the points: sections {30, 60} have four. An item with
    // four values is read by index, while one with two values is computed at the boundary's frame.
    if (values.size() == boundaries + 2) return item.valueAt(int32_t(i));
    // i is between 1 and the number of boundaries here, so the object exists and the index is in
    // range.
    const int32_t start = object->start + object->sections[i - 1];
    return item.getValueAtFrame(context, start);
}

// The coordinates of the points, num x dimensions values, zero-padded.
std::vector<double> anchorValues(lua_State* state, const Effect::ScriptEffect& effect,
                                 const Render::RenderObject& context, const AnchorRequest& request) {
    std::vector<double> values;
    // Three points with "xyz" need 9 values. They lie point by point, so in two dimensions the y
    // of point 1 is at index 3.
    const size_t wanted = size_t(std::max<int64_t>(request.count, 0)) * request.dimensions;
    if (request.source == "track") {
        values.assign(wanted, 0.0);
        // A track that has no item leaves its coordinate at 0.
        for (size_t i = 0; i < size_t(std::max<int64_t>(request.count, 0)); ++i)
            for (size_t j = 0; j < request.dimensions; ++j)
                if (const Effect::EffectItemNumber* item = effect.getTrackItem(int(j)))
                    values[i * request.dimensions + j] = trackValueAt(*item, context, i);
        return values;
    }
    if (!request.fromTable) {
        values = effect.readTableItem(request.source);
    } else {
        // Setting the top to -2 pops the value and leaves the key, which lua_next needs to find
        // the next entry.
        for (lua().lua_pushnil(state); lua().lua_next(state, 1); lua().lua_settop(state, -2))
            values.push_back(lua().lua_tonumber(state, -1));
    }
    // Noted before the resize, which hides whether values were missing. The resize also cuts off
    // values beyond the wanted number.
    const bool grew = values.size() < wanted;
    values.resize(wanted, 0.0);
    // The script's own table of that name sees the padded list too.
    if (grew && !request.fromTable) {
        // A global of that name that is not a table is left alone.
        lua().lua_getfield(state, Lua::kGlobalsIndex, request.source.c_str());
        if (lua().lua_type(state, -1) == Lua::kTable)
            for (size_t i = 0; i < values.size(); ++i) {
                lua().lua_pushnumber(state, values[i]);
                // Lua lists start at 1. The call pops the number, so the table is back on top for
                // the next round.
                lua().lua_rawseti(state, -2, int(i + 1));
            }
        // Pops what lua_getfield pushed, table or not, so the stack is as it was before.
        lua().lua_settop(state, -2);
    }
    return values;
}

uint32_t styleColour(const char* key, uint32_t fallback) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? System::colorToRGB(settings->color().findValue(key).toRGBA()) : fallback;
}

// Adds a handle for each point of a named source, then the lines of the chosen style. Handles and
// lines share one matrix, so they stay together on screen.
void publishAnchors(lua_State* state, ScriptPluginInstance& run, Render::RenderObject& target,
                    const std::shared_ptr<Effect::EffectBase>& self, const AnchorRequest& request) {
    Effect::ScriptEffect& effect = run.getEffect();
    const std::vector<double> values = anchorValues(state, effect, target, request);
    const size_t count = size_t(std::max<int64_t>(request.count, 0)), dims = request.dimensions;
    std::vector<Effect::Vector4> points(count);
    // There are at least two dimensions, so x and y are in range; a flat point gets z 0.
    for (size_t k = 0; k < count; ++k)
        points[k] = {float(values[k * dims]), float(values[k * dims + 1]), dims == 3 ? float(values[k * dims + 2]) : 0.0f, 1};
    // With a parent, the points are placed by the parent's view and not by the target's own.
    Render::RenderObject& placed = target.parent ? *target.parent : target;
    const Effect::Matrix matrix = placed.getOutputView().getWorldViewMatrix();
    const size_t groups = request.inout ? 2 : 1, perGroup = count / groups;
    const uint32_t dimensionFlag = dims == 3 ? Effect::kScriptAnchor3D : Effect::kScriptAnchor2D;
    Anchor::AnchorList& list = *target.anchorList;
    // Points from a table get lines but no handles, as a table has no name to store as the item's
    // source.
    if (!request.fromTable)
        for (size_t k = 0; k < count; ++k) {
            // With inout and four points, points 0 and 1 are group 1, points 2 and 3 group 2;
            // without it the group is 0.
            const uint32_t group = request.inout ? (k < perGroup ? 1 : 2) : 0;
            Anchor::AnchorItem* item = list.addPoint(target.object, self, int32_t(k), points[k], matrix, dimensionFlag | group);
            // A point the list gives no item for is skipped, and the others are still added.
            if (!item) continue;
            item->matrix = matrix;
            item->start = item->current = points[k];
            item->source = request.source;
            // Counts single coordinates: three points in two dimensions give 6.
            item->valueCount = int32_t(count * dims);
        }
    if (request.style.empty()) return;
    // Where the local origin lands; "star" and "arm" lines end there.
    const Effect::Vector4 origin = Effect::transformPoint({0, 0, 0, 1}, matrix);
    for (size_t g = 0; g < groups; ++g) {
        const uint32_t colour = !request.inout ? request.colour
                                : g == 0       ? styleColour("AnchorIn", request.colour)
                                               : styleColour("AnchorOut", request.colour);
        const size_t first = g * perGroup, last = first + perGroup;
        auto segment = [&](const Effect::Vector4& a, const Effect::Vector4& b) {
            // Only the first end is transformed here, so callers must pass the second already
            // transformed. Transforming origin again would put it in the wrong place.
            list.addPolyline(self, {Effect::transformPoint(a, matrix), b}, &colour);
        };
        for (size_t k = first; k < last; ++k) {
            const bool lastPoint = k + 1 == last;
            if (request.style == "star") {
                segment(points[k], origin);
                continue;
            }
            // Neighbours are joined within a group, so no line runs from one group to the next.
            // Three points give two lines for "line"; "loop" adds one back to the group's first
            // point, "arm" one to the origin.
            if (!lastPoint) segment(points[k], Effect::transformPoint(points[k + 1], matrix));
            else if (request.style == "loop") segment(points[k], Effect::transformPoint(points[first], matrix));
            else if (request.style == "arm") segment(points[k], origin);
        }
    }
}

int setAnchor(lua_State* state, ScriptPluginInstance& run) {
    Render::RenderObject& target = run.getRenderVideoTarget();
    Effect::ScriptEffect& effect = run.getEffect();
    // The anchor list takes a shared pointer, while the run has only a reference, so the owner is
    // looked up among the object's effects. If it is not there, the script gets no result.
    std::shared_ptr<Effect::EffectBase> self;
    if (target.object)
        for (const auto& each : target.object->effects)
            if (each.get() == &effect) self = each;
    if (!self) return 0;
    AnchorRequest request = readAnchorRequest(state);
    request.count = lua().luaL_checkinteger(state, 2);
    request.fromTable = lua().lua_type(state, 1) == Lua::kTable;
    if (!request.fromTable) request.source = lua().lua_tolstring(state, 1, nullptr);
    // The script's own number is ignored for tracks. This has to follow the reading of the
    // options, since "xyz" brings in a third track.
    if (request.source == "track") request.count = trackPointCount(effect, request.dimensions);
    // The count is returned even when nothing is published, so a script gets the same number
    // whether or not its object has the focus.
    if (publishesAnchors(run, target)) publishAnchors(state, run, target, self, request);
    lua().lua_pushinteger(state, LuaInteger(request.count));
    return 1;
}

}  // namespace

// Anchors are published only for the focused object, with neither its effect nor its layer locked.
// The null tests come first because the later ones read through those pointers.
bool publishesAnchors(ScriptPluginInstance& run, const Render::RenderObject& target) {
    if (!target.anchorList || !target.object || !target.scene || target.scene->focus != target.object) return false;
    if (run.getEffect().displayLock) return false;
    return !target.scene->getLayerObjectList(target.object->layer).layer->lock;
}

int setanchor(lua_State* state) {
    const int sourceType = lua().lua_type(state, 1);
    // The arguments are checked before protect, as a failed check leaves this function at once. A
    // number passes too and is turned into a string in place, so setAnchor can read it as a name.
    if (sourceType != Lua::kTable) lua().luaL_checklstring(state, 1, nullptr);
    lua().luaL_checkinteger(state, 2);
    int results = 0;
    // A negative status means the call failed; otherwise results holds the number of values
    // pushed.
    const int status = protect([&] { return results = setAnchor(state, current()); });
    if (status < 0) return raiseFailure(state);
    return results;
}

int getpoint(lua_State* state) {
    // Anything but a number must be readable as a string, so getPoint does not get a null name.
    if (lua().lua_type(state, 1) != Lua::kNumber) lua().luaL_checklstring(state, 1, nullptr);
    Raise error = Raise::kNone;
    int results = 0;
    const int status = protect([&] { return results = getPoint(state, current(), error); });
    if (status < 0) return raiseFailure(state);
    switch (error) {
    case Raise::kNoParam: return lua().luaL_error(state, "no set param");
    case Raise::kTimeControl: return lua().luaL_error(state, "invalid get point timecontrol option");
    case Raise::kTarget: return lua().luaL_error(state, "invalid get point target");
    case Raise::kNone: break;
    }
    return results;
}

}  // namespace Plugin::ScriptFunctions
