/*
 * Keeps the list of writers and runs one export at a time, from the choice of a path to the
 * closing notice. A writer supplies the file object, refuses checks it against the project's
 * files, and startExport hands its run() to a worker while normal input is disabled and a timer
 * refreshes the progress. After run() the worker posts an end command, whose hook calls
 * outputFileEnd to wait for the renders, empty the caches and report the result. running_ holds
 * the file during all of this and turns away a second export. Scene data is read and stored
 * through replaceable functions, with the edit service as the default.
 */
#include "plugin/OutputService.h"

#include <mmsystem.h>

#include <mutex>

#include "core/EventService.h"
#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "plugin/ExternalOutputPlugin.h"
#include "plugin/ModuleService.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "plugin/AviFileSave.h"
#include "plugin/ImageFileSave.h"
#include "plugin/OutputTarget.h"
#include "project/BackupHold.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "render/RenderService.h"
#include "core/Dialog.h"
#include "core/UserInterface.h"

namespace Plugin {
namespace {

// A text of the given translation table while a language file is active.
const wchar_t* translated(const wchar_t* text, bool dialogTable) {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    // The source text doubles as the lookup key and as the fallback, so it is shown unchanged when
    // no language file is active.
    if (!Translate::active || !translate) return text;
    return dialogTable ? translate->dialog().translate(text) : translate->message().translate(text);
}

// Renders of the export task type by the program's render workers, for one scene.
class RenderWorkerExport : public ExportRenderer {
public:
    explicit RenderWorkerExport(int sceneId) : sceneId_(sceneId) {}

