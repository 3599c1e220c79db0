// "画像合成": the five modes pixel for pixel, tiles aligned on the object's centre plus the offset,
// the picture once, the supersampling of a shrunk picture, and when "ループ再生" is shown.
#include <windows.h>

#include "CpuImage.h"
#include "FrameScene.h"
#include "common/BmpFile.h"
#include "effect/EffectService.h"
#include "effects/filter/ProcessFilters.h"
#include "media/ImageBuffer.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/CacheInstance.h"
#include "render/ImageCache.h"

namespace {

using namespace Test;
using Effect::ImageComposite;

struct ImageCompositeTest : ::testing::Test {
    void SetUp() override {
        input->updateExtTypeList();
        filter = std::dynamic_pointer_cast<ImageComposite>(
            Effect::EffectService::current().createEffect(ImageComposite::kName));
        ASSERT_TRUE(filter);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = temp;
    }
    void TearDown() override {
        for (const auto& f : written) DeleteFileW(f.c_str());
    }
    // A picture file and its pixels as the composite reads them (opaque, 8 bits per channel).
    Image picture(const std::wstring& name, int w, int h, const std::function<Rgb(int, int)>& colour) {
        std::vector<Rgb> pixels;
        Image image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                pixels.push_back(colour(x, y));
                image(x, y) = {pixels.back().r / 255.0f, pixels.back().g / 255.0f, pixels.back().b / 255.0f, 1};
            }
        written.push_back(folder + name);
        writeBmp(written.back(), w, h, pixels);
        filter->picture.setFilePath(written.back());
        return image;
    }
    Image run(const Image& object) { return download(filter->filterVideo(context, upload(object))); }
    // The object from frame `start` of a scene at `rate` frames a second; the picture drawn once in
    // front of it.
    void placeObject(int32_t rate, int32_t start) {
        rendered.videoRate = rate;
        rendered.videoScale = 1;
        object = std::make_shared<Edit::Object>();
        object->start = start;
        context.scene = &rendered;
        context.object = object;
        filter->mode.value = 0;
        filter->tile.value = 0;
    }

    System::Singleton<Plugin::InputService>::Holder input;
    System::Singleton<Cache::CacheSet>::Holder caches;
    Render::RenderObject context;
    Edit::Scene rendered{1, 1};
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<ImageComposite> filter;
    std::wstring folder;
    std::vector<std::wstring> written;
};

Rgb varied(int x, int y) { return {uint8_t(x * 15), uint8_t(255 - y * 20), uint8_t((x * y * 7) % 256)}; }

TEST_F(ImageCompositeTest, TheFiveModesPixelForPixel) {
    const Image object = download(upload(pattern(16, 12)));
    const Image p = picture(L"kelvra2_composite_modes.bmp", 16, 12, varied);
    filter->tile.value = 0;
    for (int type = 0; type < 5; ++type) {
        SCOPED_TRACE(testing::Message() << "mode " << type);
        filter->mode.value = type;
        Image expected(16, 12);
        for (size_t i = 0; i < expected.px.size(); ++i) {
            const Float4 o = object.px[i], q = p.px[i];
            const float Y = 0.299f * q[0] + 0.587f * q[1] + 0.114f * q[2];
            Float4& e = expected.px[i];
            for (int c = 0; c < 4; ++c) {
                switch (type) {
                    case 0: e[c] = q[c]; break;
                    case 1: e[c] = q[c] * (1 - o[3]) + o[c]; break;
                    case 2: e[c] = q[c] * o[3]; break;
                    case 3: e[c] = c < 3 ? o[c] * Y : Y; break;
                    default: e[c] = o[c] * Y; break;
                }
            }
        }
        EXPECT_LT(maxDifference(run(object), expected), 4e-3f);
    }
}

// A 4 x 4 picture tiles the object with a tile centre at the object's centre + (X, Y); without
// "ループ画像" it is drawn once and the rest of the object stays as it was.
TEST_F(ImageCompositeTest, TilesAlignOnTheCentrePlusTheOffsetOrThePictureComesOnce) {
    const Image object = download(upload(filled(16, 12, {0.2f, 0.4f, 0.6f, 1})));
    const Image p = picture(L"kelvra2_composite_tile.bmp", 4, 4, [](int x, int y) { return Rgb{uint8_t(x * 60), uint8_t(y * 60), 200}; });
    filter->mode.value = 0;
    filter->x.setValue(1, 0);
    filter->y.setValue(-2, 0);
    Image expected(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) expected(x, y) = p.at(((x - 7) % 4 + 4) % 4, ((y - 2) % 4 + 4) % 4);
    EXPECT_LT(maxDifference(run(object), expected), 4e-3f);

    filter->tile.value = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            expected(x, y) = x >= 7 && x < 11 && y >= 2 && y < 6 ? p.at(x - 7, y - 2) : object.at(x, y);
    EXPECT_LT(maxDifference(run(object), expected), 4e-3f);
}

