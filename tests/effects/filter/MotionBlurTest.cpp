// "モーションブラー" through the video worker: the sub-frames it renders ahead (an input that counts
// its renders), the trail it keeps in the VRAM cache, and what a frame shows.
#include <atomic>

#include "core/LogCapture.h"
#include "effects/filter/BlurFilters.h"
#include "effects/object/OutputEffects.h"
#include "media/GpuFixture.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/CameraBatch.h"
#include "render/CacheInstance.h"
#include "render/RenderVideoWorker.h"

namespace {

using Test::Float4;

// A 16 x 8 rectangle whose red is the render's time / 100; counts its renders.
class CountingInput : public Effect::EffectBase {
public:
    CountingInput() : EffectBase(L"test counting", Effect::kKindInput, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer inputVideo(Render::RenderObject& context) override {
        ++renders;
        auto image = std::make_shared<Media::ResourceBuffer>(16, 8);
        image->clear(float(context.time) / 100, 0, 1, 1);
        return image;
    }
    std::atomic<int> renders{0};
};

struct MotionBlurTest : ::testing::Test {
    void SetUp() override {
        edit = System::Singleton<Edit::EditService>::instance();
        scene = edit->project.getOrCreateScene(9);
        scene->width = 64, scene->height = 48;
        scene->background = {0, 0, 0, 0};
        input = std::make_shared<CountingInput>();
        blur = std::make_shared<Effect::MotionBlurFilter>();
        auto object = scene->createEmptyObject(0, 0, 99);
        object->effects = {input, std::make_shared<Effect::VideoOutput>(), blur};
        scene->refreshObjectList();
        worker = std::make_unique<Render::RenderVideoWorker>();
        // The trail lives in the VRAM cache, whose size comes from the user settings file that
        // other test programs share: a budget of its own keeps this test apart from them.
        auto& vram = Cache::CacheInstance::caches().vramCache();
        savedCacheSize = vram.settings().vramCacheSize;
        vram.setCacheSize(64);
    }
    void TearDown() override {
        worker.reset();
        Cache::CacheInstance::caches().vramCache().setCacheSize(savedCacheSize);
        edit->project.scenes.erase(9);
    }

    // Renders a frame; gives the number of input renders it took and the frame's pixel at (x, y).
    int render(int32_t frame, Float4* pixel = nullptr, int x = 32, int y = 24) {
        input->renders = 0;
        worker->requestRenderingFrame(Render::RenderTaskType::OneShot, scene->id, frame,
                                      [&](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                          if (pixel) *pixel = ::Test::readBack(buffer.texture.Get())[size_t(y) * 64 + x];
                                      });
        worker->frameWorker.waitAll();
        return input->renders;
    }

    System::Singleton<Edit::EditService>::Holder editService;
    System::Singleton<Plugin::InputService>::Holder inputService;
    System::Singleton<Cache::CacheSet>::Holder cacheSet;
    Edit::EditService* edit = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::shared_ptr<CountingInput> input;
    std::shared_ptr<Effect::MotionBlurFilter> blur;
    std::unique_ptr<Render::RenderVideoWorker> worker;
    int32_t savedCacheSize = 0;
};

TEST_F(MotionBlurTest, SubFramesPerStep) {
    Float4 pixel{};
    // The first frame: one sub-frame besides the object's own render; the object fills its rectangle.
    EXPECT_EQ(render(50, &pixel), 2);
    EXPECT_PIXEL_NEAR(pixel, (Float4{0.5f, 0, 1, 1}), 3e-3);
    // One frame on: "分解能" sub-frames a tenth of a frame apart.
    EXPECT_EQ(render(51), 11);
    // A step back restarts with one sub-frame.
    EXPECT_EQ(render(40, &pixel), 2);
    EXPECT_PIXEL_NEAR(pixel, (Float4{0.4f, 0, 1, 1}), 3e-3);
    // "間隔" 0 passes the image through and renders nothing ahead.
    blur->interval.setValue(0, 0);
    EXPECT_EQ(render(41, &pixel), 1);
    EXPECT_PIXEL_NEAR(pixel, (Float4{0.41f, 0, 1, 1}), 3e-3);
}

TEST_F(MotionBlurTest, TheTrailDecaysAndTheAfterimageIsDrawnOnTop) {
    Float4 trail{}, sharp{};
    render(20);
    render(30, &trail);  // ten sub-frames from 21 to 30 over the trail of 20
    // The trail mixes earlier times: less red than the frame's own 0.30.
    EXPECT_LT(trail[0], 0.295f);
    EXPECT_GT(trail[0], 0.2f);
    EXPECT_NEAR(trail[3], 1, 2e-3);
    blur->afterimage.value = 1;
    render(40);
    render(50, &sharp);
    EXPECT_PIXEL_NEAR(sharp, (Float4{0.5f, 0, 1, 1}), 3e-3);
}

TEST_F(MotionBlurTest, FreeCameraViewUnderACameraSkips) {
    Render::RenderObject context;
    context.scene = scene.get();
    context.videoWorker = worker.get();
    context.setObject(scene->createEmptyObject(1, 0, 99));
    context.baseView.cameraObject = context.object;
    worker->cameraFreeView = 1;
    blur->preInputVideo(context);
    EXPECT_TRUE(blur->skip);
    EXPECT_EQ(context.preInputBuffer, nullptr);  // nothing rendered ahead
    auto image = std::make_shared<Media::ResourceBuffer>(4, 4);
    auto* same = image.get();
    EXPECT_EQ(blur->filterVideo(context, std::move(image)).get(), same);
}

TEST_F(MotionBlurTest, AFilterObjectUnderACameraLeavesTheWaitingObjectsToItsLastSubFrame) {
    // The last sub-frame of the frame up to the filter object draws the camera's waiting objects;
    // with "残像" off they must not be drawn again by the frame's own pass.
    for (int afterimage : {0, 1}) {
        SCOPED_TRACE(afterimage);
        blur->afterimage.value = afterimage;
        worker->cameraFreeView = 0;
        Render::CameraBatch batch;
        batch.entries.resize(2);
        Render::RenderObject context;
        context.scene = scene.get();
        context.videoWorker = worker.get();
        context.setObject(scene->createEmptyObject(1, 0, 99));
        context.baseView.cameraObject = context.object;
        context.cameraBatch = &batch;
        context.filterObjectMode = 1;
        context.layer = 1;
        context.frame = 10, context.time = 10;
        blur->preInputVideo(context);
        worker->objectWorker.waitAll();
        EXPECT_NE(context.preInputBuffer, nullptr);  // the sub-frames were asked for
        EXPECT_EQ(batch.entries.size(), afterimage ? 2u : 0u);
    }
}

TEST_F(MotionBlurTest, MissingTrailPassesTheImage) {
    Render::RenderObject context;
    context.scene = scene.get();
    LogCapture log;
    auto image = std::make_shared<Media::ResourceBuffer>(4, 4);
    auto* same = image.get();
    EXPECT_EQ(blur->filterVideo(context, std::move(image)).get(), same);
    EXPECT_TRUE(log.contains("no motion frame buffer"));
}

}  // namespace