    // The callback keeps this and the worker by address, so the renderer has to live until
    // waitVideo has returned; the service holds it in exportRenderer_ for that. Without a render
    // service the request is dropped and done is not called.
    void requestVideo(int frame, VideoDone done) override {
        auto* render = System::Singleton<Render::RenderService>::instance();
        if (!render) return;
        Render::RenderVideoWorker& worker = render->videoWorker;
        worker.requestRenderingFrame(Render::RenderTaskType::OneShot, sceneId_, frame,
                                     [this, &worker, done = std::move(done)](int32_t f, Media::RenderBuffer& buffer,
                                                                             Anchor::AnchorList&) {
                                         // A frame with an object left out is not the frame: it is not delivered.
                                         if (const std::wstring& failure = worker.frameFailure(); !failure.empty()) {
                                             std::lock_guard lock(mutex_);
                                             // The first failure is kept, since later frames may
                                             // fail as a consequence. The mutex covers a reader
                                             // calling failure() while frames are still being
                                             // rendered.
                                             if (failure_.empty()) failure_ = failure;
                                             return;
                                         }
                                         done(f, buffer);
                                     });
    }
    std::wstring failure() const override {
        std::lock_guard lock(mutex_);
        return failure_;
    }
    void waitVideo() override {
        if (auto* render = System::Singleton<Render::RenderService>::instance()) {
            render->videoWorker.frameWorker.waitAll();
            render->videoWorker.objectWorker.waitAll();
        }
    }
    // Unlike the video callback, this one captures only done and so does not depend on the
    // renderer object.
    void requestAudio(int frame, AudioDone done) override {
        if (auto* render = System::Singleton<Render::RenderService>::instance())
            render->audioWorker.requestAudio(Render::RenderTaskType::OneShot, sceneId_, frame,
                                             [done = std::move(done)](int32_t f, Media::AudioBuffer& samples) {
                                                 done(f, samples);
                                             });
    }
    void waitAudio() override {
        if (auto* render = System::Singleton<Render::RenderService>::instance()) {
            render->audioWorker.sectionWorker.waitAll();
            render->audioWorker.objectWorker.waitAll();
        }
    }

private:
    int sceneId_;
    mutable std::mutex mutex_;
    std::wstring failure_;
};

}  // namespace

OutputService::OutputService() {
    // The order of these calls fixes each writer's position in writers_, which is the index
    // callers pass to outputFile, and its default "order". Inserting a writer in the middle shifts
    // those after it.
    registerPlugin([] { return std::make_shared<AviFileSave>(); }, "Plugin::AviFileSave");
    registerPlugin([] { return std::make_shared<PngFileSave>(); }, "Plugin::PngFileSave");
    registerPlugin([] { return std::make_shared<JpgFileSave>(); }, "Plugin::JpgFileSave");
    registerPlugin([] { return std::make_shared<SequentialFileSave>(); }, "Plugin::SequentialFileSave");
    // Output plug-ins the user trusts: without the trust list nothing is loaded.
    if (auto* modules = System::Singleton<ModuleService>::instance())
        for (const auto& path : modules->findTrustedPlugins(L"kvo2"))
            registerPlugin([&] { return std::make_shared<ExternalOutputPlugin>(path); }, "Plugin::ExternalOutputPlugin");
    // The worker only posts this command; the hook turns it into outputFileEnd. The hook captures
    // this, so the destructor has to remove it.
    if (auto* events = System::Singleton<Event::EventService>::instance())
        events->setCommandHook(Event::EventService::kCommandOutputEnd, [this](LPARAM) { outputFileEnd(); });
}

OutputService::~OutputService() {
    if (auto* events = System::Singleton<Event::EventService>::instance())
        events->setCommandHook(Event::EventService::kCommandOutputEnd, nullptr);
    if (running_) {
        // An export still running at shut-down stops after its frame; its waits are released.
        running_->cancel();
        // Both caches are stopped before the worker, because run() may be waiting on one of them
        // and the worker could not end while it does.
        imageCache_.stop();
        audioCache_.stop();
        worker_.stop();
        // The handler registered in startExport captures this, so it has to go before the timer
        // and the service do.
        System::UserInterface::removeWaitHandle(timer_.handle());
        System::UserInterface::setInputEnabled(true, nullptr);
    }
}

void OutputService::registerPlugin(const std::function<std::shared_ptr<OutputPlugin>()>& create,
                                   const char* className) {
    // An exception from one writer is reported and registration goes on with the next, so one bad
    // plug-in does not keep the others away. create is called before this method returns, which is
    // why callers may pass a lambda that captures by reference.
    try {
        auto writer = create();
        System::Log::infoW("Plugin::OutputService::registerPlugin", L"register output plugin [%s]",
                           writer->name.c_str());
        writers_.push_back(writer);
        // The running count is the default for "order"; a writer whose creation threw has not used
        // up a number.
        writer->loadConfig(registered_++);
    } catch (const std::exception& e) {
        Dialog::showError("failed to register output plugin. [%s]\n\n%s", className, e.what());
    }
}

std::vector<OutputService::ModuleInformation> OutputService::getInformationList() const {
    std::vector<ModuleInformation> rows;
    // Writers with an empty information text get no row.
    for (const auto& writer : writers_)
        if (!writer->information.empty())
            rows.push_back({writer->name, writer->information, translated(L"出力プラグイン", true), L"", 7});
    return rows;
}

OutputSceneInfo OutputService::getSceneInfo() const {
    // An installed sceneInfo function replaces the edit service entirely. Without it and without a
    // current scene, the caller gets a default OutputSceneInfo and no error.
    if (sceneInfo) return sceneInfo();
    OutputSceneInfo info;
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit || !edit->currentScene) return info;
    // Lives until the return, so all values below are copied within one read section and belong to
    // the same state of the scene.
    Edit::ReadSection read(*edit);
    const Edit::Scene& scene = *read.scene;
    info.lastFrame = scene.lastFrame;
    info.selectionStart = scene.frameRangeStart;
    info.selectionEnd = scene.frameRangeEnd;
    info.width = scene.width;
    info.height = scene.height;
    info.outputWidth = scene.outputWidth;
    info.outputHeight = scene.outputHeight;
    info.rate = scene.videoRate;
    info.scale = scene.videoScale;
    info.audioRate = scene.audioRate;
    info.outputAudio = scene.outputAudio != 0;
    info.cursorFrame = scene.cursorFrame;
    info.outputFile = scene.outputFile;
    info.projectPath = edit->project.path;
    info.sceneId = scene.id;
    info.sceneName = scene.name;
    info.background = scene.background;
    return info;
}

void OutputService::setSceneOutputFile(const std::wstring& path) {
    if (storeOutputFile) return storeOutputFile(path);
    // Compared before the exclusive lock is taken, as getSceneInfo opens a read section of its
    // own.
    const bool changed = getSceneInfo().outputFile != path;
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit || !edit->currentScene) return;
    Edit::lockModelExclusive(edit->modelLock());
    edit->currentScene->outputFile = path;
    ReleaseSRWLockExclusive(edit->modelLock());
    // Marked after the lock is released, and only for a different path, so exporting to the same
    // file again leaves the project unmodified.
    if (changed) Edit::EditService::markModified();  // the project file keeps it
}

void OutputService::setSceneOutputSettings(const OutputSceneInfo& info) {
    if (storeOutputSettings) return storeOutputSettings(info);
    // Taken ahead of the exclusive lock for the comparison below: pressing OK without changing
    // size or audio does not mark the project as modified.
    const OutputSceneInfo before = getSceneInfo();
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit || !edit->currentScene) return;
    Edit::lockModelExclusive(edit->modelLock());
    Edit::Scene& scene = *edit->currentScene;
    scene.outputWidth = info.outputWidth;
    scene.outputHeight = info.outputHeight;
    scene.outputAudio = info.outputAudio ? 1 : 0;
    ReleaseSRWLockExclusive(edit->modelLock());
    if (before.outputWidth != info.outputWidth || before.outputHeight != info.outputHeight ||
        before.outputAudio != info.outputAudio)
        Edit::EditService::markModified();
}

