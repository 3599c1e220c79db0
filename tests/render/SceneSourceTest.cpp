// Scenes as picture and sound sources through the services the program runs: the image cache has
// the video render worker render the shown scene's frames at the scene's pace, the audio cache has
// the audio render worker render its sound blocks, each once, a scene that shows itself ends with the
// recursion warning, an edit-preview render drops the scene frames and sound blocks kept for the
// scene preview's scene, and a walk that throws inside a nested render leaves its queued tasks
// their buffer and cache.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/LogCapture.h"
#include "core/Singleton.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/InputEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/AudioBuffer.h"
#include "media/GpuFixture.h"
#include "media/ImageBuffer.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/CacheInstance.h"
#include "render/PreviewPlayback.h"
#include "render/RenderService.h"
#include "render/ResourceCache.h"
#include "render/SolidInput.h"
#include "render/AudioCache.h"
#include "render/ImageCache.h"

namespace {

using Render::RenderTaskType;
using Test::Float4;

// Stands in for the scene preview window.
struct ScenePreviewStandIn : Render::PreviewPlaybackTarget {
    bool scenePreviewActive() override { return shown; }
    bool scenePreviewBusy() override { return false; }
    bool mainPreviewBusy() override { return false; }
    bool scenePreviewShown() override { return shown; }
    bool shown = true;
};

// A control whose pre-input hook runs a test's code: a failure there ends the walk.
class HookedControl : public Effect::EffectBase {
public:
    HookedControl() : EffectBase(L"test hooked control", Effect::kKindControl, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    void preInputVideo(Render::RenderObject& context) override { hook(context); }
    std::function<void(Render::RenderObject&)> hook;
};

// A sound of constant level, left positive and right negative, counting the frames it was asked for.
class LevelInput : public Effect::EffectBase {
public:
    LevelInput() : EffectBase(L"test level", Effect::kKindInput, Effect::kMediaAudio) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Audio inputAudio(Render::RenderObject& context) override {
        ++calls;
        auto buffer = std::make_shared<Media::AudioBuffer>(context.frameSampleCount, 2);
        std::fill_n(buffer->getChannelData(0), context.frameSampleCount, 0.25f);
        std::fill_n(buffer->getChannelData(1), context.frameSampleCount, -0.25f);
        return buffer;
    }
    std::atomic<int> calls{0};
};

struct SceneSourceTest : ::testing::Test {
    void SetUp() override {
        root = edit->project.getOrCreateScene(7);
        root->width = 64, root->height = 48;
        inner = edit->project.getOrCreateScene(8);
        inner->width = 16, inner->height = 16;
        for (auto* scene : {root.get(), inner.get()}) scene->background = {0, 0, 0, 0};
    }
    void TearDown() override {
        render->stopPlayer();
        Render::setPreviewPlaybackTarget(nullptr);
        edit->project.scenes.erase(7);
        edit->project.scenes.erase(8);
        caches->imageCache().removeSceneSources();
        caches->audioCache().clearSceneCache();
    }

    std::shared_ptr<Edit::Object> add(Edit::Scene& scene, int32_t layer,
                                      std::vector<std::shared_ptr<Effect::EffectBase>> effects) {
        auto object = scene.createEmptyObject(layer, 0, 29);
        object->effects = std::move(effects);
        scene.refreshObjectList();
        return object;
    }
    std::shared_ptr<Effect::SceneLoad> showScene(Edit::Scene& scene, int32_t layer, int32_t shown) {
        auto load = std::make_shared<Effect::SceneLoad>();
        load->scene.value = shown;
        add(scene, layer, {load, std::make_shared<Effect::VideoOutput>()});
        return load;
    }
    std::vector<Float4> renderRoot(RenderTaskType type = RenderTaskType::OneShot) {
        std::vector<Float4> pixels;
        render->videoWorker.requestRenderingFrame(type, root->id, 0,
                                                  [&](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                                      pixels = ::Test::readBack(buffer.texture.Get());
                                                  });
        render->videoWorker.frameWorker.waitAll();
        return pixels;
    }
    static Float4 at(const std::vector<Float4>& pixels, int x, int y) { return pixels[size_t(y) * 64 + x]; }

