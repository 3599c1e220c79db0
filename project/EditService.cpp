#include "project/EditService.h"
#include "project/EditServiceRecovery.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "project/BackupHold.h"
#include "project/LoadReport.h"
#include "project/ProjectConvert.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "project/SceneDialog.h"
#include "core/Dialog.h"
#include "core/UserInterface.h"
#include "core/WindowMouseService.h"
#include "effect/EffectService.h"

namespace Edit {

bool restarting = false;
bool recovering = false;

namespace {

Undo::UndoService* undoService() { return System::Singleton<Undo::UndoService>::instance(); }

std::wstring fileNamePart(const std::wstring& path) {
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void storeValues(Scene& scene, const SceneValues& v, bool withName) {
    if (withName) scene.name = v.name;
    scene.width = v.width;
    scene.height = v.height;
    scene.videoRate = v.videoRate;
    scene.videoScale = v.videoScale;
    scene.audioRate = v.audioRate;
    scene.background = v.background;
    scene.outputFile = v.outputFile;
    scene.outputWidth = v.outputWidth;
    scene.outputHeight = v.outputHeight;
    scene.outputAudio = v.outputAudio;
}

// Tells the user why the project file was not written, naming it.
void postSaveFailure(const std::wstring& path, const std::wstring& reason) {
    Dialog::postError(L"%s\n%s\n\n%s", Translate::messageText(L"プロジェクトの保存に失敗しました"), path.c_str(),
                      reason.c_str());
}

}  // namespace

EditService::EditService() {
    Settings& s = settings_;
    config_.add("EditResume", &s.editResume, 0)
        .add("AutoBackup", &s.autoBackup, 1)
        .add("AutoBackupInterval", &s.autoBackupInterval, 5)
        .add("AutoBackupFileMax", &s.autoBackupFileMax, 20)
        .add("HistoryFileMax", &s.historyFileMax, 10)
        .add("CursorFrameMoveSnap", &s.cursorFrameMoveSnap, 0)
        .add("LayerObjectMoveSnap", &s.layerObjectMoveSnap, 1)
        .add("AnchorObjectMoveSnap", &s.anchorObjectMoveSnap, 1)
        .add("SingleClickFocusLayerObject", &s.singleClickFocusLayerObject, 1)
        .add("SingleClickFocusAnchorObject", &s.singleClickFocusAnchorObject, 0)
        .add("ClickLayerObjectSelectGroup", &s.clickLayerObjectSelectGroup, 1)
        .add("ClickAnchorObjectSelectGroup", &s.clickAnchorObjectSelectGroup, 1)
        .add("DisplayObjectMovePoint", &s.displayObjectMovePoint, 1)
        .add("DisplayObjectCenterAnchor", &s.displayObjectCenterAnchor, 0)
        .add("MouseHoverHideOtherAnchor", &s.mouseHoverHideOtherAnchor, 0)
        .add("MoveStartEndWithRelatedObject", &s.moveStartEndWithRelatedObject, 1)
        .add("AddSectionSplitByCursorFrame", &s.addSectionSplitByCursorFrame, 0)
        .add("FixedMovieTimeRange", &s.fixedMovieTimeRange, 0)
        .add("MoveFrameSelectRangeMode", &s.moveFrameSelectRangeMode, 1)
        .add("MoveFrameFollowFocusObject", &s.moveFrameFollowFocusObject, 1)
        .add("CustomMoveFrameA", &s.customMoveFrameA, L"5f")
        .add("CustomMoveFrameB", &s.customMoveFrameB, L"1")
        .add("CustomMoveFrameC", &s.customMoveFrameC, L"30")
        .add("CustomMoveFrameD", &s.customMoveFrameD, L"60")
        .add("OutputCompleteSoundFile", &s.outputCompleteSoundFile, L"")
        .add("AltLeftClickToRightClick", &s.altLeftClickToRightClick, 0)
        .add("AdjustSceneByDropFile", &s.adjustSceneByDropFile, 0)
        .add("MediaMoveDelta", &s.mediaMoveDelta, 1)
        .add("MediaZoomDelta", &s.mediaZoomDelta, 1)
        .add("MediaRotateDelta", &s.mediaRotateDelta, 1);
    config_.loadUser();

    projectHistory.load();
    backupHistory.load();
    backupHistory.source.editCounter = [] { return UpdateSection::editCounter(); };
    backupHistory.source.recovering = [] { return recovering; };
    backupHistory.source.busy = [] { return BackupHold::active(); };
    backupHistory.source.saveQuiet = [this](const std::wstring& path) { return saveProject(path, true); };

    if (auto* events = eventService()) {
        events->applicationBegin.add(eventOwner(), [this] { applicationBegin(); });
        events->applicationEnd.add(eventOwner(), [this] { applicationEnd(); });
        events->setCommandHook(Event::EventService::kCommandRestart, [this](LPARAM) { restartApplication(); });
    }
    // A new language redraws every setting window: their panels are rebuilt in it.
    if (auto* translate = System::Singleton<Translate::TranslateService>::instance())
        translate->addRelabelHandler(this, [this] {
            UpdateSection section(*this);
            section.panelRebuild = section.timeControlWindow = section.colorWindow = section.textWindow = 1;
            section.objectChanged = 1;
        });

    // The mouse dispatch turns Alt + left presses into right presses by this setting.
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance())
        mouse->altLeftClickToRightClick = settings_.altLeftClickToRightClick != 0;

