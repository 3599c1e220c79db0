// Scripts reading media: the current frame's sound of a sox-made file against the samples sox
// decodes, a video frame of an ffmpeg-made file, figures by name and SVG files, and the camera's
// view read and set by a camera script.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "effects/object/CameraControl.h"
#include "media/FigureList.h"
#include "media/GpuFixture.h"
#include "plugin/InputService.h"
#include "render/CacheInstance.h"
#include "render/RenderVideoWorker.h"
#include "script/ScriptPluginInstance.h"
#include "ScriptFixture.h"

namespace {

using ::Test::Float4;

// The test folder's file as a Lua string literal of its full path.
std::string luaPath(const wchar_t* relative) {
    // GetFullPathNameW resolves the relative path against the current directory, so the tests find
    // their data only when started from the folder that holds data\script.
    wchar_t full[MAX_PATH];
    GetFullPathNameW(relative, MAX_PATH, full, nullptr);
    std::string text = "'";
    // Lua reads a backslash in a quoted string as an escape, so each one is doubled: data\script
    // becomes data\\script. Going byte by byte cannot split a character, because UTF-8 never uses
    // the backslash byte inside a longer sequence.
    for (char c : System::toUtf8(full)) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text + "'";
}

// Each test gets a fresh fixture, and run() does the work: it executes one script on a small green
// image and hands back what is left. The camera and worker start out null; a test that needs one
// sets it before calling run(), which passes it on through the object's context.
class ScriptMedia : public ::testing::Test {
protected:
    // The text the script gave to mes(), and the object image after the run, which is null when
    // the script left the object without one.
    struct Run {
        std::string message;
        Render::Buffer image;
    };
    // Runs the script as an animation effect of the object at frame 150 (100 .. 199).
    Run run(const std::string& script) {
        auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(script);
        ScriptTest::ScriptObject object(effect);
        if (camera) object.context.baseView.cameraObject = camera;
        object.context.videoWorker = worker.get();
        auto instance = effect->script()->runtime->createEffectInstance(*effect, object.context);
        // The 2 x 2 green start image makes a load visible: a script that changes nothing still
        // reports 2,2, and no test here expects green.
        instance->setObjectImage(::Test::makeBuffer(2, 2, std::vector<Float4>(4, Float4{0, 1, 0, 1})));
        // The instance is driven directly instead of through filterVideo, so that its message and
        // image can still be read after the run.
        instance->executeEffect(effect->script()->text);
        return {System::toUtf8(instance->message()), instance->takeObjectImage()};
    }

    // Members are constructed before this body, so the input holder already exists when the
    // extension list is filled. LoadTypeFollowsTheReadersExtensions relies on that list to tell a
    // file from a word.
    ScriptMedia() { System::Singleton<Plugin::InputService>::instance()->updateExtTypeList(); }