    System::Singleton<Plugin::InputService>::Holder input;
    System::Singleton<Cache::CacheSet>::Holder caches;
    System::Singleton<Edit::EditService>::Holder edit;
    System::Singleton<Render::RenderService>::Holder render;
    std::shared_ptr<Edit::Scene> root, inner;
};

void expectColour(Float4 got, Float4 want) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], 2e-3) << "channel " << c;
}

TEST_F(SceneSourceTest, ASceneObjectDrawsTheFrameTheWorkerRendersForTheImageCache) {
    add(*inner, 0, {std::make_shared<::Test::SolidInput>(16, 16, Float4{1, 0, 0, 1}), std::make_shared<Effect::VideoOutput>()});
    showScene(*root, 0, inner->id);
    auto pixels = renderRoot();
    ASSERT_EQ(pixels.size(), 64u * 48u);
    expectColour(at(pixels, 32, 24), {1, 0, 0, 1});  // the 16 x 16 scene in the middle
    expectColour(at(pixels, 2, 2), {0, 0, 0, 0});
    EXPECT_TRUE(caches->imageCache().store().contains({Cache::makeSceneSourceName(inner->id), 0}));
}

// A scene frame is never waited for: asked for before or while it renders it is empty at once. The
// pre-load renders each frame once, at the scene's pace: the last frame past the scene's end,
// frame 0 before its start.
TEST_F(SceneSourceTest, SceneFramesAreNeverWaitedForAndFollowTheScenesPace) {
    inner->videoRate = 30, inner->videoScale = 1, inner->lastFrame = 299;
    std::vector<int32_t> asked;
    auto solid = std::make_shared<::Test::SolidInput>(16, 16, Float4{1, 0, 0, 1});
    solid->preInput = [&](Render::RenderObject& context) { asked.push_back(context.frame); };
    auto object = inner->createEmptyObject(0, 0, 299);
    object->effects = {solid, std::make_shared<Effect::VideoOutput>()};
    inner->refreshObjectList();

    auto& images = caches->imageCache();
    auto& tasks = render->videoWorker.objectWorker;
    const std::wstring source = Cache::makeSceneSourceName(inner->id);
    EXPECT_EQ(images.getVideoFrame(source, 0, 2.0), nullptr);
    // A busy worker holds the render's tasks back.
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    tasks.addTask(0, [gate] { WaitForSingleObject(gate, INFINITE); });
    images.preloadVideoFrame(source, 0, 2.0);
    EXPECT_EQ(asked, std::vector<int32_t>{60});
    EXPECT_EQ(images.getVideoFrame(source, 0, 2.0), nullptr);
    images.preloadVideoFrame(source, 0, 2.0);  // under way: not rendered again
    EXPECT_EQ(asked.size(), 1u);
    SetEvent(gate);
    tasks.waitAll();
    CloseHandle(gate);
    EXPECT_TRUE(images.getVideoFrame(source, 0, 2.0));

    for (double t : {100.0, -1.0, 4.1}) images.preloadVideoFrame(source, 0, t);
    tasks.waitAll();
    EXPECT_EQ(asked, (std::vector<int32_t>{60, 299, 0, 123}));
    EXPECT_EQ(images.getVideoFrame(Cache::makeSceneSourceName(99), 0, 0), nullptr);  // no such scene
    images.removeSceneSources();
    EXPECT_FALSE(images.store().contains({source, 60}));
}

