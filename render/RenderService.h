#pragma once
// The render workers and the preview player, created together.
// This form: the video render worker; the audio worker and the player come with their parts.
#include "core/Singleton.h"
#include "project/UpdateSection.h"
#include "render/RenderVideoWorker.h"

namespace Render {

class RenderService {
public:
    RenderService() {
        Edit::UpdateSection::renderHooks().stopPlayback = [] {
            if (auto* render = System::Singleton<RenderService>::instance()) render->stopPlayer();
        };
    }
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    // Stops playback, leaving the cursor where playback reached.
    void stopPlayer() {}
    // Stops "RenderVideoWorker", "RenderObjectWorkerVideo", "RenderAudioWorker", "RenderObjectWorkerAudio".
    void stopWorkers() { videoWorker.stop(); }

    RenderVideoWorker videoWorker;
};

}  // namespace Render
