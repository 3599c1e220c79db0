// Script shaders: obj.pixelshader draws one of the script's pixel shaders over a named image,
// obj.computeshader dispatches one of its compute shaders, each with named images as inputs and
// outputs, an optional block of constants and an optional sampler.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/Shader.h"
#include "render/RenderObject.h"
#include "script/ScriptBuffers.h"
#include "script/ScriptEffect.h"
#include "script/ScriptFunctionSupport.h"

namespace Plugin::ScriptFunctions {
namespace {

using ScriptBuffers::Named;

const LuaApi& lua() { return *currentLuaApi; }
Media::Direct3DService& d3d() { return Media::Direct3DService::Get(); }

// The reason a call is refused, carried out of the protected block as a value. luaL_error leaves
// by a jump or throw of its own, so it is raised after the block, once the buffers, vectors and
// shared pointers inside it have been destroyed.
enum class Raise { kNone, kShaderName, kOutput, kBlend, kSampler, kGroups };

int raise(lua_State* state, Raise kind) {
    switch (kind) {
    case Raise::kShaderName: return lua().luaL_error(state, "invalid shader name");
    case Raise::kOutput: return lua().luaL_error(state, "invalid shader output parameter");
    case Raise::kBlend: return lua().luaL_error(state, "invalid shader blend mode");
    case Raise::kSampler: return lua().luaL_error(state, "invalid shader sampler type");
    case Raise::kGroups: return lua().luaL_error(state, "invalid thread group count");
    case Raise::kNone: break;
    }
    // No error: the script function returns no values to Lua.
    return 0;
}

// The names an argument gives: one string, the values of a table, or none.
std::vector<std::string> namesOf(lua_State* state, int index) {
    std::vector<std::string> names;
    const int type = lua().lua_type(state, index);
    if (type == Lua::kString) {
        names.emplace_back(lua().lua_tolstring(state, index, nullptr));
    } else if (type == Lua::kTable) {
        // The index must be absolute, counted from the bottom of the stack: the nil pushed here
        // would shift what a negative index points at.
        lua().lua_pushnil(state);
        while (lua().lua_next(state, index)) {
            // Values of other types are skipped, numbers included. The text is copied at once,
            // since Lua owns the characters and the value is popped next.
            if (lua().lua_type(state, -1) == Lua::kString) names.emplace_back(lua().lua_tolstring(state, -1, nullptr));
            // Pops the value and leaves the key, which the next lua_next needs to go on.
            lua().lua_settop(state, -2);
        }
    }
    return names;
}

std::vector<Named> imagesOf(ScriptPluginInstance& run, lua_State* state, int index) {
    std::vector<Named> images;
    // A name without an image is dropped and leaves no gap. With three names of which the second
    // is unknown, the third lands in slot 1, not 2.
    for (const auto& name : namesOf(state, index))
        if (Named found = ScriptBuffers::findSource(run, name)) images.push_back(std::move(found));
    return images;
}

// A constant buffer of the table's numbers, padded to whole 16-byte rows; none for no numbers.
Media::ConstantBufferCommon constantsOf(lua_State* state, int index) {
    Media::ConstantBufferCommon constants;
    // The empty result has a null buffer, which the callers test before binding.
    if (lua().lua_gettop(state) < index || lua().lua_type(state, index) != Lua::kTable) return constants;
    std::vector<float> values;
    lua().lua_pushnil(state);
    while (lua().lua_next(state, index)) {
        // A value that cannot be read as a number counts as 0 and still takes its place.
        values.push_back(float(lua().lua_tonumber(state, -1)));
        lua().lua_settop(state, -2);
    }
    if (values.empty()) return constants;
    // Direct3D 11 wants constant buffer sizes in multiples of 16 bytes, four floats. Five numbers
    // give (5 + 3) / 4 * 4 = 8 floats, 32 bytes, the last three being 0.
    values.resize((values.size() + 3) / 4 * 4, 0.0f);
    constants.create(values.data(), uint32_t(values.size() * sizeof(float)));
    return constants;
}

// The sampler a name selects, or null for none; false for an unknown name.
bool samplerOf(lua_State* state, int index, ID3D11SamplerState*& sampler) {
    sampler = nullptr;
    // Leaving the sampler out is no error: the null tells the caller to keep the one already
    // bound.
    if (lua().lua_gettop(state) < index || lua().lua_type(state, index) == Lua::kNil) return true;
    return samplerNamed(lua().lua_tolstring(state, index, nullptr), sampler);
}

bool blendOf(lua_State* state, int index, ID3D11BlendState*& blend) {
    // A missing or nil argument blends as "copy" does, entry 4.
    int entry = 4;
    if (lua().lua_gettop(state) >= index && lua().lua_type(state, index) != Lua::kNil) {
        const std::string_view name = lua().lua_tolstring(state, index, nullptr);
        entry = name == "copy" ? 4 : name == "draw" ? 0 : name == "mask" ? 8 : name == "add" ? 12 : -1;
        if (entry < 0) return false;
    }
    blend = Resource::ResourceService::Get().blendStateList.get(entry);
    return true;
}

// A shader-resource view of the image, or of a copy of it made now when the call also writes it.
struct InputViews {
    // Plain pointers in slot order, without a reference of their own; the images or the copies
    // below must outlive the draw.
    std::vector<ID3D11ShaderResourceView*> views;
    // Keeps the clones alive until the shader has run and the slots are cleared.
    std::vector<std::shared_ptr<Media::ResourceBuffer>> copies;

