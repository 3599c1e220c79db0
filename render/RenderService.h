#pragma once
// The render workers and the preview player, created together.
// First form: no worker threads yet.

namespace Render {

class RenderService {
public:
    RenderService() = default;
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    // Stops playback, leaving the cursor where playback reached.
    void stopPlayer() {}
    // Stops "RenderVideoWorker", "RenderObjectWorkerVideo", "RenderAudioWorker", "RenderObjectWorkerAudio".
    void stopWorkers() {}
};

}  // namespace Render
