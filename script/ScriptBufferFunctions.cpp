// The buffer and pixel functions given to scripts: copying and clearing named images, single
// pixels read from a CPU snapshot and written by one compute dispatch each, and whole images
// exchanged as blocks of 8-bit pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "core/Log.h"
#include "core/Text.h"
#include "effect/EffectItemData.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "render/CacheInstance.h"
#include "render/RenderObject.h"
#include "render/ResourceCache.h"
#include "render/VramCache.h"
#include "script/ScriptBuffers.h"
#include "script/ScriptEffect.h"
#include "script/ScriptFunctionSupport.h"

namespace Plugin::ScriptFunctions {
namespace {

using ScriptBuffers::Named;

// The table pointer is read at each call, so the helpers below use whichever engine API is current
// at that moment.
const LuaApi& lua() { return *currentLuaApi; }
Resource::ShaderSet& shaders() { return *Resource::ResourceService::Get().shaderSet; }

// Errors raised after the C++ work ends, so no C++ object is skipped by the engine's unwinding.
enum class Raise { kNone, kInvalidType, kDifferentSize, kInvalidSize, kUnsupported, kInvalidUserData };

// luaL_error leaves by a jump and does not come back, so this runs only after protect has returned
// and its C++ objects are gone. With kNone it returns 0, which lets clearbuffer and putpixeldata
// end on it directly as "no results".
int raise(lua_State* state, Raise kind) {
    switch (kind) {
    case Raise::kInvalidType: return lua().luaL_error(state, "invalid buffer type");
    case Raise::kDifferentSize: return lua().luaL_error(state, "different buffer size");
    case Raise::kInvalidSize: return lua().luaL_error(state, "invalid buffer size");
    case Raise::kUnsupported: return lua().luaL_error(state, "unsupported");
    case Raise::kInvalidUserData: return lua().luaL_error(state, "invalid userdata");
    case Raise::kNone: break;
    }
    return 0;
}

// Short names become the full ones that kindOf compares; other names pass through unchanged. The
// view points at a literal or into the caller's string, so the Lua argument must stay on the stack
// while it is used.
std::string_view sourceName(std::string_view name) {
    return name == "frm" ? "framebuffer" : name == "tmp" ? "tempbuffer" : name == "obj" ? "object" : name;
}
// Unlike sourceName this leaves "frm" as it is: as a destination the frame is known to kindOf only
// by its full name, "framebuffer".
std::string_view destinationName(std::string_view name) {
    return name == "tmp" ? "tempbuffer" : name == "obj" ? "object" : name;
}

// Straight 8-bit block formats: "rgba" and "bgra".
uint32_t blockFormat(std::string_view name) {
    if (name == "rgba") return DXGI_FORMAT_R8G8B8A8_UNORM;
    if (name == "bgra") return DXGI_FORMAT_B8G8R8A8_UNORM;
    // A wrong format is logged instead of raised. The 0 makes getpixeldata and putpixeldata stop
    // before any conversion, and the script gets no results.
    System::Log::scriptW(scriptName().c_str(), L"invalid format type. name=%s",
                         System::fromUtf8(std::string(name)).c_str());
    return 0;
}

// The named image drawn into an 8-bit target with its colour divided by alpha.
std::unique_ptr<Media::RenderBuffer> straightCopy(const Named& source, uint32_t format) {
    // The target takes the caller's format, so the shader's output already has the byte order that
    // the later CPU copy needs.
    auto target = std::make_unique<Media::RenderBuffer>(format);
    target->createTexture2D(source.width(), source.height());
    ID3D11ShaderResourceView* view = nullptr;
    if (source.resource) {
        // A resource may not have a view yet; it is made on first need and stays with the resource
        // for later draws.
        if (!source.resource->shaderResourceView) source.resource->createShaderResourceView();
        view = source.resource->shaderResourceView.Get();
    } else {
        view = source.frame->createShaderResourceView();
    }
    // Images hold colour multiplied by alpha, while scripts see straight colour. A
    // half-transparent red stored as 0.5, 0, 0, 0.5 becomes 1, 0, 0, 0.5 here; putpixeldata
    // applies the reverse step.
    shaders().unpremultiply.draw(*target, view, nullptr);
    return target;
}

// The path goes through the script's own path resolution first. False covers both a file that gave
// no image and an image with a zero side, so the caller can use the image's size without testing
// it again.
bool readImageFile(ScriptPluginInstance& run, std::string_view path, std::shared_ptr<Media::ImageBuffer>& image) {
    image = Cache::CacheInstance::caches().imageCache().getImageFile(run.resolveScriptPath(std::string(path)));
    return image && image->width > 0 && image->height > 0;
}

// Needed after the object's image was replaced or redrawn. The script's object variables are
// published again, and the snapshot goes because readSnapshot compares only identity and size and
// would not notice new contents in the same image.
void afterObjectWrite(ScriptPluginInstance& run) {
    run.republishObjectVariables();
    run.dropSnapshot();
}

// ---- obj.copybuffer

enum class Kind { kInvalid, kObject, kFrame, kCache, kImage };

// Expects names already expanded by sourceName or destinationName. "image:" followed by a path
// counts only for a source, so a file can never be a destination; substr(0, 6) is also valid for
// names shorter than six characters.
Kind kindOf(std::string_view name, bool source) {
    if (name == "object") return Kind::kObject;
    if (name == "framebuffer") return Kind::kFrame;
    if (ScriptBuffers::isCacheName(name)) return Kind::kCache;
    if (source && name.substr(0, 6) == "image:") return Kind::kImage;
    return Kind::kInvalid;
}

// The frame and the object cannot be copied onto themselves, and a file cannot go straight to the
// frame. A cache image may go to the object, the frame or a cache name, its own included. An
// invalid kind on either side fails.
bool validPair(Kind destination, Kind source) {
    switch (source) {
    case Kind::kFrame: return destination == Kind::kObject || destination == Kind::kCache;
    case Kind::kObject: return destination == Kind::kCache || destination == Kind::kFrame;
    case Kind::kCache: return destination != Kind::kInvalid;
    case Kind::kImage: return destination == Kind::kObject || destination == Kind::kCache;
    default: return false;
    }
}

// There are two ways to fail: false with error untouched becomes a plain false for the script,
// while a set error is raised by copybuffer once protect has ended.
bool copyBuffer(ScriptPluginInstance& run, std::string_view dst, std::string_view src, Raise& error) {
    Render::RenderObject& target = run.getRenderVideoTarget();
    const Kind to = kindOf(dst, false), from = kindOf(src, true);
    // The comma expression stores the error and then returns false; the same form is used for the
    // size check below.
    if (!validPair(to, from)) return error = Raise::kInvalidType, false;
    Render::ResourceCache* cache = target.resourceCache;

    Named source;
    std::shared_ptr<Media::ImageBuffer> file;
    if (from == Kind::kObject) {
        source.resource = run.objectImage();
    } else if (from == Kind::kFrame) {
        source.frame = ScriptBuffers::frameBuffer(run);
    } else if (from == Kind::kCache) {
        // Without a resource cache the source stays empty, and the test after this chain turns
        // that into false.
        if (cache) source.resource = cache->find(std::string(src));
    } else if (!readImageFile(run, src.substr(6), file)) {
        // The prefix "image:" is six characters long, so substr(6) is the bare path: "image:a.png"
        // gives "a.png".
        return false;
    }
    // A file is exempt because source stays empty for it and readImageFile has already checked its
    // size.
    if (from != Kind::kImage && (!source || source.width() == 0 || source.height() == 0)) return false;

    if (to == Kind::kObject) {
        // The object receives a new image in each case instead of being drawn into, so it takes on
        // the source's size. A cache image is cloned, not handed over, so that the object and the
        // cache do not hold the same resource.
        if (from == Kind::kFrame)
            run.setObjectImage(source.frame->createResourceBuffer(true));
        else if (from == Kind::kCache)
            run.setObjectImage(source.resource->clone());
        else
            run.setObjectImage(Cache::createResourceBufferFromImage(file.get(), {}));
        afterObjectWrite(run);
        return true;
    }
    if (to == Kind::kFrame) {
        Media::RenderBuffer* frame = ScriptBuffers::frameBuffer(run);
        // The frame keeps its size, so the source must match it exactly: a 1280 by 720 image for a
        // 1920 by 1080 frame raises "different buffer size". A missing frame raises the same
        // error.
        if (!frame || frame->width != source.width() || frame->height != source.height())
            return error = Raise::kDifferentSize, false;
        ScriptBuffers::copy(Named{nullptr, frame}, source);
        return true;
    }
    // Only a cache name is left as destination from here on.
    if (!cache) return false;
    const std::string name(dst);
    if (from == Kind::kImage) {
        auto made = cache->createFromImage(name, *file);
        // A draw target that is already set must move to the new image, or later drawing would
        // still go to the one it replaced. An unset target stays unset.
        if (name == "tempbuffer" && run.drawTarget) run.drawTarget = made;
        return true;
    }
    Named destination{cache->getOrCreate(name, source.width(), source.height()), nullptr};
    // Copying a name to itself can make getOrCreate return the very image being read; there is
    // then nothing to copy, and the call still reports success.
    if (destination.identity() != source.identity()) ScriptBuffers::copy(destination, source);
    // Drawing into the temporary buffer follows an image replaced under its name.
    if (name == "tempbuffer" && run.drawTarget) run.drawTarget = destination.resource;
    return true;
}

// ---- pixels

Named pixelTarget(ScriptPluginInstance& run, bool frame) {
    // An image with a zero side is returned as an empty Named, so callers need a single test
    // before they clamp coordinates or dispatch.
    Named found;
    if (frame)
        found.frame = ScriptBuffers::frameBuffer(run);
    else
        found.resource = run.objectImage();
    if (found.width() == 0 || found.height() == 0) return {};
    return found;
}

// The read target's snapshot, taken again when it came from another image or size.
const Media::ImageBuffer* readSnapshot(ScriptPluginInstance& run, const Named& source) {
    auto& kept = run.snapshot;
    if (!kept.image || kept.source != source.identity() || kept.image->width != source.width() ||
        kept.image->height != source.height()) {
        // Both branches end in B8G8R8A8 with four bytes per pixel, the layout getpixel indexes.
        // Reading back from the GPU is slow, which is why the result is kept for the following
        // calls.
        kept.image = source.frame ? source.frame->convertToImageBuffer(DXGI_FORMAT_B8G8R8A8_UNORM, true)
                                  : straightCopy(source, DXGI_FORMAT_B8G8R8A8_UNORM)->copyToImageBuffer();
        kept.source = source.identity();
    }
    // The pointer belongs to the kept snapshot and is good only until that is dropped or taken
    // again.
    return kept.image.get();
}

// Any name other than "rgb" and "yc" means type 0, the packed colour with a separate alpha.
int32_t pixelType(std::string_view name) { return name == "rgb" ? 1 : name == "yc" ? 2 : 0; }

// Halves move away from zero on both sides, 2.5 to 3 and -2.5 to -3, whatever the current rounding
// mode; the chroma values can be negative.
long roundHalfAway(float v) { return std::lround(v); }

void bindWriteTarget(uint32_t slot, const Named& target) {
    auto& d3d = Media::Direct3DService::Get();
    if (target.resource) {
        d3d.setComputeUnorderedAccessView(slot, *target.resource);
    } else {
        ID3D11UnorderedAccessView* view = target.frame->createUnorderedAccessView();
        d3d.context->CSSetUnorderedAccessViews(slot, 1, &view, nullptr);
    }
}

// A texture still bound for writing cannot be read as a shader input in Direct3D 11, so each
// dispatch is followed by this. The count must not exceed 2, the size of the null array.
void unbindViews(uint32_t count) {
    ID3D11UnorderedAccessView* none[2] = {};
    Media::Direct3DService::Get().context->CSSetUnorderedAccessViews(0, count, none, nullptr);
}

// One constant block for the pixel shaders: only one render thread uses the device at a time.
ID3D11Buffer* pixelConstants(const void* data) {
    static Media::ConstantBufferCommon constants;
    // The buffer is made on first use and shared. UpdateSubresource reads all 32 bytes from data,
    // so each block passed in must be exactly that long: putpixel's has four floats and four
    // integers, copypixel's five integers and three of padding.
    if (!constants.buffer) constants.create(nullptr, 32);
    auto& d3d = Media::Direct3DService::Get();
    d3d.context->UpdateSubresource(constants.buffer.Get(), 0, nullptr, data, 0, 0);
    d3d.context->CSSetConstantBuffers(0, 1, constants.buffer.GetAddressOf());
    return constants.buffer.Get();
}

// Whether a light user data points at a whole block inside one of the effect's data items.
bool insideDataItem(ScriptPluginInstance& run, const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (const auto& [key, item] : run.getEffect().parameters()) {
        if (item->type != Effect::kItemData) continue;
        const auto& block = item->to<Effect::EffectItemData>().data;
        // The size test comes before the subtraction, which would otherwise wrap around. In a
        // 400-byte block, a pointer 100 bytes in may cover 300 bytes (100 <= 400 - 300) but not
        // 301 (100 > 99).
        if (p >= block.data() && bytes <= block.size() && size_t(p - block.data()) <= block.size() - bytes) return true;
    }
    return false;
}

}  // namespace

int copybuffer(lua_State* state) {
    const char* dst = lua().luaL_checklstring(state, 1, nullptr);
    const char* src = lua().luaL_checklstring(state, 2, nullptr);
    Raise error = Raise::kNone;
    bool copied = false;
    // The arguments were checked before this point because a failing check jumps out of the
    // function; inside protect, C++ failures become a negative status instead.
    const int status = protect([&] {
        copied = copyBuffer(current(), destinationName(dst), sourceName(src), error);
        return 0;
    });
    if (status < 0) return raiseFailure(state);
    if (error != Raise::kNone) return raise(state, error);
    lua().lua_pushboolean(state, copied);
    return 1;
}

int clearbuffer(lua_State* state) {
    const char* name = lua().luaL_checklstring(state, 1, nullptr);
    const int count = lua().lua_gettop(state);
    // The argument count selects the form: name; name and colour; name, width and height; or all
    // four. With two arguments the second is therefore a colour, never a width.
    const bool sized = count >= 3;
    const int64_t w = sized ? int64_t(lua().luaL_checkinteger(state, 2)) : 0;
    const int64_t h = sized ? int64_t(lua().luaL_checkinteger(state, 3)) : 0;
    const int colourArgument = sized ? 4 : 2;
    const bool coloured = count >= colourArgument;
    const int64_t colour = coloured ? int64_t(lua().luaL_checkinteger(state, colourArgument)) : 0;
    if (sized && (w < 1 || h < 1)) return lua().luaL_error(state, "invalid buffer size");
    Raise error = Raise::kNone;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        const std::string_view which = name;
        // The colour is packed as 0xRRGGBB: 0xff8000 gives 1.0, 0.502, 0.0 with alpha 1. Without a
        // colour all four values are 0, which is fully transparent.
        const float fill[4] = {coloured ? float((colour >> 16) & 0xff) / 255.0f : 0.0f,
                               coloured ? float((colour >> 8) & 0xff) / 255.0f : 0.0f,
                               coloured ? float(colour & 0xff) / 255.0f : 0.0f, coloured ? 1.0f : 0.0f};
        // The limit is applied in 64 bits before narrowing, so a width of 5000000000 becomes
        // 16384, Direct3D 11's largest texture side, instead of wrapping to an arbitrary number.
        const uint32_t width = uint32_t(std::min<int64_t>(w, 16384)), height = uint32_t(std::min<int64_t>(h, 16384));
        Named target;
        if (which == "object") {
            if (sized) {
                // The replacement comes before objectImage is fetched below, so the clear reaches
                // the new image and not the old one.
                ScriptBuffers::replaceObjectImage(run, width, height);
                afterObjectWrite(run);
            }
            target.resource = run.objectImage();
        } else if (ScriptBuffers::isCacheName(which)) {
            Render::ResourceCache* cache = run.getRenderVideoTarget().resourceCache;
            if (cache)
                target.resource = sized ? cache->getOrCreate(name, width, height) : cache->find(name);
        } else if (which == "framebuffer") {
            target.frame = ScriptBuffers::frameBuffer(run);
        } else {
            error = Raise::kInvalidType;
            return 0;
        }
        ScriptBuffers::clear(target, fill);
        return 0;
    });
    if (status < 0) return raiseFailure(state);
    return raise(state, error);
}

