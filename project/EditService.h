#pragma once
// The edit service: owner of the project, the displayed scene, the model lock and the recovery
// files. This form: the restart and recovery flags, the "Edit" settings group, the project
// with its displayed scene and the model lock that update and read sections take.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/Config.h"
#include "project/Project.h"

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
    ~EditService();
    EditService(const EditService&) = delete;
    EditService& operator=(const EditService&) = delete;

    Settings& settings() { return settings_; }

    void clearBackupTimer() {}
    void applicationRecovery() {}

    // The scene's name, or an empty text when the project has no such scene.
    std::wstring getSceneName(int32_t id) const;
    // The id of the scene of that name, or -1.
    int32_t findSceneByName(const std::wstring& name) const;
    bool hasScene(int32_t id) const { return project.findScene(id) != nullptr; }
    // The scene with that id; throws "invalid scene index".
    std::shared_ptr<Scene> findSceneOrThrow(int32_t id) const;

    // Makes a scene the displayed one (created when missing); the undo service follows it.
    // Called inside an update section.
    void setCurrentScene(int32_t id);
    SRWLOCK* modelLock() { return &modelLock_; }

private:
    Settings settings_;
    System::Config config_{"Edit"};  // after settings_: stores them when the service goes

public:
    Project project;
    std::shared_ptr<Scene> currentScene;  // always the scene of project.displaySceneId

private:
    SRWLOCK modelLock_ = SRWLOCK_INIT;
};

}  // namespace Edit
