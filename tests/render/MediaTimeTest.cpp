// Video and audio file objects keep their length and play range in step with the file, the speed
// and the object's edges, through the item events that the setting panel, the timeline and the
// edit commands send inside their update sections.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ItemEventSender.h"
#include "core/ModalRecord.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/BaseMenu.h"
#include "effect/EffectBase.h"
#include "effects/object/InputEffects.h"
#include "effects/object/OutputEffects.h"
#include "plugin/InputService.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "render/CacheInstance.h"
#include "media/ResourceService.h"
#include "media/YUVformat.h"
#include "window/WindowService.h"

namespace {

// ".vid" files: `frames` pictures at 30/1 (300: 10 s) and 4 s of sound at 48 kHz; "missing"
// opens nothing; "huge" ones are 9000 x 9000.
int frames = 300;
int soundTracks = 1;
uint32_t pictureFormat = 87;  // BGRA; 107 YUY2, 13 YC48

class TenSecondReader : public Plugin::InputPlugin {
public:
    TenSecondReader()
        : InputPlugin(L"Ten Second Reader", Plugin::makeFileFilter({{L"Vid (*.vid)", L"*.vid"}}),
                      Plugin::kInputVideo | Plugin::kInputAudio) {}
    std::shared_ptr<Plugin::InputFile> createFile(const std::wstring& path, int) override {
        if (path.find(L"missing") != std::wstring::npos) return {};
        auto f = std::make_shared<Plugin::InputFile>();
        f->flag = Plugin::kInputVideo | Plugin::kInputAudio;
        f->frameCount = frames, f->rate = 30, f->scale = 1, f->format = pictureFormat;
        // "huge" files have a frame past the largest scene (8192 x 8192 pixels).
        f->width = f->height = path.find(L"huge") != std::wstring::npos ? 9000 : 8;
        f->sampleRate = 48000, f->audioSampleCount = 4 * 48000, f->channels = 2;
        f->videoTrackCount = 1, f->audioTrackCount = soundTracks;
        if (soundTracks > 1) f->flag |= Plugin::kInputMultiTrack;
        return f;
    }
};

struct MediaTimeTest : ::testing::Test {
    void SetUp() override {
        input->registerPlugin([] { return std::make_shared<TenSecondReader>(); }, "TenSecondReader");
        input->updateExtTypeList();
        scene = edit->currentScene;
        scene->videoRate = 30, scene->videoScale = 1;
    }
    template <class Input>
    std::shared_ptr<Input> place(int32_t start, int32_t end) {
        object = scene->createEmptyObject(0, start, end);
        auto effect = std::make_shared<Input>();
        object->effects = {effect};
        scene->refreshObjectList();
        return effect;
    }
    bool send(Effect::ItemEvent event) { return ::Test::sendItemEvent(*edit, scene, object, event); }
    bool edited(Effect::EffectItem& item) {
        Effect::ItemEvent event;
        event.type = Effect::ItemEvent::kItemEdited;
        event.item = &item;
        return send(event);
    }
    bool dropped(const std::wstring& path) {
        Effect::ItemEvent event;
        event.type = Effect::ItemEvent::kFileDropped;
        event.path = path;
        return send(event);
    }
    bool dragged(int32_t type, int32_t before) {
        Effect::ItemEvent event;
        event.type = type;
        event.frame = before;
        return send(event);
    }
    int32_t length() const { return object->end - object->start + 1; }

