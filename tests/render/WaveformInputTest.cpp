// The waveform display on a sox-made tone: its waveform, spectrum and mirrored spectrum rendered
// through the video worker and read back, against the per-pixel rules computed on the CPU from
// the samples sox decoded.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "common/MediaFileData.h"
#include "core/Singleton.h"
#include "effects/object/InputEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/AudioBuffer.h"
#include "media/GpuFixture.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "render/CacheInstance.h"
#include "render/PlayerFixture.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"

namespace {

using Test::Float4;
const std::wstring& kMedia = TestSupport::kMediaFolder;
constexpr int kWidth = 200, kHeight = 100, kRate = 44100;

// What one pixel of the display shows, 0 to 1 of the colour, by the rules the passes follow.
struct Display {
    std::vector<float> values;  // the uploaded row
    int resX = 0, resY = 0;
    float padX = 0.5f, padY = 0.5f, vol = 0;
    int pass = 0;  // 0 waveform, 1 spectrum, 2 mirrored

    float at(int k) const { return k < 0 || k >= int(values.size()) ? 0.0f : values[size_t(k)]; }
    int level(int k) const { return int(std::trunc(float(resY) * (at(k) * vol + 0.5f))); }
    static bool cell(float c, float pad, int& index) {
        index = int(std::trunc(c));
        return std::fabs(c - float(index) - 0.5f) <= pad;
    }
    float pixel(int x, int y) const {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        int ix, iy;
        if (!cell(float(resX) * px / float(kWidth), padX, ix)) return 0;
        const float cy = pass == 0   ? float(resY) * py / float(kHeight)
                         : pass == 1 ? float(resY) * (float(kHeight) - py) / float(kHeight)
                                     : float(resY) * std::fabs(float(kHeight) - 2 * py) / float(kHeight);
        if (!cell(cy, padY, iy)) return 0;
        if (pass != 0) {
            const int top = int(std::trunc(float(resY) * at(ix) * vol));
            return (pass == 1 ? iy < top : iy <= top) ? 1.0f : 0.0f;
        }
        const int p = level(ix - 1), a = level(ix), b = level(ix + 1), n = level(ix + 2);
        if ((iy >= a && iy <= b + 1) || (iy >= b && iy <= a + 1)) return 1;
        float w = 0;
        if (a + 1 >= iy && iy >= p) w = float(iy - p) / float(a + 1 - p);
        else if (p + 1 >= iy && iy >= a) w = float(iy - p - 1) / float(a - p - 1);
        if (n + 1 >= iy && iy >= b) w += float(iy - n - 1) / float(b - n - 1);
        else if (b + 1 >= iy && iy >= n) w += float(iy - n) / float(b + 1 - n);
        return std::clamp(w, 0.0f, 1.0f);
    }
};

class WaveformInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GetFileAttributesW((kMedia + L"m16.wav").c_str()) == INVALID_FILE_ATTRIBUTES)
            GTEST_SKIP() << "the media fixtures were not made";
        input->updateExtTypeList();
        scene = edit->project.getOrCreateScene(9);
        scene->width = kWidth, scene->height = kHeight;
        scene->videoRate = 10, scene->videoScale = 1, scene->audioRate = kRate;
        scene->background = {0, 0, 0, 0};
        wave = std::make_shared<Effect::WaveImageInput>();
        wave->width.setValue(kWidth, 0);
        wave->height.setValue(kHeight, 0);
        wave->file.path = kMedia + L"m16.wav";
        auto object = scene->createEmptyObject(0, 0, 20);
        object->effects = {wave, std::make_shared<Effect::VideoOutput>()};
        scene->refreshObjectList();
        worker = std::make_unique<Render::RenderVideoWorker>();
    }
    void TearDown() override {
        worker.reset();
        if (scene) edit->project.scenes.erase(9);
    }
    std::vector<Float4> render(int32_t frame) { return render(*worker, frame); }
    std::vector<Float4> render(Render::RenderVideoWorker& video, int32_t frame) {
        std::vector<Float4> pixels;
        video.requestRenderingFrame(Render::RenderTaskType::OneShot, scene->id, frame,
                                      [&](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                          pixels = ::Test::readBack(buffer.texture.Get());
                                      });
        video.frameWorker.waitAll();
        return pixels;
    }
    // The frame's samples of the mono tone as sox decoded them.
    std::vector<float> frameSamples(int32_t frame) {
        const auto all = TestSupport::readFloats(kMedia + L"m16.f32");
        const size_t first = size_t(kRate / 10) * size_t(frame);
        return {all.begin() + first, all.begin() + first + kRate / 10};
    }
    // Pixels whose alpha differs from the rule by more than a rounding step at a level's edge.
    static int mismatches(const std::vector<Float4>& pixels, const Display& display) {
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (std::fabs(pixels[size_t(y) * kWidth + x][3] - display.pixel(x, y)) > 0.02f) ++wrong;
        return wrong;
    }

    // The picture follows the rules but for a few rounding steps, and it is not empty.
    static void expectShows(const std::vector<Float4>& pixels, const Display& display) {
        ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
        EXPECT_LE(mismatches(pixels, display), kWidth * kHeight / 200);
        int lit = 0;
        for (const auto& p : pixels) lit += p[3] > 0.5f;
        EXPECT_GT(lit, 50);
    }

    System::Singleton<Plugin::InputService>::Holder input;
    System::Singleton<Cache::CacheSet>::Holder caches;
    System::Singleton<Edit::EditService>::Holder edit;
    std::shared_ptr<Edit::Scene> scene;
    std::shared_ptr<Effect::WaveImageInput> wave;
    std::unique_ptr<Render::RenderVideoWorker> worker;
};

