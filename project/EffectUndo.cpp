/*
 * Records an effect's item values and two flags before and after an edit, and writes one side back
 * on undo or redo. Snapshots are matched to items by position, so differing counts throw instead
 * of restoring into the wrong item. storeBefore has to run before the edit; commit captures the
 * after state itself and then drops what did not change.
 */
#include "project/EffectUndo.h"

#include "core/Exception.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemText.h"
#include "project/UpdateSection.h"

namespace Effect {
namespace {

[[noreturn]] void differentCount(const char* place) { throw System::makeException(place, "different number of items."); }

}  // namespace

EffectUndoUpdate::EffectUndoUpdate(std::shared_ptr<EffectBase> effect) : target(std::move(effect)) {}
EffectUndoUpdate::~EffectUndoUpdate() = default;

void EffectUndoUpdate::capture(State& state) const {
    state.values.clear();
    // An item without a value still gets a null entry, so that index i keeps meaning item i.
    for (const EffectItem* item : target->items) state.values.push_back(item->noValue ? nullptr : item->clone());
    state.disable = target->disable;
    state.displayLock = target->displayLock;
}

bool EffectUndoUpdate::commit() {
    storeAfter();
    if (before.values.size() != after.values.size()) differentCount("Effect::EffectUndoUpdate::commit");
    bool changed = before.disable != after.disable || before.displayLock != after.displayLock;
    for (size_t i = 0; i < before.values.size(); ++i) {
        auto& a = before.values[i];
        auto& b = after.values[i];
        if (!a || !b) continue;
        if (a->equals(*b)) {
            // Dropping both sides makes undo and redo leave this item alone, and hasOnlyEffectItem
            // passes over it.
            a.reset();
            b.reset();
            continue;
        }
        // Comes after the equality test, which needs the full texts.
        if (a->type == kItemText) EffectItemText::makeUndoDiff(a->to<EffectItemText>(), b->to<EffectItemText>());
        changed = true;
    }
    return changed;
}

void EffectUndoUpdate::restore(const State& state, Edit::UpdateSection& section) {
    if (state.values.size() != target->items.size()) differentCount("Effect::EffectUndoUpdate::restore");
    section.panelRebuild = 1;
    section.timeControlWindow = 1;
    section.colorWindow = 1;
    section.textWindow = 1;
    for (size_t i = 0; i < state.values.size(); ++i)
        if (state.values[i]) target->items[i]->copyFrom(*state.values[i]);
    target->disable = state.disable;
    target->displayLock = state.displayLock;
    target->changed = 1;
}

bool EffectUndoUpdate::hasOnlyEffectItem(const State& state, const EffectItem* item) const {
    if (state.values.size() != target->items.size()) differentCount("Effect::EffectUndoUpdate::hasOnlyEffectItem");
    bool any = false;
    for (size_t i = 0; i < state.values.size(); ++i) {
        if (!state.values[i]) continue;
        if (target->items[i] != item) return false;
        any = true;
    }
    // False when no value is saved, as when only a flag changed.
    return any;
}

}  // namespace Effect