    System::Singleton<Plugin::InputService>::Holder input;
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<Edit::EditService>::Holder edit;
    System::Singleton<Cache::CacheSet>::Holder caches;
    std::shared_ptr<Edit::Scene> scene;
    std::shared_ptr<Edit::Object> object;
};

TEST_F(MediaTimeTest, VideoFileSetsTheRangeAndTheSpeedSetsTheLength) {
    auto movie = place<Effect::MovieLoad>(100, 199);
    movie->speed.setValue(200, 0);
    ASSERT_TRUE(dropped(L"C:\\clips\\ten.vid"));
    EXPECT_DOUBLE_EQ(movie->position.valueAt(0), 0);
    EXPECT_DOUBLE_EQ(movie->position.valueAt(1), 10);
    EXPECT_EQ(length(), 150);                          // 10 s at 200 % in a 30/1 scene
    EXPECT_EQ(movie->withAudio.value, 1);              // the file has sound to separate
    EXPECT_DOUBLE_EQ(movie->toFrameValue(1.0), 31);    // the position shows as media frames

    // A speed under 10 % leaves the length; back at 100 % it is the whole file again.
    undo->history()->steps.clear();
    movie->speed.setValue(5, 0);
    EXPECT_FALSE(edited(movie->speed));
    EXPECT_EQ(length(), 150);
    movie->speed.setValue(100, 0);
    EXPECT_TRUE(edited(movie->speed));
    EXPECT_EQ(length(), 300);
    EXPECT_EQ(undo->history()->steps.size(), 1u);  // the change that resized is one step to undo

    // An object with sections is never resized.
    object->sections = {10};
    movie->speed.setValue(200, 0);
    EXPECT_FALSE(edited(movie->speed));
    EXPECT_EQ(length(), 300);
}

// Choosing a scene plays all of it: a 300-frame scene at 30/1 fills 600 frames of a 60/1 scene at
// speed 100. A scene number the project lacks leaves the object as it was.
TEST_F(MediaTimeTest, ChoosingASceneFitsTheObjectToTheScenesLength) {
    auto shown = edit->project.getOrCreateScene(3);
    shown->videoRate = 30, shown->videoScale = 1, shown->lastFrame = 299;
    scene->videoRate = 60;
    auto load = place<Effect::SceneLoad>(10, 19);
    load->scene.value = 3;
    ASSERT_TRUE(edited(load->scene));
    EXPECT_EQ(length(), 600);
    EXPECT_DOUBLE_EQ(load->position.valueAt(0), 0);
    EXPECT_DOUBLE_EQ(load->position.valueAt(1), 10);
    load->speed.setValue(200, 0);
    EXPECT_TRUE(edited(load->speed));
    EXPECT_EQ(length(), 300);
    load->scene.value = 42;
    EXPECT_FALSE(edited(load->scene));
    EXPECT_EQ(length(), 300);
    scene->videoRate = 30;
    edit->project.scenes.erase(3);
}

// The video render refreshes a scene object's length on its thread while the audio render reads
// it on another: the audio side must never see the length as zero (its frame would be silent).
TEST_F(MediaTimeTest, ASceneObjectsLengthHoldsWhileAnotherThreadRefreshesIt) {
    auto shown = edit->project.getOrCreateScene(3);
    shown->videoRate = 30, shown->videoScale = 1, shown->lastFrame = 59;
    auto load = place<Effect::SceneLoad>(0, 59);
    load->scene.value = 3;
    ASSERT_TRUE(load->updateMediaInfo());
    std::atomic<bool> done{false};
    std::thread video([&] {
        for (int i = 0; i < 200000; ++i) load->updateMediaInfo();
        done = true;
    });
    int zero = 0;
    while (!done)
        if (std::atomic_ref<double>(load->duration).load(std::memory_order_relaxed) == 0) ++zero;
    video.join();
    EXPECT_EQ(zero, 0);
    EXPECT_DOUBLE_EQ(load->duration, 2.0);
    edit->project.scenes.erase(3);
}

TEST_F(MediaTimeTest, EdgeDragsMoveTheRangeUnlessItIsFixed) {
    auto movie = place<Effect::MovieLoad>(100, 199);
    movie->file.setFilePath(L"C:\\clips\\ten.vid");
    ASSERT_TRUE(edited(movie->file));
    ASSERT_EQ(length(), 300);

    object->start += 30;  // dragged right by one second
    ASSERT_TRUE(dragged(Effect::ItemEvent::kStartMoved, 100));
    EXPECT_NEAR(movie->position.valueAt(0), 1.0, 1e-9);
    EXPECT_NEAR(movie->position.valueAt(1), 10.0, 1e-9);

    object->end -= 60;  // the end dragged two seconds left
    ASSERT_TRUE(dragged(Effect::ItemEvent::kEndMoved, 399));
    EXPECT_NEAR(movie->position.valueAt(1), 8.0, 1e-9);

    // Dragging the end right again: the range keeps its end and the object shrinks back to it.
    object->end += 90;
    ASSERT_TRUE(dragged(Effect::ItemEvent::kEndMoved, 339));
    EXPECT_NEAR(movie->position.valueAt(1), 10.0, 1e-9);
    EXPECT_EQ(length(), 270);

    edit->settings().fixedMovieTimeRange = 1;
    object->start += 30;
    EXPECT_FALSE(dragged(Effect::ItemEvent::kStartMoved, 130));
    EXPECT_NEAR(movie->position.valueAt(0), 1.0, 1e-9);
    edit->settings().fixedMovieTimeRange = 0;
}

TEST_F(MediaTimeTest, SplitPartsPlayWhereTheWholeObjectPlayed) {
    auto movie = place<Effect::MovieLoad>(100, 199);
    ASSERT_TRUE(dropped(L"C:\\clips\\ten.vid"));
    scene->focus = object;
    Edit::EditCommand::splitObject(160);  // two seconds into the object
    auto left = scene->getLayerObjectList(0).findNearestObject(100, 100);
    auto right = scene->getLayerObjectList(0).findNearestObject(160, 160);
    ASSERT_TRUE(left && right && left != right);
    auto& first = static_cast<Effect::MovieLoad&>(*left->effects[0]);
    auto& second = static_cast<Effect::MovieLoad&>(*right->effects[0]);
    EXPECT_NEAR(first.position.valueAt(0), 0.0, 1e-9);
    EXPECT_NEAR(first.position.valueAt(1), 2.0, 1e-9);
    EXPECT_NEAR(second.position.valueAt(0), 2.0, 1e-9);
    EXPECT_NEAR(second.position.valueAt(1), 10.0, 1e-9);
}

TEST_F(MediaTimeTest, AudioFileTakesTheLengthOfTheSoundAndRefusesWhatNoReaderOpens) {
    auto audio = place<Effect::AudioLoad>(0, 9);
    ASSERT_TRUE(dropped(L"C:\\clips\\ten.vid"));
    EXPECT_EQ(length(), 120);  // the 4 s of sound, not the 10 s of pictures
    EXPECT_DOUBLE_EQ(audio->position.valueAt(1), 4);

    audio->file.setFilePath(L"C:\\clips\\missing.vid");
    EXPECT_FALSE(edited(audio->file));
    EXPECT_TRUE(audio->file.path.empty());
    EXPECT_EQ(length(), 120);
}

TEST_F(MediaTimeTest, ClearedCachesMakeInputsReadTheirFilesAgain) {
    auto movie = place<Effect::MovieLoad>(0, 9);
    ASSERT_TRUE(dropped(L"C:\\clips\\ten.vid"));
    frames = 150;  // the file changed on disk
    edited(movie->speed);
    EXPECT_EQ(length(), 300);  // what was read stays until the caches are cleared
    Edit::EditCommand::clearCache();
    EXPECT_TRUE(edited(movie->speed));
    EXPECT_EQ(length(), 150);
    frames = 300;
}

TEST_F(MediaTimeTest, ClearedCachesLetThePooledFilterBuffersGo) {
    auto& pool = *Resource::ResourceService::Get().bufferPool;
    pool.take(8, 8).reset();
    ASSERT_GT(pool.idleBytes(), 0u);
    Edit::EditCommand::clearCache();
    EXPECT_EQ(pool.idleBytes(), 0u);
}

TEST_F(MediaTimeTest, EachSeparatedSoundTrackPlaysItsOwnTrack) {
    soundTracks = 2;
    place<Effect::MovieLoad>(0, 9);
    object->effects.push_back(std::make_shared<Effect::MovieOutput>());
    ASSERT_TRUE(dropped(L"C:\\clips\\ten.vid"));
    scene->focus = object;
    ASSERT_TRUE(Edit::EditCommand::canSeparateAudioObject());
    Edit::EditCommand::separateAudioObject();
    scene->refreshObjectList();
    std::vector<int32_t> tracks;
    for (int32_t layer = 1; layer <= 2; ++layer)
        for (const auto& sound : scene->getLayerObjectList(layer).objects)
            tracks.push_back(static_cast<Effect::MovieLoad&>(*sound->effects[0]).track.value);
    EXPECT_EQ(tracks, (std::vector<int32_t>{0, 1}));
    soundTracks = 1;
}

TEST_F(MediaTimeTest, ASceneObjectsSoundSeparatesIntoOneAudioObject) {
    place<Effect::SceneLoad>(0, 9);
    object->effects.push_back(std::make_shared<Effect::MovieOutput>());
    scene->focus = object;
    ASSERT_TRUE(Edit::EditCommand::canSeparateAudioObject());
    Edit::EditCommand::separateAudioObject();
    scene->refreshObjectList();
    ASSERT_EQ(scene->getLayerObjectList(1).objects.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<Effect::SceneLoad>(scene->getLayerObjectList(1).objects[0]->effects[0]));
    EXPECT_TRUE(scene->getLayerObjectList(2).objects.empty());
}

// The labels of a menu given as data, the checked one marked with '*', greyed ones with '-'.
std::vector<std::wstring> menuLabels(const Window::BaseMenu& menu) {
    std::vector<std::wstring> labels;
    for (const auto& item : menu.items())
        labels.push_back(item.label + (item.checked ? L"*" : L"") + (item.greyed ? L"-" : L""));
    return labels;
}

TEST_F(MediaTimeTest, YuvPicturesOfAVideoObjectOfferTheYuvMenu) {
    std::vector<std::wstring> spaces{L"自動*"};
    for (const auto& entry : Media::YUVformat::yuv2rgbTable) spaces.push_back(entry.name);
    ASSERT_GE(spaces.size(), 2u);  // the colour spaces come from system.conf
    struct Case {
        uint32_t format;
        bool movieOutput;  // the chain shows pictures
        bool offered, rangeGreyed;
    };
    for (auto [format, movieOutput, offered, rangeGreyed] :
         {Case{87, true, false, false}, {107, true, true, false}, {13, true, true, true}, {107, false, false, false}}) {
        SCOPED_TRACE(format);
        pictureFormat = format;
        auto movie = place<Effect::MovieLoad>(0, 9);
        object->effects.push_back(movieOutput ? std::shared_ptr<Effect::EffectBase>(std::make_shared<Effect::MovieOutput>())
                                              : std::make_shared<Effect::AudioOutput>());
        ASSERT_TRUE(dropped(L"C:\\clips\\yuv" + std::to_wstring(format) + L".vid"));
        scene->focus = object;
        EXPECT_EQ(movie->offersYuvMenu(), offered);
        if (!offered) continue;
        Window::BaseMenu menu;
        movie->buildYuvMenu(menu);
        EXPECT_EQ(menuLabels(menu), (std::vector<std::wstring>{L"YUV色空間", rangeGreyed ? L"YUVレンジ-" : L"YUVレンジ"}));
        const Window::BaseMenu& spaceMenu = *menu.items()[0].submenu;
        EXPECT_EQ(menuLabels(spaceMenu), spaces);
        EXPECT_TRUE(spaceMenu.items()[1].radio);

        // A choice is one undo step of the focused object; undoing it brings the old value back.
        undo->history()->steps.clear();
        spaceMenu.items()[2].command();
        menu.items()[1].submenu->items()[1].command();
        EXPECT_EQ(movie->yuv.conversion, 2);
        EXPECT_EQ(movie->yuv.second, 1);
        EXPECT_EQ(undo->history()->steps.size(), 2u);
        Window::BaseMenu again;
        movie->buildYuvMenu(again);
        EXPECT_EQ(menuLabels(*again.items()[1].submenu)[1], L"Full*");
        EXPECT_TRUE(again.items()[0].submenu->items()[2].checked);
        undo->undo();
        undo->undo();
        auto& restored = static_cast<Effect::MovieLoad&>(*object->effects[0]);
        EXPECT_EQ(restored.yuv.conversion, 0);
        EXPECT_EQ(restored.yuv.second, 0);

        // Once the effect is no longer on the focused object, a choice changes nothing.
        scene->focus = nullptr;
        EXPECT_FALSE(restored.chooseYuv(false, 1));
        EXPECT_EQ(restored.yuv.conversion, 0);
    }
    pictureFormat = 87;
}

}  // namespace