// A scene's sound asked for before its pre-load is silent at once; a pre-load renders each block
// once, and the block then holds the scene's sound. A scene that does not exist has none.
TEST_F(SceneSourceTest, SceneSoundBlocksRenderOnceAndHoldTheScenesSound) {
    inner->videoRate = 30, inner->videoScale = 1, inner->lastFrame = 59, inner->audioRate = 48000;
    auto level = std::make_shared<LevelInput>();
    add(*inner, 0, {level, std::make_shared<Effect::AudioOutput>()});

    auto& sounds = caches->audioCache();
    const std::wstring source = Cache::makeSceneSourceName(inner->id);
    auto left = [&](int32_t n) {
        auto out = sounds.getAudioBlock(source, 0, {0, 48000}, n, 0.0, 1.0);
        return out ? std::vector<float>(out->getChannelData(0), out->getChannelData(0) + n) : std::vector<float>{};
    };
    EXPECT_EQ(left(4), std::vector<float>(4, 0.0f));
    EXPECT_EQ(level->calls, 0);
    sounds.preloadAudio(source, 0, {0, 48000}, 100, 0.0, 1.0);
    sounds.preloadAudio(source, 0, {0, 48000}, 100, 0.0, 1.0);
    render->audioWorker.objectWorker.waitAll();
    EXPECT_EQ(level->calls, 30);  // one block: the thirty frames of its second, walked once
    const auto sound = left(8);
    ASSERT_EQ(sound.size(), 8u);
    EXPECT_NEAR(sound[5], 0.25f, 1e-4f);
    EXPECT_FALSE(sounds.getAudioBlock(Cache::makeSceneSourceName(99), 0, {0, 48000}, 8, 0.0, 1.0));
}

TEST_F(SceneSourceTest, ScenesShowingThemselvesOrEachOtherEndWithTheRecursionWarning) {
    add(*root, 0, {std::make_shared<::Test::SolidInput>(8, 8, Float4{0, 1, 0, 1}), std::make_shared<Effect::VideoOutput>()});
    showScene(*root, 1, root->id);
    LogCapture log;
    auto pixels = renderRoot();
    ASSERT_EQ(pixels.size(), 64u * 48u);
    expectColour(at(pixels, 32, 24), {0, 1, 0, 1});
    EXPECT_TRUE(log.contains("recursive scene. index=7"));

    // The root shows scene 8, which shows the root.
    edit->project.scenes.erase(7);
    root = edit->project.getOrCreateScene(7);
    root->width = 64, root->height = 48, root->background = {0, 0, 0, 0};
    caches->imageCache().removeSceneSources();
    showScene(*root, 0, inner->id);
    add(*inner, 0, {std::make_shared<::Test::SolidInput>(16, 16, Float4{0, 0, 1, 1}), std::make_shared<Effect::VideoOutput>()});
    showScene(*inner, 1, root->id);
    LogCapture mutual;
    pixels = renderRoot();
    ASSERT_EQ(pixels.size(), 64u * 48u);
    expectColour(at(pixels, 32, 24), {0, 0, 1, 1});
    EXPECT_TRUE(mutual.contains("recursive scene. index=7"));
}

