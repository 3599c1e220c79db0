/*
 * Feeds an object with sound from a media file and keeps its settings in step with edits on the
 * timeline. Reading goes through updateMediaInfo first, and a false result there means no sound is
 * read. The file path and the selected track together pick the source, for playback and for the
 * waveform alike.
 */
#include "core/FileName.h"
#include "effect/SettingPanelHooks.h"
#include "effects/object/InputEffects.h"
#include "media/AudioBuffer.h"
#include "render/RenderObject.h"

namespace Effect {

AudioLoad::AudioLoad() : BuiltinEffect(kKindInput, kMediaAudio), file(items, L"ファイル", readerFileFilter(2)) {
    initialize(2, &position, &speed, &file, &loop);
}

EffectBase::Audio AudioLoad::inputAudio(Render::RenderObject& context) {
    if (!updateMediaInfo()) return nullptr;
    return readSound(context, file.path, selectTrack(track.value), false);
}

// Makes the same readSound call as inputAudio except for the last argument, and drops the result.
// Path and track must be chosen the same way in both.
void AudioLoad::preInputAudio(Render::RenderObject& context) {
    if (updateMediaInfo()) readSound(context, file.path, selectTrack(track.value), true);
}

bool AudioLoad::onItemEvent(ItemEvent& event) {
    switch (event.type) {
        case ItemEvent::kItemEdited:
            // Speed returns before the stamp is cleared, so editing it leaves mediaStamp as it
            // was. An edit of another item zeroes the stamp before the track or file check runs.
            if (event.item == &speed) return fitObjectLengthToSpeed(event);
            mediaStamp = 0;
            if (event.item == &track) return !file.path.empty() && updateMediaInfo();
            return checkFile(event);
        case ItemEvent::kFileDropped:
            return assignFile(event, event.path);
        case ItemEvent::kSplit:
        case ItemEvent::kStartMoved:
        case ItemEvent::kEndMoved:
            return adjustPlayRange(event);
        case ItemEvent::kItemAction:
            return showMediaInformation();
        default:
            return false;
    }
}

std::wstring AudioLoad::getDisplayName() const { return displayNameOf(file.path, name); }

bool AudioLoad::isSupportedFile(const std::wstring& path) const {
    // Index 0 means that no filter entry matched the path.
    return System::FileName::findFilterIndex(readerFileFilter(2), path) != 0;
}

void AudioLoad::updateItemState() { updateTrackItem(track); }

void AudioLoad::afterSettingPanel(Component::EffectSetting& panel) {
    // The hook may be unset, in which case the panel is left as it is.
    if (settingPanelHooks.invokeAction) settingPanelHooks.invokeAction(panel, file);
}

std::shared_ptr<Media::WaveformBuffer> AudioLoad::getWaveform() const {
    return waveformOf(file.path, selectTrack(track.value));
}

float AudioLoad::getWaveformPosition(Render::RenderObject& context) { return waveformPosition(context); }

}  // namespace Effect
