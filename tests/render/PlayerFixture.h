#pragma once
// A scene with pictures and tones played through the real player, timer and message loop. The
// test stands in for the preview windows: it registers on the player-state and frame-shown lists,
// reads the ring's front picture and records what was shown and when.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "effect/EffectBase.h"
#include "effects/object/OutputEffects.h"
#include "media/AudioBuffer.h"
#include "media/FrameCapture.h"
#include "media/ResourceBuffer.h"
#include "media/XAudio2Service.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "render/RenderService.h"
#include "window/WindowService.h"

namespace Test {

// A full-frame picture whose red channel tells the frame (8 steps a frame); chosen frames take
// longer to draw.
class FramePicture : public Effect::EffectBase {
public:
    FramePicture() : EffectBase(L"test frame picture", Effect::kKindInput, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer inputVideo(Render::RenderObject& context) override {
        ++draws;
        if (slowFrames.count(context.frame)) {
            slowDrawn = true;
            Sleep(slowMs);
        }
        if (everyFrameMs) Sleep(everyFrameMs);
        auto image = std::make_shared<Media::ResourceBuffer>(64, 48);
        image->clear(float(context.frame * 8 % 256) / 255.0f + 0.5f / 255.0f, 0.25f, 0.5f, 1.0f);
        return image;
    }
    std::atomic<int> draws{0};
    std::set<int32_t> slowFrames;
    std::atomic<bool> slowDrawn{false};
    DWORD slowMs = 0;
    DWORD everyFrameMs = 0;
};

// A sine of the given frequency and amplitude over the scene's sample positions, or silence on
// frames outside [first, last].
class Tone : public Effect::EffectBase {
public:
    Tone(double hz, float amplitude, int32_t first, int32_t last, int32_t channels = 2)
        : EffectBase(L"test tone", Effect::kKindInput, Effect::kMediaAudio), hz(hz), amplitude(amplitude),
          first(first), last(last), channels(channels) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Audio inputAudio(Render::RenderObject& context) override {
        auto buffer = std::make_shared<Media::AudioBuffer>(context.frameSampleCount, channels);
        const bool on = context.frame >= first && context.frame <= last;
        const double rate = context.scene->audioRate;
        for (int ch = 0; ch < channels; ++ch) {
            float* out = buffer->getChannelData(ch);
            for (int32_t i = 0; i < context.frameSampleCount; ++i) {
                const double t = double(context.frameSamplePosition + i) / rate;
                out[i] = on ? amplitude * float(std::sin(2.0 * 3.14159265358979 * hz * t)) : 0.0f;
            }
        }
        return buffer;
    }
    double hz;
    float amplitude;
    int32_t first, last, channels;
};

// One sound engine for the whole test program, as in the editor's run, released after the last
// test as the editor releases it at shut-down: an engine left playing at exit can take the
// process down as it ends.
struct SoundEngine : ::testing::Environment {
    static inline System::Singleton<Media::XAudio2Service>::Holder* holder = nullptr;
    void TearDown() override {
        delete holder;
        holder = nullptr;
    }
};
inline ::testing::Environment* const soundEngine = ::testing::AddGlobalTestEnvironment(new SoundEngine);

struct ShownFrame {
    int32_t frame;
    double clock;
    int red;  // the front picture's red byte
};

struct PlayerFixture : ::testing::Test {
    void SetUp() override {
        events = std::make_unique<System::Singleton<Event::EventService>::Holder>();
        if (!SoundEngine::holder) SoundEngine::holder = new System::Singleton<Media::XAudio2Service>::Holder;
        xaudio = SoundEngine::holder;
        window = std::make_unique<System::Singleton<Window::WindowService>::Holder>();
        // The player ticks on the message loop, and every change of the footer's buffering text
        // repaints the whole main window: in software Direct2D that took 200 ms on a busy core,
        // and with four frames handled a tick the player never caught up, showing only the first
        // frame. These tests look at the frames the player hands out, not at the window.
        ShowWindow(Window::WindowService::mainWindow(), SW_HIDE);
        edit = std::make_unique<System::Singleton<Edit::EditService>::Holder>();
        render = std::make_unique<System::Singleton<Render::RenderService>::Holder>();
        scene = (*edit)->currentScene;
        scene->width = 64, scene->height = 48;
        scene->videoRate = 30, scene->videoScale = 1, scene->audioRate = 44100;
        // The settings persist in the test data folder: each test starts from the defaults.
        player().bufferTime = 500;
        player().volume = 100;
        player().visibleLevelMeter = player().visibleLevelMeterScene = 1;
        auto& e = **events;
        e.frameUpdated.add(this, [this](int mode, int frame) {
            Media::FrameCapture* capture = player().frontCapture();
            int red = -1;
            if (capture) {
                std::lock_guard lock(capture->mutex);
                red = capture->image.row(0)[0];
            }
            shown.push_back({frame, player().clock(), red});
            modes.push_back(mode);
            if (quitAfterShown && shown.size() >= quitAfterShown) PostQuitMessage(0);
        });
        e.playStateChanged.add(this, [this](int, bool playing) {
            states.push_back(playing);
            if (!playing) PostQuitMessage(0);
        });
    }
    void TearDown() override {
        (*events)->removeHandlers(this);
        player().stop(false);
        render.reset();
        edit.reset();
        window.reset();
        events.reset();
    }

