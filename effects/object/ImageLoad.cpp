/*
 * Supplies an object's picture from one image file or from a numbered run of files. The folder
 * scan fills seq_, updateMediaInfo turns the found numbers into duration, frame rate and frame
 * base, and getSequenceFile maps the base class's media time back to a file name, so
 * updateMediaInfo has to run before it. sequenceMutex_ guards seq_; the scan helpers take no lock
 * themselves and count on their caller to hold it. Item events drop the old scan and let the base
 * class fit the object's length or play range.
 */
#include <algorithm>
#include <regex>

#include "core/File.h"
#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/SettingPanelHooks.h"
#include "effects/object/InputEffects.h"
#include "media/ImageBuffer.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "render/RenderObject.h"
#include "core/Dialog.h"

namespace Effect {
namespace {

Plugin::InputService* inputService() { return System::Singleton<Plugin::InputService>::instance(); }

// The image filter of the readers as the program started; kept for the whole run because the
// file item keeps a pointer to it.
const wchar_t* imageFileFilter() {
    static const std::wstring filter = [] {
        auto* input = inputService();
        return input ? input->imageFilter() : std::wstring();
    }();
    return filter.c_str();
}

// Cuts the folder off: "C:\pics\shot" gives "shot", and "C:\pics\" gives an empty name, which fits
// files named by a number alone.
std::wstring fileNamePart(const std::wstring& path) { return InputMovieEffect::displayNameOf(path, L""); }

}  // namespace

ImageLoad::ImageLoad()
    : BuiltinEffect(kKindInput, kMediaVideo), file(items, L"ファイル", imageFileFilter()) {
    // "ファイル" comes first in the list: it is constructed before the other members.
    initialize(1, &number, &speed, nullptr, &loop);
    // initialize sets notify on the file and speed items it is given; the file item is passed as
    // nullptr, so it gets the flag here, together with the switch.
    file.notify = sequence.notify = 1;
}

// Builds the name from the number's own text, so leading zeros survive: after a scan of
// "shot007.png" number 7 gives "007" again. An unknown number leaves the middle empty.
std::wstring ImageLoad::sequenceName(int n) const {
    auto found = seq_.numbers.find(n);
    return seq_.prefix + (found == seq_.numbers.end() ? std::wstring() : found->second) + seq_.suffix;
}

void ImageLoad::resetSequence() {
    std::lock_guard lock(sequenceMutex_);
    seq_.scanned = false;
    mediaStamp = 0;
}

// Needs sequenceMutex_ held. scanned is set before the early returns, so a path without a number
// is not matched again on each request.
void ImageLoad::scanSequence() {
    seq_ = Sequence{};
    seq_.scanned = true;
    seq_.path = file.path;
    seq_.switchOn = sequence.value != 0;
    if (!seq_.switchOn) return;
    std::wsmatch match;
    if (!std::regex_match(file.path, match, System::Table::numberedFilePattern()) || match.size() != 4) return;
    try {
        seq_.prefix = match[1].str();
        seq_.suffix = match[3].str();
        seq_.firstNumber = seq_.lastNumber = std::stoi(match[2].str());
        // Only names with the chosen file's own prefix belong to it ("shot*.png" also lists "shotA01.png").
        const std::wstring baseName = fileNamePart(seq_.prefix);
        auto found = System::File::findFiles(seq_.prefix + L"*" + seq_.suffix);
        for (const auto* entry : System::File::sortFileList(found)) {
            std::wsmatch m;
            if (!std::regex_match(entry->path, m, System::Table::numberedFilePattern()) || m[1].str() != baseName) continue;
            int n = std::stoi(m[2].str());
            if (n < seq_.firstNumber) continue;  // a sequence starts at the chosen file
            seq_.lastNumber = std::max(seq_.lastNumber, n);
            seq_.numbers.try_emplace(n, m[2].str());
        }
    } catch (const std::exception&) {
        // std::stoi throws on a number beyond int. The sequence then counts as empty:
        // updateMediaInfo returns false and getSequenceFile falls back to the chosen path.
        seq_.firstNumber = seq_.lastNumber = 0;
        seq_.numbers.clear();
    }
}

void ImageLoad::revalidateSequence() {
    // A path or switch restored by undo or redo, or changed without an event, makes a new scan.
    if (seq_.path != file.path || seq_.switchOn != (sequence.value != 0) ||
        (!seq_.numbers.empty() && sequenceName(seq_.firstNumber) != file.path)) {
        seq_.scanned = false;
        mediaStamp = 0;
    }
}

// Needs sequenceMutex_ held. The check comes before the scan because it may clear scanned, and
// then the same call scans again.
void ImageLoad::ensureSequence() {
    if (seq_.scanned) revalidateSequence();
    if (!seq_.scanned) scanSequence();
}

ImageLoad::SequenceInfo ImageLoad::getSequenceInfo() {
    std::lock_guard lock(sequenceMutex_);
    ensureSequence();
    // The count is of existing files, not of frames: files 3, 4 and 7 give first 3, last 7 and
    // count 3, while updateMediaInfo makes five frames of them.
    return {seq_.firstNumber, seq_.lastNumber, seq_.numbers.size()};
}

bool ImageLoad::updateMediaInfo(const Edit::Scene* sceneOrNull) {
    if (!sequence.value) return false;
    // Without a scene (the frame-number conversions) the displayed scene's rate counts.
    const Edit::Scene* shown = sceneOrNull;
    if (!shown)
        if (auto* edit = System::Singleton<Edit::EditService>::instance()) shown = edit->currentScene.get();
    if (!shown || shown->videoRate <= 0 || shown->videoScale <= 0) return false;
    const Edit::Scene& scene = *shown;
    int first = 0, last = 0;
    {
        std::lock_guard lock(sequenceMutex_);
        ensureSequence();
        if (seq_.numbers.empty()) return false;
        first = seq_.firstNumber, last = seq_.lastNumber;
    }
    // One image per scene frame.
    hasVideo = true;
    hasAudio = false;
    // Numbers 10 to 39 in a scene of rate 30 and scale 1 give 30 images and 1.0 second; gaps count
    // as frames too.
    duration = double(last - first + 1) * scene.videoScale / scene.videoRate;
    frameRate = double(scene.videoRate) / scene.videoScale;
    // With the first number as base, position values of type 11 match the numbers in the file
    // names: base 10 turns value 25 into source frame 15.
    frameBase = first;
    mediaStamp = mediaGeneration.load();
    return true;
}

std::wstring ImageLoad::getSequenceFile(const Render::RenderObject& context) {
    const double t = getVideoTime(context);
    std::lock_guard lock(sequenceMutex_);
    ensureSequence();
    if (seq_.numbers.empty() || !context.scene || context.scene->videoScale <= 0) return file.path;
    // With first number 10, rate 30, scale 1 and t 0.5 this is 25. The small addition keeps a
    // product such as 14.9999999999 from being cut to 14.
    const int b = seq_.firstNumber + int(context.scene->videoRate * t / context.scene->videoScale + 1e-9);
    int i = std::max(b, seq_.firstNumber);
    if (b > seq_.lastNumber) {
        if (seq_.lastNumber < seq_.firstNumber) return file.path;
        i = seq_.lastNumber;
    }
    // A gap repeats the previous existing image.
    for (; i >= seq_.firstNumber; --i)
        if (seq_.numbers.count(i)) return sequenceName(i);
    return file.path;
}

EffectBase::Buffer ImageLoad::inputVideo(Render::RenderObject& context) {
    if (file.path.empty()) return {};
    if (!sequence.value) return caches().vramCache().getImageFile(file.path);
    if (!context.scene || !updateMediaInfo(context.scene)) return {};
    auto image = caches().imageCache().getImageFile(getSequenceFile(context));
    return Cache::createResourceBufferFromImage(image.get(), {});
}

// The key is empty for a sequence, an empty path or a file whose attributes cannot be read.
// Otherwise a changed write time or size gives a new key, although the path is the same.
std::wstring ImageLoad::stillKey(Render::RenderObject&) {
    if (sequence.value || file.path.empty()) return {};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.path.c_str(), GetFileExInfoStandard, &data)) return {};
    const uint64_t written = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    const uint64_t size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return file.path + L"|" + std::to_wstring(written) + L"|" + std::to_wstring(size);
}

