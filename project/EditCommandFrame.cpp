/*
 * Resolves the edit and undo singletons anew on each call and throws when one of them or the
 * current scene is absent; targetObjects answers a missing service or scene with an empty list
 * instead, so a command can return before it opens a section. The scene helpers change objects in
 * place and leave marks, such as layer -1 or a purge flag, for a later refresh of the lists. None
 * of them pushes an undo item, so the calling command has to record the objects it changes.
 */
#include "project/EditCommandFrame.h"

#include <climits>

#include "core/Exception.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "project/EditService.h"
#include "project/Group.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"

namespace Edit::EditCommand {

EditService& editService() {
    auto* edit = System::Singleton<EditService>::instance();
    if (!edit || !edit->currentScene) throw System::makeException("Edit::EditCommand", "no edit service.");
    return *edit;
}

Scene& currentScene() { return *editService().currentScene; }

Undo::UndoService& undoService() {
    auto* undo = System::Singleton<Undo::UndoService>::instance();
    if (!undo) throw System::makeException("Edit::EditCommand", "no undo service.");
    return *undo;
}

std::vector<ObjectPtr> targetObjects() {
    auto* edit = System::Singleton<EditService>::instance();
    if (!edit || !edit->currentScene) return {};
    const Scene& scene = *edit->currentScene;
    // Returned as a copy, so the caller may clear the selection or remove objects while walking
    // the result.
    if (!scene.selection.objects.empty()) return scene.selection.objects;
    // Removed objects carry layer -1, so a focus still resting on one is no target.
    if (scene.focus && scene.focus->layer != -1) return {scene.focus};
    return {};
}

CommandSection::CommandSection(uint32_t flags) : UpdateSection(editService()), undo(undoService()) {
    set(flags);
    undo.begin(*this);
}

void CommandSection::set(uint32_t flags) {
    auto on = [&](uint32_t bit, uint8_t& field) {
        // Fields are raised and not lowered, so a later call adds to the flags given to the
        // constructor.
        if (flags & bit) field = 1;
    };
    on(kObjectLists, objectLists);
    on(kPanelRebuild, panelRebuild);
    on(kPanelSection, panelSection);
    on(kPanelValues, panelValues);
    on(kTimeControl, timeControlWindow);
    on(kColorWindow, colorWindow);
    on(kTextWindow, textWindow);
    on(kObjectChanged, objectChanged);
    on(kLayerChanged, layerChanged);
    on(kSceneChanged, sceneChanged);
    on(kFocusChanged, focusChanged);
    on(kCursorFrame, cursorFrameChanged);
}

void removeFromScene(Scene& scene, Object& object) {
    if (object.layer >= 0 && object.layer < scene.layerCount()) {
        LayerObjectList& record = scene.layerAt(object.layer);
        // The entry itself stays in the list for now, so objects can be removed while a list is
        // being walked. The layer is cleared last because it picks the list; a second call then
        // finds -1 and marks nothing.
        record.needsPurge = 1;
        if (object.controlsLayers) record.needsControlIndex = 1;
    }
    object.layer = -1;
}

void clearSelection(Scene& scene) {
    Scene::Selection& selection = scene.selection;
    if (selection.objects.empty()) return;
    for (const auto& object : selection.objects) object->selected = 0;
    selection.objects.clear();
    selection.clickObject = nullptr;
    selection.controlsLayers = 0;
    selection.maxLayer = 0;
}

void shiftObject(Scene& scene, Object& object, int32_t delta) {
    // Section boundaries count from the start and need no change. A move to before frame 0 throws,
    // as with start 5 and delta -6.
    object.start = checkedFrame(int64_t(object.start) + delta, "Edit::EditCommand::shiftObject");
    object.end = checkedFrame(int64_t(object.end) + delta, "Edit::EditCommand::shiftObject");
    scene.markObjectChanged(object);
}

void setFocus(UpdateSection& section, const ObjectPtr& object) {
    if (section.scene->focus == object) return;
    section.scene->focus = object;
    section.focusChanged = 1;
}

int32_t checkedFrame(int64_t frame, const char* place) {
    if (frame < 0 || frame > INT32_MAX) throw System::makeException(place, "frame out of range.");
    return int32_t(frame);
}

std::shared_ptr<Group> GroupRemap::newGroupFor(const Group* old) {
    // The lookup adds an empty entry for an unknown group, which the next line fills; copies that
    // belong together must therefore share one GroupRemap.
    auto& group = groups_[old];
    if (!group) group = std::make_shared<Group>();
    return group;
}

void sendInputEvent(UpdateSection& section, const ObjectPtr& object, int32_t type, const ObjectPtr& source,
                    int32_t track) {
    if (object->effects.empty() || object->effects[0]->kind != Effect::kKindInput) return;
    Effect::ItemEvent event;
    event.type = type;
    event.section = &section;
    event.object = object;
    event.effect = object->effects[0];
    event.sourceObject = source;
    event.trackIndex = track;
    object->effects[0]->onItemEvent(event);
}

bool splitInto(UpdateSection& section, const ObjectPtr& object, int32_t frame, ObjectPtr& left, ObjectPtr& right) {
    Scene& scene = *section.scene;
    left = scene.createEmptyObject(object->layer, object->start, frame - 1);
    right = scene.createEmptyObject(object->layer, frame, object->end);
    // On failure both halves leave the scene and the outputs become null. On success the source is
    // still in the scene beside them, and the caller has to remove it.
    if (!object->splitAt(frame, *left, *right, &scene)) {
        scene.removeObjectNow(left);
        scene.removeObjectNow(right);
        left.reset();
        right.reset();
        return false;
    }
    sendInputEvent(section, left, Effect::ItemEvent::kSplit, object, 0);
    sendInputEvent(section, right, Effect::ItemEvent::kSplit, object, 0);
    return true;
}

}  // namespace Edit::EditCommand
