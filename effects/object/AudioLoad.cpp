#include "core/Dialog.h"
#include "core/FileName.h"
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

void AudioLoad::preInputAudio(Render::RenderObject& context) {
    if (updateMediaInfo()) readSound(context, file.path, selectTrack(track.value), true);
}

bool AudioLoad::onItemEvent(ItemEvent& event) {
    if (event.type == ItemEvent::kFileDropped) {
        file.setFilePath(event.path);
        mediaStamp = 0;
        return updateMediaInfo();
    }
    if (event.type != ItemEvent::kItemEdited || event.item == &speed) return false;
    mediaStamp = 0;
    if (event.item == &track) return !file.path.empty() && updateMediaInfo();
    if (event.item != &file || file.path.empty()) return false;
    if (updateMediaInfo()) return true;
    file.path.clear();
    Dialog::postError(L"このファイルには対応していません");
    return false;
}

std::wstring AudioLoad::getDisplayName() const { return displayNameOf(file.path, name); }

bool AudioLoad::isSupportedFile(const std::wstring& path) const {
    return System::FileName::findFilterIndex(readerFileFilter(2), path) != 0;
}

void AudioLoad::updateItemState() { updateTrackItem(track); }

}  // namespace Effect