    UpdateSection section(*this);
    setCurrentScene(0);
}

EditService::~EditService() {
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance())
        mouse->altLeftClickToRightClick = false;
    if (auto* translate = System::Singleton<Translate::TranslateService>::instance())
        translate->removeRelabelHandlers(this);
    currentScene.reset();
    projectHistory.save();
    backupHistory.stopTimer();
    releaseRunningMark();
    if (auto* undo = undoService()) undo->setHistory(nullptr);
    if (auto* events = eventService(); events && events == System::Singleton<Event::EventService>::instance())
        events->setCommandHook(Event::EventService::kCommandRestart, nullptr);
}

std::shared_ptr<Scene> EditService::findSceneOrThrow(int32_t id) const {
    auto scene = project.findScene(id);
    if (!scene) throw System::makeException("Edit::EditService::findSceneOrThrow", "invalid scene index");
    return scene;
}

std::wstring EditService::getSceneName(int32_t id) const {
    auto scene = project.findScene(id);
    return scene ? scene->name : std::wstring();
}

int32_t EditService::findSceneByName(const std::wstring& name) const {
    for (const auto& [id, scene] : project.scenes)
        if (scene->name == name) return id;
    return -1;
}

void EditService::logCurrentScene(const char* place, const wchar_t* what) {
    System::Log::infoW(place, L"set current scnene%s [%s](%d)", what, currentScene->name.c_str(), currentScene->id);
}

void EditService::runProjectHandlers(Event::EventHandlerList<>& list) {
    try {
        list.notify();
    } catch (...) {
        // a failing plug-in handler ends the list; the load or save goes on
    }
}

// ---- scenes ----

void EditService::setCurrentScene(int32_t id) {
    // No pre-load may still read the old display's sources, and their scene frames are stale now.
    if (const auto& drop = UpdateSection::renderHooks().dropSceneFrames) drop();
    project.displaySceneId = id;
    currentScene = project.getOrCreateScene(id);
    if (auto* undo = undoService()) undo->setHistory(&currentScene->undoHistory);
}

void EditService::updateScene(int32_t id) {
    UpdateSection section(*this);
    section.sceneChanged = 1;
    section.sceneId = id;
    setCurrentScene(id);
    logCurrentScene("Edit::EditService::updateScene");
}

bool EditService::createScene(const std::wstring& name, int32_t width, int32_t height, int32_t videoRate,
                              int32_t videoScale, int32_t audioRate, const System::RGBA& background,
                              int32_t insertBefore) {
    Dialog::SceneDialog dialog;
    dialog.values = {name, width, height, videoRate, videoScale, audioRate, background, L"", 0, 0, 1};
    if (!dialog.show(L"シーンを作成")) return false;
    const int32_t id = project.getNewSceneId();
    UpdateSection section(*this);
    section.sceneChanged = 1;
    section.sceneId = id;
    setCurrentScene(id);
    storeValues(*currentScene, dialog.values, true);
    project.insertSceneOrderBefore(*currentScene, project.findScene(insertBefore).get());
    logCurrentScene("Edit::EditService::createScene", L" (create)");
    markModified();
    return true;
}