const std::shared_ptr<OutputPlugin>& OutputService::writerAt(int index) const {
    // The sign is tested first, because a negative index cast to size_t would turn into a huge
    // number. Callers reach this before they look at running_, so a bad index throws even during
    // an export.
    if (index < 0 || size_t(index) >= writers_.size())
        throw System::makeException("Plugin::OutputService::outputFile", "not found output plugin.");
    return writers_[size_t(index)];
}

std::shared_ptr<OutputCacheSource> OutputService::makeSource(const OutputSceneInfo& scene) {
    int width = scene.outputWidth ? scene.outputWidth : scene.width;
    int height = scene.outputHeight ? scene.outputHeight : scene.height;
    // An installed renderer_ wins; otherwise each call makes a new one, so a failure text from an
    // earlier export is not carried over. The member keeps the renderer alive for outputFileEnd,
    // which waits on it.
    exportRenderer_ = renderer_ ? renderer_ : std::make_shared<RenderWorkerExport>(scene.sceneId);
    return std::make_shared<OutputCacheSource>(imageCache_, audioCache_, exportRenderer_, scene.lastFrame, width,
                                               height);
}

namespace {

// Shows why an export could not start or finish: the path and the reason.
void showExportFailure(const std::wstring& path, const std::wstring& reason) {
    Dialog::showError(L"%s\n%s\n\n%s", translated(L"ファイル出力に失敗しました", false), path.c_str(), reason.c_str());
}

}  // namespace

void OutputService::outputFile(int index, HWND parent) {
    const auto& writer = writerAt(index);
    // Ignored while an export runs: a new source would share the caches and replace
    // exportRenderer_ under the running one.
    if (running_) return;
    CurrentScene scene(*this);
    std::shared_ptr<OutputFile> file;
    try {
        file = writer->createFile(parent, scene);
    } catch (const std::exception& e) {
        showExportFailure(getSceneInfo().outputFile, System::fromAnsi(e.what()));
        return;
    }
    // No file means the user cancelled the dialog, which needs no message. A refusal has already
    // been shown by refuses.
    if (!file || !refuses(*file).empty()) return;
    startExport(file);
}

// Exports to a given path without the save dialog. True means the export has started, not that it
// has finished. refusal is filled when the writer throws or refuses gives a reason; it stays
// untouched when an export is already running or the writer returns no file.
bool OutputService::outputFileTo(int index, const std::wstring& path, std::wstring* refusal) {
    const auto& writer = writerAt(index);
    if (running_) return false;
    OutputSceneInfo scene = getSceneInfo();
    std::shared_ptr<OutputFile> file;
    try {
        file = writer->createOutputFile(path, scene, makeSource(scene));
    } catch (const std::exception& e) {
        showExportFailure(path, System::fromAnsi(e.what()));
        if (refusal) *refusal = System::fromAnsi(e.what());
        return false;
    }
    if (!file) return false;
    if (std::wstring reason = refuses(*file); !reason.empty()) {
        if (refusal) *refusal = reason;
        return false;
    }
    startExport(file);
    return true;
}

std::vector<OutputTarget::ReadFile> OutputService::getProjectFiles() const {
    if (projectFiles) return projectFiles();
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit) return {};
    // Held while the list is built, so the project is read under the section and the caller works
    // on the returned list alone.
    Edit::ReadSection read(*edit);
    return OutputTarget::listProjectFiles(edit->project);
}

// An export that would destroy what the project reads or what the user protected, or that cannot
// fit on its disk, is refused before anything is written.
std::wstring OutputService::refuses(const OutputFile& file) const {
    // An empty reason lets the export go ahead. Any other is logged and shown here, so callers
    // must not show it a second time.
    std::wstring reason = OutputTarget::refusal(file, getProjectFiles());
    if (reason.empty()) return reason;
    System::Log::warnW("Plugin::OutputService::outputFile", L"export file refused : %s\n%s", file.path.c_str(),
                       reason.c_str());
    showExportFailure(file.path, reason);
    return reason;
}

