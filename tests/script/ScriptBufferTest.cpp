// Named buffers and pixel access from scripts: images passed between objects of one frame through
// the render operation's cache and gone the next frame, the cache's budget, copy and clear errors,
// single pixels read from the snapshot and written with each blend, and pixel blocks.
#include <gtest/gtest.h>

#include "../core/LogCapture.h"
#include "media/GpuFixture.h"
#include "render/ResourceCache.h"
#include "script/ScriptPluginInstance.h"
#include "ScriptFixture.h"

namespace {

using ::Test::Float4;

// A frame being rendered: the render operation's cache and an 8 x 8 frame buffer of grey.
struct Frame {
    // CopyResource needs textures of equal size and compatible format, so the 8 x 8 given to
    // createTexture2D and the size of the grey image have to change together.
    Frame() : buffer(Media::Direct3DService::Get().pixelFormat) {
        buffer.createTexture2D(8, 8);
        auto grey = ::Test::makeBuffer(8, 8, std::vector<Float4>(64, Float4{0.5f, 0.5f, 0.5f, 1}));
        Media::Direct3DService::Get().context->CopyResource(buffer.texture.Get(), grey->texture.Get());
    }
    // The number is the cache's budget. Two images of 800 x 800 hold 1,280,000 pixels together,
    // which is more than the budget whether it is counted in pixels or in bytes;
    // CopiesClearsAndTheirErrors relies on that to push an entry out.
    Render::ResourceCache cache{1000000};
    Media::RenderBuffer buffer;
};

// What is left after a run: the text collected by mes(), the object image as the script left it,
// and the two context values that obj.setoption changes.
struct ScriptResult {
    std::string message;
    Render::Buffer image;
    int32_t blend = 0;
    uint8_t fixedSize = 0;
};

// Runs an animation script over an image of an object in the frame, as a frame render does.
ScriptResult runScript(Frame& frame, const std::string& script, Render::Buffer image, const char* runtime = nullptr) {
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(script, runtime);
    ScriptTest::ScriptObject object(effect);
    // The context only points at the frame's cache and buffer, so the frame must outlive the run.
    // Entries a script leaves in the cache are there for the next run over the same frame.
    object.context.resourceCache = &frame.cache;
    object.context.baseView.target = &frame.buffer;
    auto instance = effect->script()->runtime->createEffectInstance(*effect, object.context);
    // The image goes in before the script is executed, because the scripts read obj.w or copy from
    // the object straight away. It may be null, which stands for an object without a picture.
    instance->setObjectImage(std::move(image));
    instance->executeEffect(effect->script()->text);
    // The image is taken out of the instance here, since the instance, the object and the context
    // all end with this function.
    return {System::toUtf8(instance->message()), instance->takeObjectImage(), object.context.baseView.blend,
            object.context.fixedSizeAnchor};
}

// j joins its arguments with commas. It counts them with select('#', ...), so nil values are kept
// and printed as "nil", and it rounds fractions to three decimals: 128/255 = 0.50196 becomes
// 0.502. e calls a function under pcall and gives its first result through j, or the error text,
// so a script can go on after a refused call.
const char* kHelpers =
    "local function j(...) local t = {...} for i = 1, select('#', ...) do\n"
    "  local v = t[i] if type(v) == 'number' and v ~= math.floor(v) then\n"
    "    v = math.floor(v * 1000 + 0.5) / 1000 end t[i] = tostring(v) end\n"
    "  return table.concat(t, ',') end\n"
    "local function e(f, ...) local ok, m = pcall(f, ...) return ok and j(m) or m end\n";

// Colours are premultiplied by alpha: the first pixel is full red at half opacity, stored as 0.5.
// The upper row is red, blue, empty, green, all different so that a wrong position shows; the
// lower row is opaque black, a plain ground for the blend checks.
std::shared_ptr<Media::ResourceBuffer> image4x2() {
    return ::Test::makeBuffer(4, 2, {{0.5f, 0, 0, 0.5f}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 1, 0, 1},
                                     {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}});
}