bool EditService::createNewScene(int32_t insertBefore) {
    const Scene& shown = *currentScene;
    return createScene(Scene::getDefaultName(project.getNewSceneId()), shown.width, shown.height, shown.videoRate,
                       shown.videoScale, shown.audioRate, shown.background, insertBefore);
}

void EditService::renameScene(int32_t id) {
    auto scene = project.findScene(id);
    if (!scene) return;
    Dialog::InputStringDialog dialog;
    dialog.text = scene->name;
    if (!dialog.show(L"シーン名を変更")) return;
    UpdateSection section(*this);
    section.sceneChanged = 1;
    section.sceneId = project.displaySceneId;
    scene->name = dialog.text;
    System::Log::infoW("Edit::EditService::renameScene", L"update scnene name [%s](%d)", scene->name.c_str(), id);
    markModified();
}

void EditService::settingScene(int32_t id, const SceneValues& values) {
    auto scene = project.findScene(id);
    if (!scene) return;
    Dialog::SceneDialog dialog;
    dialog.values = values;
    if (!dialog.show(L"シーンの設定")) return;
    UpdateSection section(*this);
    section.sceneChanged = 1;
    section.sceneId = project.displaySceneId;
    storeValues(*scene, dialog.values, true);
    System::Log::infoW("Edit::EditService::settingScene", L"update scnene setting [%s](%d)", scene->name.c_str(), id);
    markModified();
}

void EditService::duplicateScene(int32_t id) {
    auto source = project.findScene(id);
    if (!source) return;
    Dialog::InputStringDialog dialog;
    if (!dialog.show(L"シーンを複製")) return;
    UpdateSection section(*this);
    section.sceneChanged = 1;
    section.sceneId = project.displaySceneId;
    const int32_t newId = project.getNewSceneId();
    auto scene = project.getOrCreateScene(newId);
    if (newId != 0) {
        // The copy follows its source in the display order.
        const int32_t n = source->displayOrder;
        for (auto& [otherId, other] : project.scenes)
            if (otherId != 0 && other->displayOrder > n) ++other->displayOrder;
        scene->displayOrder = n + 1;
    }
    scene->copyFrom(*source);
    scene->name = dialog.text;
    System::Log::infoW("Edit::EditService::duplicateScene", L"duplicate scnene [%s]", scene->name.c_str());
    markModified();
}

void EditService::deleteScene(int32_t id) {
    if (id == 0) return;
    auto doomed = project.findScene(id);
    // Asked also when the scene to delete holds objects, though the displayed one is empty:
    // a deleted scene cannot be undone.
    if (currentScene->lastFrame > 0 || (doomed && doomed->lastFrame > 0)) {
        const wchar_t* text = id == project.displaySceneId ? L"現在のシーンを削除しますか？" : L"シーンを削除しますか？";
        if (Dialog::askQuestion(text, MB_OKCANCEL | MB_DEFBUTTON2) != IDOK) return;
    }
    System::Log::info("Edit::EditService::deleteScene", "delete scnene (%d)", id);
    UpdateSection section(*this);
    section.sceneChanged = 1;
    section.sceneId = project.displaySceneId;
    if (id == project.displaySceneId) {
        std::vector<std::shared_ptr<Scene>> list = project.getSortedSceneList();
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s->id == id; });
        if (it != list.end() && list.size() > 1) {
            const auto& next = it + 1 != list.end() ? *(it + 1) : *(it - 1);
            section.sceneId = next->id;
            setCurrentScene(next->id);
            logCurrentScene("Edit::EditService::updateScene");
        }
    }
    project.deleteScene(id);
    markModified();
}

void EditService::copyScene(int32_t id) {
    auto scene = project.findScene(id);
    if (!scene) return;
    System::Log::info("Edit::EditService::copyScene", "copy scnene (%d)", id);
    project.copiedScene = scene;
}

std::shared_ptr<Scene> EditService::getCopiedScene() const {
    if (!project.copiedScene) return {};
    return project.findScene(project.copiedScene->id);
}

