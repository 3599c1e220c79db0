#pragma once
// The render workers and the preview player, created together: the player after the workers,
// so it is stopped and gone before them.
#include "core/Singleton.h"
#include "project/UpdateSection.h"
#include "render/MoviePlayer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderVideoWorker.h"

namespace Render {

class RenderService {
public:
    RenderService() {
        Edit::UpdateSection::renderHooks().stopPlayback = [] {
            if (auto* render = System::Singleton<RenderService>::instance()) render->stopPlayer();
        };
        Edit::UpdateSection::renderHooks().setPreviewOption = [this](const char* key, bool enable) {
            videoWorker.setPreviewOption(key, enable);
        };
    }
    ~RenderService() {
        Edit::UpdateSection::renderHooks().setPreviewOption = nullptr;
    }
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    // Stops playback, leaving the cursor where playback reached.
    void stopPlayer() { player.stop(false); }
    // Stops "RenderVideoWorker", "RenderObjectWorkerVideo", "RenderAudioWorker", "RenderObjectWorkerAudio".
    void stopWorkers() {
        videoWorker.stop();
        audioWorker.stop();
    }

    // Drops the queued requests of one kind and waits until every worker has finished what it
    // runs: the callbacks of a window that is going away must not run after it.
    void cancelAndWait(RenderTaskType type) {
        videoWorker.frameWorker.cancelTask(int(type));
        audioWorker.sectionWorker.cancelTask(int(type));
        videoWorker.frameWorker.waitAll();
        videoWorker.objectWorker.waitAll();
        audioWorker.sectionWorker.waitAll();
        audioWorker.objectWorker.waitAll();
    }

    RenderVideoWorker videoWorker;
    RenderAudioWorker audioWorker;
    MoviePlayer player{videoWorker, audioWorker};
};

}  // namespace Render
