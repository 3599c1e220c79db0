#include "project/EditService.h"

#include "core/Exception.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"

namespace Edit {

bool restarting = false;
bool recovering = false;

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
    auto* service = System::Singleton<Setting::SettingService>::instance();
    config_.load(service ? &service->userSetting() : nullptr);

    UpdateSection section(*this);
    setCurrentScene(0);
}

EditService::~EditService() {
    currentScene.reset();
    if (auto* undo = System::Singleton<Undo::UndoService>::instance()) undo->setHistory(nullptr);
}

void EditService::setCurrentScene(int32_t id) {
    project.displaySceneId = id;
    currentScene = project.getOrCreateScene(id);
    if (auto* undo = System::Singleton<Undo::UndoService>::instance()) undo->setHistory(&currentScene->undoHistory);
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

}  // namespace Edit