namespace {

struct SceneFromFileTest : MediaTimeTest {
    ModalRecord modal{L"scene_from_file_modal.txt"};
    System::Singleton<Window::WindowService>::Holder window;

    ~SceneFromFileTest() override { _wputenv_s(L"KELVRA2_MODAL_TEXTS", L""); }
    // Runs the posted boxes on this thread and gives what they showed.
    std::string shownBoxes() {
        PostQuitMessage(0);
        window->processMessage();
        return modal.boxes();
    }
};

}  // namespace

TEST_F(SceneFromFileTest, AMediaFileBecomesASceneOfItsSizeHoldingIt) {
    scene->audioRate = 44100;
    const size_t scenes = edit->project.getSortedSceneList().size();
    // The scene dialog is offered with the file's size; 8 pixels are below the dialog's least
    // size of 32, so the user types 32 and 32.
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*\t32\t32");
    ASSERT_TRUE(Edit::EditCommand::createObjectFromFile(L"C:\\clips\\ten.vid", -1));
    EXPECT_NE(modal.boxes().find(System::toUtf8(L"ten\t8\t")), std::string::npos) << modal.boxes();
    const Edit::Scene& made = *edit->currentScene;
    EXPECT_NE(made.id, scene->id);
    EXPECT_EQ(made.name, L"ten");
    EXPECT_EQ(made.width, 32);
    EXPECT_EQ(made.videoRate, 30);
    EXPECT_EQ(made.audioRate, 48000);
    auto placed = made.getLayerObjectList(0).objects;
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(std::wstring(placed[0]->effects.at(0)->name), Effect::MovieLoad::kName);
    EXPECT_STREQ(static_cast<Effect::MovieLoad&>(*placed[0]->effects[0]).file.getFilePath(), L"C:\\clips\\ten.vid");
    EXPECT_EQ(edit->project.getSortedSceneList().size(), scenes + 1);

    // A cancelled scene dialog, an unknown file and one that does not open make no scene.
    for (const wchar_t* path : {L"C:\\clips\\ten.vid", L"C:\\clips\\notes.zzz", L"C:\\clips\\missing.vid"}) {
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
        EXPECT_FALSE(Edit::EditCommand::createObjectFromFile(path, -1));
    }
    EXPECT_EQ(edit->project.getSortedSceneList().size(), scenes + 1);
    const std::string boxes = shownBoxes();
    size_t count = 0;
    for (size_t at = 0; (at = boxes.find(System::toUtf8(L"このファイルには対応していません"), at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 2u);
}

TEST_F(SceneFromFileTest, ADroppedVideoSetsTheSceneButNotTheBackground) {
    scene->width = 1920, scene->height = 1080, scene->audioRate = 44100;
    scene->background = {1, 0, 0, 1};
    const size_t steps = undo->history()->steps.size();
    edit->updateSceneSetting(L"C:\\clips\\missing.vid");
    EXPECT_EQ(scene->width, 1920);
    edit->updateSceneSetting(L"C:\\clips\\ten.vid");
    EXPECT_EQ(scene->width, 8);
    EXPECT_EQ(scene->height, 8);
    EXPECT_EQ(scene->videoRate, 30);
    EXPECT_EQ(scene->audioRate, 48000);
    EXPECT_EQ(scene->background, (System::RGBA{1, 0, 0, 1}));
    EXPECT_EQ(undo->history()->steps.size(), steps);  // the change cannot be undone

    // A movie larger than a scene may be sets the rate and leaves the size, saying so.
    scene->videoRate = 25;
    edit->updateSceneSetting(L"C:\\clips\\huge.vid");
    EXPECT_EQ(scene->width, 8);
    EXPECT_EQ(scene->videoRate, 30);
    const std::string boxes = shownBoxes();
    EXPECT_NE(boxes.find(System::toUtf8(L"動画のサイズ(9000x9000)がシーンの上限(8192x8192ピクセル)を超えるため")), std::string::npos)
        << boxes;
    EXPECT_NE(boxes.find("huge.vid"), std::string::npos);
}