void EditService::pasteScene(int32_t insertBefore) {
    auto source = getCopiedScene();
    if (!source) return;
    UpdateSection section(*this);
    const int32_t id = project.getNewSceneId();
    auto scene = project.getOrCreateScene(id);
    scene->copyFrom(*source);
    scene->name = source->name;
    project.insertSceneOrderBefore(*scene, project.findScene(insertBefore).get());
    section.sceneChanged = 1;
    section.sceneId = id;
    setCurrentScene(id);
    logCurrentScene("Edit::EditService::pasteScene");
    System::Log::infoW("Edit::EditService::pasteScene", L"paste scnene [%s](%d)", scene->name.c_str(), id);
    markModified();
}

bool EditService::loadScene(const std::wstring& path, int32_t insertBefore) {
    UpdateSection section(*this);
    const int32_t id = project.getNewSceneId();
    auto scene = project.getOrCreateScene(id);
    try {
        project.loadSceneFile(path, *scene);
        project.insertSceneOrderBefore(*scene, project.findScene(insertBefore).get());
    } catch (const std::exception&) {
        project.deleteScene(id);
        Dialog::postError(L"シーンの読み込みに失敗しました");
        return false;
    }
    section.sceneChanged = 1;
    section.sceneId = id;
    setCurrentScene(id);
    logCurrentScene("Edit::EditService::loadScene");
    System::Log::infoW("Edit::EditService::loadScene", L"load scene [%s](%d)", scene->name.c_str(), id);
    markModified();
    return true;
}

bool EditService::saveScene(int32_t id) {
    auto scene = project.findScene(id);
    if (!scene) return false;
    std::wstring path = System::FileName::expanded(scene->name + L".scene");
    if (!Dialog::selectSaveFile(path, System::Table::kSceneFilter)) return false;
    try {
        project.saveSceneFile(path, *scene);
    } catch (const std::exception&) {
        Dialog::postError(L"シーンの保存に失敗しました");
        return false;
    }
    System::Log::infoW("Edit::EditService::saveScene", L"save scene [%s](%d)", scene->name.c_str(), id);
    return true;
}

void EditService::updateSceneSetting(const std::wstring& path) {
    auto* registry = System::Singleton<Effect::EffectService>::instance();
    if (!registry || registry->getInputEffectName(path) != L"動画ファイル") return;
    const Effect::EffectService::MediaProbe media = Effect::EffectService::probeMedia(path);
    if (!media.opened) return;
    UpdateSection section(*this);
    section.sceneChanged = 1;
    section.sceneId = currentScene->id;
    Scene& scene = *currentScene;
    bool tooLarge = false;
    if (media.hasVideo && media.videoRate > 0 && media.videoScale > 0 && media.width > 0 && media.height > 0) {
        scene.videoRate = media.videoRate, scene.videoScale = media.videoScale;
        // A movie whose frame is larger than a scene may be leaves the scene's size as it was,
        // and the user who dropped it is told so.
        if (media.width <= Scene::kMaxSize && media.height <= Scene::kMaxSize &&
            int64_t(media.width) * media.height <= Scene::kMaxPixels)
            scene.width = media.width, scene.height = media.height;
        else
            tooLarge = true;
    }
    if (media.hasAudio && media.audioRate > 0) scene.audioRate = media.audioRate;
    section.close();
    markModified();
    System::Log::info("Edit::EditService::updateSceneSetting", "update scnene setting");
    if (tooLarge) {
        System::Log::warnW("Edit::EditService::updateSceneSetting", L"scene size kept. %s=%dx%d (largest %lld pixels)",
                           path.c_str(), media.width, media.height, static_cast<long long>(Scene::kMaxPixels));
        Dialog::postError(L"動画のサイズ(%dx%d)がシーンの上限(8192x8192ピクセル)を超えるため、シーンのサイズは変更しませんでした\n%s",
                          media.width, media.height, path.c_str());
    }
}

bool EditService::createSceneFromTboFile(const std::wstring& path) {
    UpdateSection section(*this);
    const int32_t id = project.getNewSceneId();
    auto scene = project.getOrCreateScene(id);
    try {
        ProjectConvert::loadSceneFromTbo(*scene, path);
        section.sceneChanged = 1;
        section.sceneId = id;
        setCurrentScene(id);
        logCurrentScene("Edit::EditService::updateScene");
    } catch (const std::exception&) {
        project.deleteScene(id);
        Dialog::postError(L"シーンの読み込みに失敗しました");
        return false;
    }
    section.close();
    markModified();
    return true;
}

