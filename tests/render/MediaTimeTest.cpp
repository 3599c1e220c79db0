// A media input's length and play range kept in step with its file, speed and edges through the
// item events the setting panel and the timeline send inside their update sections.
#include <gtest/gtest.h>

#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effects/object/InputMovieEffect.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"

namespace {

// ".vid" files of 300 frames at 30/1 (10 s); "missing" in a name opens nothing.
class TenSecondReader : public Plugin::InputPlugin {
public:
    TenSecondReader() : InputPlugin(L"Ten Second Reader", Plugin::makeFileFilter({{L"Vid (*.vid)", L"*.vid"}}), 1) {}
    std::shared_ptr<Plugin::InputFile> createFile(const std::wstring& path, int) override {
        if (path.find(L"missing") != std::wstring::npos) return {};
        auto f = std::make_shared<Plugin::InputFile>();
        f->flag = 1, f->frameCount = 300, f->rate = 30, f->scale = 1, f->format = 87, f->width = f->height = 8;
        return f;
    }
};

// A media input as the video and audio inputs build it: a file, a time position, speed and loop.
class TestMovie : public Effect::EffectBase, public Effect::InputMovieEffect {
public:
    TestMovie() : EffectBase(L"test movie", Effect::kKindInput, Effect::kMediaVideo) {
        initialize(1, &position, &speed, &file, &loop);
    }
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    bool onItemEvent(Effect::ItemEvent& event) override {
        if (event.type == Effect::ItemEvent::kFileDropped) return assignFile(event, event.path);
        if (event.type == Effect::ItemEvent::kItemEdited)
            return event.item == &speed ? fitObjectLengthToSpeed(event) : checkFile(event);
        return adjustPlayRange(event);
    }
    Effect::EffectItemFile file{items, L"ファイル", L""};
    Effect::EffectItemTimeRangeNumber position{items, L"再生位置", 0, 0, 100000, 0.001};
    Effect::EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    Effect::EffectItemCheck loop{items, L"ループ再生", false};
};

struct MediaTimeTest : ::testing::Test {
    void SetUp() override {
        input->registerPlugin([] { return std::make_shared<TenSecondReader>(); }, "TenSecondReader");
        input->updateExtTypeList();
        scene = edit->currentScene;
        scene->videoRate = 30, scene->videoScale = 1;
        object = scene->createEmptyObject(0, 100, 199);
        movie = std::make_shared<TestMovie>();
        object->effects = {movie};
        scene->refreshObjectList();
    }
    bool send(Effect::ItemEvent event) {
        Edit::UpdateSection section(*edit);
        event.section = &section;
        event.object = object;
        event.effect = movie;
        return movie->onItemEvent(event);
    }
    bool edited(Effect::EffectItem& item) {
        Effect::ItemEvent event;
        event.type = Effect::ItemEvent::kItemEdited;
        event.item = &item;
        return send(event);
    }

    System::Singleton<Plugin::InputService>::Holder input;
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<Edit::EditService>::Holder edit;
    std::shared_ptr<Edit::Scene> scene;
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<TestMovie> movie;
};

TEST_F(MediaTimeTest, AssignedFileSetsTheRangeAndTheSpeedTheLength) {
    movie->speed.setValue(200, 0);
    Effect::ItemEvent dropped;
    dropped.type = Effect::ItemEvent::kFileDropped;
    dropped.path = L"C:\\clips\\ten.vid";
    ASSERT_TRUE(send(dropped));
    EXPECT_DOUBLE_EQ(movie->position.valueAt(0), 0);
    EXPECT_DOUBLE_EQ(movie->position.valueAt(1), 10);
    EXPECT_EQ(object->end - object->start + 1, 150);  // 10 s at 200 % in a 30/1 scene
    EXPECT_DOUBLE_EQ(movie->toFrameValue(1.0), 31);    // the position shows as media frames

    // A speed under 10 % leaves the length; back at 100 % it is the whole file again.
    movie->speed.setValue(5, 0);
    EXPECT_FALSE(edited(movie->speed));
    EXPECT_EQ(object->end - object->start + 1, 150);
    movie->speed.setValue(100, 0);
    EXPECT_TRUE(edited(movie->speed));
    EXPECT_EQ(object->end - object->start + 1, 300);
    EXPECT_EQ(undo->history()->steps.size(), 1u);  // the change that resized is one step to undo

    // An object with sections is never resized.
    object->sections = {10};
    movie->speed.setValue(200, 0);
    EXPECT_FALSE(edited(movie->speed));
    EXPECT_EQ(object->end - object->start + 1, 300);
}

TEST_F(MediaTimeTest, DraggedStartMovesTheRangeStartAndAFileNoReaderTakesIsCleared) {
    movie->file.setFilePath(L"C:\\clips\\ten.vid");
    ASSERT_TRUE(edited(movie->file));
    Effect::ItemEvent drag;
    drag.type = Effect::ItemEvent::kStartMoved;
    drag.frame = object->start;
    object->start += 30;  // dragged right by one second
    ASSERT_TRUE(send(drag));
    EXPECT_NEAR(movie->position.valueAt(0), 1.0, 1e-9);
    EXPECT_NEAR(movie->position.valueAt(1), 10.0, 1e-9);

    movie->file.setFilePath(L"C:\\clips\\missing.vid");
    EXPECT_FALSE(edited(movie->file));
    EXPECT_TRUE(movie->file.path.empty());
}

}  // namespace
