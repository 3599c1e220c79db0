// obj.getaudio: the samples, band spectrum or Fourier magnitudes of the current frame's sound,
// from an audio file (the object's range of it) or from the scene's own mix.
#include <algorithm>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/Singleton.h"
#include "media/AudioBuffer.h"
#include "project/Scene.h"
#include "render/CacheInstance.h"
#include "render/RenderObject.h"
#include "render/RenderService.h"
#include "script/ScriptFunctionSupport.h"

namespace Plugin::ScriptFunctions {
namespace {

const LuaApi& lua() { return *currentLuaApi; }

// The scene's mix at the frame, rendered on demand; the frame keeps the model lock while it waits.
std::shared_ptr<Media::AudioBuffer> sceneAudio(const Render::RenderObject& context) {
    auto* render = System::Singleton<Render::RenderService>::instance();
    if (!render || !context.scene) throw System::makeException("Plugin::ScriptFunctions::getaudio", "no audio render");
    auto buffer = render->audioWorker.createRenderingBuffer(*context.scene, context.frame);
    buffer->wait();
    return buffer;
}

// The object's range of a file's sound at the frame, as a stereo block.
std::shared_ptr<Media::AudioBuffer> fileAudio(const Render::RenderObject& context, const std::wstring& path) {
    const Render::AudioSampleRange range = context.getAudioSampleRange();
    if (range.count <= 0) return nullptr;
    return Cache::CacheInstance::caches().audioCache().getAudioBlock(path, 0, {range.objectPosition, range.rate},
                                                                     range.count, 0, 1.0);
}

// The values the type asks for, at most size of them; a ".l" or ".r" suffix silences the other
// channel first (on a copy: the scene's buffer and the cache's blocks stay as they are).
std::vector<float> analyse(const Media::AudioBuffer& source, std::string type, int64_t size) {
    std::shared_ptr<Media::AudioBuffer> audio = source.clone();
    if (type.size() >= 2 && type[type.size() - 2] == '.') {
        const char side = type.back();
        if (side == 'l') std::fill_n(audio->getChannelData(audio->channels >= 2 ? 1 : 0), audio->sampleNum, 0.0f);
        if (side == 'r') std::fill_n(audio->getChannelData(0), audio->sampleNum, 0.0f);
        type.resize(type.size() - 2);
    }
    std::vector<float> values;
    if (type == "spectrum") {
        values = audio->getSpectrum(int32_t(std::min<int64_t>(size, 1024)));
    } else if (type == "fourier") {
        values = audio->getFourier();
    } else {
        const float* first = audio->getChannelData(0);
        const float* second = audio->getChannelData(1);  // the first again for one channel
        values.resize(size_t(audio->sampleNum));
        for (int32_t i = 0; i < audio->sampleNum; ++i) values[i] = (first[i] + second[i]) * 32768.0f;
    }
    if (int64_t(values.size()) > size) values.resize(size_t(size));
    return values;
}

}  // namespace

int getaudio(lua_State* state) {
    const int bufferType = lua().lua_type(state, 1);
    if (bufferType != Lua::kTable && bufferType != Lua::kNil)
        return lua().luaL_error(state, "bad argument #1 to 'getaudio' (table expected)");
    const std::string source = lua().luaL_checklstring(state, 2, nullptr);
    const std::string type = lua().luaL_checklstring(state, 3, nullptr);
    const int64_t size = lua().lua_gettop(state) >= 4 && lua().lua_type(state, 4) != Lua::kNil
                             ? int64_t(lua().luaL_checkinteger(state, 4))
                             : 65536;
    if (size < 1) return 0;
    std::vector<float> values;
    int32_t rate = 0;
    bool found = false;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        const Render::RenderObject& context = run.getRenderVideoTarget();
        std::shared_ptr<Media::AudioBuffer> audio =
            source == "audiobuffer" ? sceneAudio(context) : fileAudio(context, run.resolveScriptPath(source));
        if (!audio || audio->sampleNum <= 0) return 0;
        rate = context.scene ? context.scene->audioRate : 0;
        values = analyse(*audio, type, size);
        found = true;
        return 0;
    });
    if (status < 0) return raiseFailure(state);
    if (!found) return 0;
    // Count and rate come first; a new table follows them, or the script's table is filled.
    lua().lua_pushinteger(state, LuaInteger(values.size()));
    lua().lua_pushinteger(state, rate);
    const bool newTable = bufferType == Lua::kNil;
    if (newTable) lua().lua_createtable(state, int(values.size()), 0);
    const int table = newTable ? lua().lua_gettop(state) : 1;
    for (size_t i = 0; i < values.size(); ++i) {
        lua().lua_pushnumber(state, values[i]);
        lua().lua_rawseti(state, table, int(i + 1));
    }
    return newTable ? 3 : 2;
}

}  // namespace Plugin::ScriptFunctions