// ---- projects ----

bool EditService::createProject(int32_t width, int32_t height, int32_t videoRate, int32_t videoScale,
                                int32_t audioRate, const System::RGBA& background) {
    Dialog::SceneDialog dialog;
    dialog.values = {Scene::getDefaultName(0), width, height, videoRate, videoScale, audioRate, background, L"", 0, 0, 1};
    dialog.withName = false;  // a new project's first scene keeps its default name
    if (!dialog.show(L"プロジェクトを新規作成")) return false;
    clearProject();
    System::Log::info("Edit::EditService::createProject", "create project file");
    UpdateSection section(*this);
    section.sceneChanged = 1;
    section.sceneId = 0;
    setCurrentScene(0);
    logCurrentScene("Edit::EditService::createProject");
    storeValues(*currentScene, dialog.values, false);
    startBackupTimer();
    return true;
}

void EditService::clearProject() {
    setRecoverableBackup({});  // a restored project that goes is no longer offered
    stampedPath_.clear();
    stamp_.reset();
    UpdateSection section(*this);
    if (auto* undo = undoService()) undo->setModified(false);
    copiedObjects.clear();
    copiedObjectList = ObjectList();
    project.clear();
    if (auto* events = eventService()) runProjectHandlers(events->projectLoaded);
    section.sceneChanged = 1;
    section.sceneId = 0;
    setCurrentScene(0);
    logCurrentScene("Edit::EditService::clearProject");
}

