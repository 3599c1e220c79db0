// Times the edit preview on a 1920x1080 main window over the demo scene with more objects (200
// unless told, each publishing its frame anchor): the render worker's own rate first, then the milliseconds of
// user-interface work per shown frame (bitmap, anchors, paint) while scrubbing frame by frame,
// the frames shown per second of edit playback, and the longest frame message meanwhile; a second
// line says where playback's time goes.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "effect/EffectService.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "effect/EffectBase.h"
#include "render/CacheInstance.h"
#include "render/RenderService.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "window/WindowService.h"

namespace {

double clockMs() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Pumps messages until the predicate holds or the time-out passes.
template <class F>
bool pumpUntil(F done, double timeoutMs) {
    const double end = clockMs() + timeoutMs;
    MSG msg;
    while (!done() && clockMs() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return done();
}

}  // namespace

void benchPreview(const std::wstring& project, int pictures) {
    std::fprintf(stderr, "bench-ui: loading the demo scene\n");
    System::Singleton<Plugin::InputService>::Holder input;
    input->updateExtTypeList();
    System::Singleton<Cache::CacheSet>::Holder caches;
    System::Singleton<Effect::EffectService>::Holder effects;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<Edit::EditService>::Holder edit;
    System::Singleton<Render::RenderService>::Holder render;
    System::Singleton<Window::WindowService>::instance()->setInputEnabled(true, nullptr);
    HWND main = Window::WindowService::mainWindow();
    ShowWindow(main, SW_SHOW);
    SetWindowPos(main, nullptr, 0, 0, 1920, 1080, SWP_NOZORDER);
    if (!project.empty() && !edit->loadProject(project, false, true, false))
        std::fprintf(stderr, "bench-ui: the project did not open, timing an empty scene\n");
    Edit::Scene& scene = *edit->currentScene;
    // Small pictures (the demo's first card beside the project), each publishing its frame.
    const std::wstring card = project.substr(0, project.find_last_of(L"\\/") + 1) + L"card1.png";
    const int32_t first = scene.layerCount() + 1;
    {
        Edit::UpdateSection section(*edit);
        for (int i = 0; i < pictures; ++i) {
            auto o = scene.createObject(L"画像ファイル", first + i, 0, std::max(scene.lastFrame, 59));
            Effect::ItemEvent event;
            event.type = Effect::ItemEvent::kFileDropped;
            event.path = card;
            event.section = &section;
            event.object = o;
            event.effect = o->effects.front();
            o->effects.front()->onItemEvent(event);
        }
        section.close();
    }
    scene.refreshObjectList();
    const int32_t frames = std::min(60, std::max(scene.lastFrame, 1));
    Event::EventService& events = *System::Singleton<Event::EventService>::instance();

    // The worker alone: one edit-preview frame after the other, waiting for each.
    int done = 0;
    double start = clockMs();
    for (int32_t f = 0; f < frames; ++f)
        render->videoWorker.requestRenderingFrame(Render::RenderTaskType::OneShot, scene.id, f,
                                                  [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { ++done; });
    pumpUntil([&] { return done >= frames; }, 120000);
    const double workerFps = done * 1000.0 / std::max(1.0, clockMs() - start);

    // The window: its handler's time is bracketed by one handler registered before it and one
    // after it on the frame list.
    double handlerStart = 0, worstMessage = 0, uiTotal = 0, playUiTotal = 0;
    int shown = 0, playShown = 0, lastPlayed = -1, distinct = 0;
    int32_t anchors = 0;
    events.frameUpdated.add(&handlerStart, [&](int, int) { handlerStart = clockMs(); });
    System::Singleton<Component::PreviewEditComponent>::Holder preview;
    preview->layout = {0, 0, 1, 1, 4};
    System::Singleton<Window::WindowService>::instance()->updateLayout();
    preview->updateLayout(true);
    events.frameUpdated.add(&done, [&](int type, int) {
        const double ms = clockMs() - handlerStart;
        worstMessage = std::max(worstMessage, ms);
        if (type == 1) {
            uiTotal += ms;
            ++shown;
            anchors = int32_t(preview->picture().video().items.size());
        } else if (type == 3) {
            ++playShown;
            playUiTotal += ms;
            if (scene.playFrame != lastPlayed) ++distinct, lastPlayed = scene.playFrame;
        }
    });
    for (int32_t f = 0; f < frames; ++f) {
        const int before = shown;
        edit->setCursorFrame(f);
        pumpUntil([&] { return shown > before; }, 30000);
    }
    const double uiPerFrame = shown ? uiTotal / shown : 0;

    // Edit playback from the start for the frames timed above, as the preview plays it (the
    // pictures read back at the size shown) and with whole frames read back and scaled by the
    // window, as it played before.
    bool stopped = false;
    events.playStateChanged.add(&stopped, [&](int, bool playing) {
        stopped = !playing;
        if (stopped) PostQuitMessage(0);
    });
    events.frameUpdated.add(&stopped, [&](int type, int) {
        if (type == 3 && playShown >= frames) PostQuitMessage(0);
    });
    Render::MoviePlayer& player = render->player;
    double playFps = 0, playWorst = 0;
    for (const bool whole : {false, true}) {
        edit->setCursorFrame(0);  // its request hands the player the size shown
        pumpUntil([&] { return false; }, 200);
        if (whole) player.setShownSize(Render::RenderTaskType::PlayEdit, nullptr);
        playShown = 0, distinct = 0, lastPlayed = -1;
        playUiTotal = 0;
        worstMessage = 0;
        start = clockMs();
        // The player's clock runs on a timer of the program's message loop.
        player.play(Render::RenderTaskType::PlayEdit, false);
        System::Singleton<Window::WindowService>::instance()->processMessage();
        const double fps = distinct * 1000.0 / std::max(1.0, clockMs() - start);
        const int captures = player.captureCount(), dropped = player.droppedFrames();
        const double captureMs = captures ? double(player.captureTotalMicroseconds()) / captures / 1000.0 : 0.0;
        player.stop(false);
        if (!whole) playFps = fps, playWorst = worstMessage;
        // Where playback's time goes: the pictures the clock passed against those shown, the
        // ones rendered but dropped as late, each picture's GPU copy and read-back into the ring
        // (render side) and each shown picture's message on the user-interface thread.
        std::printf("bench-ui playback pictures=%s clock_fps=%.1f shown_fps=%.1f shown=%d dropped=%d "
                    "ring_capture_mean_ms=%.2f ring_capture_max_ms=%.2f ui_ms_per_shown=%.2f\n",
                    whole ? "whole" : "shown_size", double(scene.videoRate) / double(scene.videoScale), fps, distinct,
                    dropped, captureMs, double(player.captureWorstMicroseconds()) / 1000.0,
                    playShown ? playUiTotal / playShown : 0.0);
    }
    events.removeHandlers(&handlerStart);
    events.removeHandlers(&done);
    events.removeHandlers(&stopped);
    std::printf("bench-ui preview frames=%d anchors=%d worker_fps=%.1f ui_ms_per_frame=%.2f play_fps=%.1f "
                "play_ratio=%.2f longest_message_ms=%.2f\n",
                shown, anchors, workerFps, uiPerFrame, playFps, workerFps > 0 ? playFps / workerFps : 0.0, playWorst);
}