int pixeloption(lua_State* state) {
    const std::string_view name = lua().luaL_checklstring(state, 1, nullptr);
    const bool known = name == "type" || name == "get" || name == "put" || name == "blend";
    if (!known) return lua().luaL_error(state, "unsupported");
    const bool hasValue = lua().lua_gettop(state) >= 2;
    // A "blend" without a value stores -1. The other options need their second argument, and the
    // string check on the next line raises an error when it is absent.
    const int64_t blend = name == "blend" && hasValue ? int64_t(lua().luaL_checkinteger(state, 2)) : -1;
    const std::string_view value = name != "blend" ? lua().luaL_checklstring(state, 2, nullptr) : "";
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        auto& options = run.pixelOptions;
        if (name == "type") {
            options.type = pixelType(value);
        } else if (name == "get") {
            // Either spelling selects the frame; any other value selects the object. The snapshot
            // is dropped so that the next getpixel reads its source afresh.
            options.readFrame = value == "framebuffer" || value == "frm";
            run.dropSnapshot();
        } else if (name == "put") {
            options.writeFrame = value == "framebuffer" || value == "frm";
        } else {
            options.blend = int32_t(blend);
        }
        return 0;
    });
    return status < 0 ? raiseFailure(state) : 0;
}

int getpixel(lua_State* state) {
    const int count = lua().lua_gettop(state);
    const double x = count >= 1 ? lua().luaL_checknumber(state, 1) : 0;
    const double y = count >= 2 ? lua().luaL_checknumber(state, 2) : 0;
    const char* typeName = count >= 3 ? lua().luaL_checklstring(state, 3, nullptr) : nullptr;
    int results = 0;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        const Named source = pixelTarget(run, run.pixelOptions.readFrame);
        // Without arguments the call reports the size of the image that reading is set to, and
        // needs no snapshot.
        if (count == 0) {
            lua().lua_pushinteger(state, source.width());
            lua().lua_pushinteger(state, source.height());
            return results = 2;
        }
        if (!source) return results = 0;
        const Media::ImageBuffer* image = readSnapshot(run, source);
        // Rounding down and clamping happen in double before the cast, so coordinates outside the
        // image read its edge: on a width of 1920, -3.5 gives 0 and 5000 gives 1919.
        const auto px = uint32_t(std::clamp<double>(std::floor(x), 0, image->width - 1));
        const auto py = uint32_t(std::clamp<double>(std::floor(y), 0, image->height - 1));
        const uint8_t* p = image->row(py) + size_t(px) * 4;  // blue, green, red, alpha
        const int32_t type = typeName ? pixelType(typeName) : run.pixelOptions.type;
        // Type 0 returns the colour as 0xRRGGBB and alpha from 0 to 1. The opaque bytes 0, 128,
        // 255, 255 give 16744448 and 1.0.
        if (type == 0) {
            lua().lua_pushinteger(state, LuaInteger((p[2] << 16) | (p[1] << 8) | p[0]));
            lua().lua_pushnumber(state, double(p[3]) / 255.0);
            return results = 2;
        }
        if (type == 1) {
            for (int c : {2, 1, 0, 3}) lua().lua_pushinteger(state, p[c]);
            return results = 4;
        }
        // This is 4096 / 255, which stretches a byte to the range 0 to 4096. White gives a luma of
        // 4096 and chroma of 0 and 0; putpixel converts back with 255 / 4096.
        const float scale = 16.062746f;
        const float r = p[2] * scale, g = p[1] * scale, b = p[0] * scale, a = p[3] * scale;
        lua().lua_pushinteger(state, roundHalfAway(0.299f * r + 0.587f * g + 0.114f * b));
        lua().lua_pushinteger(state, roundHalfAway(-0.169f * r - 0.331f * g + 0.5f * b));
        lua().lua_pushinteger(state, roundHalfAway(0.5f * r - 0.419f * g - 0.081f * b));
        lua().lua_pushinteger(state, roundHalfAway(a));
        return results = 4;
    });
    return status < 0 ? raiseFailure(state) : results;
}