TEST(ScriptBuffers, TempBufferPassesBetweenObjectsOfOneFrame) {
    Frame frame;
    // The first argument of copybuffer is the destination and the second the source.
    runScript(frame, "mes(tostring(obj.copybuffer('tmp', 'obj')))", image4x2());
    ScriptResult later = runScript(frame, std::string(kHelpers) + "mes(j(obj.copybuffer('obj', 'tmp'), obj.w, obj.h))",
                          ::Test::makeBuffer(1, 1, {{1, 1, 1, 1}}));
    // The second object starts with a 1 x 1 image. Lua evaluates arguments from left to right, so
    // obj.w and obj.h are read after the copy and report the 4 x 2 picture of the first object.
    EXPECT_EQ(later.message, "true,4,2");
    ASSERT_NE(later.image, nullptr);
    const auto pixels = ::Test::readBack(later.image->texture.Get());
    EXPECT_PIXEL_NEAR(pixels[1], (Float4{0, 0, 1, 1}), 1e-3);
    EXPECT_PIXEL_NEAR(pixels[0], (Float4{0.5f, 0, 0, 0.5f}), 1e-3);

    // A second Frame brings its own empty cache, so the name stored during the first frame is not
    // found and the copy returns false instead of raising an error.
    Frame next;
    EXPECT_EQ(runScript(next, "mes(tostring(obj.copybuffer('obj', 'tmp')))", image4x2()).message, "false");
}

TEST(ScriptBuffers, CopiesClearsAndTheirErrors) {
    Frame frame;
    LogCapture log;
    // The refused calls go through e so that the later lines still run. Both 800 x 800 entries are
    // made before either is copied, which lets the second one displace the first.
    const ScriptResult run = runScript(frame, std::string(kHelpers) +
        "mes(e(obj.copybuffer, 'frm', 'obj') .. '\\n')\n"
        "mes(e(obj.copybuffer, 'cache:x', 'nothing') .. '\\n')\n"
        "mes(e(obj.clearbuffer, 'object', 0, 10) .. '\\n')\n"
        "mes(e(obj.clearbuffer, 'tempbuffer') .. '\\n')\n"
        "obj.clearbuffer('cache:a', 800, 800) obj.clearbuffer('cache:b', 800, 800, 0x00ff00)\n"
        "mes(j(obj.copybuffer('obj', 'cache:a'), obj.copybuffer('obj', 'cache:b'), obj.w) .. '\\n')\n"
        "obj.clearbuffer('framebuffer', 0xff0000)\n"
        "mes(j(obj.copybuffer('cache:f', 'frm'), obj.copybuffer('obj', 'cache:f'), obj.w))\n",
        image4x2());
    // Traced in order: 'frm' is refused as a destination though it works as a source further on,
    // 'nothing' is no buffer, and a width of 0 is an invalid size. Clearing 'tempbuffer' without a
    // size raises nothing, so e prints "nil". 'cache:a' has been dropped for 'cache:b', and the
    // newest entry stays even though it exceeds the budget alone.
    EXPECT_EQ(run.message,
              "invalid buffer type\ninvalid buffer type\ninvalid buffer size\nnil\nfalse,true,800\ntrue,true,8");
    const auto frame8 = ::Test::readBack(frame.buffer.texture.Get());
    // Index 27 is column 3 of row 3 in the 8-wide frame (3 * 8 + 3). The grey has been replaced by
    // the opaque red of the clear.
    EXPECT_PIXEL_NEAR(frame8[27], (Float4{1, 0, 0, 1}), 1e-3);
    const auto object = ::Test::readBack(run.image->texture.Get());
    // The object went from 4 x 2 to 800 and then to 8 x 8, so index 63 is its last pixel, red by
    // way of 'cache:f'.
    EXPECT_PIXEL_NEAR(object[63], (Float4{1, 0, 0, 1}), 1e-3);

    // An empty object image is no source.
    EXPECT_EQ(runScript(frame, "mes(tostring(obj.copybuffer('cache:y', 'obj')))", nullptr).message, "false");
}

