// The movement parameters and link groups of number items, the preview options of the video
// render worker, the start of text editing in the text setting window and the media nudges of
// the focus object's placement.
#include "core/Log.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/Movement.h"
#include "effect/MoveEffect.h"
#include "project/EditCommand.h"
#include "project/EditCommandFrame.h"
#include "project/EditService.h"
#include "project/MovementSettingDialog.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"

namespace Edit::EditCommand {
namespace {

constexpr uint32_t kChainFlags = kPanelRebuild | kColorWindow | kTextWindow | kObjectChanged | kTimeControl;

void setPreviewOption(const char* name, const char* text, const char* key, bool enable) {
    System::Log::info((std::string("Edit::EditCommand::") + name).c_str(), text, int(enable));
    UpdateSection section(editService());  // a view setting: nothing enters the undo history
    section.objectChanged = section.timeControlWindow = 1;
    if (const auto& set = UpdateSection::renderHooks().setPreviewOption) set(key, enable);
    section.close();
}

// Steps items of the focus object's placement effect as one undoable change; nothing without a
// focus object or when its placement is not a move effect.
template <class F>
void stepPlacement(F step) {
    const Scene& scene = currentScene();
    if (!scene.focus) return;
    const auto placement = scene.focus->getMoveEffect();
    auto* move = dynamic_cast<Effect::MoveEffect*>(placement.get());
    if (!move) return;
    CommandSection section(kObjectChanged | kPanelValues | kTimeControl | kColorWindow);
    section.undo.pushEffectUpdate(placement);
    step(*move, editService().settings());
    section.close();
}

}  // namespace

void editMovementSettings(const ObjectPtr& object, Effect::EffectItemNumber& item) {
    const Effect::MovementBase* movement = item.movement;
    if (!movement) return;
    Dialog::MovementSettingDialog dialog;
    dialog.values = item.getMovementParams();
    for (const auto& label : movement->paramNames) dialog.labels.push_back(Effect::translatedEffectName(label));
    if (!dialog.exec(Effect::translatedEffectName(movement->name))) return;
    setMovementSettings(object, item, dialog.values);
}

void setMovementSettings(const ObjectPtr& object, Effect::EffectItemNumber& item, const std::vector<double>& values) {
    System::Log::info("Edit::EditCommand::setMovementSettings", "set movement settings layer=%d frame=%d",
                      object->layer, object->start);
    CommandSection section(kObjectChanged | kTimeControl);
    section.target = object;
    section.undo.pushObjectSection(object);
    if (item.group && item.group->linked) {
        for (Effect::EffectItemNumber* member : item.group->items)
            if (&member->params != &values) member->params = values;
    } else if (&item.params != &values) {
        item.params = values;
    }
    section.close();
}

void toggleMovementGroup(const ObjectPtr& object, Effect::EffectItemNumberGroup& group, Effect::EffectItemNumber& item) {
    System::Log::info("Edit::EditCommand::toggleMovementGroup", "toggle move group layer=%d frame=%d", object->layer,
                      object->start);
    CommandSection section(kChainFlags);
    section.target = object;
    section.undo.pushObjectSection(object);
    group.linked = !group.linked;
    if (group.linked) {
        const int32_t points = int32_t(object->sections.size()) + 2;
        for (Effect::EffectItemNumber* member : group.items) {
            if (member == &item) continue;
            member->movement = item.movement;
            member->flags = item.flags;
            member->values = item.values;
            member->params = item.params;
            member->resizeValues(points);
        }
    }
    section.close();
}

void setGridXY(bool enable) { setPreviewOption("setGridXY", "set xy grid enable=%d", "GridXY", enable); }
void setCameraGrid(bool enable) {
    setPreviewOption("setCameraGrid", "set camera grid enable=%d", "CameraGrid", enable);
}
void setCameraFreeView(bool enable) {
    setPreviewOption("setCameraFreeView", "set camera free view enable=%d", "CameraFreeView", enable);
}
void setVisibleClippingObjectView(bool enable) {
    setPreviewOption("setVisibleClippingObjectView", "set visible clipping object enable=%d", "VisibleClippingObject",
                     enable);
}

void editObjectText() {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.size() != 1) return;
    const ObjectPtr target = targets.front();
    EditService& edit = editService();
    edit.clearSelection(true);
    // Only the text object's own text is edited there: the text setting window tells.
    const auto& hooks = UpdateSection::windowHooks();
    if (!hooks.holdsText || !hooks.holdsText(target)) return;
    edit.setFocusObject(target);
    if (hooks.editText) hooks.editText(target);
}

void moveObjectMedia(int32_t dx, int32_t dy) {
    stepPlacement([&](Effect::MoveEffect& move, const EditService::Settings& settings) {
        if (!move.positionGroup || move.positionGroup->items.size() < 2) return;
        move.positionGroup->items[0]->addValueToAll(double(dx) * settings.mediaMoveDelta);
        move.positionGroup->items[1]->addValueToAll(double(dy) * settings.mediaMoveDelta);
    });
}

void zoomObjectMedia(int32_t d) {
    stepPlacement([&](Effect::MoveEffect& move, const EditService::Settings& settings) {
        if (move.zoomItem) move.zoomItem->addValueToAll(double(d) * settings.mediaZoomDelta);
    });
}

void rotateObjectMedia(int32_t d) {
    stepPlacement([&](Effect::MoveEffect& move, const EditService::Settings& settings) {
        if (move.rotationZItem) move.rotationZItem->addValueToAll(double(d) * settings.mediaRotateDelta);
    });
}

}  // namespace Edit::EditCommand