int putpixel(lua_State* state) {
    if (lua().lua_gettop(state) == 0) {
        const int status = protect([&] {
            ScriptPluginInstance& run = current();
            const Named target = pixelTarget(run, run.pixelOptions.writeFrame);
            lua().lua_pushinteger(state, target.width());
            lua().lua_pushinteger(state, target.height());
            return 2;
        });
        return status < 0 ? raiseFailure(state) : 2;
    }

    // The colour by pixel type; arguments are checked before any work.
    const int32_t type = ScriptPluginInstance::current() ? ScriptPluginInstance::current()->pixelOptions.type : 0;
    float colour[4];
    // The type fixes how many arguments are read: colour and alpha for 0, four bytes for 1, luma,
    // two chroma values and alpha otherwise. Each branch leaves straight colour and alpha on a
    // scale where 1 is full.
    if (type == 0) {
        const int64_t c = int64_t(lua().luaL_checkinteger(state, 3));
        colour[0] = float((c >> 16) & 0xff) / 255.0f;
        colour[1] = float((c >> 8) & 0xff) / 255.0f;
        colour[2] = float(c & 0xff) / 255.0f;
        colour[3] = float(lua().luaL_checknumber(state, 4));
    } else if (type == 1) {
        for (int i = 0; i < 4; ++i) colour[i] = float(lua().luaL_checkinteger(state, 3 + i)) / 255.0f;
    } else {
        const double Y = double(lua().luaL_checkinteger(state, 3)), cb = double(lua().luaL_checkinteger(state, 4));
        const double cr = double(lua().luaL_checkinteger(state, 5));
        const float a = float(lua().luaL_checkinteger(state, 6));
        // Rounding to a whole 8-bit step before dividing by 255 brings values from getpixel back
        // onto byte levels: 4096 with zero chroma gives 255, then 1.0.
        colour[0] = float(std::lround((Y + 1.402 * cr) * 255 / 4096)) / 255.0f;
        colour[1] = float(std::lround((Y - 0.344 * cb - 0.714 * cr) * 255 / 4096)) / 255.0f;
        colour[2] = float(std::lround((Y + 1.772 * cb) * 255 / 4096)) / 255.0f;
        colour[3] = float(std::lround(a * 0.06225586f)) / 255.0f;
    }
    const int32_t x = int32_t(lua().luaL_checkinteger(state, 1)), y = int32_t(lua().luaL_checkinteger(state, 2));
    const int done = protect([&] {
        ScriptPluginInstance& run = current();
        const Named target = pixelTarget(run, run.pixelOptions.writeFrame);
        if (!target) return 0;
        struct {
            float colour[4];
            int32_t x, y, blend, pad;
        } block{{colour[0] * colour[3], colour[1] * colour[3], colour[2] * colour[3], colour[3]},
                x, y, run.pixelOptions.blend, 0};
        // The colour in the block is already multiplied by alpha, as the images store it: red at
        // alpha 0.5 is sent as 0.5, 0, 0, 0.5. The constants and the write view must both be set
        // before the dispatch.
        pixelConstants(&block);
        bindWriteTarget(0, target);
        shaders().putPixel.dispatch(1, 1, 1);
        unbindViews(1);
        return 0;
    });
    return done < 0 ? raiseFailure(state) : 0;
}