// At 50 % a one-pixel checkerboard averages to grey through the 2 x 2 taps of each pixel.
TEST_F(ImageCompositeTest, AShrunkPictureIsSupersampled) {
    picture(L"kelvra2_composite_checker.bmp", 32, 24, [](int x, int y) {
        uint8_t v = (x + y) % 2 ? 255 : 0;
        return Rgb{v, v, v};
    });
    filter->mode.value = 0;
    filter->zoom.setValue(50, 0);
    Image result = run(filled(16, 12, {1, 0, 0, 1}));
    EXPECT_LT(maxDifference(result, filled(16, 12, {0.5f, 0.5f, 0.5f, 1})), 4e-3f);
}

TEST_F(ImageCompositeTest, NothingToDrawLeavesTheObjectAndLoopPlaybackShowsForMovingPictures) {
    const Image object = download(upload(pattern(8, 6)));
    auto unchanged = [&] { return maxDifference(run(object), object); };
    EXPECT_EQ(unchanged(), 0);  // no picture
    picture(L"kelvra2_composite_zero.bmp", 4, 4, varied);
    filter->zoom.setValue(0, 0);
    EXPECT_EQ(unchanged(), 0);
    filter->zoom.setValue(100, 0);
    filter->picture.setFilePath(folder + L"kelvra2_composite_missing.bmp");
    EXPECT_EQ(unchanged(), 0);

    struct Case {
        const wchar_t* path;
        bool shown;
    } cases[] = {{L"C:\\a\\still.bmp", false}, {L"C:\\a\\still.png", false}, {L"C:\\a\\clip.avi", true}};
    for (const Case& c : cases) {
        filter->picture.setFilePath(c.path);
        filter->updateItemState();
        EXPECT_EQ(filter->loop.hide, c.shown ? 0 : 1) << System::toUtf8(c.path);
    }
    filter->picture.path.clear();
    filter->updateItemState();
    EXPECT_EQ(filter->loop.hide, 1);
    EXPECT_TRUE(filter->isSupportedFile(L"C:\\a\\b.png"));
    EXPECT_FALSE(filter->isSupportedFile(L"C:\\a\\b.txt"));
}

// A scene as the picture: its frame at the object's time, once the pre-load has rendered it; with
// "ループ再生" the time repeats over the scene's length, without it the last frame stays.
TEST_F(ImageCompositeTest, SceneFramesComeOnceRendered) {
    Image expected(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgb c = varied(x, y);
            expected(x, y) = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1};
        }
    SourceScene shown(7, expected, 29);  // one second
    std::vector<int>& asked = shown.asked;
    auto& images = Cache::CacheInstance::caches().imageCache();
    placeObject(30, 100);
    context.time = 115;  // half a second in
    filter->picture.scene = 7;
    const Image plain = download(upload(pattern(16, 12)));
    EXPECT_LT(maxDifference(run(plain), plain), 1e-3f);  // not rendered yet: unchanged
    filter->preInputVideo(context);
    shown.waitRendered();
    EXPECT_EQ(asked, std::vector<int>{15});
    EXPECT_LT(maxDifference(run(plain), expected), 3e-3f);

    struct Case {
        int time;  // frame of the rendered scene; the object starts at 100
        bool loop;
        int frame;  // of the referred scene
    } cases[] = {{145, true, 15}, {145, false, 29}, {160, true, 0}, {160, false, 29}, {172, true, 12}, {190, false, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << (c.loop ? " looped" : " held"));
        images.removeSceneSources();
        asked.clear();
        context.time = c.time;
        filter->loop.value = c.loop;
        filter->preInputVideo(context);
        shown.waitRendered();
        EXPECT_EQ(asked, std::vector<int>{c.frame});
        EXPECT_LT(maxDifference(run(plain), expected), 3e-3f);
    }
    context = Render::RenderObject();
}

// A video file as the picture: the frame at the object's time (red, green, blue, white at 10 per
// second), repeating over the video's length with "ループ再生", holding the last frame without it.
TEST_F(ImageCompositeTest, VideoFramesFollowTheObjectsTime) {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    filter->picture.setFilePath(std::wstring(current) + L"\\data\\filter\\colours.avi");
    filter->updateItemState();
    EXPECT_EQ(filter->loop.hide, 0);
    placeObject(20, 40);
    const Float4 colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    struct Case {
        int time;  // frame of the rendered scene at 20 per second
        bool loop;
        int colour;
    } cases[] = {{41, true, 0},  {43, true, 1},  {45, false, 2}, {47, false, 3}, {51, true, 1},
                 {51, false, 3}, {65, true, 0},  {65, false, 3}, {39, true, 0}};
    const Image plain = download(upload(pattern(16, 12)));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << (c.loop ? " looped" : " held"));
        context.time = c.time;
        filter->loop.value = c.loop;
        filter->preInputVideo(context);
        EXPECT_LT(maxDifference(run(plain), filled(16, 12, colours[c.colour])), 3e-3f);
    }
    context = Render::RenderObject();
}

}  // namespace