TEST_F(WaveformInputTest, TheWaveformFollowsTheFramesSamples) {
    struct Case {
        int resX, resY, spaceX, spaceY;
        double volume;
    } cases[] = {{0, 0, 0, 0, 100}, {50, 25, 50, 50, 300}, {9000, 0, 0, 0, 100}, {0, 0, 0, 0, 0}};
    const auto samples = frameSamples(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resX << "x" << c.resY << " volume " << c.volume);
        wave->resolutionX.value = c.resX, wave->resolutionY.value = c.resY;
        wave->spaceX.value = c.spaceX, wave->spaceY.value = c.spaceY;
        wave->volume.setValue(c.volume, 0);
        Display display;
        // The display sums the two channels of the frame's sound; the mono file plays on both.
        for (float v : samples) display.values.push_back(2 * v);
        display.resX = c.resX == 0 ? kWidth : std::min(c.resX, int(samples.size()));  // limited to the upload
        display.resY = c.resY == 0 ? kHeight : c.resY;
        display.padX = float(100 - c.spaceX) * 0.005f, display.padY = float(100 - c.spaceY) * 0.005f;
        display.vol = float(c.volume * 0.01 * 0.25);
        auto pixels = render(3);
        expectShows(pixels, display);
    }
}

TEST_F(WaveformInputTest, SpectrumBarsAndTheirMirrorShowTheBandLevels) {
    const auto samples = frameSamples(5);
    Media::AudioBuffer block(int32_t(samples.size()), 1);
    std::copy(samples.begin(), samples.end(), block.getChannelData(0));
    wave->spectrum.value = 1;
    wave->resolutionX.value = 40, wave->resolutionY.value = 40;
    wave->spaceX.value = 80, wave->spaceY.value = 0;
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "bars");
        wave->mirror.value = mirrored;
        Display display;
        display.values = block.getSpectrum(40);
        display.resX = int(display.values.size()), display.resY = 40;
        display.padX = 0.1f, display.padY = 0.5f;
        display.vol = 0.00012207031f;
        display.pass = mirrored ? 2 : 1;
        auto pixels = render(5);
        expectShows(pixels, display);
    }
}

