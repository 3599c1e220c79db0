// Playback through the real player, timer and message loop: read-ahead depths, pictures shown in
// order at their times, late and overdue frames, the end and edits stopping it, buffering with
// its footer text, the level meter and the playback toggle.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>

#include "core/LogCapture.h"
#include "core/Text.h"
#include "project/UpdateSection.h"
#include "render/PreviewPlayback.h"
#include "render/PlayerFixture.h"

namespace {

using Render::RenderTaskType;
using Test::PlayerFixture;

struct MoviePlayerTest : PlayerFixture {};

// Tests of the sound's way without a device: run by the playback variants that take it away.
// (Where a device is there the sound and its timing are checked against a recording instead.)
#define REQUIRE_NO_AUDIO_DEVICE() \
    if (!std::getenv("KELVRA2_TEST_NO_AUDIO")) GTEST_SKIP() << "run without an audio device only"

TEST_F(MoviePlayerTest, ReadAheadDepthsFollowBufferTimeAndRate) {
    addPictures(10);
    struct Case {
        int32_t bufferTime, rate;
        int32_t ring, audio;
    } cases[] = {{500, 30, 15, 30}, {0, 30, 2, 30}, {100, 24, 2, 24}, {-40, 30, 2, 30}, {2000, 30, 60, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bufferTime);
        scene->videoRate = c.rate;
        player().bufferTime = c.bufferTime;
        player().play(RenderTaskType::PlayEdit, false);
        EXPECT_EQ(player().ringDepth(), c.ring);
        EXPECT_EQ(player().audioDepth(), c.audio);
        player().stop(true);
    }
}

TEST_F(MoviePlayerTest, PicturesShowInOrderAtTheirTimesAndTheEndRestoresTheCursor) {
    addPictures(30);
    scene->cursorFrame = 5;
    // Every picture is rendered before the clock starts (buffering a second ahead), so a loaded
    // machine can only make the display skip overdue frames, never lose the last one.
    player().bufferTime = 1000;
    player().play(RenderTaskType::PlayEdit, true);
    EXPECT_EQ(scene->playing, 1);
    EXPECT_EQ(scene->playMode, int(RenderTaskType::PlayEdit));
    runLoop(20000);

    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    // (How many frames between the first and the last are skipped depends on the machine's load.)
    ASSERT_GE(shown.size(), 5u) << shownFrames();
    EXPECT_EQ(shown.front().frame, 5);
    EXPECT_EQ(shown.back().frame, 29);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i].frame);
        if (i) EXPECT_GT(shown[i].frame, shown[i - 1].frame);
        EXPECT_GE(shown[i].clock, shown[i].frame / 30.0);  // never before its time
        EXPECT_EQ(shown[i].red, shown[i].frame * 8 % 256);  // the front picture is this frame's
        EXPECT_EQ(modes[i], int(RenderTaskType::PlayEdit));
    }
    EXPECT_EQ(scene->playing, 0);
    EXPECT_EQ(scene->cursorFrame, 5);
    EXPECT_EQ(scene->playFrame, 29);
}

TEST_F(MoviePlayerTest, ALateFrameIsDroppedAndTheFramesBehindTheClockAreSkipped) {
    auto picture = addPictures(90);
    picture->slowFrames = {30};
    picture->slowMs = 1000;
    player().play(RenderTaskType::PlayEdit, false);
    runLoop(8000);

    ASSERT_FALSE(shown.empty());
    // A machine so busy that the clock passed frame 30 before the worker reached it lets the
    // worker skip it: then nothing came late.
    if (!picture->slowDrawn) GTEST_SKIP() << "frame 30 was overdue before it was drawn";
    std::vector<int32_t> frames;
    for (const auto& s : shown) frames.push_back(s.frame);
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end())) << ::testing::PrintToString(frames);
    EXPECT_EQ(std::adjacent_find(frames.begin(), frames.end()), frames.end());
    // Frame 30 came about half a second late: the frames due meanwhile are never shown.
    const auto late = std::count_if(frames.begin(), frames.end(), [](int32_t f) { return f > 30 && f < 42; });
    EXPECT_LT(late, 4) << ::testing::PrintToString(frames);
    // The frames before it were shown and the frames after them play again (how many the display
    // skips depends on the machine's load).
    EXPECT_GE(std::count_if(frames.begin(), frames.end(), [](int32_t f) { return f < 30; }), 10)
        << ::testing::PrintToString(frames);
    EXPECT_GE(std::count_if(frames.begin(), frames.end(), [](int32_t f) { return f >= 45; }), 5)
        << ::testing::PrintToString(frames);
}