int copypixel(lua_State* state) {
    int32_t p[4];
    // The order is destination x and y, then source x and y, matching the fields of the block
    // below.
    for (int i = 0; i < 4; ++i) p[i] = int32_t(lua().luaL_checkinteger(state, i + 1));
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        const Named to = pixelTarget(run, run.pixelOptions.writeFrame);
        const Named from = pixelTarget(run, run.pixelOptions.readFrame);
        if (!to || !from) return 0;
        struct {
            int32_t dx, dy, sx, sy, blend, pad[3];
        } block{p[0], p[1], p[2], p[3], run.pixelOptions.blend, {}};
        pixelConstants(&block);
        bindWriteTarget(0, to);
        // One texture must not be bound to two write slots at once, so a copy within one image
        // uses a shader with a single view. Different images take slots 0 and 1, and both are
        // released afterwards.
        if (to.identity() == from.identity()) {
            shaders().copyPixel.dispatch(1, 1, 1);
            unbindViews(1);
        } else {
            bindWriteTarget(1, from);
            shaders().copyPixelFrom.dispatch(1, 1, 1);
            unbindViews(2);
        }
        return 0;
    });
    return status < 0 ? raiseFailure(state) : 0;
}

int getpixeldata(lua_State* state) {
    const char* name = lua().luaL_checklstring(state, 1, nullptr);
    const char* format = lua().lua_gettop(state) >= 2 ? lua().luaL_checklstring(state, 2, nullptr) : "rgba";
    int results = 0;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        const Named source = ScriptBuffers::findSource(run, name);
        if (!source || source.width() == 0 || source.height() == 0) return 0;
        const uint32_t dxgi = blockFormat(format);
        if (!dxgi) return 0;
        auto converted = straightCopy(source, dxgi);
        // Lua owns this block and its collector frees it; being on the stack keeps it alive while
        // it is filled. It holds four bytes per pixel, so 1920 by 1080 takes 8294400 bytes.
        // Widening the width first keeps the product from overflowing 32 bits.
        void* block = lua().lua_newuserdata(state, size_t(source.width()) * source.height() * 4);
        converted->copyToRGBA(block);
        lua().lua_pushinteger(state, source.width());
        lua().lua_pushinteger(state, source.height());
        return results = 3;
    });
    return status < 0 ? raiseFailure(state) : results;
}

