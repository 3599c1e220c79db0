#pragma once
// An input plug-in (".kvi2" DLL, or a table a general plug-in hands over) as a media reader of
// the input service, and each file it opens. Every call into one plug-in holds its mutex unless
// its table declares it safe for concurrent calls; frames and audio seconds go through the
// program-wide read buffers that the built-in readers share.
#include <memory>
#include <mutex>
#include <string>

#include "plugin/InputPlugin.h"
#include "plugin/PluginDll.h"
#include "plugin/PluginRecords.h"

namespace Plugin {

class ExternalInputPlugin : public InputPlugin {
public:
    class ExternalInputFile;

    // Loads the DLL and evaluates its table; throws when it cannot be loaded.
    explicit ExternalInputPlugin(const std::wstring& path);
    // A table handed over by a general plug-in (whose module stays loaded as long as it).
    ExternalInputPlugin(const INPUT_PLUGIN_TABLE& table, const wchar_t* plugin);
    ~ExternalInputPlugin() override;

    std::shared_ptr<InputFile> createFile(const std::wstring& path, int track) override;
    void showSetting(HWND parent) override;

    // A guarded call into the plug-in under its lock (none when it declared itself safe).
    template <class F>
    auto call(const char* callText, const char* place, F&& f) {
        std::unique_lock lock(mutex_, std::defer_lock);
        if (!(table_.flag & 0x10)) lock.lock();
        if (module_) return module_->call(callText, place, information().c_str(), std::forward<F>(f));
        return callPluginProc(std::forward<F>(f), callText, place, information().c_str());
    }
    const INPUT_PLUGIN_TABLE& table() const { return table_; }

private:
    struct Loaded;
    ExternalInputPlugin(Loaded loaded);

    std::unique_ptr<PluginModule> module_;
    INPUT_PLUGIN_TABLE table_{};
    std::mutex mutex_;
};

class ExternalInputPlugin::ExternalInputFile : public InputFile {
public:
    explicit ExternalInputFile(ExternalInputPlugin& plugin) : plugin_(plugin) { reader = &plugin; }
    ~ExternalInputFile() override;

    // False when the plug-in refuses the file or describes it in a form the program cannot take.
    bool open(const std::wstring& path, int track);
    std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override;
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int block) override;
    int timeToFrame(double seconds) override;

private:
    bool selectTracks(int track);
    bool readInfo(const INPUT_INFO& info);

    ExternalInputPlugin& plugin_;
    void* handle_ = nullptr;
};

}  // namespace Plugin
