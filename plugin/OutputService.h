#pragma once
// The registry of media writers and the export driver: one export at a time, saved on
// "OutputFileWorker" from frames and audio that the two export pre-load caches hold, with the
// progress in the footer every 500 ms, cancellation, and the end brought back to the
// user-interface thread by event command 12.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Sync.h"
#include "core/WorkerThread.h"
#include "plugin/OutputFile.h"
#include "plugin/OutputPlugin.h"
#include "plugin/OutputTarget.h"

namespace Plugin {

class OutputService {
public:
    // One row of the module information dialog.
    struct ModuleInformation {
        std::wstring name, information, kindLabel, note;
        int kind = 7;
    };
    using WriterList = std::vector<std::shared_ptr<OutputPlugin>>;

    OutputService();
    ~OutputService();
    OutputService(const OutputService&) = delete;
    OutputService& operator=(const OutputService&) = delete;

    // Creates a writer and appends it; a failure is shown as an error box and start-up goes on.
    void registerPlugin(const std::function<std::shared_ptr<OutputPlugin>()>& create, const char* className);
    std::vector<ModuleInformation> getInformationList() const;

    // Starts an export with the writer's save dialog; nothing happens while an export runs.
    void outputFile(int index, HWND parent);
    // Starts an export of the writer to a path chosen elsewhere (the headless export program);
    // false when an export runs or the writer or the driver refuses the path (why in refusal).
    bool outputFileTo(int index, const std::wstring& path, std::wstring* refusal = nullptr);
    // Ends the running export on the user-interface thread (event command 12).
    void outputFileEnd();
    // Asks the user, then marks the running export as cancelled.
    void requestCancel();
    // The input hook while an export runs: Escape, closing and the right-button menu cancel.
    bool procExportMessage(HWND window, UINT message, WPARAM w, LPARAM l);

    // Any thread may ask (plug-in threads refuse their edits while an export runs).
    bool isExporting() const { return exporting_; }
    const std::shared_ptr<OutputFile>& runningFile() const { return running_; }
    const WriterList& writers() const { return writers_; }
    OutputImageCache& imageCache() { return imageCache_; }
    OutputAudioCache& audioCache() { return audioCache_; }
    Worker::WorkerThread& exportWorker() { return worker_; }

    // Replaces the render workers as the source of export frames (tests).
    void setRenderer(std::shared_ptr<ExportRenderer> renderer) { renderer_ = std::move(renderer); }
    const std::shared_ptr<ExportRenderer>& renderer() const { return renderer_; }

    // The export's view of the current scene of the edit service.
    OutputSceneInfo getSceneInfo() const;
    // Stores the path as the current scene's "output.file".
    void setSceneOutputFile(const std::wstring& path);
    // Stores the output size and audio of the save dialog's scene settings in the current scene.
    void setSceneOutputSettings(const OutputSceneInfo& scene);
    // Replace the three above where no edit service holds the scene (tests).
    std::function<OutputSceneInfo()> sceneInfo;
    std::function<void(const std::wstring&)> storeOutputFile;
    std::function<void(const OutputSceneInfo&)> storeOutputSettings;
    // The project file and the files the project reads, which no export writes over.
    std::vector<OutputTarget::ReadFile> getProjectFiles() const;
    std::function<std::vector<OutputTarget::ReadFile>()> projectFiles;  // replaces it (tests)

private:
    // The current scene as the save dialogs see and change it.
    class CurrentScene : public ExportScene {
    public:
        explicit CurrentScene(OutputService& service) : service_(service) {}
        OutputSceneInfo read() const override { return service_.getSceneInfo(); }
        void storeOutputSettings(const OutputSceneInfo& scene) override { service_.setSceneOutputSettings(scene); }
        std::shared_ptr<OutputFrameSource> makeSource(const OutputSceneInfo& scene) override {
            return service_.makeSource(scene);
        }

    private:
        OutputService& service_;
    };

    const std::shared_ptr<OutputPlugin>& writerAt(int index) const;
    std::shared_ptr<OutputCacheSource> makeSource(const OutputSceneInfo& scene);
    // Why the export must not start, shown to the user; empty when it may.
    std::wstring refuses(const OutputFile& file) const;
    void startExport(const std::shared_ptr<OutputFile>& file);
    void finishCompleted(const OutputFile& file);

    Worker::WorkerThread worker_{"OutputFileWorker"};
    Sync::Timer timer_;
    OutputImageCache imageCache_{1, 0};
    OutputAudioCache audioCache_{1, 0};
    WriterList writers_;
    int registered_ = 0;
    std::shared_ptr<OutputFile> running_;
    std::atomic<bool> exporting_{false};  // running_ is set, readable from any thread
    std::shared_ptr<ExportRenderer> renderer_;
    std::shared_ptr<ExportRenderer> exportRenderer_;  // of the export being prepared or running
};

}  // namespace Plugin