EffectBase::Buffer ImageLoad::stillPicture(Render::RenderObject&) {
    return caches().vramCache().getResource(file.path);
}

// Takes the same branches as inputVideo, so that the file loaded ahead, and the cache it goes to,
// are the ones inputVideo will ask for.
void ImageLoad::preInputVideo(Render::RenderObject& context) {
    if (file.path.empty()) return;
    if (!sequence.value)
        caches().vramCache().preloadImageFile(file.path);
    else if (context.scene && updateMediaInfo(context.scene))
        caches().imageCache().preloadImageFile(getSequenceFile(context));
}

bool ImageLoad::onItemEvent(ItemEvent& event) {
    switch (event.type) {
    case ItemEvent::kItemEdited:
        if (event.item == &sequence) return sequenceSwitched(event);
        if (event.item == &speed) return sequence.value && fitObjectLengthToSpeed(event);
        if (event.item != &file) return false;
        resetSequence();
        if (file.path.empty()) return false;
        // Opening the file as a picture source (kind 1) is the test; a path that no reader opens
        // is taken out of the item again.
        if (auto* input = inputService(); !input || !input->getInputFile(file.path, 1)) {
            file.path.clear();
            Dialog::postError(L"このファイルには対応していません");
            return false;
        }
        return fitSequence(event);
    case ItemEvent::kFileDropped:
        resetSequence();
        file.setFilePath(event.path);
        return fitSequence(event);
    case ItemEvent::kSplit:
    case ItemEvent::kStartMoved:
    case ItemEvent::kEndMoved:
        return sequence.value && adjustPlayRange(event);
    case ItemEvent::kItemAction: {
        const std::wstring text = imageInformationText();
        if (text.empty()) return false;
        if (settingPanelHooks.showToolTip) settingPanelHooks.showToolTip(text);
        return true;
    }
    default:
        return false;
    }
}

