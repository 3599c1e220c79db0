#include <algorithm>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "effects/object/InputEffects.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "plugin/InputService.h"
#include "project/UpdateSection.h"
#include "render/RenderObject.h"

namespace Effect {

MovieLoad::MovieLoad() : BuiltinEffect(kKindInput, kMediaBoth), file(items, L"ファイル", readerFileFilter(1)) {
    initialize(1, &position, &speed, &file, &loop);
}

EffectBase::Buffer MovieLoad::inputVideo(Render::RenderObject& context) {
    if (!updateMediaInfo() || !hasVideo) return {};
    auto image = caches().imageCache().getVideoFrame(file.path, selectTrack(track.value), getVideoTime(context));
    if (!image) return {};
    return Cache::createResourceBufferFromImage(image.get(), {yuv.conversion, yuv.second});
}

void MovieLoad::preInputVideo(Render::RenderObject& context) {
    if (updateMediaInfo() && hasVideo)
        caches().imageCache().preloadVideoFrame(file.path, selectTrack(track.value), getVideoTime(context));
}

EffectBase::Audio MovieLoad::inputAudio(Render::RenderObject& context) {
    if (!updateMediaInfo()) return nullptr;
    return readSound(context, file.path, selectTrack(track.value), false);
}

void MovieLoad::preInputAudio(Render::RenderObject& context) {
    if (updateMediaInfo()) readSound(context, file.path, selectTrack(track.value), true);
}

bool MovieLoad::onItemEvent(ItemEvent& event) {
    bool result = false;
    switch (event.type) {
        case ItemEvent::kItemEdited:
            if (event.item == &speed) return fitObjectLengthToSpeed(event);
            mediaStamp = 0;
            if (event.item == &track) return !file.path.empty() && updateMediaInfo();
            if (auto* section = event.section)
                section->objectLists = section->objectChanged = section->timeControlWindow = section->colorWindow =
                    section->panelRebuild = 1;
            result = checkFile(event);
            break;
        case ItemEvent::kFileDropped:
            result = assignFile(event, event.path);
            break;
        case ItemEvent::kSplit:
        case ItemEvent::kStartMoved:
        case ItemEvent::kEndMoved:
            return adjustPlayRange(event);
        case ItemEvent::kSeparatedAudio:
            updateMediaInfo();
            track.value = event.trackIndex;
            return false;
        default:
            return false;
    }
    // The note of sound decides whether the audio can be separated into its own object.
    withAudio.value = mediaStamp == mediaGeneration.load() && hasAudio ? 1 : 0;
    return result;
}

std::wstring MovieLoad::getDisplayName() const { return displayNameOf(file.path, name); }

bool MovieLoad::isSupportedFile(const std::wstring& path) const {
    return System::FileName::findFilterIndex(readerFileFilter(1), path) != 0;
}

void MovieLoad::updateItemState() { updateTrackItem(track); }

int32_t MovieLoad::getTrackCount(int32_t mediaKind) const {
    auto* input = System::Singleton<Plugin::InputService>::instance();
    auto opened = input && !file.path.empty() ? input->getInputFile(file.path, 1) : nullptr;
    if (!opened) return 0;
    if (mediaKind == 0) return opened->flag & Plugin::kInputVideo ? std::max(opened->videoTrackCount, 1) : 0;
    return opened->flag & Plugin::kInputAudio ? std::max(opened->audioTrackCount, 1) : 0;
}

}  // namespace Effect