    // Direct3D 11 does not let one resource be read and written in the same call; it would unbind
    // the input. An image on both sides is therefore read from a copy holding its content from
    // before the call.
    void add(const Named& input, bool written) {
        std::shared_ptr<Media::ResourceBuffer> source = input.resource;
        if (written) {
            source = input.resource ? std::shared_ptr<Media::ResourceBuffer>(input.resource->clone())
                                    : std::shared_ptr<Media::ResourceBuffer>(input.frame->createResourceBuffer(true));
            copies.push_back(source);
        }
        // Source is null just for a frame that is not written; such a frame makes its own view.
        if (source) {
            if (!source->shaderResourceView) source->createShaderResourceView();
            views.push_back(source->shaderResourceView.Get());
        } else {
            views.push_back(input.frame->createShaderResourceView());
        }
    }
};

Effect::ScriptData& scriptOf(ScriptPluginInstance& run) {
    // The effect gives its script as const, while the shader lookups are not const because the
    // first one compiles the list.
    return const_cast<Effect::ScriptData&>(*run.getEffect().script());
}

void dropSnapshotOf(ScriptPluginInstance& run, const std::vector<Named>& written) {
    // A snapshot of an image about to be written would no longer match it, so it is dropped ahead
    // of the shader run.
    for (const auto& image : written)
        if (run.snapshot.source == image.identity()) run.dropSnapshot();
}

}  // namespace

// Also usable outside this unit. An unknown name returns false and leaves the caller's pointer
// untouched.
bool samplerNamed(std::string_view name, ID3D11SamplerState*& sampler) {
    const struct {
        const char* name;
        int entry;
    } samplers[] = {{"clip", 0}, {"clamp", 1}, {"loop", 2}, {"mirror", 3}, {"dot", 5}};
    for (const auto& s : samplers)
        if (name == s.name) {
            sampler = Resource::ResourceService::Get().samplerStateList.get(s.entry);
            return true;
        }
    return false;
}

// Arguments: shader name, output, inputs, constants, blend mode, sampler. Everything is looked up
// and checked before the first change to the device context, so a refused call leaves no bindings
// behind.
int pixelshader(lua_State* state) {
    // Raises a Lua error itself on a wrong type, so it stands outside the protected block, before
    // any object with a destructor exists.
    const char* name = lua().luaL_checklstring(state, 1, nullptr);
    Raise error = Raise::kNone;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        const auto shader = scriptOf(run).findPixelShader(name);
        // The comma stores the reason and returns 0. That status is not negative, so the call ends
        // in raise() below rather than raiseFailure().
        if (!shader) return error = Raise::kShaderName, 0;
        const std::vector<Named> target = imagesOf(run, state, 2);
        // Counted after unknown names are dropped, so a single misspelt output ends here with 0
        // images.
        if (target.size() != 1) return error = Raise::kOutput, 0;
        dropSnapshotOf(run, target);
        const std::vector<Named> inputs = imagesOf(run, state, 3);
        ID3D11BlendState* blend = nullptr;
        ID3D11SamplerState* sampler = nullptr;
        if (!blendOf(state, 5, blend)) return error = Raise::kBlend, 0;
        if (!samplerOf(state, 6, sampler)) return error = Raise::kSampler, 0;
        // Held in a local, so the buffer lives until the block ends, after the draw.
        Media::ConstantBufferCommon constants = constantsOf(state, 4);

        auto* context = d3d().context.Get();
        if (constants.buffer) context->PSSetConstantBuffers(0, 1, constants.buffer.GetAddressOf());
        if (sampler) d3d().bindPixelSampler0(sampler);
        const Named& out = target[0];
        if (out.resource)
            d3d().setRenderTarget(*out.resource);
        else
            d3d().setRenderTarget(*out.frame);
        InputViews views;
        // There is one target here, so comparing identities with it is enough to find an input
        // that needs a copy.
        for (const auto& input : inputs) views.add(input, input.identity() == out.identity());
        if (!views.views.empty()) context->PSSetShaderResources(0, UINT(views.views.size()), views.views.data());
        shader->drawFunction(shader.get(), blend, nullptr);
        // Clears just the slots used above. An image left bound as an input would get in the way
        // when a later call makes it an output.
        std::vector<ID3D11ShaderResourceView*> none(views.views.size(), nullptr);
        if (!none.empty()) context->PSSetShaderResources(0, UINT(none.size()), none.data());
        // Unbinds the target too, so the image just drawn can serve as an input next.
        context->OMSetRenderTargets(0, nullptr, nullptr);
        // Puts entry 0 back in the slot, the sampler samplerNamed calls "clip", so that the
        // script's choice does not leak into later drawing.
        if (sampler) d3d().bindPixelSampler0(Resource::ResourceService::Get().samplerStateList.get(0));
        return 0;
    });
    if (status < 0) return raiseFailure(state);
    return raise(state, error);
}