TEST(ScriptPixels, ReadsComeFromTheSnapshotAndWritesBlend) {
    for (const char* runtime : {"lua", "luaJIT"}) {
        SCOPED_TRACE(runtime);
        Frame frame;
        const ScriptResult run = runScript(frame, std::string(kHelpers) +
            "mes(j(obj.getpixel()) .. '|' .. j(obj.getpixel(0, 0)) .. '|' .. j(obj.getpixel(-10, -10)) .. '|')\n"
            "mes(j(obj.getpixel(1e6, 0)) .. '|' .. j(obj.getpixel(2, 0)) .. '|' .. j(obj.getpixel(1, 0, 'rgb')) .. '|')\n"
            "mes(j(obj.getpixel(1, 0, 'yc')) .. '|')\n"
            "obj.pixeloption('type', 'xyz') mes(j(obj.getpixel(1, 0)) .. '|')\n"
            "obj.putpixel(0, 1, 0xFF0000, 0.5) mes(j(obj.getpixel(0, 1)) .. '|')\n"
            "obj.pixeloption('get', 'object') mes(j(obj.getpixel(0, 1)) .. '|')\n"
            "obj.pixeloption('blend', 1) obj.putpixel(1, 1, 0xFF0000, 0.5)\n"
            "obj.pixeloption('blend', 0) obj.putpixel(2, 1, 0x0000FF, 0.5)\n"
            "obj.pixeloption('blend', 7) obj.copypixel(3, 1, 1, 0)\n"
            "obj.pixeloption('type', 'rgb') obj.pixeloption('blend') obj.putpixel(3, 0, 255, 0, 255, 255)\n"
            "mes(e(obj.pixeloption, 'size', 1) .. '|' .. j(obj.putpixel()))\n"
            "obj.pixeloption('get', 'frm') mes('|' .. j(obj.getpixel()) .. '|' .. j(obj.getpixel(0, 0)))\n",
            image4x2(), runtime);
        // getpixel without a position gives the size; positions outside are held to the edge, so
        // (-10, -10) reads (0, 0) and x = 1e6 reads the green of column 3. An unknown type leaves
        // the colour and alpha form in use: blue is 255,1. After the first putpixel the old black
        // (0,1) is still read, until the option 'get' takes a new snapshot. In the frame, 0.5 *
        // 255 = 127.5 is read as 128.
        EXPECT_EQ(run.message,
                  "4,2|16711680,0.502|16711680,0.502|65280,1|0,0|0,0,255,255|467,2048,-332,4096|255,1|"
                  "0,1|16711680,0.502|unsupported|4,2|8,8|128,128,128,255");
        const auto pixels = ::Test::readBack(run.image->texture.Get());
        // Without a blend option the written pixel replaces the old one, alpha included. The
        // tolerance of 2e-3 leaves room for a half kept as 128/255, which is 0.00196 away from
        // 0.5.
        EXPECT_PIXEL_NEAR(pixels[4], (Float4{0.5f, 0, 0, 0.5f}), 2e-3);
        // With blend 1, and with blend 0 in the next pixel, half a colour is laid over opaque
        // black: the colour is halved and alpha stays 1, where a plain write would have left 0.5.
        EXPECT_PIXEL_NEAR(pixels[5], (Float4{0.5f, 0, 0, 1}), 2e-3);
        EXPECT_PIXEL_NEAR(pixels[6], (Float4{0, 0, 0.5f, 1}), 2e-3);
        // copypixel(3, 1, 1, 0) names the destination first, so the blue of (1, 0) arrives at (3,
        // 1), index 1 * 4 + 3.
        EXPECT_PIXEL_NEAR(pixels[7], (Float4{0, 0, 1, 1}), 2e-3);
        // The option 'blend' without a value ends blending, and with the type 'rgb' putpixel takes
        // four separate components: magenta in place of the green.
        EXPECT_PIXEL_NEAR(pixels[3], (Float4{1, 0, 1, 1}), 2e-3);
    }
}

