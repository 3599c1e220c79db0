/*
 * Puts a recorded state back into an object or layer and raises the UpdateSection flags for what
 * that touches. Each item copies its target's state out in capture and writes one back in restore,
 * and the two have to cover the same fields. Plain fields are assigned straight to the target,
 * while moves between layers, insertions and deletions go through the section's scene, which keeps
 * the lists. An index of -1 stands for an object or layer that is out of the scene.
 */
#include "project/ObjectUndo.h"

#include "effect/EffectBase.h"
#include "effect/EffectItemInteger.h"
#include "project/Group.h"
#include "project/Layer.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"

namespace Edit {
namespace {

void setEffectFlags(UpdateSection& section) {
    section.panelRebuild = 1;
    section.timeControlWindow = 1;
    section.colorWindow = 1;
    section.textWindow = 1;
}

void setLayerFlags(UpdateSection& section) {
    section.objectLists = 1;
    section.timeControlWindow = 1;
    section.objectChanged = 1;
    section.layerChanged = 1;
}

}  // namespace

// Sections are kept only when both states have the same non-zero count and differ, as with {0, 30,
// 60} becoming {0, 40, 60}. Otherwise both lists are emptied, so {0, 60} becoming {0, 30, 60}
// counts as a change only if layer, start, end or name differ too.
bool ObjectUndoUpdate::commit() {
    storeAfter();
    if (before.sections.size() == after.sections.size() && !before.sections.empty() && before.sections != after.sections)
        return true;
    before.sections.clear();
    after.sections.clear();
    return !(before == after);
}

void ObjectUndoUpdate::capture(ObjectUpdateState& state) {
    state = {target->layer, target->start, target->end, target->name, target->sections};
}

void ObjectUndoUpdate::restore(const ObjectUpdateState& state, UpdateSection& section) {
    section.objectLists = 1;
    section.panelSection = 1;
    section.timeControlWindow = 1;
    target->start = state.start;
    target->end = state.end;
    // Comes after both frames are assigned, so the scene sees the new range.
    section.scene->markObjectChanged(*target);
    if (state.layer != target->layer) section.scene->setObjectLayer(target, state.layer);
    target->name = state.name;
    // An empty list means commit dropped the sections; the target then keeps the ones it has.
    if (!state.sections.empty()) target->sections = state.sections;
}

void ObjectUndoCreateDelete::capture(int32_t& state) { state = target->layer; }

void ObjectUndoCreateDelete::restore(const int32_t& state, UpdateSection& section) {
    section.objectLists = 1;
    if (state != -1) {
        section.scene->setObjectLayer(target, state);
        return;
    }
    // An object that is already out has layer -1 and no list to mark.
    if (target->layer >= 0 && target->layer < section.scene->layerCount()) {
        LayerObjectList& record = section.scene->layerAt(target->layer);
        record.needsPurge = 1;
        if (target->controlsLayers) record.needsControlIndex = 1;
    }
    // Comes last because the list above is looked up by the old layer. The object is not taken out
    // of that list here; the list is only marked for it.
    target->layer = -1;
}

void ObjectUndoSection::capture(std::vector<int32_t>& state) { state = target->sections; }

void ObjectUndoSection::restore(const std::vector<int32_t>& state, UpdateSection& section) {
    section.panelSection = 1;
    section.timeControlWindow = 1;
    target->sections = state;
}

void ObjectUndoGroup::capture(std::shared_ptr<Group>& state) { state = target->group; }

void ObjectUndoGroup::restore(const std::shared_ptr<Group>& state, UpdateSection&) { Group::setGroup(*target, state); }

// Copies the pointers, not the effects: the state holds which effects there are and in what order,
// and a parameter edited inside an effect looks the same before and after.
void ObjectUndoEffect::capture(std::vector<std::shared_ptr<Effect::EffectBase>>& state) { state = target->effects; }

void ObjectUndoEffect::restore(const std::vector<std::shared_ptr<Effect::EffectBase>>& state, UpdateSection& section) {
    setEffectFlags(section);
    target->effects = state;
}

void ObjectUndoFlag::capture(ObjectFlagState& state) {
    state = {target->clipping, target->camera, target->groupControl};
}

void ObjectUndoFlag::restore(const ObjectFlagState& state, UpdateSection& section) {
    setEffectFlags(section);
    target->clipping = state.clipping;
    target->camera = state.camera;
    target->groupControl = state.groupControl;
}

void ObjectUndoLayerRange::capture(int32_t& state) {
    auto* range = target->effects.empty() ? nullptr : target->effects[0]->getLayerRange();
    // An object without effects, or whose first effect has no layer range, is recorded as 0;
    // restore then finds no range to write to.
    state = range ? range->value : 0;
}

void ObjectUndoLayerRange::restore(const int32_t& state, UpdateSection& section) {
    section.objectLists = 1;
    setEffectFlags(section);
    // A different range changes which layers the object controls, so the control index of its
    // layer has to be built again.
    if (target->layer >= 0 && target->layer < section.scene->layerCount())
        section.scene->layerAt(target->layer).needsControlIndex = 1;
    if (auto* range = target->effects.empty() ? nullptr : target->effects[0]->getLayerRange()) range->value = state;
}

void LayerUndoUpdate::capture(LayerUpdateState& state) {
    state = {target->x, target->y, target->volume, target->balance, target->hide, target->lock, target->name};
}

void LayerUndoUpdate::restore(const LayerUpdateState& state, UpdateSection& section) {
    section.timeControlWindow = 1;
    section.objectChanged = 1;
    section.layerChanged = 1;
    target->x = state.x;
    target->y = state.y;
    target->volume = state.volume;
    target->balance = state.balance;
    target->hide = state.hide;
    target->lock = state.lock;
    target->name = state.name;
}

void LayerUndoMove::capture(int32_t& state) { state = target->index; }

void LayerUndoMove::restore(const int32_t& state, UpdateSection& section) {
    setLayerFlags(section);
    // Moves from where the layer stands now, so the item needs only the destination.
    section.scene->moveLayer(target->index, state);
}

void LayerUndoCreateDelete::capture(int32_t& state) { state = target->index; }

void LayerUndoCreateDelete::restore(const int32_t& state, UpdateSection& section) {
    setLayerFlags(section);
    if (state == -1) {
        // A layer with index -1 is already out, and there is nothing to delete.
        if (target->index >= 0) section.scene->deleteLayer(target->index);
        return;
    }
    target->index = state;
    section.scene->insertLayer(state, target);
}

}  // namespace Edit