void ImageLoad::afterSettingPanel(Component::EffectSetting& panel) {
    if (settingPanelHooks.invokeAction) settingPanelHooks.invokeAction(panel, file);
}

std::wstring ImageLoad::imageInformationText() {
    if (file.path.empty()) return {};
    auto* input = inputService();
    auto opened = input ? input->getInputFile(file.path, 1) : nullptr;
    if (!opened) return file.path;
    std::wstring text = System::formatText(L"%s\nImage: %d x %d ", file.path.c_str(), opened->width, opened->height);
    if (sequence.value) text += System::formatText(L"(%d file) ", int(getSequenceInfo().count));
    return text + L"\nPlugin: " + (opened->reader ? opened->reader->name() : std::wstring());
}

// The flags include a panel rebuild because updateItemState shows or hides three rows by this
// switch. Switching off leaves the object's length as it is.
bool ImageLoad::sequenceSwitched(ItemEvent& event) {
    if (auto* section = event.section)
        section->objectChanged = section->timeControlWindow = section->colorWindow = section->panelRebuild = 1;
    if (!sequence.value) return true;
    return fitSequence(event);
}

// A still image has no length to fit, and the event counts as handled. For a sequence the result
// tells whether one was found, not whether the length changed.
bool ImageLoad::fitSequence(ItemEvent& event) {
    if (!sequence.value) return true;
    mediaStamp = 0;
    if (!updateMediaInfo(event.section ? event.section->scene.get() : nullptr)) return false;
    fitObjectLength(event, true);
    return true;
}

std::wstring ImageLoad::getDisplayName() const {
    return displayNameOf(file.path, name);
}

bool ImageLoad::isSupportedFile(const std::wstring& path) const {
    auto* input = inputService();
    return System::FileName::findFilterIndex(input ? input->imageFilter() : std::wstring(imageFileFilter()), path) != 0;
}

void ImageLoad::updateItemState() {
    const uint8_t hidden = sequence.value ? 0 : 1;
    number.hide = speed.hide = loop.hide = hidden;
}

}  // namespace Effect