TEST_F(MoviePlayerTest, AnEditStopsOnTheFrameLastShownAndNoWorkerCallbackFollows) {
    auto picture = addPictures(90);
    scene->cursorFrame = 3;
    player().play(RenderTaskType::PlayEdit, false);
    int drawsAtStop = -1;
    size_t shownAtStop = 0;
    runLoop(5000, {{900, [&] {
                        Edit::UpdateSection edit(*(*this->edit));
                        edit.close();
                        drawsAtStop = picture->draws;
                        shownAtStop = shown.size();
                    }}});
    ASSERT_GT(shownAtStop, 3u);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_EQ(scene->playing, 0);
    EXPECT_EQ(scene->cursorFrame, shown.back().frame);
    EXPECT_LT(shown.back().frame, 89);
    Sleep(300);
    EXPECT_EQ(picture->draws, drawsAtStop);
    EXPECT_EQ(shown.size(), shownAtStop);
}

TEST_F(MoviePlayerTest, BufferingHoldsTheClockUntilTheRingIsFullAndShowsItsFill) {
    auto picture = addPictures(60);
    picture->everyFrameMs = 25;
    player().play(RenderTaskType::PlayEdit, true);
    EXPECT_LT(player().clock(), -1000.0);
    size_t fullestBeforeShow = 0;
    const DWORD started = GetTickCount();
    DWORD firstShown = 0;
    (*events)->frameUpdated.add(&firstShown, [&](int, int) {
        if (!firstShown) firstShown = GetTickCount() - started;
    });
    std::vector<std::wstring> footers;
    std::vector<std::pair<DWORD, std::function<void()>>> samples;
    for (DWORD ms = 20; ms < 10000; ms += 20)
        samples.push_back({ms, [&] {
                               if (shown.empty()) fullestBeforeShow = std::max(fullestBeforeShow, player().ringSize());
                               const std::wstring& text = Window::WindowFooter::progressText();
                               if (!text.empty() && (footers.empty() || footers.back() != text)) footers.push_back(text);
                           }});
    quitAfterShown = 3;
    runLoop(10000, samples);
    (*events)->removeHandlers(&firstShown);
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(fullestBeforeShow, 13u);
    EXPECT_GE(firstShown, 14u * 25u);  // not before 15 frames of 25 ms each were drawn
    EXPECT_EQ(shown.front().frame, 0);
    ASSERT_FALSE(footers.empty());
    for (const std::wstring& text : footers) {
        bool matches = false;
        for (int k = 0; k <= 15 && !matches; ++k) {
            wchar_t expected[64];
            std::swprintf(expected, 64, L"バッファリング中 (%3.1f%%)", k * 100.0 / 15);
            matches = text == expected;
        }
        EXPECT_TRUE(matches) << System::toUtf8(text);
    }
    player().stop(false);
    EXPECT_TRUE(Window::WindowFooter::progressText().empty());
}

TEST_F(MoviePlayerTest, LevelRecordsAreHandedOutUpToTheShownFrame) {
    REQUIRE_NO_AUDIO_DEVICE();
    addPictures(60);
    addTone(1, std::make_shared<::Test::Tone>(440.0, 1.0f, 0, 59, 1), 60);
    std::vector<std::pair<int32_t, Render::LevelMeterFrame>> seen;
    (*events)->frameUpdated.add(&seen, [&](int, int frame) { seen.push_back({frame, player().updateLevelMeter()}); });
    player().bufferTime = 2000;  // all of it rendered before the clock starts
    player().play(RenderTaskType::PlayEdit, true);
    runLoop(20000);
    (*events)->removeHandlers(&seen);
    ASSERT_GT(seen.size(), 10u) << shownFrames() << " dropped " << player().droppedFrames();
    for (const auto& [frame, record] : seen) {
        SCOPED_TRACE(frame);
        EXPECT_LE(record.frame, frame);
        EXPECT_EQ(record.channel[0][0], record.channel[1][0]);  // a mono tone on both channels
        EXPECT_EQ(record.channel[0][1], record.channel[1][1]);
        EXPECT_EQ(record.channel[0][3], -60.0f);
    }
    // The loudest records: a full-scale peak and, once the window is full, a sine's RMS.
    float peak = -60.0f, rms = -60.0f;
    for (const auto& [frame, record] : seen) peak = std::max(peak, record.channel[0][0]), rms = std::max(rms, record.channel[0][1]);
    EXPECT_NEAR(peak, 0.0f, 0.05f);
    EXPECT_NEAR(rms, -3.01f, 0.1f);
}

TEST_F(MoviePlayerTest, AMeterSwitchedOffForTheModeQueuesNothing) {
    REQUIRE_NO_AUDIO_DEVICE();
    addPictures(20);
    addTone(1, std::make_shared<::Test::Tone>(440.0, 0.5f, 0, 19), 20);
    player().visibleLevelMeter = 0;
    player().play(RenderTaskType::PlayEdit, false);
    runLoop(3000);
    EXPECT_EQ(player().levelMeter().queued(), 0u);
    const Render::LevelMeterFrame& record = player().updateLevelMeter();
    for (const auto& channel : record.channel)
        for (float value : channel) EXPECT_EQ(value, -60.0f);
}

