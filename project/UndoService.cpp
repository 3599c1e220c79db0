/*
 * Records edits as undo steps and replays them on the history that history_ points to. An edit
 * opens a step with begin or openStep, calls a push method for each thing it is about to change,
 * and ends with commit or rollback. Commit turns the pending items into the newest step, while
 * rollback puts their before states back and stores nothing. Undo and redo then move
 * history_->position, the number of steps currently undone, through the list without removing any.
 */
#include "project/UndoService.h"

#include "core/EventService.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "project/EditService.h"
#include "project/EffectUndo.h"
#include "project/Object.h"
#include "project/ObjectUndo.h"
#include "project/UpdateSection.h"

namespace Undo {
namespace {

// The before state is taken at once, so the push methods that use this must be called ahead of the
// change. Afterwards they would record the changed state as the one to return to.
template <class Item, class Target>
std::unique_ptr<UndoItem> captured(const std::shared_ptr<Target>& target) {
    auto item = std::make_unique<Item>(target);
    item->storeBefore();
    return item;
}

}  // namespace

UndoService::UndoService() {
    config_.add("UndoMax", &undoMax_, 100);
    config_.loadUser();
}

UndoService::~UndoService() = default;

void UndoService::begin(Edit::UpdateSection& section) {
    // A section opens its step once. A second openStep would clear pending and lose the items
    // already recorded for the same section.
    if (section.undoBegun) return;
    section.undoBegun = 1;
    openStep();
}

void UndoService::openStep() {
    stepOpen_ = true;
    pending.clear();
}

void UndoService::pushObjectUpdate(const std::shared_ptr<Edit::Object>& object) {
    push(captured<Edit::ObjectUndoUpdate>(object));
}

void UndoService::pushObjectCreate(const std::shared_ptr<Edit::Object>& object) {
    auto item = std::make_unique<Edit::ObjectUndoCreateDelete>(object);
    // Set by hand, since storeBefore would capture the object's present state instead of the one
    // before its creation.
    item->before = -1;
    push(std::move(item));
}

void UndoService::pushObjectDelete(const std::shared_ptr<Edit::Object>& object) {
    push(captured<Edit::ObjectUndoCreateDelete>(object));
}

// Records the state of every effect along with the section, so one undo step brings both back
// together.
void UndoService::pushObjectSection(const std::shared_ptr<Edit::Object>& object) {
    push(captured<Edit::ObjectUndoSection>(object));
    for (const auto& effect : object->effects) pushEffectUpdate(effect);
}

void UndoService::pushObjectGroup(const std::shared_ptr<Edit::Object>& object) {
    push(captured<Edit::ObjectUndoGroup>(object));
}

void UndoService::pushObjectEffect(const std::shared_ptr<Edit::Object>& object) {
    push(captured<Edit::ObjectUndoEffect>(object));
}

void UndoService::pushObjectFlag(const std::shared_ptr<Edit::Object>& object) {
    push(captured<Edit::ObjectUndoFlag>(object));
}

void UndoService::pushObjectLayerRange(const std::shared_ptr<Edit::Object>& object) {
    push(captured<Edit::ObjectUndoLayerRange>(object));
}

void UndoService::pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect) {
    push(captured<Effect::EffectUndoUpdate>(effect));
}

void UndoService::pushLayerUpdate(const std::shared_ptr<Edit::Layer>& layer) {
    push(captured<Edit::LayerUndoUpdate>(layer));
}

void UndoService::commit() {
    stepOpen_ = false;
    UndoStep step;
    // The items are moved out first, so the list being walked is no longer the shared pending one.
    std::vector<std::unique_ptr<UndoItem>> items = std::move(pending);
    pending.clear();
    for (auto& item : items)
        if (item->commit()) step.push_back(std::move(item));
    // Leaves before the history is touched: an edit that changed nothing neither discards the
    // steps that can be redone nor marks the project modified.
    if (step.empty() || !history_) return;
    auto& steps = history_->steps;
    // A new edit ends the chance to redo. The undone steps are the first ones in the list: with 5
    // steps and position 2, the two newest are erased and 3 remain, then the new step makes 4.
    // Position returns to 0 because nothing is undone any more.
    steps.erase(steps.begin(), steps.begin() + std::min<uint64_t>(history_->position, steps.size()));
    history_->position = 0;
    steps.push_front(std::move(step));
    // The oldest steps drop off the back. A limit of zero or less keeps no history at all, not
    // even the step just added, yet the project still counts as modified.
    const size_t limit = size_t(std::max(undoMax_, 0));
    while (steps.size() > limit) steps.pop_back();
    if (!modified_) setModified(true);
}

