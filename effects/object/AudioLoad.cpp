#include "core/FileName.h"
#include "core/Singleton.h"
#include "effects/object/InputEffects.h"
#include "media/AudioBuffer.h"
#include "plugin/InputService.h"
#include "render/RenderObject.h"
#include "core/Dialog.h"

namespace Effect {
namespace {

// The audio filter of the readers as the program started; the file item keeps a pointer to it.
const wchar_t* audioFileFilter() {
    static const std::wstring filter = [] {
        auto* input = System::Singleton<Plugin::InputService>::instance();
        return input ? input->audioFilter() : std::wstring();
    }();
    return filter.c_str();
}

}  // namespace

AudioLoad::AudioLoad() : BuiltinEffect(kKindInput, kMediaAudio), file(items, L"ファイル", audioFileFilter()) {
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
    return System::FileName::findFilterIndex(audioFileFilter(), path) != 0;
}

void AudioLoad::updateItemState() {
    const bool tracks = mediaStamp == mediaGeneration.load() && trackCount > 1;
    track.hide = tracks ? 0 : 1;
    track.maximum = tracks ? trackCount - 1 : 0;
}

}  // namespace Effect
