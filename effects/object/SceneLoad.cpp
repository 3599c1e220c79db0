#include "core/Singleton.h"
#include "effect/EffectService.h"
#include "effect/SettingPanelHooks.h"
#include "effects/object/InputEffects.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/ImageCache.h"
#include "render/RenderObject.h"

namespace Effect {

SceneLoad::SceneLoad() : BuiltinEffect(kKindInput, kMediaBoth) {
    initialize(1, &position, &speed, nullptr, &loop);
    scene.notify = 1;
}

// The video and the audio render ask for this on their own threads while a frame renders: the
// values are worked out first and stored only when they change, so that the other thread never
// reads the length as zero halfway through (its sound for that frame would be silence), and the
// two refreshes store one after the other.
bool SceneLoad::updateMediaInfo(const Edit::Scene*) {
    std::lock_guard lock(refreshing_.mutex);
    double length = 0, rate = 0;
    auto* edit = System::Singleton<Edit::EditService>::instance();
    const auto shown = edit && scene.value != 0 ? edit->project.findScene(scene.value) : nullptr;
    if (shown && shown->videoRate > 0 && shown->videoScale > 0) {
        length = double(int64_t(shown->lastFrame) + 1) * shown->videoScale / shown->videoRate;
        rate = double(shown->videoRate) / shown->videoScale;
    }
    auto store = [](auto& field, auto value) {
        if (field != value) field = value;
    };
    store(hasVideo, true);
    store(hasAudio, true);
    store(duration, length);
    store(frameRate, rate);
    store(mediaStamp, mediaGeneration.load());
    return length != 0;
}

// A frame not rendered yet gives no picture for this render; the pre-load asks for it.
EffectBase::Buffer SceneLoad::inputVideo(Render::RenderObject& context) {
    if (scene.value == 0 || !updateMediaInfo()) return {};
    auto image = caches().imageCache().getVideoFrame(Cache::makeSceneSourceName(scene.value), 0, getVideoTime(context));
    if (!image) return {};
    return Cache::createResourceBufferFromImage(image.get(), {});
}

void SceneLoad::preInputVideo(Render::RenderObject& context) {
    if (scene.value != 0 && updateMediaInfo())
        caches().imageCache().preloadVideoFrame(Cache::makeSceneSourceName(scene.value), 0, getVideoTime(context));
}

EffectBase::Audio SceneLoad::inputAudio(Render::RenderObject& context) {
    if (scene.value == 0 || !updateMediaInfo()) return nullptr;
    return readSound(context, Cache::makeSceneSourceName(scene.value), 0, false);
}

// Asks the audio render worker for the blocks the frame needs before the object's task reads them.
void SceneLoad::preInputAudio(Render::RenderObject& context) {
    if (scene.value != 0 && updateMediaInfo()) readSound(context, Cache::makeSceneSourceName(scene.value), 0, true);
}

bool SceneLoad::onItemEvent(ItemEvent& event) {
    switch (event.type) {
        case ItemEvent::kItemEdited:
            if (event.item == &speed) return fitObjectLengthToSpeed(event);
            if (event.item != &scene) return false;
            mediaStamp = 0;
            return updateMediaInfo() && fitObjectLength(event, true);
        case ItemEvent::kSplit:
        case ItemEvent::kStartMoved:
        case ItemEvent::kEndMoved:
            return adjustPlayRange(event);
        case ItemEvent::kItemAction:
            return showSceneInformation();
        default:
            return false;
    }
}

bool SceneLoad::showSceneInformation() const {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    const auto shown = edit && scene.value != 0 ? edit->project.findScene(scene.value) : nullptr;
    if (!shown) return false;
    if (settingPanelHooks.showToolTip) settingPanelHooks.showToolTip(shown->getInformationText());
    return true;
}

void SceneLoad::afterSettingPanel(Component::EffectSetting& panel) {
    if (settingPanelHooks.invokeAction) settingPanelHooks.invokeAction(panel, scene);
}

bool SceneLoad::hasReferenceScene(const Edit::Scene* shown) const {
    return shown && scene.value != 0 && scene.value == shown->id;
}

bool SceneLoad::getReferenceSceneTime(const Edit::Scene* shown, int32_t frame, double& time) {
    if (!shown || shown->videoRate <= 0) return false;
    const bool fixedSpeed = !speed.movement || speed.movement == EffectService::noMove();
    if (position.movement != EffectService::movieRange() || !fixedSpeed) return false;
    const double f = speed.valueAt(0) * 0.01;
    if (!(f > 0)) return false;
    const double start = position.valueAt(0), end = position.valueAt(1);
    const double s = double(frame) * shown->videoScale / shown->videoRate;
    if (s < start || s > end) return false;
    time = (s - start) / f;
    return true;
}

std::wstring SceneLoad::getDisplayName() const {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    std::wstring shown = edit && scene.value != 0 ? edit->getSceneName(scene.value) : std::wstring();
    return shown.empty() ? displayNameOf({}, name) : shown;
}

}  // namespace Effect
