#pragma once
// The edit service: owner of the open project and its displayed scene, the model lock, the
// scene and object clipboards, the recent-project and backup lists and the "Edit" settings.
// It creates, opens, saves and clears projects, runs the scene operations, keeps the
// selection and focus, and at start and end of the program restores and keeps the project of
// a crashed, restarted or resumed run.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "project/FileHistory.h"
#include "project/ObjectList.h"
#include "project/Project.h"

namespace Window {
class BaseMenu;
}

namespace Edit {

class Object;

// Set by restartApplication once the restart project was saved; the program then starts
// itself again with "-restart".
extern bool restarting;
// Set when an exception is ending the program; stops automatic backups and the resume save.
extern bool recovering;

// The settings of a scene that the scene dialog shows and edits.
struct SceneValues {
    std::wstring name;
    int32_t width = 1920, height = 1080;
    int32_t videoRate = 30, videoScale = 1;
    int32_t audioRate = 44100;
    System::RGBA background{0, 0, 0, 0};
    std::wstring outputFile;
    int32_t outputWidth = 0, outputHeight = 0;
    uint8_t outputAudio = 1;
};

// The scenes of a list that the predicate accepts, in the same order.
std::vector<std::shared_ptr<Scene>> filterSceneList(const std::vector<std::shared_ptr<Scene>>& scenes,
                                                    const std::function<bool(const Scene&)>& predicate);

class EditService : public Event::EventInstance {
public:
    // The "Edit" settings of the service (the section also holds the project defaults).
    struct Settings {
        int32_t editResume = 0;
        int32_t autoBackup = 0, autoBackupInterval = 0, autoBackupFileMax = 0, historyFileMax = 0;
        int32_t cursorFrameMoveSnap = 0, layerObjectMoveSnap = 0, anchorObjectMoveSnap = 0;
        int32_t singleClickFocusLayerObject = 0, singleClickFocusAnchorObject = 0;
        int32_t clickLayerObjectSelectGroup = 0, clickAnchorObjectSelectGroup = 0;
        int32_t displayObjectMovePoint = 0, displayObjectCenterAnchor = 0, mouseHoverHideOtherAnchor = 0;
        int32_t moveStartEndWithRelatedObject = 0, addSectionSplitByCursorFrame = 0, fixedMovieTimeRange = 0;
        int32_t moveFrameSelectRangeMode = 0, moveFrameFollowFocusObject = 0;
        std::wstring customMoveFrameA, customMoveFrameB, customMoveFrameC, customMoveFrameD;
        std::wstring outputCompleteSoundFile;
        int32_t altLeftClickToRightClick = 0, adjustSceneByDropFile = 0;
        int32_t mediaMoveDelta = 0, mediaZoomDelta = 0, mediaRotateDelta = 0;
    };

    EditService();
    ~EditService();
    EditService(const EditService&) = delete;
    EditService& operator=(const EditService&) = delete;

    Settings& settings() { return settings_; }
    SRWLOCK* modelLock() { return &modelLock_; }

    // The scene's name, or an empty text when the project has no such scene.
    std::wstring getSceneName(int32_t id) const;
    // The id of the scene of that name, or -1.
    int32_t findSceneByName(const std::wstring& name) const;
    bool hasScene(int32_t id) const { return project.findScene(id) != nullptr; }
    // The scene with that id; throws "invalid scene index".
    std::shared_ptr<Scene> findSceneOrThrow(int32_t id) const;

    // Scenes. setCurrentScene is the inner step, called inside an update section.
    void setCurrentScene(int32_t id);
    void updateScene(int32_t id);
    bool createScene(const std::wstring& name, int32_t width, int32_t height, int32_t videoRate, int32_t videoScale,
                     int32_t audioRate, const System::RGBA& background, int32_t insertBefore);
    bool createNewScene(int32_t insertBefore);
    void renameScene(int32_t id);
    void settingScene(int32_t id, const SceneValues& values);
    void duplicateScene(int32_t id);
    void deleteScene(int32_t id);
    void copyScene(int32_t id);
    void pasteScene(int32_t insertBefore);
    bool loadScene(const std::wstring& path, int32_t insertBefore);
    bool saveScene(int32_t id);
    std::shared_ptr<Scene> getCopiedScene() const;
    // A new scene from a legacy object file; false (and no new scene) when it cannot be read.
    bool createSceneFromTboFile(const std::wstring& path);
    // Takes the size and rates of the current scene from a dropped video file; the change
    // cannot be undone. Nothing happens for other files or a file that does not open.
    void updateSceneSetting(const std::wstring& path);
    // The popup menu of a scene; anchor is the scene before which new scenes go, or negative
    // for a menu without copy and paste.
    void appendSceneMenu(const std::shared_ptr<Scene>& scene, Window::BaseMenu& menu, int32_t anchor);
    // The scenes an item that refers to a scene may choose, in display order: all but the root
    // and the displayed scene.
    std::vector<std::shared_ptr<Scene>> getSceneChoiceList() const;

    // Projects.
    bool createProject(int32_t width, int32_t height, int32_t videoRate, int32_t videoScale, int32_t audioRate,
                       const System::RGBA& background);
    // False when the file is missing or cannot be read (the open project then stays as it
    // was) or the save question was cancelled.
    bool loadProject(const std::wstring& path, bool askSave, bool adoptPath, bool asBackup);
    // Quiet saves (backups, restart and resume files) leave the modified flag, the footer and
    // the recent list alone.
    bool saveProject(const std::wstring& path, bool quiet);
    bool saveProjectAs();
    bool overwriteProject();
    void clearProject();
    // True when the caller may go on discarding the open project.
    bool confirmSaveProject();
    // Marks the project as differing from its file, for changes that keep no undo step (scene
    // settings, a restored project).
    static void markModified();
    // Why the project must not be saved at a path, naming the file; empty when it may. Start-up
    // sets the export's own rule here, so that saves and exports never write over what the
    // project reads or what the user made read-only.
    using SaveCheck = std::function<std::wstring(const Project& project, const std::wstring& path)>;
    void setSaveCheck(SaveCheck check) { saveCheck_ = std::move(check); }