bool EditService::loadProject(const std::wstring& path, bool askSave, bool adoptPath, bool asBackup) {
    const std::wstring expanded = System::FileName::expanded(path);
    if (GetFileAttributesW(expanded.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Dialog::showError(L"指定のファイルが存在しません");
        return false;
    }
    if (askSave && !confirmSaveProject()) return false;

    // Read into a project of its own first: a file that cannot be read leaves the open
    // project, its path and the recent list as they were.
    System::Log::infoW("Edit::EditService::loadProject", L"load project file : %s", path.c_str());
    System::UserInterface::setProgress(L"Loading...");
    Project loaded;
    LoadReport::Held held;  // the load's report waits for the media files' paths to settle
    // Taken before the file is read: a change made while it is read is found at the next save.
    const std::optional<DiskStamp> stamp = diskStamp(expanded);
    try {
        loaded.loadProjectFile(expanded);
    } catch (const std::exception& e) {
        // The box names no reason: the log keeps it (the export tool shows it).
        System::Log::error("Edit::EditService::loadProject", "project file load failed\n%s", e.what());
        System::UserInterface::setProgress(L"");
        Dialog::postError(L"プロジェクトの読み込みに失敗しました");
        return false;
    }
    // The question about moved file paths is asked before the model lock is taken: renders
    // must not wait on a box.
    if (!asBackup && adoptPath) {
        const std::wstring stored = loaded.path;
        if (!fileNamePart(stored).empty() && _wcsicmp(stored.c_str(), expanded.c_str()) != 0)
            loaded.updateEffectItemFilePath(expanded, stored);
        loaded.path = expanded;
    }
    for (const auto& scene : loaded.getSortedSceneList()) {
        LoadReport::checkMediaFiles(*scene, held.problems);
        LoadReport::checkSceneNumbers(*scene, [&](int32_t id) { return loaded.findScene(id) != nullptr; }, held.problems);
    }
    held.report();
    clearProject();
    System::UserInterface::setProgress(L"Loading...");

    stampedPath_ = expanded;
    stamp_ = stamp;
    UpdateSection section(*this);
    project.path = std::move(loaded.path);
    project.displaySceneId = loaded.displaySceneId;
    project.previewSceneId = loaded.previewSceneId;
    project.scenes = std::move(loaded.scenes);
    project.pluginData = std::move(loaded.pluginData);
    if (asBackup) project.path = System::FileName::expanded(System::FileName::getDirectoryName(project.path) + L"\\");
    if (auto* events = eventService()) runProjectHandlers(events->projectLoaded);
    section.sceneChanged = 1;
    section.sceneId = project.displaySceneId;
    setCurrentScene(project.displaySceneId);
    logCurrentScene("Edit::EditService::loadProject");
    System::UserInterface::setProgress(L"");
    if (!asBackup) projectHistory.add(project.path);
    return true;
}

bool EditService::saveProject(const std::wstring& path, bool quiet) {
    // Backups and the restart and resume files are the program's own: nothing to check or ask.
    if (!quiet && !mayReplace(path)) return false;
    return writeProject(path, quiet);
}

std::optional<EditService::DiskStamp> EditService::diskStamp(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return DiskStamp{uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow,
                     uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime};
}

bool EditService::mayReplace(const std::wstring& path) {
    const std::wstring target = System::FileName::expanded(path);
    if (std::wstring reason = saveCheck_ ? saveCheck_(project, target) : std::wstring(); !reason.empty()) {
        System::Log::warnW("Edit::EditService::saveProject", L"save project file refused : %s\n%s", target.c_str(),
                           reason.c_str());
        postSaveFailure(target, reason);
        return false;
    }
    // Another editor saved over the file since this one read or wrote it: writing now would undo
    // that save without a word. A file gone meanwhile loses nothing.
    if (!stamp_ || _wcsicmp(target.c_str(), stampedPath_.c_str()) != 0) return true;
    const std::optional<DiskStamp> now = diskStamp(target);
    if (!now || *now == *stamp_) return true;
    System::Log::warnW("Edit::EditService::saveProject", L"project file changed on the disk : %s", target.c_str());
    const std::wstring question =
        target + L"\n\n" +
        Translate::messageText(L"このファイルは読み込んだ後(または前回の保存の後)に他のプログラムで変更されています\n"
                               L"上書きするとその変更は失われます。上書き保存しますか？");
    return Dialog::askQuestion(question.c_str(), MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

bool EditService::writeProject(const std::wstring& path, bool quiet) {
    System::Log::infoW("Edit::EditService::saveProject", L"save project file : %s", path.c_str());
    if (!quiet) System::UserInterface::setProgress(L"Saving...");
    if (auto* events = eventService()) runProjectHandlers(events->projectSaving);
    const std::wstring target = System::FileName::expanded(path);
    try {
        project.saveProjectFile(path);
    } catch (const std::exception& e) {
        if (!quiet) System::UserInterface::setProgress(L"");
        postSaveFailure(target, System::fromAnsi(e.what()));
        return false;
    }
    if (quiet) return true;
    stampedPath_ = target;
    stamp_ = diskStamp(target);
    setRecoverableBackup({});  // saved: the file holds it now
    if (auto* undo = undoService()) undo->setModified(false);
    System::UserInterface::setProgress(L"");
    projectHistory.add(project.path);
    return true;
}

bool EditService::saveProjectAs() {
    std::wstring path = project.path;
    if (!Dialog::selectSaveFile(path, System::Table::kProjectFilter)) return false;
    // Checked before the project takes the new name: a refused save leaves the project as it was.
    if (!mayReplace(path)) return false;
    if (path != project.path) {
        UpdateSection section(*this);
        section.sceneChanged = 1;
        section.sceneId = project.displaySceneId;
        project.path = System::FileName::expanded(path);
    }
    return writeProject(path, false);
}

bool EditService::overwriteProject() {
    if (!fileNamePart(project.path).empty()) return saveProject(project.path, false);
    return saveProjectAs();
}

// Scene changes keep no undo step, so nothing else tells the project it differs from its file.
void EditService::markModified() {
    if (auto* undo = undoService()) undo->setModified(true);
}

bool EditService::confirmSaveProject() {
    auto* undo = undoService();
    if (restarting || !undo || !undo->isModified()) return true;
    switch (Dialog::askQuestion(L"現在の編集データは更新されています\nプロジェクトを保存しますか？",
                                MB_YESNOCANCEL | MB_DEFBUTTON3)) {
    case IDYES: return overwriteProject();
    case IDNO: return true;
    default: return false;
    }
}

void EditService::startBackupTimer() {
    backupHistory.startTimer(settings_.autoBackup, settings_.autoBackupInterval, settings_.autoBackupFileMax);
}

}  // namespace Edit