TEST_F(SceneSourceTest, AnEditPreviewOfAnotherSceneDropsTheScenePreviewsSceneSources) {
    ScenePreviewStandIn preview;
    Render::setPreviewPlaybackTarget(&preview);
    const std::wstring source = Cache::makeSceneSourceName(inner->id);
    auto keep = [&] {
        caches->imageCache().store().put({source, 5}, Media::ImageBuffer::create(87, 4, 4), 64);
        caches->audioCache().store().put({source, 5}, std::make_shared<Media::AudioBlockBuffer>(100, 2), 800);
    };
    struct Case {
        const char* name;
        bool shown;
        int32_t previewScene;
        RenderTaskType type;
        bool dropped;
    } cases[] = {
        {"another scene previewed", true, 8, RenderTaskType::EditPreview, true},
        {"the previewed scene itself", true, 7, RenderTaskType::EditPreview, false},
        {"scene preview hidden", false, 8, RenderTaskType::EditPreview, false},
        {"not an edit preview", true, 8, RenderTaskType::OneShot, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keep();
        preview.shown = c.shown;
        edit->project.previewSceneId = c.previewScene;
        renderRoot(c.type);
        render->audioWorker.requestAudio(c.type, root->id, 0, [](int32_t, Media::AudioBuffer&) {});
        render->audioWorker.sectionWorker.waitAll();
        EXPECT_EQ(caches->imageCache().store().contains({source, 5}), !c.dropped);
        EXPECT_EQ(caches->audioCache().store().contains({source, 5}), !c.dropped);
    }
    edit->project.previewSceneId = 0;
}

// A nested walk that throws after queuing tasks: the cache those tasks use lives until they ran.
TEST_F(SceneSourceTest, ANestedWalkThatThrowsKeepsItsCacheForTheTasksItQueued) {
    Render::RenderVideoWorker& worker = render->videoWorker;
    std::weak_ptr<Media::ResourceBuffer> probe;
    std::atomic<int> alive{-1};
    auto failing = std::make_shared<HookedControl>();
    failing->hook = [&](Render::RenderObject& context) {
        probe = context.resourceCache->getOrCreate("probe", 1, 1);
        worker.objectWorker.addTask(0, [&] {
            Sleep(100);  // the walk has long unwound when this runs
            alive = probe.expired() ? 0 : 1;
        });
        throw std::runtime_error("inner pre-input failed");
    };
    add(*inner, 0, {failing});
    using Nested = void (*)(Render::RenderVideoWorker&, Edit::Scene&);
    const std::pair<const char*, Nested> nested[] = {
        {"renderSceneFrame",
         [](Render::RenderVideoWorker& w, Edit::Scene& s) { w.renderSceneFrame(s, 0, [](std::shared_ptr<Media::ImageBuffer>) {}); }},
        {"renderSceneResource", [](Render::RenderVideoWorker& w, Edit::Scene& s) { w.renderSceneResource(s, 0, 0.0, 100); }},
        {"renderTargetObject",
         [](Render::RenderVideoWorker& w, Edit::Scene& s) { w.renderTargetObject(s, 0.0, 100, nullptr, [](Media::RenderBuffer*) {}); }},
    };
    auto outer = std::make_shared<::Test::SolidInput>(8, 8, Float4{0, 1, 0, 1});
    add(*root, 0, {outer, std::make_shared<Effect::VideoOutput>()});
    for (const auto& [name, call] : nested) {
        SCOPED_TRACE(name);
        alive = -1;
        outer->preInput = [&, call = call](Render::RenderObject&) { call(worker, *inner); };
        LogCapture log;
        renderRoot();
        EXPECT_EQ(alive, 1);
        EXPECT_TRUE(log.containsAcrossLines("inner pre-input failed"));
    }
}

// A nested walk visits the layers up to its last one: full-frame solids on layers 0 to 5, so the
// highest layer walked shows; with -1 no layer is walked, yet the target is sized and cleared.
TEST_F(SceneSourceTest, ANestedWalkStopsAtItsLastLayer) {
    for (int k = 0; k < 6; ++k)
        add(*inner, k, {std::make_shared<::Test::SolidInput>(16, 16, Float4{k / 5.0f, 1 - k / 5.0f, 0, 1}),
                        std::make_shared<Effect::VideoOutput>()});
    auto outer = std::make_shared<::Test::SolidInput>(8, 8, Float4{0, 0, 1, 1});
    add(*root, 0, {outer, std::make_shared<Effect::VideoOutput>()});
    struct Case {
        int32_t maxLayer;
        Float4 shown;
    } cases[] = {{3, {0.6f, 0.4f, 0, 1}}, {-1, {0, 0, 0, 0}}, {INT32_MAX, {1, 0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLayer);
        std::shared_ptr<Media::RenderBuffer> walked;
        outer->preInput = [&](Render::RenderObject&) {
            walked = render->videoWorker.renderSceneResource(*inner, 0, 0.0, c.maxLayer);
        };
        renderRoot();
        ASSERT_NE(walked, nullptr);
        ASSERT_EQ(walked->width, 16u);
        expectColour(::Test::readBack(walked->texture.Get())[8 * 16 + 8], c.shown);
    }
    outer->preInput = nullptr;
}


// A nested walk asked for a time between two frames draws an object at that time; past the
// object's last frame the time stops at that frame and the rest is the sub-frame; before its first
// frame or past its last whole frame the object is not drawn.
TEST_F(SceneSourceTest, ANestedWalkClampsItsTimeToTheObjectsLastFrame) {
    auto solid = std::make_shared<::Test::SolidInput>(16, 16, Float4{1, 1, 0, 1});
    auto object = inner->createEmptyObject(0, 3, 10);
    object->effects = {solid, std::make_shared<Effect::VideoOutput>()};
    inner->refreshObjectList();
    struct Seen {
        bool drawn = false;
        double time = -1, subFrame = -1;
        int32_t frame = -1;
    };
    struct Case {
        double asked;
        Seen want;
    } cases[] = {
        {10.5, {true, 10.0, 0.5, 10}},  // past the end within the last frame: clamped
        {6.25, {true, 6.25, 0.0, 6}},
        {3.0, {true, 3.0, 0.0, 3}},
        {11.5, {}},  // past the last frame
        {2.5, {}},   // before the first
    };
    auto outer = std::make_shared<::Test::SolidInput>(8, 8, Float4{0, 0, 1, 1});
    add(*root, 0, {outer, std::make_shared<Effect::VideoOutput>()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        Seen seen;
        solid->preInput = [&](Render::RenderObject& context) {
            seen = {true, context.time, context.subFrame, context.frame};
        };
        Float4 middle{-1, -1, -1, -1};
        outer->preInput = [&](Render::RenderObject&) {
            render->videoWorker.renderTargetObject(*inner, c.asked, INT32_MAX, nullptr, [&](Media::RenderBuffer* b) {
                if (b && b->texture) middle = ::Test::readBack(b->texture.Get())[8 * 16 + 8];
            });
        };
        renderRoot();
        EXPECT_EQ(seen.drawn, c.want.drawn);
        if (c.want.drawn) {
            EXPECT_DOUBLE_EQ(seen.time, c.want.time);
            EXPECT_DOUBLE_EQ(seen.subFrame, c.want.subFrame);
            EXPECT_EQ(seen.frame, c.want.frame);
        }
        expectColour(middle, c.want.drawn ? Float4{1, 1, 0, 1} : Float4{0, 0, 0, 0});
    }
    outer->preInput = nullptr;
    solid->preInput = nullptr;
}

// A nested walk has no time control: the layers under a held one are drawn at the time asked for,
// while the scene's own walk of that frame draws them at the frame the control holds.
TEST_F(SceneSourceTest, ANestedWalkIgnoresTimeControls) {
    auto held = std::make_shared<Effect::TimeControl>();
    held->position.setValue(50, 0);  // half-way through frames 10..210: frame 110
    auto control = inner->createEmptyObject(0, 10, 210);
    control->effects = {held};
    control->controlsLayers = 1;
    auto solid = std::make_shared<::Test::SolidInput>(16, 16, Float4{1, 1, 0, 1});
    auto object = inner->createEmptyObject(1, 0, 400);
    object->effects = {solid, std::make_shared<Effect::VideoOutput>()};
    inner->refreshObjectList();
    std::vector<int32_t> frames;
    solid->preInput = [&](Render::RenderObject& context) { frames.push_back(context.frame); };
    auto outer = std::make_shared<::Test::SolidInput>(8, 8, Float4{0, 0, 1, 1});
    add(*root, 0, {outer, std::make_shared<Effect::VideoOutput>()});
    outer->preInput = [&](Render::RenderObject&) { render->videoWorker.renderSceneResource(*inner, 57, 57.0, INT32_MAX); };
    renderRoot();
    EXPECT_EQ(frames, (std::vector<int32_t>{57}));
    frames.clear();
    outer->preInput = [&](Render::RenderObject&) {
        render->videoWorker.renderSceneFrame(*inner, 57, [](std::shared_ptr<Media::ImageBuffer>) {});
    };
    renderRoot();
    EXPECT_EQ(frames, (std::vector<int32_t>{110}));
    outer->preInput = nullptr;
    solid->preInput = nullptr;
}

}  // namespace