// Arguments: shader name, outputs, inputs, constants, three group counts, sampler. Unlike the
// pixel shader it takes several outputs and no blend mode.
int computeshader(lua_State* state) {
    const char* name = lua().luaL_checklstring(state, 1, nullptr);
    const int count = lua().lua_gettop(state);
    int64_t groups[3] = {1, 1, 1};
    // Read outside the protected block because the check can raise a Lua error. A missing or nil
    // count stays 1: with only argument 5 given as 8, the dispatch is 8 x 1 x 1.
    for (int i = 0; i < 3; ++i)
        if (count >= 5 + i && lua().lua_type(state, 5 + i) != Lua::kNil) groups[i] = int64_t(lua().luaL_checkinteger(state, 5 + i));
    Raise error = Raise::kNone;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        const auto shader = scriptOf(run).findComputeShader(name);
        if (!shader) return error = Raise::kShaderName, 0;
        const std::vector<Named> outputs = imagesOf(run, state, 2);
        // One output that was found is enough; unknown names beside it are ignored.
        if (outputs.empty()) return error = Raise::kOutput, 0;
        // The device takes at most 65535 groups in each direction; more would be lost silently.
        for (int64_t g : groups)
            if (g < 1 || g > D3D11_CS_DISPATCH_MAX_THREAD_GROUPS_PER_DIMENSION) return error = Raise::kGroups, 0;
        dropSnapshotOf(run, outputs);
        const std::vector<Named> inputs = imagesOf(run, state, 3);
        ID3D11SamplerState* sampler = nullptr;
        if (!samplerOf(state, 8, sampler)) return error = Raise::kSampler, 0;
        Media::ConstantBufferCommon constants = constantsOf(state, 4);

        auto* context = d3d().context.Get();
        if (constants.buffer) context->CSSetConstantBuffers(0, 1, constants.buffer.GetAddressOf());
        if (sampler) context->CSSetSamplers(0, 1, &sampler);
        std::vector<ID3D11UnorderedAccessView*> uavs;
        for (const auto& output : outputs) {
            if (output.resource) {
                // Views of resources are made on first use and kept with the resource, so repeated
                // calls share them.
                if (!output.resource->unorderedAccessView) output.resource->createUnorderedAccessView();
                uavs.push_back(output.resource->unorderedAccessView.Get());
            } else {
                uavs.push_back(output.frame->createUnorderedAccessView());
            }
        }
        context->CSSetUnorderedAccessViews(0, UINT(uavs.size()), uavs.data(), nullptr);
        InputViews views;
        for (const auto& input : inputs) {
            // An input may match whichever output, so it is compared with the whole list.
            const bool written = std::any_of(outputs.begin(), outputs.end(),
                                             [&](const Named& o) { return o.identity() == input.identity(); });
            views.add(input, written);
        }
        if (!views.views.empty()) context->CSSetShaderResources(0, UINT(views.views.size()), views.views.data());
        shader->dispatch(uint32_t(groups[0]), uint32_t(groups[1]), uint32_t(groups[2]));
        // Inputs and outputs are both unbound after the dispatch, slot for slot, so that the
        // written images can be read or drawn to by what follows.
        std::vector<ID3D11ShaderResourceView*> noViews(views.views.size(), nullptr);
        if (!noViews.empty()) context->CSSetShaderResources(0, UINT(noViews.size()), noViews.data());
        std::vector<ID3D11UnorderedAccessView*> noUavs(uavs.size(), nullptr);
        context->CSSetUnorderedAccessViews(0, UINT(noUavs.size()), noUavs.data(), nullptr);
        return 0;
    });
    if (status < 0) return raiseFailure(state);
    return raise(state, error);
}

}  // namespace Plugin::ScriptFunctions
