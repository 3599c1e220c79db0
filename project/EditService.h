#pragma once
// The edit service: owner of the project, the model lock and the recovery files.
// First form: the process-wide restart and recovery flags, the "Edit" settings group and the
// scene names of the project.
#include <cstdint>
#include <map>
#include <string>

#include "core/Config.h"
#include "project/FileHistory.h"

namespace Edit {

// Set by restartApplication after it saved the restart project and posted WM_QUIT.
extern bool restarting;
// Set when an exception escaped the message loop or recovery was requested.
extern bool recovering;

class EditService {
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
    EditService(const EditService&) = delete;
    EditService& operator=(const EditService&) = delete;

    Settings& settings() { return settings_; }

    void clearBackupTimer() {}
    void applicationRecovery() {}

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
        virtual void loadProject(const std::wstring& path, bool adoptPath) = 0;
        virtual void clearProject() = 0;
    };
    // Chooses the project shown at start: the recovered one (when the user wants it), the
    // restart file, the command line's project, the resume file, or a cleared project.
    static void restoreStartupProject(StartupTarget& target, CommandLine& options, int32_t editResume);

    static constexpr const wchar_t* kRecoverFile = L"%AppData%\\recover.kvp2";
    static constexpr const wchar_t* kRestartFile = L"%AppData%\\restart.kvp2";
    static constexpr const wchar_t* kResumeFile = L"%AppData%\\resume.kvp2";

    // The scene's name, or an empty text when the project has no such scene.
    std::wstring getSceneName(int32_t id) const {
        auto it = sceneNames.find(id);
        return it == sceneNames.end() ? std::wstring() : it->second;
    }
    // The id of the scene of that name, or -1.
    int32_t findSceneByName(const std::wstring& name) const {
        for (const auto& [id, sceneName] : sceneNames)
            if (sceneName == name) return id;
        return -1;
    }
    bool hasScene(int32_t id) const { return sceneNames.count(id) != 0; }

    // The scenes of the open project by id (the project model replaces this table).
    std::map<int32_t, std::wstring> sceneNames;

private:
    Settings settings_;
    System::Config config_{"Edit"};  // after settings_: stores them when the service goes
};

}  // namespace Edit
