// Drawing from scripts: obj.draw draws the object image as a quad with extra offset, zoom, alpha
// and rotation, obj.drawpoly through polygons the script gives; both draw into the frame through
// the object's own output, or into the temporary buffer when the script made it the draw target.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "effects/object/OutputShaderEffect.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "render/RenderObject.h"
#include "script/ScriptEffect.h"
#include "script/ScriptFunctionSupport.h"

namespace Plugin::ScriptFunctions {
namespace {

const LuaApi& lua() { return *currentLuaApi; }

// An image with a zero side counts as no picture, which also keeps the divisions of texture
// coordinates in drawpoly away from zero.
bool hasPicture(const ScriptPluginInstance& run) {
    const auto& image = run.objectImage();
    return image && image->width > 0 && image->height > 0;
}

// Draws the object image with a changed copy of the render context, or into the draw target.
void drawImage(ScriptPluginInstance& run, const Effect::OutputView& extra, float zoom,
               std::shared_ptr<Media::VertexList> list) {
    Render::RenderObject& target = run.getRenderVideoTarget();
    // With a draw target set, the view is built from the extra values alone: the object's own
    // position, rotation, zoom and alpha play no part, and just the blend mode and sampler come
    // from the render target. The draw ends here, so drewToFrame stays untouched.
    if (run.drawTarget) {
        Effect::OutputView view;
        view.x = extra.x, view.y = extra.y, view.z = extra.z;
        view.rx = extra.rx, view.ry = extra.ry, view.rz = extra.rz;
        view.sx = view.sy = view.sz = zoom;
        view.alpha = extra.alpha;
        view.gloss = 0.7f;
        view.blend = target.baseView.blend;
        view.sampler = target.baseView.sampler;
        Effect::OutputShaderEffect drawer;
        if (run.objectImage()) drawer.drawToBuffer(view, *run.drawTarget, *run.objectImage(), list.get());
        return;
    }
    run.getObjectVariables();
    Render::RenderObject copy = target;
    // Offsets and angles add up while zoom and alpha multiply: an object at x 100 with alpha 0.5,
    // drawn with extra x 20 and alpha 0.5, comes out at x 120 with alpha 0.25. Working on a copy
    // keeps the extras of one draw from piling onto the next.
    Effect::OutputView& v = copy.baseView;
    v.x += extra.x, v.y += extra.y, v.z += extra.z;
    v.sx *= zoom, v.sy *= zoom, v.sz *= zoom;
    v.alpha *= extra.alpha;
    v.rx += extra.rx, v.ry += extra.ry, v.rz += extra.rz;
    if (list) copy.vertexList = std::move(list);
    Render::Buffer image = run.objectImage();
    // A filter object or a scene change has no output of its own: it draws the image itself.
    const Effect::EffectBase* first = copy.object && !copy.object->effects.empty() ? copy.object->effects[0].get() : nullptr;
    // The first effect alone decides. It must be of the control kind and the view must have a
    // target; then either the name or the SceneChangeScript type selects the direct draw.
    if (first && first->kind == Effect::kKindControl && copy.baseView.target &&
        (std::wstring_view(first->name) == L"フィルタオブジェクト" ||
         dynamic_cast<const Effect::SceneChangeScript*>(first))) {
        Effect::OutputShaderEffect().drawObject(copy, *copy.baseView.target, *image);
    } else {
        copy.outputVideo(image);
    }
    run.drewToFrame = 1;
}

// ---- obj.drawpoly's table form

enum class PolyError { kNone, kNotTable, kArgumentCount, kVertexCount };

template <class T>
void putNormal(T& vertex, const double* n) {
    vertex.nx = float(n[0]), vertex.ny = float(n[1]), vertex.nz = float(n[2]);
}

// One vertex of a per-vertex layout of f values.
template <class T>
T makeVertex(const double* v, int f) {
    T out{};
    out.x = float(v[0]), out.y = float(v[1]), out.z = float(v[2]);
    // Texture coordinates are used here as given, not divided by the image size as in appendQuad,
    // and a normal follows from value 5. Colour layouts hold r, g, b, a in values 3 to 6 and a
    // normal from value 7.
    if constexpr (std::is_same_v<T, Media::XYZ_UV> || std::is_same_v<T, Media::XYZ_UV_NORM>) {
        out.u = float(v[3]), out.v = float(v[4]), out.alpha = 1, out.tag = 0;
        if constexpr (std::is_same_v<T, Media::XYZ_UV_NORM>) putNormal(out, v + 5);
    } else {
        out.r = float(v[3]), out.g = float(v[4]), out.b = float(v[5]), out.a = float(v[6]);
        if constexpr (std::is_same_v<T, Media::XYZ_COL_NORM>) putNormal(out, v + 7);
    }
    (void)f;
    return out;
}

// The four vertices of a quad layout (20, 28, 32 or 40 values).
template <class T>
void appendQuad(std::vector<T>& out, const double* v, float imageWidth, float imageHeight) {
    // A quad entry is grouped by kind, not by vertex: 12 position values, then the texture
    // coordinates or colours of the four vertices, then their normals. For k = 2 in a 32-value
    // entry the position starts at 6, u is at 16 and the normal starts at 26.
    for (int k = 0; k < 4; ++k) {
        T vertex{};
        vertex.x = float(v[k * 3]), vertex.y = float(v[k * 3 + 1]), vertex.z = float(v[k * 3 + 2]);
        if constexpr (std::is_same_v<T, Media::XYZ_UV> || std::is_same_v<T, Media::XYZ_UV_NORM>) {
            // These coordinates come in pixels: 50 on an image 200 wide gives u 0.25. They are not
            // clamped, unlike those of drawpoly's argument form.
            vertex.u = float(v[12 + k * 2]) / imageWidth, vertex.v = float(v[13 + k * 2]) / imageHeight;
            vertex.alpha = 1, vertex.tag = 0;
            if constexpr (std::is_same_v<T, Media::XYZ_UV_NORM>) putNormal(vertex, v + 20 + k * 3);
        } else {
            vertex.r = float(v[12 + k * 4]), vertex.g = float(v[13 + k * 4]);
            vertex.b = float(v[14 + k * 4]), vertex.a = float(v[15 + k * 4]);
            if constexpr (std::is_same_v<T, Media::XYZ_COL_NORM>) putNormal(vertex, v + 28 + k * 3);
        }
        out.push_back(vertex);
    }
}

// The vertex type is taken from List itself, so one template argument picks both polygon shape and
// layout. Entry lengths are not checked here; readEntries and the switch in drawpoly must have
// matched them to List.
template <class List>
std::shared_ptr<Media::VertexList> fillList(const std::vector<std::vector<double>>& entries, bool quadLayout,
                                            float imageWidth, float imageHeight) {
    auto list = std::make_shared<List>();
    using T = typename decltype(list->vertices)::value_type;
    list->vertices.reserve(entries.size() * (quadLayout ? 4 : 1));
    for (const auto& entry : entries) {
        if (quadLayout)
            appendQuad<T>(list->vertices, entry.data(), imageWidth, imageHeight);
        else
            list->vertices.push_back(makeVertex<T>(entry.data(), int(entry.size())));
    }
    return list;
}

// Reads the entries of the table at argument 1: every entry a table of f numbers.
PolyError readEntries(lua_State* state, std::vector<std::vector<double>>& entries) {
    const LuaApi& api = lua();
    const int count = int(api.lua_objlen(state, 1));
    // The first entry is probed alone to tell a flat or empty table from one with a bad later
    // entry: a number or nil here gives kNotTable, the same at entry 2 gives kArgumentCount. A
    // kNone result therefore has at least one entry.
    api.lua_rawgeti(state, 1, 1);
    const bool firstIsTable = api.lua_type(state, -1) == Lua::kTable;
    api.lua_settop(state, -2);
    if (!firstIsTable) return PolyError::kNotTable;
    size_t width = 0;
    for (int i = 1; i <= count; ++i) {
        api.lua_rawgeti(state, 1, i);
        if (api.lua_type(state, -1) != Lua::kTable) {
            api.lua_settop(state, -2);
            return PolyError::kArgumentCount;
        }
        std::vector<double> values;
        api.lua_pushnil(state);
        while (api.lua_next(state, -2)) {
            values.push_back(api.lua_tonumber(state, -1));
            // Pops the value but leaves the key, which lua_next needs to go on. When the loop ends
            // lua_next has popped the last key, so the entry table is on top again for the pop
            // below.
            api.lua_settop(state, -2);
        }
        api.lua_settop(state, -2);
        if (i == 1) width = values.size();
        // Entry 1 sets the length that the others must match, which lets drawpoly choose one
        // layout from entries[0].
        if (values.size() != width) return PolyError::kArgumentCount;
        entries.push_back(std::move(values));
    }
    return PolyError::kNone;
}

}  // namespace

int draw(lua_State* state) {
    const int count = lua().lua_gettop(state);
    // Defaults for x, y, z, zoom, alpha and the three rotations: a missing zoom or alpha is 1, the
    // rest 0. Arguments past the eighth are ignored.
    double a[8] = {0, 0, 0, 1, 1, 0, 0, 0};
    // luaL_checknumber may leave through a Lua error, so it runs before any object with a
    // destructor exists here.
    for (int i = 0; i < std::min(count, 8); ++i) a[i] = lua().luaL_checknumber(state, i + 1);
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        run.getRenderVideoTarget();
        if (!hasPicture(run)) return 0;
        Effect::OutputView extra;
        extra.x = float(a[0]), extra.y = float(a[1]), extra.z = float(a[2]);
        extra.alpha = float(a[4]);
        extra.rx = float(a[5]), extra.ry = float(a[6]), extra.rz = float(a[7]);
        drawImage(run, extra, float(a[3]), nullptr);
        return 0;
    });
    return status < 0 ? raiseFailure(state) : 0;
}

