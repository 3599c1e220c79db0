#pragma once
// An output plug-in (".kvo2" DLL, or a table a general plug-in hands over) as a writer of the
// output service, and the export it runs: the plug-in writes the whole file in one call on the
// export worker, pulling frames and samples through host functions that act on the current
// export (one runs at a time).
#include <memory>
#include <string>

#include "plugin/OutputPlugin.h"
#include "plugin/PluginDll.h"
#include "plugin/PluginRecords.h"

namespace Plugin {

class ExternalOutputPlugin : public OutputPlugin {
public:
    explicit ExternalOutputPlugin(const std::wstring& path);
    ExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE& table, const wchar_t* plugin);
    ~ExternalOutputPlugin() override;

    std::shared_ptr<OutputFile> createOutputFile(const std::wstring& path, const OutputSceneInfo& scene,
                                                 std::shared_ptr<OutputFrameSource> source) override;
    void showSetting() override;
    std::wstring getSettingText() override;

    template <class F>
    auto call(const char* callText, const char* place, F&& f) {
        if (module_) return module_->call(callText, place, information.c_str(), std::forward<F>(f));
        return callPluginProc(std::forward<F>(f), callText, place, information.c_str());
    }
    const OUTPUT_PLUGIN_TABLE& table() const { return table_; }

private:
    struct Loaded;
    explicit ExternalOutputPlugin(Loaded loaded);
    // Copies the table and its texts (inside the caller's guard).
    static void readTable(const OUTPUT_PLUGIN_TABLE& source, Loaded& loaded);

    std::unique_ptr<PluginModule> module_;
    OUTPUT_PLUGIN_TABLE table_{};
};

class ExternalOutputFile : public OutputFile {
public:
    ExternalOutputFile(const std::wstring& path, const OutputSceneInfo& scene, std::shared_ptr<OutputFrameSource> source,
                       ExternalOutputPlugin& plugin);
    bool save() override;

    // The frame of the export (0 = its first) as DIB rows of the format; null for a format the
    // program does not write, zeros when the frame is missing.
    void* getVideoRows(int frame, DWORD format);
    // Up to length stereo samples from the export's start + start; the count in readCount.
    void* getAudioSamples(int start, int length, int* readCount, DWORD format);

private:
    ExternalOutputPlugin& plugin_;
};

}  // namespace Plugin