// Items are undone last to first, so a thing changed twice ends at its earliest state. An item
// that throws a standard exception is logged and the remaining ones are still put back.
void UndoService::rollback(Edit::UpdateSection& section) {
    stepOpen_ = false;
    std::vector<std::unique_ptr<UndoItem>> items = std::move(pending);
    pending.clear();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        try {
            (*it)->undo(section);
        } catch (const std::exception& e) {
            System::Log::error("Undo::UndoService::rollback", "%s", e.what());
        }
    }
}

void UndoService::setModified(bool value) {
    if (value == modified_) return;
    // Stored before the notification, so a listener that reads the state sees the new value.
    // Setting the same value again notifies nobody.
    modified_ = value;
    if (auto* events = System::Singleton<Event::EventService>::instance()) events->modifiedChanged.notify(value);
}

void UndoService::undo() {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit || !history_ || history_->position >= history_->steps.size()) return;
    // Steps before position are already undone, so this is the newest one still applied. With 3
    // steps and position 1 it takes steps[1] and leaves position at 2; redo would go back to 1 and
    // take the same step.
    UndoStep& step = history_->steps[size_t(history_->position++)];
    System::Log::info("Undo::UndoService::undo", "Undo: %d", int(step.size()));
    Edit::UpdateSection section(*edit);
    section.objectChanged = 1;
    section.timeControlWindow = 1;
    // Backwards, since later items may build on earlier ones; redo runs forwards for the same
    // reason.
    for (auto it = step.rbegin(); it != step.rend(); ++it) (*it)->undo(section);
    section.close();
    setModified(true);  // the project no longer matches its file
}

void UndoService::redo() {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit || !history_ || history_->position == 0) return;
    UndoStep& step = history_->steps[size_t(--history_->position)];
    System::Log::info("Undo::UndoService::redo", "Redo: %d", int(step.size()));
    Edit::UpdateSection section(*edit);
    section.objectChanged = 1;
    section.timeControlWindow = 1;
    for (auto& item : step) item->redo(section);
    section.close();
    setModified(true);
}

// The cast gives null for other kinds of item, which refuses the step. Both the before and the
// after state must pass the check for this item.
bool UndoService::isSingleEffectItemStep(const UndoStep& step, const Effect::EffectItem* item) {
    if (step.size() != 1) return false;
    auto* effectItem = dynamic_cast<const Effect::EffectUndoUpdate*>(step[0].get());
    return effectItem && effectItem->hasOnlyEffectItem(effectItem->before, item) &&
           effectItem->hasOnlyEffectItem(effectItem->after, item);
}

// Undoes the next step only if it concerns just this item. The step is checked before position
// moves, so a refusal leaves the history as it was.
void UndoService::undoText(const Effect::EffectItem* item) {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit || !history_ || history_->position >= history_->steps.size()) return;
    UndoStep& step = history_->steps[size_t(history_->position)];
    if (!isSingleEffectItemStep(step, item)) return;
    ++history_->position;
    System::Log::info("Undo::UndoService::undoText", "UndoText: %d", int(step.size()));
    Edit::UpdateSection section(*edit);
    section.objectChanged = 1;
    section.timeControlWindow = 1;
    step[0]->undo(section);
    // Cleared after the item has run, because undoing may set refresh flags, and before close, so
    // that the section ends without them. Moving these lines above the undo call would let the
    // flags come back.
    section.panelRebuild = 0;
    section.timeControlWindow = 0;
    section.close();
}

void UndoService::redoText(const Effect::EffectItem* item) {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit || !history_ || history_->position == 0) return;
    // The step undone last sits just before position. The zero check above keeps this unsigned
    // subtraction from wrapping, and position itself is lowered only once the step has been
    // accepted.
    UndoStep& step = history_->steps[size_t(history_->position - 1)];
    if (!isSingleEffectItemStep(step, item)) return;
    --history_->position;
    System::Log::info("Undo::UndoService::redoText", "Redo: %d", int(step.size()));
    Edit::UpdateSection section(*edit);
    section.objectChanged = 1;
    section.timeControlWindow = 1;
    step[0]->redo(section);
    section.panelRebuild = 0;
    section.timeControlWindow = 0;
    section.close();
}

}  // namespace Undo
