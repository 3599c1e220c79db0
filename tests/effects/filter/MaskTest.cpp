// "マスク": the mask's shape, placement, size, aspect, blur and sources, read back against the
// object's pixels multiplied on the CPU.
#include <windows.h>

#include "CpuImage.h"
#include "FrameScene.h"
#include "common/BmpFile.h"
#include "effect/EffectService.h"
#include "effects/filter/ClipFilters.h"
#include "media/ImageBuffer.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "plugin/InputService.h"
#include "render/CacheInstance.h"
#include "render/ImageCache.h"

namespace {

using namespace Test;
using Effect::MaskFilter;

const Float4 kColour{0.4f, 0.6f, 0.8f, 1};

// A BMP of one grey level.
void writeGreyBmp(const std::wstring& path, int width, int height, uint8_t level) {
    writeBmp(path, width, height, std::vector<Rgb>(size_t(width) * height, Rgb{level, level, level}));
}

struct MaskTest : ::testing::Test {
    void SetUp() override {
        input->updateExtTypeList();
        filter = std::dynamic_pointer_cast<MaskFilter>(Effect::EffectService::current().createEffect(MaskFilter::kName));
        ASSERT_TRUE(filter);
    }
    Image run(int w, int h) { return download(filter->filterVideo(context, upload(filled(w, h, kColour)))); }
    // The alpha the mask left at a pixel (the object was opaque).
    static float alpha(const Image& image, int x, int y) { return image.at(x, y)[3]; }

    System::Singleton<Plugin::InputService>::Holder input;
    System::Singleton<Cache::CacheSet>::Holder caches;
    Render::RenderObject context;
    std::shared_ptr<MaskFilter> filter;
};

// Defaults: the 100 x 100 circle figure on the object's centre; inverted, a hole of the same circle.
// Pixel x of a 120 x 100 object samples texel x - 10 of the mask exactly.
TEST_F(MaskTest, DefaultCircleAndItsInversionMatchTheDisc) {
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        filter->invert.value = inverted;
        Image result = run(120, 100);
        Reference expected(120, 100);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) {
                float m = circleCoverage(x - 10, y, 100);
                expected.mix(x, y, kColour, Float4{}, inverted ? 1 - m : m);
            }
        EXPECT_LT(maxDifference(result, expected), 3e-3f);
    }
}

// Sizes and aspects that leave no mask: everything goes, or (inverted) everything stays.
TEST_F(MaskTest, EmptyMaskClearsOrKeepsTheWholeObject) {
    struct Case {
        double size, aspect;
        bool fit;
    } cases[] = {{0, 0, false}, {0.4, 0, false}, {100, 100, false}, {100, -100, false}, {0, 0, true}};
    for (const Case& c : cases)
        for (bool inverted : {false, true}) {
            SCOPED_TRACE(testing::Message() << "size " << c.size << " aspect " << c.aspect << " inverted " << inverted);
            filter->size.setValue(c.size, 0);
            filter->aspect.setValue(c.aspect, 0);
            filter->fitObject.value = c.fit;
            filter->invert.value = inverted;
            Image result = run(40, 30);
            EXPECT_LT(maxDifference(result, filled(40, 30, inverted ? kColour : Float4{})), 1e-3f);
        }
    // ±100 with "元のサイズに合わせる" is a mask over the whole object.
    filter->size.setValue(100, 0);
    filter->aspect.setValue(100, 0);
    filter->invert.value = false;
    filter->fitObject.value = true;
    EXPECT_NEAR(alpha(run(40, 30), 20, 15), 1, 1e-3);
}

// Where the mask reaches along the axes from the centre (cx, cy) of a w x h object: inside at
// `in` pixels, outside at `out` pixels, horizontally and vertically.
struct Reach {
    int inX, outX, inY, outY;
};
void expectReach(const Image& image, Reach r) {
    const int cx = image.w / 2, cy = image.h / 2;
    for (int sign : {-1, 1}) {
        EXPECT_NEAR(image.at(cx + sign * r.inX, cy)[3], 1, 1e-3) << "x in " << sign;
        EXPECT_NEAR(image.at(cx + sign * r.outX, cy)[3], 0, 1e-3) << "x out " << sign;
        EXPECT_NEAR(image.at(cx, cy + sign * r.inY)[3], 1, 1e-3) << "y in " << sign;
        EXPECT_NEAR(image.at(cx, cy + sign * r.outY)[3], 0, 1e-3) << "y out " << sign;
    }
}

TEST_F(MaskTest, AspectPositionRotationAndFitting) {
    filter->aspect.setValue(50, 0);  // half as wide
    expectReach(run(160, 160), {20, 30, 45, 55});
    filter->aspect.setValue(-50, 0);  // half as high
    expectReach(run(160, 160), {45, 55, 20, 30});
    filter->rotation.setValue(90, 0);  // the low mask turned upright
    expectReach(run(160, 160), {20, 30, 45, 55});
    filter->rotation.setValue(0, 0);
    filter->aspect.setValue(0, 0);
    filter->x.setValue(30, 0);
    filter->y.setValue(-10, 0);
    Image moved = run(160, 160);
    EXPECT_NEAR(alpha(moved, 80 + 30 + 45, 80 - 10), 1, 1e-3);
    EXPECT_NEAR(alpha(moved, 80 + 30 - 55, 80 - 10), 0, 1e-3);
    // Fitting the object stretches the circle over it, whatever size and aspect say: the 10 x 10
    // figure (a disc 9 across) becomes 20 x 10 pixels a texel.
    filter->x.setValue(0, 0);
    filter->y.setValue(0, 0);
    filter->size.setValue(10, 0);
    filter->aspect.setValue(80, 0);
    filter->fitObject.value = 1;
    expectReach(run(200, 100), {69, 99, 34, 49});
    EXPECT_NEAR(alpha(run(200, 100), 3, 3), 0, 1e-3);
}

