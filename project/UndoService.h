#pragma once
// Undo and redo: the items of the open step are collected while an update section runs and
// committed as one step when it closes, into the history of the displayed scene.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Config.h"
#include "project/UndoItem.h"

namespace Effect {
class EffectBase;
class EffectItem;
}  // namespace Effect

namespace Edit {
class Layer;
class Object;
class UpdateSection;
}  // namespace Edit

namespace Undo {

class UndoService {
public:
    UndoService();
    ~UndoService();
    UndoService(const UndoService&) = delete;
    UndoService& operator=(const UndoService&) = delete;

    // The history the service works on: the displayed scene's.
    void setHistory(UndoHistory* history) { history_ = history; }
    UndoHistory* history() const { return history_; }

    // Begins the section's step once: later pushes of the same section add to it.
    void begin(Edit::UpdateSection& section);
    // Opens a step that outlives single sections (a drag, a run of typing): pending items are
    // dropped, and the step ends with commit.
    void openStep();
    // Appends an item whose before state was taken.
    void push(std::unique_ptr<UndoItem> item) { pending.push_back(std::move(item)); }
    void pushObjectUpdate(const std::shared_ptr<Edit::Object>& object);
    void pushObjectCreate(const std::shared_ptr<Edit::Object>& object);
    void pushObjectDelete(const std::shared_ptr<Edit::Object>& object);
    void pushObjectSection(const std::shared_ptr<Edit::Object>& object);
    void pushObjectGroup(const std::shared_ptr<Edit::Object>& object);
    void pushObjectEffect(const std::shared_ptr<Edit::Object>& object);
    void pushObjectFlag(const std::shared_ptr<Edit::Object>& object);
    void pushObjectLayerRange(const std::shared_ptr<Edit::Object>& object);
    void pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect);
    void pushLayerUpdate(const std::shared_ptr<Edit::Layer>& layer);

    // Ends the open step: keeps the items that changed something as one new step.
    void commit();
    // Ends the open step of a section that failed: puts back the before state of its items,
    // newest first, and keeps nothing.
    void rollback(Edit::UpdateSection& section);
    void setModified(bool value);
    bool isModified() const { return modified_; }
    bool isStepOpen() const { return stepOpen_; }

    void undo();
    void redo();
    // The text window's own undo and redo of one text item.
    void undoText(const Effect::EffectItem* item);
    void redoText(const Effect::EffectItem* item);
    static bool isSingleEffectItemStep(const UndoStep& step, const Effect::EffectItem* item);

    int32_t& undoMax() { return undoMax_; }

    std::vector<std::unique_ptr<UndoItem>> pending;

private:
    int32_t undoMax_ = 100;
    System::Config config_{"Undo"};  // after its fields: stores them when the service goes
    UndoHistory* history_ = nullptr;
    bool modified_ = false;
    bool stepOpen_ = false;
};

}  // namespace Undo