    Render::MoviePlayer& player() { return (*render)->player; }

    // A new worker's first frame costs far more than the next ones (textures and shaders made on
    // first use): one frame is drawn and captured before the clock is started.
    void warmUp() {
        auto& video = (*render)->videoWorker;
        video.requestRenderingFrame(Render::RenderTaskType::OneShot, scene->id, 0,
                                    [](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                        Media::FrameCapture capture;
                                        capture.captureFrame(buffer);
                                    });
        video.frameWorker.waitAll();
    }

    std::shared_ptr<FramePicture> addPictures(int32_t frames) {
        auto picture = std::make_shared<FramePicture>();
        auto object = scene->createEmptyObject(0, 0, frames - 1);
        object->effects = {picture, std::make_shared<Effect::VideoOutput>()};
        scene->refreshObjectList();
        warmUp();
        picture->draws = 0;
        return picture;
    }
    void addTone(int32_t layer, std::shared_ptr<Tone> tone, int32_t frames) {
        auto object = scene->createEmptyObject(layer, 0, frames - 1);
        object->effects = {std::move(tone), std::make_shared<Effect::AudioOutput>()};
        scene->refreshObjectList();
    }

    // The frames shown and when, for failure messages.
    std::string shownFrames() const {
        std::string text;
        for (const ShownFrame& s : shown) text += std::to_string(s.frame) + "@" + std::to_string(int(s.clock * 1000)) + " ";
        return text;
    }

    // Runs the program's message loop until playback stops, or at most the time given; during
    // it, each callback runs once at its time (ms after the start).
    void runLoop(DWORD limitMs, std::vector<std::pair<DWORD, std::function<void()>>> at = {}) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }  // a stop outside the loop left its quit behind
        static std::vector<std::pair<UINT_PTR, std::function<void()>>>* pending;
        std::vector<std::pair<UINT_PTR, std::function<void()>>> timers;
        pending = &timers;
        auto fire = [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            for (auto& [timer, call] : *pending)
                if (timer == id && call) std::exchange(call, nullptr)();
        };
        at.push_back({limitMs, [] { PostQuitMessage(0); }});
        for (auto& [ms, call] : at) timers.push_back({SetTimer(nullptr, 0, ms, fire), std::move(call)});
        (*window)->processMessage();
        for (auto& [id, call] : timers) KillTimer(nullptr, id);
        while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        }
    }

    std::unique_ptr<System::Singleton<Event::EventService>::Holder> events;
    System::Singleton<Media::XAudio2Service>::Holder* xaudio = nullptr;
    std::unique_ptr<System::Singleton<Window::WindowService>::Holder> window;
    std::unique_ptr<System::Singleton<Edit::EditService>::Holder> edit;
    std::unique_ptr<System::Singleton<Render::RenderService>::Holder> render;
    std::shared_ptr<Edit::Scene> scene;
    std::vector<ShownFrame> shown;
    // When above 0, the loop of runLoop also ends once this many frames were shown (a loaded
    // machine may take a while to fill the ring, so waits for pictures have no tight limit).
    size_t quitAfterShown = 0;
    std::vector<int> modes;
    std::vector<bool> states;
};

}  // namespace Test
