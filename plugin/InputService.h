#pragma once
// The registry of media readers and the one way the program opens a media file: readers by
// extension in priority order, the file-dialog filters built from them, and a bounded
// least-recently-used cache of open files shared by every thread.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Config.h"
#include "core/Hash.h"
#include "effect/EffectService.h"
#include "plugin/InputPlugin.h"

namespace Plugin {

class InputService {
public:
    // The "Input" settings group.
    struct Settings {
        int32_t fileHandleMax = 20;
    };

    // One row of the module information dialog.
    struct ModuleInformation {
        std::wstring name, information, kindLabel, note;
        int kind = 6;
    };

    using ReaderList = std::vector<std::shared_ptr<InputPlugin>>;
    using ExtMap = std::unordered_map<std::wstring, ReaderList, System::Fnv1aHash, std::equal_to<>>;

    InputService();
    ~InputService();
    InputService(const InputService&) = delete;
    InputService& operator=(const InputService&) = delete;

    // Creates a reader; a failure is shown as an error box and start-up goes on.
    void registerPlugin(const std::function<std::shared_ptr<InputPlugin>()>& create, const char* className);
    void updateExtTypeList();
    std::vector<ModuleInformation> getInformationList() const;

    // kind 1 video, 2 audio. Throws when the file cannot be opened.
    std::shared_ptr<InputFile> openFile(const std::wstring& path, int kind);
    // Through the open-file cache; empty on any failure or when the file lacks the kind, with
    // the reason in failure when given.
    std::shared_ptr<InputFile> getInputFile(const std::wstring& path, int kind, std::wstring* failure = nullptr);
    std::shared_ptr<InputFile> getMediaFile(const std::wstring& path);
    // What the effect registry needs to choose the input effect of a dropped file.
    Effect::EffectService::MediaProbe probe(const std::wstring& path);
    static std::wstring MakeMultiTrackFileName(const std::wstring& path, int track);

    void clearFileCache();
    void trimFileHandleCache();
    // Sets the number of files the cache keeps open (the cache size dialog), then trims.
    void setFileHandleMax(int count);
    size_t cachedFileCount();
    bool isFileCached(const std::wstring& path);

    const ReaderList& readers() const { return readers_; }
    const ExtMap& videoMap() const { return videoMap_; }
    const ExtMap& audioMap() const { return audioMap_; }
    const ExtMap& imageMap() const { return imageMap_; }
    const std::wstring& videoFilter() const { return videoFilter_; }
    const std::wstring& audioFilter() const { return audioFilter_; }
    const std::wstring& imageFilter() const { return imageFilter_; }
    const Settings& settings() const { return settings_; }

private:
    struct CacheEntry {
        std::wstring path;
        uint64_t weight;
        std::shared_ptr<InputFile> file;
    };

    void loadSettings();
    void trimLocked();
    // openFile, keeping the reason the first refusing reader gave.
    std::shared_ptr<InputFile> openFile(const std::wstring& path, int kind, std::wstring& refusal);

    Settings settings_;
    System::Config config_{"Input"};  // after settings_: stores them when the service goes
    ReaderList readers_;
    int registered_ = 0;
    ExtMap videoMap_, audioMap_, imageMap_;
    std::wstring videoFilter_, audioFilter_, imageFilter_;

    std::mutex cacheMutex_;
    std::list<CacheEntry> cacheList_;
    std::unordered_map<std::wstring, std::list<CacheEntry>::iterator, System::Fnv1aHash, std::equal_to<>> cacheMap_;
    uint64_t cacheTotal_ = 0;
    uint64_t cacheMax_ = 0;
};

}  // namespace Plugin