// "ぼかし" 20 grows the 100-pixel circle to a 140-pixel mask drawn 140 wide: the soft edge reaches
// beyond the sharp circle, and the centre stays whole.
TEST_F(MaskTest, BlurGrowsTheMask) {
    filter->blurSize.setValue(20, 0);
    Image result = run(200, 200);
    EXPECT_NEAR(alpha(result, 100, 100), 1, 1e-3);
    EXPECT_GT(alpha(result, 100 + 55, 100), 0.05f);
    EXPECT_LT(alpha(result, 100 + 55, 100), 0.5f);
    EXPECT_GT(alpha(result, 100 + 45, 100), 0.5f);
    EXPECT_NEAR(alpha(result, 100 + 71, 100), 0, 1e-3);
}

// A white 400 x 200 picture with "サイズ" 100 is drawn 100 x 50; grey masks by its brightness; a
// missing file leaves the object whole.
TEST_F(MaskTest, ImageMasksKeepTheirProportionsAndMissingFilesChangeNothing) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring white = std::wstring(temp) + L"kelvra2_mask_white.bmp";
    const std::wstring grey = std::wstring(temp) + L"kelvra2_mask_grey.bmp";
    writeGreyBmp(white, 400, 200, 255);
    writeGreyBmp(grey, 40, 40, 128);
    filter->mask.setFilePath(white);
    EXPECT_TRUE(filter->isSupportedFile(white));
    EXPECT_FALSE(filter->isSupportedFile(L"C:\\mask.txt"));
    filter->preInputVideo(context);
    expectReach(run(160, 160), {45, 55, 20, 30});

    filter->mask.setFilePath(grey);
    EXPECT_NEAR(alpha(run(160, 160), 80, 80), 128.0f / 255, 3e-3);

    filter->mask.setFilePath(std::wstring(temp) + L"kelvra2_mask_missing.bmp");
    EXPECT_LT(maxDifference(run(50, 40), filled(50, 40, kColour)), 1e-3f);
    DeleteFileW(white.c_str());
    DeleteFileW(grey.c_str());
}

// A scene's frame as the mask: at the object's own time in the rendered scene's pace, nothing until
// the frame is rendered (the pre-load asks for it), then the frame's brightness; scene 0 gives none.
TEST_F(MaskTest, SceneFramesMaskOnceRendered) {
    auto& images = Cache::CacheInstance::caches().imageCache();
    SourceScene shown(5, filled(4, 4, {1, 1, 1, 1}), 299);  // ten seconds of a white 4 x 4 frame
    std::vector<int>& asked = shown.asked;
    Edit::Scene rendered(1, 1);
    rendered.videoRate = 30;
    rendered.videoScale = 1;
    auto object = std::make_shared<Edit::Object>();
    object->start = 10;
    object->end = 69;
    context.scene = &rendered;
    context.object = object;
    context.time = 25;  // half a second into the object
    filter->mask.key = -1;
    filter->mask.scene = 5;
    EXPECT_DOUBLE_EQ(filter->mask.getSceneTime(context), 0.5);

    EXPECT_LT(maxDifference(run(160, 160), filled(160, 160, kColour)), 1e-3f);  // not rendered yet
    filter->preInputVideo(context);
    shown.waitRendered();
    EXPECT_EQ(asked, std::vector<int>{15});
    // The 4 x 4 frame at "サイズ" 100 is drawn over the middle 100 x 100 pixels (25 a texel).
    expectReach(run(160, 160), {30, 70, 30, 70});

    // With "シーンの長さを合わせる" the referred scene's ten seconds stretch over the object's two.
    struct Case {
        int time;  // frame of the rendered scene; the object runs from 10 to 69
        bool fit;
        int frame;  // of the referred scene
    } cases[] = {{25, true, 75}, {10, true, 0}, {69, true, 295}, {69, false, 59}, {40, false, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << (c.fit ? " fitted" : " own pace"));
        images.removeSceneSources();
        asked.clear();
        context.time = c.time;
        filter->fitSceneLength.value = c.fit;
        filter->preInputVideo(context);
        shown.waitRendered();
        EXPECT_EQ(asked, std::vector<int>{c.frame});
        expectReach(run(160, 160), {30, 70, 30, 70});
    }
    context.time = 25;
    filter->fitSceneLength.value = 0;

    asked.clear();
    filter->mask.scene = 0;
    filter->preInputVideo(context);
    shown.waitRendered();
    EXPECT_TRUE(asked.empty());
    EXPECT_LT(maxDifference(run(40, 30), filled(40, 30, kColour)), 1e-3f);
    context = Render::RenderObject();
}

}  // namespace
