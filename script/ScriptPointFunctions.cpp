// obj.getpoint: what a movement script reads of the number item whose value it computes (values
// at its section points, parameters, flags, section times, time-control easing, link group).
#include <algorithm>
#include <string_view>

#include "effect/EffectItemNumber.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "script/ScriptFunctionSupport.h"

namespace Plugin::ScriptFunctions {
namespace {

const LuaApi& lua() { return *currentLuaApi; }

enum class Raise { kNone, kNoParam, kTimeControl, kTarget };

double framesPerSecond(const Render::RenderObject& context) {
    const Edit::Scene* scene = context.scene;
    return scene && scene->videoScale > 0 ? double(scene->videoRate) / scene->videoScale : 30.0;
}

int getPoint(lua_State* state, ScriptPluginInstance& run, Raise& error) {
    run.getMovement();
    const Effect::EffectItemNumber& item = run.getEffectItem();
    const Render::RenderObject& context = *run.context();
    const int count = lua().lua_gettop(state);
    const double first = context.object ? context.object->start : 0, last = context.object ? context.object->end : 0;
    const double fps = framesPerSecond(context);

    if (lua().lua_type(state, 1) == Lua::kNumber) {
        const int32_t index = int32_t(lua().lua_tointeger(state, 1));
        if (count < 2) {
            lua().lua_pushnumber(state, item.valueAt(index));
            return 1;
        }
        const int32_t offset = int32_t(lua().lua_tointeger(state, 2));
        const int64_t values = count >= 3 ? int64_t(lua().lua_tointeger(state, 3)) : 1;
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
        if (params.empty()) return error = Raise::kNoParam, 0;
        for (double p : params) lua().lua_pushnumber(state, p);
        return int(params.size());
    }
    if (target == "accelerate" || target == "decelerate") {
        lua().lua_pushboolean(state, (item.flags & (target == "accelerate" ? 1u : 2u)) != 0);
        return 1;
    }
    if (target == "time") {
        double frame = context.time;
        if (count >= 2) {
            const int64_t index = int64_t(lua().lua_tointeger(state, 2));
            const int64_t points = int64_t(item.values.size());
            const auto& sections = context.object ? context.object->sections : std::vector<int32_t>();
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
        if (count >= 3) c = length > 0 ? std::clamp(lua().lua_tonumber(state, 3) / length, 0.0, 1.0) : 0.0;
        const double eased = item.applyEasingCurve(c);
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

}  // namespace

int getpoint(lua_State* state) {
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