    System::Singleton<Plugin::InputService>::Holder input;
    System::Singleton<Cache::CacheSet>::Holder caches;
    std::shared_ptr<Edit::Object> camera;
    std::unique_ptr<Render::RenderVideoWorker> worker;
};

// Frame 150 of an object from frame 100 in a 30 fps, 44100 Hz scene: samples 73500 .. 74969.
TEST_F(ScriptMedia, AudioOfTheFrameEqualsWhatSoxDecodes) {
    // Opening at the end makes tellg() give the file size, from which the number of floats
    // follows; the seek back to 0 must come before the read.
    std::ifstream raw("data\\script\\tone.f32", std::ios::binary | std::ios::ate);
    std::vector<float> samples(size_t(raw.tellg()) / sizeof(float));
    raw.seekg(0);
    raw.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
    // The samples are interleaved stereo, hence the factor 2. Having 75000 pairs covers the whole
    // frame up to 74969, so the lookups below stay inside the vector.
    ASSERT_GT(samples.size(), 2u * 75000);

    const std::string file = luaPath(L"data\\script\\tone.wav");
    // Without a table to fill, getaudio returns count, rate and data; with one it fills that table
    // and returns the count first. The select('#') calls count returned values, which shows that a
    // size of 0 and a missing file both return nothing at all.
    const Run result = run(
        "local n, rate, both = obj.getaudio(nil, " + file + ", 'pcm')\n"
        "local left = {} obj.getaudio(left, " + file + ", 'pcm.l', 100)\n"
        "local right = {} local m = obj.getaudio(right, " + file + ", 'pcm.r')\n"
        "local s = select('#', obj.getaudio(nil, " + file + ", 'pcm', 0))\n"
        "local spectrum = select(1, obj.getaudio(nil, " + file + ", 'spectrum', 8))\n"
        "local fourier = select(1, obj.getaudio(nil, " + file + ", 'fourier'))\n"
        "local none = select('#', obj.getaudio(nil, 'missing.wav', 'pcm'))\n"
        "mes(n .. ',' .. rate .. ',' .. #left .. ',' .. m .. ',' .. s .. ',' .. spectrum .. ',' .. fourier .. ',' .. none .. '\\n')\n"
        "for i = 1, 5 do mes(both[i * 200] .. ' ' .. left[i * 20] .. ' ' .. right[i * 200] .. '\\n') end\n");
    std::istringstream lines(result.message);
    std::string head;
    std::getline(lines, head);
    // 44100 / 30 gives the 1470 samples of one frame. A requested size of 100 or 8 is kept, and
    // 'fourier' without a size gives 1024 values.
    EXPECT_EQ(head, "1470,44100,100,1470,0,8,1024,0");
    for (int i = 1; i <= 5; ++i) {
        double both = 0, left = 0, right = 0;
        std::string line;
        std::getline(lines, line);
        ASSERT_EQ(sscanf(line.c_str(), "%lf %lf %lf", &both, &left, &right), 3) << line;
        // The reference floats are scaled by 32768 to the 16-bit range the script sees. Channel 0
        // is left and channel 1 is right.
        auto at = [&](int index, int channel) { return double(samples[size_t(73500 + index) * 2 + size_t(channel)]) * 32768; };
        // Lua tables start at 1, so both[200] is sample 199 and left[20] is sample 19. That the
        // 100-entry table matches samples 19 to 99 directly shows it holds the frame's first 100
        // samples, not the whole frame thinned out.
        const int b = i * 200 - 1, l = i * 20 - 1;
        // 'pcm' is the sum of both channels, not their average.
        EXPECT_NEAR(both, at(b, 0) + at(b, 1), 0.01) << i;
        EXPECT_NEAR(left, at(l, 0), 0.01) << i;
        EXPECT_NEAR(right, at(b, 1), 0.01) << i;
    }
}

TEST_F(ScriptMedia, MovieFrameAndLength) {
    const std::string file = luaPath(L"data\\script\\red.avi");
    const Run result = run("local length = obj.load('movie', " + file + ", 0.5)\n"
                           "mes(length .. ',' .. obj.w .. ',' .. obj.h)\n");
    EXPECT_EQ(result.message, "2,32,16");
    ASSERT_NE(result.image, nullptr);
    const auto pixels = ::Test::readBack(result.image->texture.Get());
    // Row 8, column 16 is the middle of the 32 x 16 frame; the tolerance leaves room for the loss
    // of video coding.
    EXPECT_PIXEL_NEAR(pixels[8 * 32 + 16], (Float4{1, 0, 0, 1}), 0.02);

    // A movie that cannot be opened raises no error: the length is 0 and the image the object had
    // before is dropped as well.
    const Run missing = run("local length = obj.load('movie', 'none.avi') mes(length .. ',' .. obj.w)");
    EXPECT_EQ(missing.message, "0,0");
    EXPECT_EQ(missing.image, nullptr);
}

TEST_F(ScriptMedia, FiguresByNameAndSvgFiles) {
    // The name is asked from the list, so the test does not depend on how the built-in figure is
    // called.
    const std::string circle = System::toUtf8(Resource::FigureList::shared().getName(1));
    // Loads in turn a figure with colour and size, the same figure by name alone, which gets the
    // default size 100, and an SVG at size 12. The last two loads raise errors, which pcall turns
    // into text.
    const Run drawn = run("obj.load('figure', '" + circle + "', 0xff0000, 20) mes(obj.w .. ',' .. obj.h .. '|')\n"
                          "obj.load('" + circle + "') mes(obj.w .. '|')\n"
                          "obj.load('figure', " + luaPath(L"data\\script\\square.svg") + ", 0x0000ff, 12)\n"
                          "mes(obj.w .. '|')\n"
                          "mes(select(2, pcall(obj.load, 'figure', " + luaPath(L"data\\script\\broken.svg") + ")) .. '|')\n"
                          "mes(select(2, pcall(obj.load, 'figure', 'nowhere.svg')))\n");
    EXPECT_EQ(drawn.message, "20,20|100|12|not supported figure file|figure not exist");
    ASSERT_NE(drawn.image, nullptr);
    // The failed loads came last, yet the image is still the 12 pixel square, so an error leaves
    // the earlier image in place.
    const auto pixels = ::Test::readBack(drawn.image->texture.Get());
    EXPECT_PIXEL_NEAR(pixels[6 * 12 + 6], (Float4{0, 0, 1, 1}), 0.02);  // the square recoloured

    // A size of 0 is no error, but it leaves the object without an image.
    const Run none = run("obj.load('figure', '" + circle + "', 0xff0000, 0) mes(obj.w)");
    EXPECT_EQ(none.message, "0");
    EXPECT_EQ(none.image, nullptr);
}

// A value without a load type is loaded as what the readers claim its extension for.
TEST_F(ScriptMedia, LoadTypeFollowsTheReadersExtensions) {
    struct Case {
        std::string value;
        const char* message;  // the returned values, then the object image's size
        Float4 centre;
    } cases[] = {
        {luaPath(L"data\\script\\blue.tga"), "|3,2", {0, 0, 1, 1}},       // no WIC decoder: the built-in reader
        {luaPath(L"data\\script\\red.avi"), "2|32,16", {1, 0, 0, 1}},     // a movie returns its length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The returned values are gathered in a table because their number differs: a still image
        // returns none, so its message starts with the bar.
        const Run result = run("local r = {obj.load(" + c.value + ")} mes(table.concat(r, ',') .. '|' .. obj.w .. ',' .. obj.h)");
        EXPECT_EQ(result.message, c.message);
        ASSERT_NE(result.image, nullptr);
        const auto pixels = ::Test::readBack(result.image->texture.Get());
        EXPECT_PIXEL_NEAR(pixels[(result.image->height / 2) * result.image->width + result.image->width / 2], c.centre, 0.02);
    }
    // An extension no reader claims is a word: drawn as text, not opened.
    const Run word = run("obj.load('notes.xyz') mes(obj.w .. ',' .. obj.h)");
    // 2,2 would mean the start image was left untouched, and 0,0 that the word was taken for a
    // file that could not be loaded.
    EXPECT_NE(word.message, "2,2");
    EXPECT_NE(word.message, "0,0");
}

// The previous object's final image is handed over: the render walk holds it no longer.
TEST_F(ScriptMedia, BeforeTakesThePreviousObjectsImage) {
    EXPECT_EQ(run("obj.load('before') mes(obj.w)").message, "0");  // no frame walk
    worker = std::make_unique<Render::RenderVideoWorker>();
    // A 3 x 1 blue image differs from the start image in both size and colour, so the result can
    // only come from the worker.
    worker->previousObjectBuffer = ::Test::makeBuffer(3, 1, std::vector<Float4>(3, Float4{0, 0, 1, 1}));
    const Run result = run("obj.load('before') mes(obj.w .. ',' .. obj.h)");
    EXPECT_EQ(result.message, "3,1");
    EXPECT_EQ(worker->previousObjectBuffer, nullptr);
    ASSERT_NE(result.image, nullptr);
    EXPECT_PIXEL_NEAR(::Test::readBack(result.image->texture.Get())[1], (Float4{0, 0, 1, 1}), 1e-3);
}

TEST_F(ScriptMedia, CameraViewReadAndSetByScripts) {
    EXPECT_EQ(run("mes(select(2, pcall(obj.getoption, 'camera_param')))").message, "no camera control");
    // Set only after the first run, which needs the object without a camera to get the error.
    camera = std::make_shared<Edit::Object>();
    auto control = std::make_shared<Effect::CameraControl>();
    camera->effects = {control};
    const Run result = run(
        "local c = obj.getoption('camera_param')\n"
        "mes(c.x .. ',' .. c.z .. ',' .. c.d .. ',' .. c.uy .. '|')\n"
        "obj.setoption('camera_param', {x = 1, y = 2, z = -300, d = 500, tx = 3, ty = 4, tz = 5, rz = 30, ux = 0, uy = -1, uz = 0})\n"
        "c = obj.getoption('camera_param')\n"
        "mes(c.x .. ',' .. c.y .. ',' .. c.z .. ',' .. c.d .. ',' .. c.tx .. ',' .. c.ty .. ',' .. c.tz .. ',' .. c.rz .. ',' .. c.uy)\n");
    EXPECT_EQ(result.message, "0,-1024,1024,-1|1,2,-300,500,3,4,5,30,-1");
    // Scripts see the up vector's y with its sign turned: uy = -1 is stored as 1, while the eye's
    // z is stored as given.
    EXPECT_FLOAT_EQ(control->view.up[1], 1.0f);
    EXPECT_FLOAT_EQ(control->view.eye[2], -300.0f);
}

}  // namespace
