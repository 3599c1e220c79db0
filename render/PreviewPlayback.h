#pragma once
// The one entry point behind the display menu's playback commands: starts or stops playback of
// whichever preview is active. The preview windows tell it their state through a target they
// register; without one the edit preview is the target.
#include "render/RenderVideoWorker.h"

namespace Render {

class PreviewPlaybackTarget {
public:
    virtual ~PreviewPlaybackTarget() = default;
    // A scene preview window is open and its preview enabled.
    virtual bool scenePreviewActive() = 0;
    // The preview reports itself busy: the toggle does nothing.
    virtual bool scenePreviewBusy() = 0;
    virtual bool mainPreviewBusy() = 0;
    // The scene preview window is shown (whatever scene it shows).
    virtual bool scenePreviewShown() { return false; }
    // Scene playback stopped: the scene preview shows the frame it returned to or reached.
    virtual void showScenePreviewFrame(int32_t) {}
};

// The windows register themselves while they exist (null removes).
void setPreviewPlaybackTarget(PreviewPlaybackTarget* target);
PreviewPlaybackTarget* previewPlaybackTarget();

// True while the scene preview window is shown and the scene of an edit-preview render is not
// the one it previews: the frames and blocks of scene sources cached for the scene preview are
// then stale for that render.
bool scenePreviewShowsOther(int32_t sceneId);

// Stops the target's playback with stopArgument as its restore-cursor flag when it plays, else
// starts it with playArgument as its buffering flag.
void togglePreviewPlayback(int stopArgument, int playArgument);

}  // namespace Render
