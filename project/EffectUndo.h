#pragma once
// The undo item of an effect's values: one snapshot per item (dropped for items that did not
// change; an edited text keeps only its changed middle) and the disable and lock flags.
#include <cstdint>
#include <memory>
#include <vector>

#include "project/UndoItem.h"

namespace Effect {

class EffectBase;
class EffectItem;

class EffectUndoUpdate : public Undo::UndoItem {
public:
    struct State {
        std::vector<std::unique_ptr<EffectItem>> values;  // null: not saved
        uint8_t disable = 0;
        uint8_t displayLock = 0;
    };

    explicit EffectUndoUpdate(std::shared_ptr<EffectBase> effect);
    ~EffectUndoUpdate() override;

    bool commit() override;
    void storeBefore() override { capture(before); }
    void storeAfter() override { capture(after); }
    void undo(Edit::UpdateSection& section) override { restore(before, section); }
    void redo(Edit::UpdateSection& section) override { restore(after, section); }

    // True when the only saved values of the state belong to `item` (at least one saved).
    bool hasOnlyEffectItem(const State& state, const EffectItem* item) const;

    std::shared_ptr<EffectBase> target;
    State before, after;

private:
    void capture(State& state) const;
    void restore(const State& state, Edit::UpdateSection& section);
};

}  // namespace Effect