// Accepts a table of entries or plain corner numbers. In the table form, a bad layout found inside
// the protected call is just noted in error and returns 0; the matching Lua message is raised
// after the call has ended.
int drawpoly(lua_State* state) {
    const int count = lua().lua_gettop(state);
    if (count >= 1 && lua().lua_type(state, 1) == Lua::kTable) {
        std::vector<std::vector<double>> entries;
        PolyError error = PolyError::kNone;
        int vertices = 4, entryCount = 0;
        double alpha = 1;
        std::shared_ptr<Media::VertexList> list;
        bool textured = false;
        const int status = protect([&] {
            error = readEntries(state, entries);
            if (error != PolyError::kNone) return 0;
            entryCount = int(entries.size());
            const size_t f = entries.empty() ? 0 : entries[0].size();
            // The entry length alone picks the layout: 20, 28, 32 and 40 values hold a whole quad,
            // while 5, 7, 8 and 10 hold a single vertex.
            const bool quadLayout = f == 20 || f == 28 || f == 32 || f == 40;
            if (!quadLayout && f != 5 && f != 7 && f != 8 && f != 10) return error = PolyError::kArgumentCount, 0;
            if (!quadLayout) {
                // In the per-vertex form argument 2 is the number of vertices per polygon and
                // argument 3 the alpha; in the quad form alpha moves up to argument 2.
                if (count >= 2 && lua().lua_type(state, 2) != Lua::kNil) vertices = int(lua().lua_tointeger(state, 2));
                if (count >= 3 && lua().lua_type(state, 3) != Lua::kNil) alpha = lua().lua_tonumber(state, 3);
                // The test for 3 or 4 comes first, so a count of 0 does not reach the modulo. Six
                // entries with 3 vertices make two triangles; with 4 they leave 2 over and the
                // message shows 6/4.
                if ((vertices != 3 && vertices != 4) || entryCount % vertices != 0)
                    return error = PolyError::kVertexCount, 0;
            } else if (count >= 2 && lua().lua_type(state, 2) != Lua::kNil) {
                alpha = lua().lua_tonumber(state, 2);
            }
            ScriptPluginInstance& run = current();
            textured = f == 5 || f == 8 || f == 20 || f == 32;
            // Layouts with texture coordinates draw nothing when there is no picture, and the
            // script goes on without an error.
            if (textured && !hasPicture(run)) return 0;
            const float w = run.objectImage() ? float(run.objectImage()->width) : 1;
            const float h = run.objectImage() ? float(run.objectImage()->height) : 1;
            const bool triangles = !quadLayout && vertices == 3;
            switch (f) {
            case 5: list = triangles ? fillList<Media::VertexListTrianglePosUv>(entries, false, w, h)
                                     : fillList<Media::VertexListQuadPosUv>(entries, false, w, h); break;
            case 7: list = triangles ? fillList<Media::VertexListTrianglePosColor>(entries, false, w, h)
                                     : fillList<Media::VertexListQuadPosColor>(entries, false, w, h); break;
            case 8: list = triangles ? fillList<Media::VertexListTrianglePosUvNorm>(entries, false, w, h)
                                     : fillList<Media::VertexListQuadPosUvNorm>(entries, false, w, h); break;
            case 10: list = triangles ? fillList<Media::VertexListTrianglePosColorNorm>(entries, false, w, h)
                                      : fillList<Media::VertexListQuadPosColorNorm>(entries, false, w, h); break;
            case 20: list = fillList<Media::VertexListQuadPosUv>(entries, true, w, h); break;
            case 28: list = fillList<Media::VertexListQuadPosColor>(entries, true, w, h); break;
            case 32: list = fillList<Media::VertexListQuadPosUvNorm>(entries, true, w, h); break;
            default: list = fillList<Media::VertexListQuadPosColorNorm>(entries, true, w, h); break;
            }
            Effect::OutputView extra;
            extra.alpha = float(alpha);
            drawImage(run, extra, 1.0f, list);
            return 0;
        });
        if (status < 0) return raiseFailure(state);
        if (error == PolyError::kNotTable) return lua().luaL_error(state, "argument not table");
        if (error == PolyError::kArgumentCount) return lua().luaL_error(state, "invalid number of argument");
        if (error == PolyError::kVertexCount)
            return lua().luaL_error(state, "invalid vertex num (%d/%d)", entryCount, vertices);
        return 0;
    }

    // The argument form: four corners, optional texture coordinates in pixels and alpha.
    double v[21] = {};
    // The twelve corner numbers are required. Once a 13th argument is present, all eight texture
    // values are required too, so alpha at 21 can be given just together with them.
    for (int i = 0; i < 12; ++i) v[i] = lua().luaL_checknumber(state, i + 1);
    const bool mapped = count >= 13;
    for (int i = 12; mapped && i < 20; ++i) v[i] = lua().luaL_checknumber(state, i + 1);
    v[20] = count >= 21 ? lua().luaL_checknumber(state, 21) : 1;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        if (!hasPicture(run)) return 0;
        const float w = float(run.objectImage()->width), h = float(run.objectImage()->height);
        // Without texture arguments the quad's corners map to the image's corners in the order top
        // left, top right, bottom right, bottom left.
        static const float corners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        auto list = std::make_shared<Media::VertexListQuadPosUv>();
        for (int k = 0; k < 4; ++k) {
            // Pixels become fractions held to the image: 300 on an image 200 wide gives 1.5, which
            // is clamped to 1.
            const float u = mapped ? std::clamp(float(v[12 + k * 2]) / w, 0.0f, 1.0f) : corners[k * 2];
            const float t = mapped ? std::clamp(float(v[13 + k * 2]) / h, 0.0f, 1.0f) : corners[k * 2 + 1];
            list->vertices.push_back({float(v[k * 3]), float(v[k * 3 + 1]), float(v[k * 3 + 2]), u, t, 1, 0});
        }
        Effect::OutputView extra;
        // The script's alpha travels in the view, while the vertices keep alpha 1.
        extra.alpha = float(v[20]);
        drawImage(run, extra, 1.0f, std::move(list));
        return 0;
    });
    return status < 0 ? raiseFailure(state) : 0;
}

}  // namespace Plugin::ScriptFunctions