    // Selection, focus and cursor.
    bool selectObject(const std::shared_ptr<Object>& object, bool notify);
    void setClickObject(const std::shared_ptr<Object>& object);
    void clearSelection(bool notify);
    void clickObject(const void* control, const std::shared_ptr<Object>& object, bool withGroup);
    void toggleSelectObject(const void* control);
    void setFocusObject(const std::shared_ptr<Object>& object);
    // Sets the displayed scene's cursor (clamped to the scene) and may move the focus along.
    void setCursorFrame(int32_t frame);
    // Makes the layer (clamped to the layer records) the current one; false when it already was.
    bool setCurrentLayer(int32_t layer);
    // Moves the cursor by a custom move text ("5f", "1.5" seconds), direction times.
    void parseFrameText(const std::wstring& text, int32_t direction);
    void appendObjectEditMenu(Window::BaseMenu& menu);
    void appendObjectGroupMenu(Window::BaseMenu& menu);
    void adjustTargetLayerRange();

    // The object the setting window shows and its section number, published by the window for
    // the render thread, which reads this copy rather than the window's own fields.
    struct SettingView {
        std::shared_ptr<Object> object;
        int32_t section = 0;
    };
    void publishSettingView(SettingView view);
    SettingView settingView() const;

    // The command line: code 1 the project path, 2 the restart option, 3 the mark of a
    // project restored from the recovery file (added by start-up itself).
    enum CommandLineCode : int32_t { kCommandProject = 1, kCommandRestart = 2, kCommandRestored = 3 };
    using CommandLine = std::map<int32_t, std::wstring>;
    static CommandLine parseCommandLine();
    static CommandLine parseCommandLine(const wchar_t* commandLine);

    // What the start-up restore does to the project: the service itself, or a recorder.
    class StartupTarget {
    public:
        virtual ~StartupTarget() = default;
        // The recovery question; true when the user wants the crashed project back.
        virtual bool askRecover() = 0;
        // True when the file was read.
        virtual bool loadProject(const std::wstring& path, bool adoptPath) = 0;
        virtual void clearProject() = 0;
        // The project differs from any file the user saved: the title shows it, exit asks.
        virtual void markModified() = 0;
        // The restored file stays recoverable until the project is saved or replaced.
        virtual void keepRecoverable(const std::wstring&) {}
    };
    // Chooses the project shown at start: the recovered one (when the user wants it), else the
    // automatic backup left by a run that never closed (offered with the same question), the
    // restart file, the command line's project, the resume file, or a cleared project. A
    // recovered or restarted project is marked modified: it lives only in a file of the
    // program's own until the user saves it.
    static void restoreStartupProject(StartupTarget& target, CommandLine& options, int32_t editResume,
                                      const std::wstring& unclosedRunBackup = {});
    // When the last run never closed (it was killed, or the system went down) and no other run
    // holds the running mark: its newest automatic backup, or without one the backup that run
    // restored and never saved, when that is newer than the project file it was made of. Empty
    // otherwise.
    std::wstring backupOfUnclosedRun() const;

    void applicationBegin();
    void applicationEnd();
    // Writes the exception backup and copies it to the recovery file.
    void applicationRecovery();
    // Saves the restart file and ends the message loop (event command 13).
    void restartApplication();
    void startBackupTimer();
    void clearBackupTimer() { backupHistory.stopTimer(); }

    static constexpr const wchar_t* kRecoverFile = L"%AppData%\\recover.kvp2";
    static constexpr const wchar_t* kRestartFile = L"%AppData%\\restart.kvp2";
    static constexpr const wchar_t* kResumeFile = L"%AppData%\\resume.kvp2";
    // Held open while a run goes and deleted when it closes: found unheld at start, it tells of a
    // run that ended without closing; its time is that run's start.
    static constexpr const wchar_t* kRunningFile = L"%AppData%\\running.lock";

private:
    Settings settings_;
    System::Config config_{"Edit"};  // after settings_: stores them when the service goes

public:
    Project project;
    std::vector<std::shared_ptr<Object>> copiedObjects;  // the object clipboard
    ObjectList copiedObjectList;
    ProjectHistory projectHistory;
    BackupHistory backupHistory;
    std::shared_ptr<Scene> currentScene;  // always the scene of project.displaySceneId

private:
    void runProjectHandlers(Event::EventHandlerList<>& list);
    void logCurrentScene(const char* place, const wchar_t* what = L"");
    // Whether a save the user asked for may replace the file at the path: refused with a message
    // when the save check refuses it, asked when another program changed the file since this
    // editor read or wrote it.
    bool mayReplace(const std::wstring& path);
    bool writeProject(const std::wstring& path, bool quiet);

    // What tells that the project file changed on the disk: its size and last write time.
    struct DiskStamp {
        uint64_t size = 0, written = 0;
        bool operator==(const DiskStamp&) const = default;
    };
    static std::optional<DiskStamp> diskStamp(const std::wstring& path);
    SaveCheck saveCheck_;
    std::wstring stampedPath_;  // the project file as this editor last read or wrote it
    std::optional<DiskStamp> stamp_;

    SRWLOCK modelLock_ = SRWLOCK_INIT;
    mutable SRWLOCK settingViewLock_ = SRWLOCK_INIT;
    SettingView settingView_;
};

}  // namespace Edit
