// Frames and seconds of sound of scenes built in memory, rendered by the audio worker: the
// sample count of each frame at a fractional rate, the replacement of queued edit-preview
// requests, an unknown scene, a second past the scene's end, and where a group's range ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "core/LogCapture.h"
#include "core/Singleton.h"
#include "core/Sync.h"
#include "effect/EffectBase.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/AudioBuffer.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderObject.h"

namespace {

using Render::RenderTaskType;

// A sound of constant level 0.25 on both channels.
class SteadyLevel : public Effect::EffectBase {
public:
    SteadyLevel() : EffectBase(L"test level", Effect::kKindInput, Effect::kMediaAudio) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    // Both channels are filled to the sample count the context asks for, so the length of the
    // buffer shows how many samples the worker gave this frame.
    Audio inputAudio(Render::RenderObject& context) override {
        auto buffer = std::make_shared<Media::AudioBuffer>(context.frameSampleCount, 2);
        std::fill_n(buffer->getChannelData(0), context.frameSampleCount, 0.25f);
        std::fill_n(buffer->getChannelData(1), context.frameSampleCount, 0.25f);
        return buffer;
    }
};

// Each test gets scene 9 in the shared edit service and its own worker. The rate of 30000/1001
// frames a second is chosen because a frame then has no whole number of samples at 48000 Hz.
struct RenderAudioTest : ::testing::Test {
    void SetUp() override {
        System::Singleton<Edit::EditService>::acquire();
        edit = System::Singleton<Edit::EditService>::instance();
        scene = edit->project.getOrCreateScene(9);
        scene->videoRate = 30000, scene->videoScale = 1001, scene->audioRate = 48000;
        worker = std::make_unique<Render::RenderAudioWorker>();
    }
    void TearDown() override {
        // The worker goes first, so that it no longer exists when its scene is erased and the edit
        // service is released.
        worker.reset();
        edit->project.scenes.erase(9);
        System::Singleton<Edit::EditService>::release();
    }
    // The end frame is inclusive: the default 29 gives 30 frames. The effects are set before the
    // list is refreshed.
    std::shared_ptr<Edit::Object> addLevel(int32_t layer, int32_t end = 29) {
        auto object = scene->createEmptyObject(layer, 0, end);
        object->effects = {std::make_shared<SteadyLevel>(), std::make_shared<Effect::AudioOutput>()};
        scene->refreshObjectList();
        return object;
    }
    // The frame's samples as the worker hands them to a request: count and left value of the first.
    std::pair<int32_t, float> request(int32_t frame, int32_t sceneId = 9) {
        // The count of -1 remains if the callback never runs, which tells a dropped request from
        // an empty buffer.
        std::pair<int32_t, float> got{-1, 0.0f};
        worker->requestAudio(RenderTaskType::OneShot, sceneId, frame, [&](int32_t, Media::AudioBuffer& buffer) {
            got = {buffer.sampleNum, buffer.sampleNum ? buffer.getChannelData(0)[0] : 0.0f};
        });
        // The callback writes to a local by reference, so the request must be finished before this
        // method returns.
        worker->sectionWorker.waitAll();
        return got;
    }

    Edit::EditService* edit = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::unique_ptr<Render::RenderAudioWorker> worker;
};

}  // namespace

TEST_F(RenderAudioTest, FramesAtAFractionalRateTakeTheirShareOfSamples) {
    addLevel(0);
    // 48000 × 1001 / 30000 = 1601.6 samples a frame: positions 0, 1602, 3203, 4805.
    const int32_t expected[] = {1602, 1601, 1602};
    for (int32_t frame = 0; frame < 3; ++frame) {
        // Each count is the difference of two rounded positions, e.g. 3203 - 1602 = 1601 for frame
        // 1. Rounding 1601.6 for each frame alone would give 1602 every time and drift from the
        // scene's time.
        const auto [count, left] = request(frame);
        EXPECT_EQ(count, expected[frame]) << frame;
        EXPECT_FLOAT_EQ(left, 0.25f) << frame;
    }
}

