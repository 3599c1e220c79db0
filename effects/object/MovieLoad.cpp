/*
 * Feeds the picture and sound of a movie file into an object. The four input methods first call
 * updateMediaInfo and give nothing when it fails; picture frames then come from the shared image
 * cache and sound from readSound, both addressed by path and selected track. Item events mark the
 * file details as stale or current through mediaStamp and keep the withAudio note that the menus
 * read later. The settings panel gets an extra button whose menu writes the YUV choices back
 * through chooseYuv, and inputVideo uses them when it turns the next frame into a resource.
 */
#include <algorithm>

#include "core/BaseMenu.h"
#include "core/FileName.h"
#include "core/Singleton.h"
#include "effect/SettingPanelHooks.h"
#include "effects/object/InputEffects.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/YUVformat.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "render/RenderObject.h"

namespace Effect {

MovieLoad::MovieLoad() : BuiltinEffect(kKindInput, kMediaBoth), file(items, L"ファイル", readerFileFilter(1)) {
    initialize(1, &position, &speed, &file, &loop);
}

// hasVideo is tested after updateMediaInfo on purpose, since the refresh comes first and the flag
// is only read when it succeeded. A file without a picture, or a frame the cache cannot deliver,
// gives an empty buffer, which the output effects skip.
EffectBase::Buffer MovieLoad::inputVideo(Render::RenderObject& context) {
    if (!updateMediaInfo() || !hasVideo) return {};
    auto image = caches().imageCache().getVideoFrame(file.path, selectTrack(track.value), getVideoTime(context));
    if (!image) return {};
    // The YUV settings are applied here and are not part of the cache request, which names only
    // path, track and time.
    return Cache::createResourceBufferFromImage(image.get(), {yuv.conversion, yuv.second});
}

// The path, track and time must be worked out exactly as in inputVideo, or the frame loaded ahead
// is not the one asked for later.
void MovieLoad::preInputVideo(Render::RenderObject& context) {
    if (updateMediaInfo() && hasVideo)
        caches().imageCache().preloadVideoFrame(file.path, selectTrack(track.value), getVideoTime(context));
}

// Differs from preInputAudio only in the last argument of readSound: false here, where the samples
// are wanted, and true there, where the result is dropped.
EffectBase::Audio MovieLoad::inputAudio(Render::RenderObject& context) {
    if (!updateMediaInfo()) return nullptr;
    return readSound(context, file.path, selectTrack(track.value), false);
}

void MovieLoad::preInputAudio(Render::RenderObject& context) {
    if (updateMediaInfo()) readSound(context, file.path, selectTrack(track.value), true);
}

// Cases that break go on to refresh the withAudio note at the end; those that return leave the
// note as it was. A new case has to choose between the two.
bool MovieLoad::onItemEvent(ItemEvent& event) {
    bool result = false;
    switch (event.type) {
        case ItemEvent::kItemEdited:
            // A speed edit returns before the stamp is reset, because the file itself is
            // unchanged.
            if (event.item == &speed) return fitObjectLengthToSpeed(event);
            // Makes the details held about the file count as stale: the note below trusts hasAudio
            // only while the stamp equals mediaGeneration.
            mediaStamp = 0;
            // A track edit succeeds only with a file set that can still be read; the path is
            // tested first so that an empty one is not looked up.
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
            // The result is ignored: the track index of the event is stored even when the file
            // cannot be read.
            updateMediaInfo();
            track.value = event.trackIndex;
            return false;
        case ItemEvent::kItemAction:
            return showMediaInformation();
        default:
            return false;
    }
    // The note of sound decides whether the audio can be separated into its own object.
    withAudio.value = mediaStamp == mediaGeneration.load() && hasAudio ? 1 : 0;
    return result;
}

std::wstring MovieLoad::getDisplayName() const { return displayNameOf(file.path, name); }

// Index 0 means that no filter entry matches the path.
bool MovieLoad::isSupportedFile(const std::wstring& path) const {
    return System::FileName::findFilterIndex(readerFileFilter(1), path) != 0;
}

void MovieLoad::updateItemState() { updateTrackItem(track); }

std::shared_ptr<Media::WaveformBuffer> MovieLoad::getWaveform() const {
    return waveformOf(file.path, selectTrack(track.value));
}

float MovieLoad::getWaveformPosition(Render::RenderObject& context) { return waveformPosition(context); }

// Kind 0 answers whether there is sound to separate: the stored note "音声付き" while a file is
// set, so building the menus opens no file on the interface thread. Kind 1 counts the audio
// tracks of the file, 0 when it cannot be opened or has no sound.
int32_t MovieLoad::getTrackCount(int32_t mediaKind) const {
    if (file.path.empty()) return 0;
    if (mediaKind == 0) return withAudio.value;
    auto* input = System::Singleton<Plugin::InputService>::instance();
    auto opened = input ? input->getInputFile(file.path, 1) : nullptr;
    if (!opened) return 0;
    // A file flagged as having sound counts as at least one track: a reported count of 0 gives 1,
    // and 3 stays 3.
    return opened->flag & Plugin::kInputAudio ? std::max(opened->audioTrackCount, 1) : 0;
}

// Both hooks are optional and tested before use. The button is set only when offersYuvMenu agrees
// at this moment.
void MovieLoad::afterSettingPanel(Component::EffectSetting& panel) {
    const SettingPanelHooks& hooks = settingPanelHooks;
    if (hooks.invokeAction) hooks.invokeAction(panel, file);
    if (!hooks.setItemButton || !offersYuvMenu()) return;
    // The panel's rows hold this effect, so the action never outlives it.
    hooks.setItemButton(panel, file, L"YUVの設定", [this] {
        Window::BaseMenu menu;
        buildYuvMenu(menu);
        if (settingPanelHooks.showMenu) settingPanelHooks.showMenu(menu);
    });
}

// Besides a YUV picture, the focused object must start with an input effect that gives video. A
// video-only input is enough by itself; one that gives both also needs a second effect that
// handles video, so an object whose second effect is sound only gets no menu.
bool MovieLoad::offersYuvMenu() {
    if (!updateMediaInfo() || !hasVideo || !(isYUY2 || isYC48)) return false;
    auto* edit = System::Singleton<Edit::EditService>::instance();
    auto focus = edit && edit->currentScene ? edit->currentScene->focus : nullptr;
    if (!focus || focus->effects.empty()) return false;
    const EffectBase& first = *focus->effects[0];
    if (first.kind != kKindInput) return false;
    if (first.media == kMediaVideo) return true;
    if (first.media != kMediaBoth || focus->effects.size() < 2) return false;
    const uint8_t second = focus->effects[1]->media;
    return second == kMediaVideo || second == kMediaBoth;
}

void MovieLoad::buildYuvMenu(Window::BaseMenu& menu) {
    Window::BaseMenu& spaces = menu.insertMenuPath(L"YUV色空間");
    // Automatic takes index 0, so row i stands for table entry i - 1: the third row has i = 2,
    // stores 2 and names yuv2rgbTable[1].
    std::vector<std::wstring> names{L"自動"};
    for (const auto& entry : Media::YUVformat::yuv2rgbTable) names.push_back(entry.name);
    for (int32_t i = 0; i < int32_t(names.size()); ++i)
        spaces.checkRadioItem(spaces.insertItem(names[size_t(i)], [this, i] { chooseYuv(false, i); }),
                              i == yuv.conversion);
    Window::BaseMenu& ranges = menu.insertMenuPath(L"YUVレンジ");
    if (isYC48) menu.enableItem(menu.lastItem(), false);  // YC48 carries its range in its values
    const wchar_t* rangeNames[] = {L"Limited", L"Full"};
    for (int32_t i = 0; i < 2; ++i)
        ranges.checkRadioItem(ranges.insertItem(rangeNames[i], [this, i] { chooseYuv(true, i); }), i == yuv.second);
}

// One setter for both menus: range true writes yuv.second (0 Limited, 1 Full), false writes
// yuv.conversion. The write runs inside changeOnFocusedObject and not directly from the menu.
bool MovieLoad::chooseYuv(bool range, int32_t value) {
    return changeOnFocusedObject(*this, [&](Edit::UpdateSection&) { (range ? yuv.second : yuv.conversion) = value; });
}

}  // namespace Effect
