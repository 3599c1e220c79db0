/*
 * Registers the readers at start-up, picks one by file extension and keeps opened files for reuse.
 * The constructor fills the reader list, but opening works from the extension maps, so until
 * updateExtTypeList has run openFile finds no entry and throws. getInputFile is the cached way in:
 * it looks the path up, opens on a miss and turns exceptions into an empty result with a reason.
 * One mutex covers the cache and the opening done through it, and the least recently used entries
 * leave from the back of the list.
 */
#include "plugin/InputService.h"

#include <algorithm>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Text.h"
#include "core/Singleton.h"
#include "plugin/AviFileReader.h"
#include "plugin/ExternalInputPlugin.h"
#include "plugin/ModuleService.h"
#include "plugin/ImageFileReader.h"
#include "plugin/WindowsImageReader.h"
#include "plugin/WaveFileReader.h"
#include "core/Dialog.h"

namespace Plugin {
namespace {

// Tracks are written as one character counted up from '0', so numbers above 9 run past the digits:
// 12 is '<' and 50 is 'b'.
constexpr int kMaxTrack = 50;

// "Label (*.a;*.b)\0*.a;*.b\0" from the extensions of a map.
std::wstring makeFilterText(const wchar_t* label, const InputService::ExtMap& map) {
    // The pattern order follows the hash map and is not sorted. The text holds embedded nulls, so
    // it must be passed on as a whole wstring: the last L'\0' and the string's own terminator
    // together form the double null that ends a Windows filter list.
    std::wstring patterns;
    for (const auto& [ext, readers] : map) patterns += (patterns.empty() ? L"*." : L";*.") + ext;
    std::wstring text = label;
    text += L" (" + patterns + L")";
    text += L'\0';
    text += patterns;
    text += L'\0';
    return text;
}

}  // namespace

// The settings come first because the cache limit is derived from them; a negative count becomes
// 0. The order of registration matters too, since it gives the readers their default priorities:
// the four built-in ones come before the plug-ins.
InputService::InputService() {
    loadSettings();
    cacheMax_ = uint64_t(std::max(settings_.fileHandleMax, 0));
    trimLocked();
    registerPlugin([] { return std::make_shared<AviFileReader>(); }, "Plugin::AviFileReader");
    registerPlugin([] { return std::make_shared<WaveFileReader>(); }, "Plugin::WaveFileReader");
    registerPlugin([] { return std::make_shared<ImageFileReader>(); }, "Plugin::ImageFileReader");
    registerPlugin([] { return std::make_shared<WindowsImageReader>(); }, "Plugin::WindowsImageReader");
    // Input plug-ins the user trusts: without the trust list nothing is loaded.
    if (auto* modules = System::Singleton<ModuleService>::instance())
        for (const auto& path : modules->findTrustedPlugins(L"kvi2"))
            registerPlugin([&] { return std::make_shared<ExternalInputPlugin>(path); }, "Plugin::ExternalInputPlugin");
    // Both callbacks hold this service's address, so the destructor has to take them back. The
    // second one answers from the maps without opening a file.
    Effect::EffectService::setInputProbe({[this](const std::wstring& path) { return probe(path); },
                                          [this](const std::wstring& extension) {
                                              return videoMap_.count(extension) || audioMap_.count(extension);
                                          }});
}

InputService::~InputService() {
    // The callbacks go first so that no probe reaches a service being torn down. The cached files
    // then close while the readers they point to still exist.
    Effect::EffectService::setInputProbe({});
    clearFileCache();
}

// Opens the file through the cache, so a probed video or sound is normally still open when it is
// used next. When it cannot be opened the defaults go back unchanged.
Effect::EffectService::MediaProbe InputService::probe(const std::wstring& path) {
    Effect::EffectService::MediaProbe media;
    std::shared_ptr<InputFile> file = getMediaFile(path);
    if (!file) return media;
    media.opened = true;
    media.hasVideo = (file->flag & kInputVideo) != 0;
    media.hasAudio = (file->flag & kInputAudio) != 0;
    media.frameCount = file->frameCount;
    media.width = file->width, media.height = file->height;
    media.videoRate = file->rate, media.videoScale = file->scale;
    media.audioRate = file->sampleRate;
    return media;
}

void InputService::loadSettings() {
    config_.add("FileHandleMax", &settings_.fileHandleMax, 20);
    config_.loadUser();
}

// The counter moves on only after create has succeeded, so a reader that throws there leaves no
// gap in the default priorities.
void InputService::registerPlugin(const std::function<std::shared_ptr<InputPlugin>()>& create, const char* className) {
    try {
        auto reader = create();
        System::Log::infoW("Plugin::InputService::registerPlugin", L"register input plugin [%s]", reader->name().c_str());
        readers_.push_back(reader);
        reader->loadConfig(registered_++);
    } catch (const std::exception& e) {
        Dialog::showError("failed to register input plugin. [%s]\n\n%s", className, e.what());
    }
}

// Rebuilds the three maps and filters from nothing, so it has to run again after a change to
// priorities, extensions or the reader list. A reader is entered once per kind it has: flag 3 puts
// it in both the video and the audio map.
void InputService::updateExtTypeList() {
    videoMap_.clear();
    audioMap_.clear();
    imageMap_.clear();
    // Sorting the readers before filling the maps puts each extension's list in priority order,
    // lowest number first, which is the order openFile tries them in. Equal priorities may end up
    // in either order.
    std::sort(readers_.begin(), readers_.end(),
              [](const auto& a, const auto& b) { return a->config.priority < b->config.priority; });
    const char* place = "Plugin::InputService::updateExtTypeList";
    for (const auto& reader : readers_) {
        for (const auto& ext : reader->getExtList()) {
            if (reader->flag() & kInputVideo) {
                videoMap_[ext].push_back(reader);
                System::Log::infoW(place, L"[Video] %s -> [%s]", ext.c_str(), reader->name().c_str());
            }
            if (reader->flag() & kInputAudio) {
                audioMap_[ext].push_back(reader);
                System::Log::infoW(place, L"[Audio] %s -> [%s]", ext.c_str(), reader->name().c_str());
            }
            if (reader->flag() & kInputStill) {
                imageMap_[ext].push_back(reader);
                System::Log::infoW(place, L"[Image] %s -> [%s]", ext.c_str(), reader->name().c_str());
            }
        }
    }
    videoFilter_ = makeFilterText(L"VideoFile", videoMap_);
    audioFilter_ = makeFilterText(L"AudioFile", audioMap_);
    imageFilter_ = makeFilterText(L"ImageFile", imageMap_);
}

std::vector<InputService::ModuleInformation> InputService::getInformationList() const {
    std::vector<ModuleInformation> list;
    // A reader without information text gets no row.
    for (const auto& reader : readers_)
        if (!reader->information().empty())
            list.push_back({reader->name(), reader->information(), L"入力プラグイン", {}, 6});
    return list;
}

std::shared_ptr<InputFile> InputService::openFile(const std::wstring& path, int kind) {
    std::wstring refusal;
    return openFile(path, kind, refusal);
}

// A path may carry a track prefix made by MakeMultiTrackFileName: ":3C:\a.avi" means track 3 of
// "C:\a.avi". A plain path means track 0. The first reader that returns a file ends the search,
// even if that file turns out to lack the wanted kind.
std::shared_ptr<InputFile> InputService::openFile(const std::wstring& path, int kind, std::wstring& refusal) {
    const char* place = "Plugin::InputService::openFile";
    std::wstring file = path;
    int track = 0;
    if (!path.empty() && path[0] == L':') {
        // A lone ":" gives -1 and is refused below, which also guarantees the two characters that
        // substr(2) skips.
        track = path.size() > 1 ? int(path[1]) - L'0' : -1;
        if (track < 0 || track > kMaxTrack) throw System::makeFormatException(place, "invalid track index.", L"%s", path.c_str());
        file = path.substr(2);
    }
    System::Log::infoW(place, L"open media file [%s]:%d", file.c_str(), track);
    const ExtMap& map = kind == kInputAudio ? audioMap_ : videoMap_;
    auto entry = map.find(System::FileName::getExtension(file));
    if (entry == map.end()) throw System::makeFormatException(place, "not supported file.", L"%s", file.c_str());
    std::shared_ptr<InputFile> opened;
    refusal.clear();  // the first reason a reader gave, named with the file
    for (const auto& reader : entry->second) {
        // The field outlives a call, so it is emptied before each try; otherwise a reason from an
        // earlier file would be reported for this one.
        reader->refusal.clear();
        opened = reader->createFile(file, track);
        if (refusal.empty()) refusal = reader->refusal;
        if (opened) {
            // A plain pointer is enough because readers_ keeps the reader alive.
            opened->reader = reader.get();
            break;
        }
    }
    // Both formats take two strings, so the same arguments fit with or without a reason.
    const wchar_t* note = refusal.empty() ? L"%s%s" : L"%s\n%s";
    if (!opened) throw System::makeFormatException(place, "can not open file.", note, file.c_str(), refusal.c_str());
    if (kind == kInputVideo && !(opened->flag & kInputVideo))
        throw System::makeFormatException(place, "file is no video.", note, file.c_str(), refusal.c_str());
    if (kind == kInputAudio && !(opened->flag & kInputAudio))
        throw System::makeFormatException(place, "file is no audio.", note, file.c_str(), refusal.c_str());
    return opened;
}

// The cache key is the path with its track prefix, so each track of a file has its own entry. The
// kind is not part of the key: a file opened for its video also serves a request for its audio.
std::shared_ptr<InputFile> InputService::getInputFile(const std::wstring& path, int kind, std::wstring* failure) {
    if (path.empty()) return {};
    std::shared_ptr<InputFile> file;
    std::wstring refusal;
    try {
        std::lock_guard lock(cacheMutex_);
        if (auto hit = cacheMap_.find(path); hit != cacheMap_.end()) {
            // splice moves the entry to the front without invalidating the iterator stored in
            // cacheMap_.
            cacheList_.splice(cacheList_.begin(), cacheList_, hit->second);
            file = hit->second->file;
        } else {
            // Opening under the mutex: one file opens at a time, and never twice.
            file = openFile(path, kind, refusal);
            // A single frame without sound is not kept, so stills do not push videos and sounds
            // out of the cache; they are opened anew at each request.
            if (file->frameCount > 1 || (file->flag & kInputAudio)) {
                if (auto old = cacheMap_.find(path); old != cacheMap_.end()) {
                    cacheTotal_ -= old->second->weight;
                    cacheList_.erase(old->second);
                }
                cacheList_.push_front({path, 1, file});
                cacheMap_[path] = cacheList_.begin();
                cacheTotal_ += 1;
                // With a limit of 20, the 21st file makes the total 21 and the back entry goes.
                // With a limit of 0 the new entry itself goes at once, yet the caller still gets
                // the file through the local pointer.
                trimLocked();
            }
        }
    } catch (const std::exception& e) {
        // The reason a reader gave heads the text, as it does for a file already open.
        if (failure) *failure = refusal.empty() ? System::fromAnsi(e.what()) : refusal;
        return {};  // the exception has logged itself, reason included
    }
    // openFile has already checked a newly opened file, so this matters for cache hits, such as a
    // sound-only file cached by an audio request and now asked for video.
    if (!(file->flag & kind)) {
        // A stream of that kind the reader refused is named with its reason: the file does hold it.
        if (failure) *failure = file->refusal.empty() ? L"the file holds no such media." : file->refusal;
        return nullptr;
    }
    return file;
}

// Video is tried first, so a file with both streams is opened by the readers of the video map. A
// failed first try is not reported to the caller.
std::shared_ptr<InputFile> InputService::getMediaFile(const std::wstring& path) {
    if (auto file = getInputFile(path, kInputVideo)) return file;
    return getInputFile(path, kInputAudio);
}

// Track 0 keeps the plain path and so shares its cache entry. The unsigned comparison refuses
// negative numbers as well, since -1 becomes a huge value.
std::wstring InputService::MakeMultiTrackFileName(const std::wstring& path, int track) {
    if (track == 0) return path;
    if (unsigned(track) > unsigned(kMaxTrack))
        throw System::makeException("Plugin::InputService::MakeMultiTrackFileName", "invalid track index");
    return std::wstring(L":") + wchar_t(L'0' + track) + path;
}

void InputService::clearFileCache() {
    std::list<CacheEntry> dropped;  // files close outside the mutex
    std::lock_guard lock(cacheMutex_);
    cacheMap_.clear();
    // dropped is declared before the lock and is therefore destroyed after it; swapping the two
    // declarations would close the files under the mutex. A file that a caller still holds stays
    // open until that pointer goes.
    dropped.swap(cacheList_);
    cacheTotal_ = 0;
}

void InputService::trimFileHandleCache() {
    std::lock_guard lock(cacheMutex_);
    trimLocked();
}

// The setting keeps the number as given, while the working limit is cut off at 0.
void InputService::setFileHandleMax(int count) {
    std::lock_guard lock(cacheMutex_);
    settings_.fileHandleMax = count;
    cacheMax_ = uint64_t(std::max(count, 0));
    trimLocked();
}

size_t InputService::cachedFileCount() {
    std::lock_guard lock(cacheMutex_);
    return cacheList_.size();
}

bool InputService::isFileCached(const std::wstring& path) {
    std::lock_guard lock(cacheMutex_);
    return cacheMap_.count(path) != 0;
}

// Callers hold cacheMutex_, except the constructor, where the cache is still empty. The map entry
// is erased before pop_back because its key is read from the list entry.
void InputService::trimLocked() {
    while (cacheTotal_ > cacheMax_ && !cacheList_.empty()) {
        cacheTotal_ -= cacheList_.back().weight;
        cacheMap_.erase(cacheList_.back().path);
        cacheList_.pop_back();
    }
}

}  // namespace Plugin
