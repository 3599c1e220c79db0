#pragma once
// The render workers and the preview player, created together.
// This form: the video render worker; the audio worker and the player come with their parts.
#include "render/RenderVideoWorker.h"

namespace Render {

class RenderService {
public:
    RenderService() = default;
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    // Stops playback, leaving the cursor where playback reached.
    void stopPlayer() {}
    // Stops "RenderVideoWorker", "RenderObjectWorkerVideo", "RenderAudioWorker", "RenderObjectWorkerAudio".
    void stopWorkers() { videoWorker.stop(); }

    RenderVideoWorker videoWorker;
};

}  // namespace Render