TEST_F(WaveformInputTest, WithoutAFileTheScenesOwnSoundIsShownOnceTheAudioWorkerRenderedIt) {
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Render::RenderService>::Holder services;
    auto tone = scene->createEmptyObject(1, 0, 20);
    tone->effects = {std::make_shared<::Test::Tone>(440.0, 0.5f, 0, 20), std::make_shared<Effect::AudioOutput>()};
    wave->file.path.clear();
    scene->refreshObjectList();
    Display display;
    for (int i = 0; i < kRate / 10; ++i)  // both channels summed
        display.values.push_back(float(2 * 0.5 * std::sin(2.0 * 3.14159265358979 * 440.0 * (13230 + i) / kRate)));
    display.resX = kWidth, display.resY = kHeight, display.vol = 0.25f;
    auto pixels = render(services->videoWorker, 3);
    expectShows(pixels, display);
    // A stopped audio worker drops the request: the wait ends and the frame has no waveform.
    services->audioWorker.stop();
    pixels = render(services->videoWorker, 4);
    ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
    for (const auto& p : pixels) ASSERT_EQ(p[3], 0.0f);
    services->stopWorkers();
}

// A frame whose waveform waits for the audio worker keeps the model lock to its end: an edit
// asked for meanwhile comes after the frame, never between two layers of its walk.
TEST_F(WaveformInputTest, AnEditWaitsForAFrameWhoseWaveformWaitsForItsSound) {
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Render::RenderService>::Holder services;
    auto tone = scene->createEmptyObject(1, 0, 20);
    tone->effects = {std::make_shared<::Test::Tone>(440.0, 0.5f, 0, 20), std::make_shared<Effect::AudioOutput>()};
    for (int layer = 2; layer < 12; ++layer) {  // later layers the walk reads after the waveform
        auto later = scene->createEmptyObject(layer, 0, 20);
        later->effects = {std::make_shared<::Test::Tone>(220.0, 0.1f, 0, 20), std::make_shared<Effect::AudioOutput>()};
    }
    wave->file.path.clear();
    edit->currentScene = scene;
    scene->refreshObjectList();

    // The audio worker is held up, so the frame's waveform waits for its sound.
    Sync::Event release;
    services->audioWorker.sectionWorker.addTask(99, [&] { release.wait(); });
    std::atomic<bool> frameDone{false};
    services->videoWorker.requestRenderingFrame(Render::RenderTaskType::OneShot, scene->id, 3,
                                                [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) {
                                                    frameDone = true;
                                                });
    // Until the frame holds the lock shared, an exclusive try succeeds.
    SRWLOCK* lock = edit->modelLock();
    bool held = false;
    for (int i = 0; i < 5000 && !held; ++i) {
        held = !TryAcquireSRWLockExclusive(lock);
        if (!held) ReleaseSRWLockExclusive(lock), Sleep(1);
    }
    ASSERT_TRUE(held) << "the frame never took the model lock";

    std::atomic<bool> editIn{false}, editSawFrameDone{false};
    std::thread editor([&] {
        Edit::UpdateSection section(*edit);
        editIn = true;
        editSawFrameDone = frameDone.load();
        scene->layerAt(11).objects.clear();  // what an edit between layers would pull away
    });
    Sleep(300);
    EXPECT_FALSE(editIn) << "the edit came in while the frame waited for its sound";
    release.set();
    editor.join();
    services->videoWorker.frameWorker.waitAll();
    EXPECT_TRUE(frameDone);
    EXPECT_TRUE(editSawFrameDone) << "the edit ran before the frame had ended";
    services->stopWorkers();
}

TEST_F(WaveformInputTest, NoPictureOutsideTheSound) {
    wave->position.setValue(100, 0);  // far past the 2.5 s of the file
    auto pixels = render(3);
    ASSERT_FALSE(pixels.empty());
    for (const auto& p : pixels) ASSERT_EQ(p[3], 0.0f);
}

}  // namespace