void OutputService::startExport(const std::shared_ptr<OutputFile>& file) {
    // Stored in expanded form before the export starts, so the next save dialog proposes this path
    // even if the export fails or is cancelled.
    setSceneOutputFile(System::FileName::expanded(file->path));
    System::Log::infoW("Plugin::OutputService::outputFile", L"export file start : %s", file->path.c_str());
    // Marked before the worker starts, so the writer's own calls already see an export running.
    running_ = file;
    exporting_ = true;
    Edit::BackupHold::setExportRunning(true);
    // The task holds its own reference to the file, so the object lives through run(). The end
    // command is posted as the last step, after run() has returned.
    worker_.addTask(0, [file] {
        file->run();
        Event::EventService::postCommand(Event::EventService::kCommandOutputEnd, 0);
    });
    file->progress.startTime = GetTickCount64();
    // From here on messages go through procExportMessage, which leaves cancelling as the user's
    // way to act on the export.
    System::UserInterface::setInputEnabled(false, [this](HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        return procExportMessage(hwnd, message, w, l);
    });
    file->updateProgress();
    timer_.setInterval(500);
    System::UserInterface::addWaitHandle(timer_.handle(), [this] {
        // running_ is tested because the file is released at the end of an export and a tick must
        // not use it afterwards.
        if (running_) running_->updateProgress();
    });
}

void OutputService::outputFileEnd() {
    // An end command that arrives with no export running is ignored.
    if (!running_) return;
    // The order matters: the worker ends first so that it requests no more frames, then the
    // renders already requested are waited for, and only then is the source finished and the
    // caches emptied. Clearing earlier would take the caches away from renders still in progress.
    worker_.waitAll();
    if (exportRenderer_) {
        exportRenderer_->waitVideo();
        exportRenderer_->waitAudio();
    }
    running_->finishSource();
    imageCache_.clear();
    audioCache_.clear();
    timer_.clear();
    System::UserInterface::removeWaitHandle(timer_.handle());
    System::UserInterface::setProgress(L"", nullptr, 0.0);
    System::UserInterface::setInputEnabled(true, nullptr);

    const char* place = "Plugin::OutputService::outputFileEnd";
    // Failure is tested before cancellation, so an export that failed and was also cancelled still
    // shows its reason.
    if (std::wstring failure = running_->failureText(); !failure.empty()) {
        System::Log::info(place, "export file failed");
        showExportFailure(running_->path, failure);
    } else if (running_->isCancelled()) {
        System::Log::info(place, "export file cancel");
    } else {
        if (running_->completionNotice) finishCompleted(*running_);
        System::Log::info(place, "export file complete");
    }
    exporting_ = false;
    // Released only after the path, failure text and notice flag have been read from it. From here
    // outputFile accepts a new export.
    running_.reset();
    Edit::BackupHold::setExportRunning(false);  // a backup that fell due meanwhile is written now
}

// The completion notice: the notification balloon and the sound of the "Edit" settings.
void OutputService::finishCompleted(const OutputFile&) {
    System::UserInterface::showCompletionNotice();
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit) return;
    // A copy, because expandVariables changes the text in place and the stored setting has to keep
    // its variables.
    std::wstring sound = edit->settings().outputCompleteSoundFile;
    if (sound.empty()) return;
    System::FileName::expandVariables(sound);
    // SND_ASYNC returns at once, so the sound does not hold up the rest of outputFileEnd.
    PlaySoundW(sound.c_str(), nullptr, SND_FILENAME | SND_ASYNC);  // a failure is not the export's
}

void OutputService::requestCancel() {
    // A second request after a confirmed cancel shows no further question.
    if (!running_ || running_->isCancelled()) return;
    HWND owner = System::UserInterface::mainWindow();
    // Without a main window to own the box, MB_TASKMODAL disables the thread's other top-level
    // windows in its place.
    int answer = Dialog::messageBox(owner, translated(L"ファイル出力を中断しますか？", false), L"Kelvra Tobrin2",
                                    MB_ICONWARNING | MB_OKCANCEL | (owner ? 0 : MB_TASKMODAL));
    // The box handles messages while it is open, so the export can end and running_ be reset
    // before the user answers; hence the second test.
    if (answer == IDOK && running_) running_->cancel();
}

bool OutputService::procExportMessage(HWND window, UINT message, WPARAM w, LPARAM) {
    // Closing the window and pressing Escape both lead to the question, so neither ends an export
    // without a confirmation.
    if (message == WM_CLOSE || (message == WM_KEYDOWN && w == VK_ESCAPE)) {
        requestCancel();
    } else if (message == WM_RBUTTONUP) {
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 40000, translated(L"ファイル出力を中断", true));
        POINT at;
        GetCursorPos(&at);
        // TPM_RETURNCMD makes the call return the chosen item's id instead of sending WM_COMMAND.
        // Dismissing the menu returns 0, which matches no item.
        int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
        DestroyMenu(menu);
        if (chosen == 40000) requestCancel();
    }
    // The answer is the same for all messages, including those that led to a cancel request.
    return false;
}

}  // namespace Plugin