TEST_F(RenderAudioTest, AnEditPreviewRequestReplacesTheQueuedOnesOfItsKindOnly) {
    addLevel(0);
    Sync::Event hold;
    // This task keeps the worker busy until all four requests are queued; otherwise frame 1 could
    // be rendered before frame 4 arrives to replace it.
    worker->sectionWorker.addTask(99, [&] { hold.wait(); });
    std::vector<int32_t> done;
    auto record = [&](int32_t frame, Media::AudioBuffer&) { done.push_back(frame); };
    worker->requestAudio(RenderTaskType::EditPreview, 9, 1, record);
    worker->requestAudio(RenderTaskType::PlayEdit, 9, 2, record);
    worker->requestAudio(RenderTaskType::PlayEdit, 9, 3, record);
    worker->requestAudio(RenderTaskType::EditPreview, 9, 4, record);
    hold.set();
    worker->sectionWorker.waitAll();
    // Frame 4 displaced frame 1, while the two play requests both stayed, in their order.
    EXPECT_EQ(done, (std::vector<int32_t>{2, 3, 4}));
}

TEST_F(RenderAudioTest, AnUnknownSceneIsLoggedAndTheWorkerGoesOn) {
    addLevel(0);
    LogCapture log;
    EXPECT_EQ(request(0, 12345).first, -1) << "no callback for a scene that does not exist";
    EXPECT_TRUE(log.containsAcrossLines("invalid scene index"));
    EXPECT_EQ(request(0).first, 1602);
}

TEST_F(RenderAudioTest, SecondsAtAndPastTheEndAreWholeAndSilentAfterTheLastFrame) {
    addLevel(0, 59);  // frames 0 … 59 end at sample 96096: 2.002 s
    // The index counts whole seconds. The flag is kept apart from the pointer so that a callback
    // given a null block differs from no callback at all.
    auto block = [&](int32_t index) {
        std::shared_ptr<Media::AudioBlockBuffer> got;
        bool called = false;
        worker->createSceneAudioBlock(*scene, index, [&](std::shared_ptr<Media::AudioBlockBuffer> b) {
            got = std::move(b);
            called = true;
        });
        worker->waitObjectTasks();
        EXPECT_TRUE(called) << index;
        return got;
    };
    // Second 2 starts at sample 96000, so 96096 - 96000 = 96 samples of sound remain, at indices 0
    // to 95.
    auto second = block(2);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->sampleNum, 48000);
    EXPECT_FLOAT_EQ(second->getChannelData(0)[95], 0.25f);  // the last frame's samples
    EXPECT_FLOAT_EQ(second->getChannelData(0)[96], 0.0f);   // then silence
    EXPECT_FLOAT_EQ(second->getChannelData(1)[47999], 0.0f);
    // Second 5 starts at sample 240000, well past the end, and still has to come as a full block
    // of zeros.
    auto past = block(5);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->sampleNum, 48000);
    const float* left = past->getChannelData(0);
    EXPECT_TRUE(std::all_of(left, left + past->sampleNum, [](float v) { return v == 0.0f; }));
}

TEST_F(RenderAudioTest, AGroupsVolumeEndsWithItsLayerRange) {
    auto group = std::make_shared<Effect::GroupAudioControl>();
    group->volume.setValue(50, 0);
    group->layerRange.value = 1;  // layer 1 only
    auto groupObject = scene->createEmptyObject(0, 0, 29);
    groupObject->effects = {group};
    // The list is not refreshed here: the addLevel calls below do that, after the group is fully
    // set up.
    groupObject->controlsLayers = 1;
    addLevel(1);
    addLevel(2);
    // 0.25 × 0.5 from layer 1 and 0.25 from layer 2, which the group no longer reaches.
    EXPECT_FLOAT_EQ(request(0).second, 0.375f);
    group->layerRange.value = 0;  // every layer below
    // Now both layers are halved: 0.125 + 0.125. The new range counts at the next request without
    // another refresh of the object list.
    EXPECT_FLOAT_EQ(request(0).second, 0.25f);
}