TEST_F(MoviePlayerTest, WithoutAudioOutputThePictureAndTheMeterPlayOnSilently) {
    REQUIRE_NO_AUDIO_DEVICE();
    LogCapture log;
    addPictures(75);
    addTone(1, std::make_shared<::Test::Tone>(440.0, 0.5f, 0, 74), 75);
    int32_t lastRecord = -1;
    (*events)->frameUpdated.add(&lastRecord, [&](int, int) { lastRecord = player().updateLevelMeter().frame; });
    // A second of pictures and sound rendered ahead before the clock starts (buffering); the
    // scene is more than twice as long as the sound queue, which would fill for good at frame 30
    // if nothing let the played sound go.
    player().bufferTime = 1000;
    for (int run = 0; run < 2; ++run) {
        shown.clear();
        player().play(RenderTaskType::PlayEdit, true);
        EXPECT_EQ(player().audioDepth(), 30);
        runLoop(20000);
        EXPECT_EQ(scene->playing, 0);
        ASSERT_FALSE(shown.empty());
        // (A loaded machine may end the playback before the last frames were drawn.)
        EXPECT_GE(shown.back().frame, 45) << shownFrames() << " dropped " << player().droppedFrames();
        EXPECT_GE(lastRecord, shown.back().frame - 3);  // fed along although nothing consumes the sound
    }
    (*events)->removeHandlers(&lastRecord);
    int warnings = 0;
    for (const auto& line : log.lines()) warnings += line.find("audio player initialize failed.") != std::string::npos;
    EXPECT_EQ(warnings, 2);
}

// Run by playback_sound.sh with a PulseAudio null sink as the device; the script records the sink
// and checks the tones: 440 Hz for frames 45 to 74, 880 Hz for frames 90 to 104, silence between.
// The first tone begins a second and a half in: a sound server just started may let go of the
// first samples of a new stream while it settles, which says nothing about the player.
TEST_F(MoviePlayerTest, PlaysItsTonesToTheDevice) {
    if (!std::getenv("KELVRA2_TEST_SOUND")) GTEST_SKIP() << "run by playback_sound.sh";
    addPictures(120);
    addTone(1, std::make_shared<::Test::Tone>(440.0, 0.5f, 45, 74), 120);
    addTone(2, std::make_shared<::Test::Tone>(880.0, 0.5f, 90, 104), 120);
    // Rendered ahead before the clock starts, so a busy machine cannot starve the voice.
    player().bufferTime = 3000;
    player().play(RenderTaskType::PlayEdit, true);
    ASSERT_TRUE((*xaudio)->hasVoice());
    runLoop(20000);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown.back().frame, 110) << shownFrames();
    EXPECT_EQ(player().underruns(), 0);
}

// Stands in for the preview windows' answers to the toggle.
struct Previews : Render::PreviewPlaybackTarget {
    bool sceneActive = false, sceneBusy = false, mainBusy = false;
    bool scenePreviewActive() override { return sceneActive; }
    bool scenePreviewBusy() override { return sceneBusy; }
    bool mainPreviewBusy() override { return mainBusy; }
};

TEST_F(MoviePlayerTest, TheToggleStartsAndStopsWithItsArgumentPairs) {
    addPictures(300);
    scene->cursorFrame = 10;
    Render::togglePreviewPlayback(1, 1);  // starts buffering
    ASSERT_EQ(scene->playing, 1);
    EXPECT_LT(player().clock(), -1000.0);
    quitAfterShown = 1;
    runLoop(10000);
    ASSERT_FALSE(shown.empty());
    Render::togglePreviewPlayback(1, 1);  // stops, cursor back where playback began
    EXPECT_EQ(scene->playing, 0);
    EXPECT_EQ(scene->cursorFrame, 10);

    Render::togglePreviewPlayback(0, 0);  // starts without buffering
    ASSERT_EQ(scene->playing, 1);
    EXPECT_NEAR(player().clock(), 10 / 30.0 - 0.333, 0.05);
    shown.clear();
    runLoop(10000);
    ASSERT_FALSE(shown.empty());
    Render::togglePreviewPlayback(0, 0);  // stops where it was
    EXPECT_EQ(scene->cursorFrame, shown.back().frame);

    Previews previews;
    Render::setPreviewPlaybackTarget(&previews);
    previews.mainBusy = true;
    Render::togglePreviewPlayback(1, 0);
    EXPECT_EQ(scene->playing, 0);
    previews.mainBusy = false;
    previews.sceneActive = true;
    (*edit)->project.previewSceneId = scene->id;
    scene->previewFrame = 40;
    Render::togglePreviewPlayback(1, 0);
    EXPECT_EQ(scene->playing, 1);
    EXPECT_EQ(player().mode(), RenderTaskType::PlayScene);
    EXPECT_EQ(scene->playFrame, 40);
    previews.sceneBusy = true;
    Render::togglePreviewPlayback(1, 0);  // busy: nothing happens
    EXPECT_EQ(scene->playing, 1);
    previews.sceneBusy = false;
    Render::togglePreviewPlayback(1, 0);
    EXPECT_EQ(scene->playing, 0);
    EXPECT_EQ(scene->previewFrame, 40);
    Render::setPreviewPlaybackTarget(nullptr);
}

}  // namespace