int putpixeldata(lua_State* state) {
    const char* name = lua().luaL_checklstring(state, 1, nullptr);
    const int64_t w = int64_t(lua().luaL_checkinteger(state, 3)), h = int64_t(lua().luaL_checkinteger(state, 4));
    const char* format = lua().lua_gettop(state) >= 5 ? lua().luaL_checklstring(state, 5, nullptr) : "rgba";
    const int dataType = lua().lua_type(state, 2);
    // A light user data is a bare pointer without a length, while a full one carries its size.
    // Both are accepted here but checked differently below.
    if (dataType != Lua::kLightUserData && !lua().lua_isuserdata(state, 2))
        return lua().luaL_error(state, "invalid userdata");
    const void* data = lua().lua_touserdata(state, 2);
    if (!data) return 0;
    // The block must lie inside memory the script owns: a full user data large enough, or a data item.
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return lua().luaL_error(state, "invalid userdata");
    // With both sides limited to 16384 the product is at most 1073741824, so it cannot overflow.
    const size_t bytes = size_t(w) * size_t(h) * 4;
    const bool full = dataType != Lua::kLightUserData;
    // A larger block than needed is fine. One from getpixeldata for a 100 by 50 image has 20000
    // bytes and can be written as 50 by 100, but not as 101 by 50, which needs 20200.
    if (full && lua().lua_objlen(state, 2) < bytes) return lua().luaL_error(state, "invalid userdata");
    Raise error = Raise::kNone;
    const int status = protect([&] {
        ScriptPluginInstance& run = current();
        // A light pointer is looked up in the effect's data items, which needs the running
        // instance and so happens inside protect; the error is only noted here and raised at the
        // end.
        if (!full && !insideDataItem(run, data, bytes)) return error = Raise::kInvalidUserData, 0;
        const uint32_t dxgi = blockFormat(format);
        if (!dxgi) return 0;
        const std::string_view which = name;
        const Named destination = ScriptBuffers::findDestination(run, which, uint32_t(w), uint32_t(h));
        if (!destination) return 0;
        Media::ResourceBuffer block(0, 0, dxgi);
        // The script's bytes go into a temporary texture first, because multiplying colour by
        // alpha is done by a draw from it into the destination.
        block.copyFromRGBA(dxgi, data, uint32_t(w), uint32_t(h));
        if (destination.resource)
            shaders().premultiply.draw(*destination.resource, block, nullptr);
        else
            shaders().premultiply.draw(*destination.frame, block);
        if (which == "object") afterObjectWrite(run);
        return 0;
    });
    if (status < 0) return raiseFailure(state);
    return raise(state, error);
}

}  // namespace Plugin::ScriptFunctions