TEST(ScriptPixels, PixelBlocksRoundTripAndRefuseBadInput) {
    Frame frame;
    LogCapture log;
    // The data directive has to lead the script, as it declares the 16-byte block that
    // obj.data('block') returns. Those bytes are exactly 2 x 2 pixels of four bytes, while 3 x 2
    // would need 24.
    const ScriptResult run = runScript(frame, std::string("--data@block:16\n") + kHelpers +
        "local d, w, h = obj.getpixeldata('object')\n"
        "mes(j(type(d), w, h, select('#', obj.getpixeldata('object', 'xyz')), select('#', obj.getpixeldata('nothing'))) .. '|')\n"
        "obj.putpixeldata('tempbuffer', d, w, h, 'rgba')\n"
        "local b = obj.getpixeldata('tempbuffer', 'bgra')\n"
        "obj.putpixeldata('cache:bgra', b, w, h, 'bgra')\n"
        "mes(e(obj.putpixeldata, 'object', 5, 1, 1) .. '|' .. e(obj.putpixeldata, 'object', d, 100, 100) .. '|')\n"
        "mes(e(obj.putpixeldata, 'object', d, 0, 2) .. '|' .. e(obj.putpixeldata, 'tempbuffer', obj.data('block'), 3, 2) .. '|')\n"
        "obj.putpixeldata('cache:light', obj.data('block'), 2, 2)\n"
        "obj.putpixeldata('framebuffer', d, w, h)\n"
        "obj.copybuffer('obj', 'cache:bgra') mes(j(obj.w, obj.h) .. '|')\n"
        "obj.putpixeldata('object', d, 2, 2) mes(j(obj.w, obj.h))\n",
        image4x2());
    // An unknown format or buffer name makes getpixeldata return no values at all. putpixeldata
    // raises the same error for a number in place of a block, for a block too small for the size
    // (32 bytes against 100 x 100, 16 against 3 x 2) and for a width of 0.
    EXPECT_EQ(run.message, "userdata,4,2,0,0|invalid userdata|invalid userdata|invalid userdata|invalid userdata|4,2|2,2");
    EXPECT_TRUE(log.contains("invalid format type. name=xyz"));
    EXPECT_TRUE(log.contains("invalid buffer type. name=nothing"));
    // Writing 4 x 2 pixels to the 8 x 8 frame buffer is reported in the log only; the script runs
    // on to its last line.
    EXPECT_TRUE(log.contains("different buffer size"));
    // The object now holds the first 2 x 2 pixels of the block: rows of the 4-wide image re-cut.
    const auto pixels = ::Test::readBack(run.image->texture.Get());
    // The tolerance of 4e-3 is one step of an 8-bit channel, 1/255 = 0.0039.
    EXPECT_PIXEL_NEAR(pixels[0], (Float4{0.5f, 0, 0, 0.5f}), 4e-3);
    EXPECT_PIXEL_NEAR(pixels[1], (Float4{0, 0, 1, 1}), 4e-3);
    EXPECT_PIXEL_NEAR(pixels[2], (Float4{0, 0, 0, 0}), 4e-3);
    EXPECT_PIXEL_NEAR(pixels[3], (Float4{0, 1, 0, 1}), 4e-3);
    // Through "bgra" and back the picture is unchanged.
    auto bgra = frame.cache.find("cache:bgra");
    // The cache belongs to the frame, so the entry can still be looked up after the script's
    // instance is gone.
    ASSERT_NE(bgra, nullptr);
    const auto again = ::Test::readBack(bgra->texture.Get());
    // The red pixel is the one that shows a mix-up of channel order, since it would come back
    // blue; green looks the same in both orders.
    EXPECT_PIXEL_NEAR(again[0], (Float4{0.5f, 0, 0, 0.5f}), 4e-3);
    EXPECT_PIXEL_NEAR(again[3], (Float4{0, 1, 0, 1}), 4e-3);
}

