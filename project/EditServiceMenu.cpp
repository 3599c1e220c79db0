// The edit service's selection, focus and cursor moves, and the popup menus of objects and
// scenes (as menu data the window framework shows).
#include <windows.h>

#include <algorithm>
#include <climits>

#include "core/GlobalTables.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectItem.h"
#include "effect/EffectItemInteger.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/FrameRate.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "core/BaseMenu.h"
#include "core/Dialog.h"
#include "core/WindowMouseService.h"

namespace Edit {
namespace {

// Works on the current scene, which must be set before these operations are called: they change
// its state first and then send the matching event if an event service exists. Clicks also go
// through the mouse service, where one control claims the selection with a marker. clickObject
// makes that claim, and toggleSelectObject reads it to decide whether the selection stays, loses
// one object or is cleared. Cursor moves can pass on to the focus. Menu entries run object
// commands or the service's scene operations when chosen, while the published setting view stands
// apart under a lock of its own.
bool controlKeyDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// The result may be null, so callers test it and then behave as if no mouse state existed.
Window::WindowMouseService* mouse() { return System::Singleton<Window::WindowMouseService>::instance(); }

}  // namespace

// True means that the object was not selected before the call. The scene may still have left it
// out because of a locked layer, and the event is sent in that case too.
bool EditService::selectObject(const std::shared_ptr<Object>& object, bool notify) {
    if (object->selected) return false;
    currentScene->selectObject(object);  // objects of locked layers stay out
    if (notify)
        if (auto* events = eventService()) events->selectionChanged.notify();
    return true;
}

// Remembers which selected object was pressed with Ctrl held, so that toggleSelectObject can take
// just that one out. Nothing is stored for an unselected object or while the mouse service is
// selecting.
void EditService::setClickObject(const std::shared_ptr<Object>& object) {
    Window::WindowMouseService* m = mouse();
    if (object->selected && controlKeyDown() && !(m && m->selecting)) currentScene->selection.clickObject = object.get();
}

// An already empty selection returns early and sends no event. The derived values of the selection
// are reset together with the list, so none of them describes objects that are gone.
void EditService::clearSelection(bool notify) {
    Scene::Selection& selection = currentScene->selection;
    if (selection.objects.empty()) return;
    selection.clickObject = nullptr;
    selection.controlsLayers = 0;
    selection.maxLayer = 0;
    // The flags must be reset while the list still holds the objects; selectObject would otherwise
    // refuse them later as already selected.
    for (const auto& object : selection.objects) object->selected = 0;
    selection.objects.clear();
    if (notify)
        if (auto* events = eventService()) events->selectionChanged.notify();
}

void EditService::clickObject(const void* control, const std::shared_ptr<Object>& object, bool withGroup) {
    if (withGroup) {
        if (!currentScene->selectObjectWithGroup(object)) return;
        if (auto* events = eventService()) events->selectionChanged.notify();
    } else if (!selectObject(object, true)) {
        return;
    }
    // An existing claim is left alone, so the first control to claim the selection keeps it.
    if (Window::WindowMouseService* m = mouse(); m && !m->selectControl) m->claimSelection(control, m->kClaimControlKey);
}

// Settles what happens to an existing selection. With Ctrl it removes the remembered object unless
// the mouse moved during the press, and a selection claimed with the Ctrl marker then stays.
// Otherwise a pending drag keeps the selection, and without one it is cleared.
void EditService::toggleSelectObject(const void* control) {
    Scene::Selection& selection = currentScene->selection;
    if (selection.objects.empty()) return;
    Window::WindowMouseService* m = mouse();
    if (controlKeyDown()) {
        if (!(m && m->movedDuringPress)) {
            auto it = std::find_if(selection.objects.begin(), selection.objects.end(),
                                   [&](const auto& o) { return o.get() == selection.clickObject; });
            // The temporary copy holds its own reference, because the call takes the object out of
            // the very list that the iterator points into.
            if (it != selection.objects.end()) currentScene->unselectObject(std::shared_ptr<Object>(*it));
            if (auto* events = eventService()) events->selectionChanged.notify();
        }
        if (!m) return;
        if (!m->selectControl) {
            m->claimSelection(control, m->kClaimControlKey);
            return;
        }
        // A claim made with another marker falls through to the rules for a click without Ctrl.
        if (m->selectMarker == m->kClaimControlKey) return;
    }
    if (!(m && m->pendingDrag)) {
        clearSelection(true);
    } else if (!m->selectControl) {
        // The first call during a pending drag claims the selection for it; later calls find the
        // drag marker and leave the selection as it is.
        m->claimSelection(control, m->kClaimDrag);
    } else if (m->selectMarker != m->kClaimDrag) {
        clearSelection(true);
    }
}

// Setting the same object again sends no event, so listeners hear of real changes only. A null
// object removes the focus.
void EditService::setFocusObject(const std::shared_ptr<Object>& object) {
    if (currentScene->focus == object) return;
    currentScene->focus = object;
    if (auto* events = eventService()) events->focusObjectChanged.notify(object);
}

void EditService::setCursorFrame(int32_t frame) {
    Scene& scene = *currentScene;
    // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With lastFrame 299, frame 500 becomes 299; with lastFrame -1 the result is 0.
    scene.cursorFrame = std::clamp(frame, 0, std::max(scene.lastFrame, 0));
    if (auto* events = eventService()) events->cursorFrameChanged.notify(scene.cursorFrame);
    // The focus follows the cursor only along its own layer, once the cursor left its object.
    const auto& focus = scene.focus;
    if (!settings_.moveFrameFollowFocusObject || !focus) return;
    // Both ends belong to the object: one from 10 to 19 still holds the cursor at frame 19.
    if (focus->start <= scene.cursorFrame && scene.cursorFrame <= focus->end) return;
    // An object that starts after the cursor is not taken, so over a gap the focus stays where it
    // was.
    auto under = scene.getLayerObjectList(focus->layer).lowerBoundObject(scene.cursorFrame);
    if (under && under->start <= scene.cursorFrame && under != focus) setFocusObject(under);
}

bool EditService::setCurrentLayer(int32_t layer) {
    Scene& scene = *currentScene;
    // With 100 layers, a request for 150 gives layer 99; if 99 is already current, the call
    // returns false without an event.
    const int32_t n = std::clamp(layer, 0, std::max(0, scene.layerCount() - 1));
    if (n == scene.cursorLayer) return false;
    scene.cursorLayer = n;
    if (auto* events = eventService()) events->cursorLayerChanged.notify(n);
    return true;
}

void EditService::parseFrameText(const std::wstring& text, int32_t direction) {
    int32_t amount = 0;
    if (!parseFrameAmount(text, currentScene->videoRate, currentScene->videoScale, amount)) return;
    // The sum is formed in 64 bits because it can exceed 32: a cursor at 2000000000 moved by as
    // much gives 4000000000, which is cut to INT32_MAX and then to the scene's last frame. A move
    // of 5 with direction -1 takes frame 100 to 95. Text that does not parse leaves the cursor
    // alone.
    int64_t target = int64_t(currentScene->cursorFrame) + int64_t(direction) * amount;
    setCursorFrame(int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
}

void EditService::appendObjectEditMenu(Window::BaseMenu& menu) {
    const Scene& scene = *currentScene;
    // Without a selection the focused object can serve as the target, unless its layer is -1.
    const bool noTarget = scene.selection.objects.empty() && (!scene.focus || scene.focus->layer == -1);
    int cut = menu.insertItem(L"切り取り", [] { EditCommand::cutObject(false); });
    int copy = menu.insertItem(L"コピー", [] { EditCommand::copyObject(); });
    int paste = menu.insertItem(L"貼り付け", [] { EditCommand::pasteObject(); });
    int remove = menu.insertItem(L"削除", [] { EditCommand::deleteObject(); });
    int duplicate = menu.insertItem(L"複製", [] { EditCommand::duplicateObject(); });
    for (int id : {cut, copy, remove, duplicate}) menu.enableItem(id, !noTarget);
    menu.enableItem(paste, !copiedObjects.empty());
}

void EditService::appendObjectGroupMenu(Window::BaseMenu& menu) {
    const Scene& scene = *currentScene;
    const auto& selected = scene.selection.objects;
    int group = menu.insertItem(L"グループ化", [] { EditCommand::setGroup(); });
    menu.enableItem(group, selected.size() >= 2);
    // The empty case has to be split off, since all_of is true for an empty range. With a
    // selection, a single object without a group disables the entry.
    bool ungroup = selected.empty()
                       ? scene.focus && scene.focus->layer != -1 && scene.focus->group
                       : std::all_of(selected.begin(), selected.end(), [](const auto& o) { return o->group != nullptr; });
    int clear = menu.insertItem(L"グループ解除", [] { EditCommand::clearGroup(); });
    menu.enableItem(clear, ungroup);
}

// Stretches the layer range of selected controlling objects down to the highest selected layer. It
// needs at least two selected objects, one of them controlling layers.
void EditService::adjustTargetLayerRange() {
    Scene::Selection& selection = currentScene->selection;
    if (!selection.controlsLayers || selection.objects.size() < 2) return;
    UpdateSection section(*this);
    section.objectLists = 1;
    section.objectChanged = 1;
    section.panelValues = 1;
    section.timeControlWindow = 1;
    section.colorWindow = 1;
    auto* undo = System::Singleton<Undo::UndoService>::instance();
    if (undo) undo->begin(section);
    const int32_t highest = selection.maxLayer;
    for (const auto& object : selection.objects) {
        // Objects already on the highest layer have nothing selected beyond them to reach and keep
        // their range.
        if (!object->controlsLayers || object->layer >= highest || object->effects.empty()) continue;
        Effect::EffectItemLayerRange* range = object->effects.front()->getLayerRange();
        if (!range) continue;
        // Recorded before the value is overwritten, so that the undo step can hold the old range.
        if (undo) undo->pushObjectLayerRange(object);
        // With the highest layer 7, an object on layer 3 gets the range 4.
        range->value = highest - object->layer;
        currentScene->layerAt(object->layer).needsControlIndex = 1;
    }
}

// The list must hold no null entries, as each one is dereferenced for the predicate. The result
// shares the scenes rather than copying them.
std::vector<std::shared_ptr<Scene>> filterSceneList(const std::vector<std::shared_ptr<Scene>>& scenes,
                                                    const std::function<bool(const Scene&)>& predicate) {
    std::vector<std::shared_ptr<Scene>> kept;
    for (const auto& scene : scenes)
        if (predicate(*scene)) kept.push_back(scene);
    return kept;
}

std::vector<std::shared_ptr<Scene>> EditService::getSceneChoiceList() const {
    const int32_t shown = project.displaySceneId;
    return filterSceneList(project.getSortedSceneList(),
                           [shown](const Scene& scene) { return scene.id != 0 && scene.id != shown; });
}

// The entries capture the scene's id instead of its pointer, so the menu does not keep the scene
// alive and the scene is looked up when an entry is chosen.
void EditService::appendSceneMenu(const std::shared_ptr<Scene>& scene, Window::BaseMenu& menu, int32_t anchor) {
    const int32_t id = scene->id;
    menu.insertItem(L"シーンを新規作成", [this, anchor] { createNewScene(anchor); });
    int remove = menu.insertItem(L"シーンを削除", [this, id] { deleteScene(id); });
    // Scene 0 is the root and cannot be deleted from here.
    menu.enableItem(remove, id != 0);
    menu.insertItem(L"シーンを複製", [this, id] { duplicateScene(id); });
    menu.insertSeparator();
    if (anchor >= 0) {
        menu.insertItem(L"コピー", [this, id] { copyScene(id); });
        int paste = menu.insertItem(L"貼り付け", [this, id] { pasteScene(id); });
        menu.enableItem(paste, getCopiedScene() != nullptr);
        menu.insertSeparator();
    }
    menu.insertItem(L"シーン名を変更", [this, id] { renameScene(id); });
    menu.insertItem(L"シーンの設定", [this, id] {
        auto target = project.findScene(id);
        if (!target) return;
        // The values are matched by position, so this order must follow the fields of SceneValues;
        // swapping two of the same type there would still compile.
        settingScene(id, {target->name, target->width, target->height, target->videoRate, target->videoScale,
                          target->audioRate, target->background, target->outputFile, target->outputWidth,
                          target->outputHeight, target->outputAudio});
    });
    menu.insertSeparator();
    menu.insertItem(L"シーンをファイルから作成", [this, anchor] {
        std::wstring path;
        if (Dialog::selectOpenFile(path, System::Table::kSceneFilter)) loadScene(path, anchor);
    });
    menu.insertItem(L"シーンをファイルに保存", [this, id] { saveScene(id); });
}

}  // namespace Edit

namespace Edit {

// Object and section are replaced under one exclusive lock, so a reader never gets the object of
// one view with the section of another.
void EditService::publishSettingView(SettingView view) {
    AcquireSRWLockExclusive(&settingViewLock_);
    settingView_ = std::move(view);
    ReleaseSRWLockExclusive(&settingViewLock_);
}

// The returned copy holds its own reference, which keeps the object alive after another view is
// published. The lock covers only the copying, not later use of the object.
EditService::SettingView EditService::settingView() const {
    AcquireSRWLockShared(&settingViewLock_);
    SettingView copy = settingView_;
    ReleaseSRWLockShared(&settingViewLock_);
    return copy;
}

}  // namespace Edit
