/*
 * Turns one toggle into play or stop on the render service's player, and chooses scene or edit
 * playback by asking the registered target. The target is a borrowed pointer, so its owner must
 * register null before it is destroyed.
 */
#include "render/PreviewPlayback.h"

#include "core/Singleton.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/RenderService.h"

namespace Render {
namespace {
PreviewPlaybackTarget* registered = nullptr;
}  // namespace

void setPreviewPlaybackTarget(PreviewPlaybackTarget* target) { registered = target; }
PreviewPlaybackTarget* previewPlaybackTarget() { return registered; }

bool scenePreviewShowsOther(int32_t sceneId) {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    return registered && edit && registered->scenePreviewShown() && edit->project.previewSceneId != sceneId;
}

void togglePreviewPlayback(int stopArgument, int playArgument) {
    auto* render = System::Singleton<RenderService>::instance();
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!render || !edit || !edit->currentScene) return;
    RenderTaskType mode = RenderTaskType::PlayEdit;
    // A busy preview makes the toggle do nothing, not even stop. mainPreviewBusy is asked only
    // when no scene preview is active.
    if (registered && registered->scenePreviewActive()) {
        if (registered->scenePreviewBusy()) return;
        mode = RenderTaskType::PlayScene;
    } else if (registered && registered->mainPreviewBusy()) {
        return;
    }
    MoviePlayer& player = render->player;
    if (player.isPlaying())
        player.stop(stopArgument != 0);
    else
        player.play(mode, playArgument != 0);
}

}  // namespace Render