TEST(ScriptLoad, LoadersAndOptions) {
    Frame frame;
    LogCapture log;
    const ScriptResult run = runScript(frame, std::string("--track0:X,0,100,0\n") + kHelpers +
        "obj.load('plane', 3, 2, 0xff0000) mes(j(obj.w, obj.h) .. '|')\n"
        "obj.load('text', '') mes(j(obj.w, obj.h) .. '|')\n"
        "mes(e(obj.load, 'figure', 'circle') .. '|' .. e(obj.load, 'tempbuffer', 0, 0, 50, 50) .. '|')\n"
        "obj.load('framebuffer', -50, -50, 100, 100) mes(j(obj.w, obj.h) .. '|')\n"
        "obj.load('framebuffer', 2, 2, 0, 3) mes(j(obj.w, obj.h) .. '|')\n"
        "local w40, h40 = obj.load('textlayout', 'AB') setfont('', 60) local w60, h60 = obj.load('textlayout', 'AB')\n"
        "mes(j(w40 > 0, h60 > h40) .. '|')\n"
        "obj.clearbuffer('tempbuffer', 4, 4, 0x00ff00) obj.load('tempbuffer', 1, 1, 2, 2) mes(j(obj.w, obj.h) .. '|')\n"
        "mes(j(obj.getoption('section_num'), obj.getoption('multi_object'), obj.getoption('camera_mode')) .. '|')\n"
        "mes(j(obj.getoption('track_mode', 0), e(obj.getoption, 'track_mode', 'nope')) .. '|')\n"
        "mes(j(obj.getoption('script_name'), obj.getoption('script_name', 1), obj.getoption('script_name', 2)) .. '|')\n"
        "mes(j(obj.getoption('script_name', 5), e(obj.getoption, 'xyz'), e(obj.getoption, 'camera_param')) .. '|')\n"
        "obj.setoption('blend', 30) obj.setoption('focus_mode', 'other') obj.setoption('nothing', 1)\n"
        "mes(j(e(obj.setoption, 'blend', 'xyz'), e(obj.setoption, 'drawtarget', 'xyz'), e(obj.setoption, 'sampler', 'x')))\n",
        image4x2());
    // Loading an empty text keeps the 3 x 2 plane. The range from -50 is cut to the 8 x 8 frame,
    // and the range of width 0 leaves that picture in place. The object's effects are script,
    // output, script, so the script name at offset 1 is empty, at offset 2 it is there again, and
    // offset 5 lies past the end.
    EXPECT_EQ(run.message,
              "3,2|3,2|figure not exist|tempbuffer not exist|8,8|8,8|true,true|2,2|1,false,false|"
              "0,invalid track name|テスト,,テスト|,invalid get option name,no camera control|"
              "invalid blend type,invalid drawtarget type,invalid shader sampler type");
    // The number a script gives is not stored as it stands: 30 arrives as 23. The later 'xyz'
    // raises an error and leaves it alone.
    EXPECT_EQ(run.blend, 23);
    EXPECT_EQ(run.fixedSize, 0);
    EXPECT_TRUE(log.contains("invalid framebuffer range"));
    // An unknown name is only logged by setoption, whereas getoption raises an error for one.
    EXPECT_TRUE(log.contains("invalid set option name=nothing"));
    const auto pixels = ::Test::readBack(run.image->texture.Get());
    // The last picture loaded is the 2 x 2 part of the green temp buffer, so index 3 is its last
    // pixel.
    EXPECT_PIXEL_NEAR(pixels[3], (Float4{0, 1, 0, 1}), 1e-3);

    // The text defaults start again for every run; the fixed-size focus stays set.
    const ScriptResult next = runScript(frame, std::string(kHelpers) +
        "local w, h = obj.load('textlayout', 'AB') setfont('', 40) local w2, h2 = obj.load('textlayout', 'AB')\n"
        "obj.setoption('focus_mode', 'fixed_size') obj.setoption('blend', 'add') mes(j(h == h2))\n",
        nullptr);
    // Equal heights before and after setfont('', 40) show that the run began at size 40 and not at
    // the 60 set by the run before.
    EXPECT_EQ(next.message, "true");
    EXPECT_EQ(next.blend, 1);
    EXPECT_EQ(next.fixedSize, 1);
}

}  // namespace
