#pragma once
// One recorded change: a shared pointer to the changed thing with its state before and after.
// A step is the list of items of one update section; each scene keeps its own history.
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace Edit {
class UpdateSection;
}

namespace Undo {

class UndoItem {
public:
    virtual ~UndoItem() = default;
    // Captures the after state; false when nothing changed (the item is then dropped).
    virtual bool commit() = 0;
    virtual void storeBefore() = 0;
    virtual void storeAfter() = 0;
    // Put the before (undo) or after (redo) state back and set the section's refresh flags.
    virtual void undo(Edit::UpdateSection& section) = 0;
    virtual void redo(Edit::UpdateSection& section) = 0;
};

template <class Target, class State>
class UndoItemTemplate : public UndoItem {
public:
    explicit UndoItemTemplate(std::shared_ptr<Target> target) : target(std::move(target)) {}

    void storeBefore() override { capture(before); }
    void storeAfter() override { capture(after); }
    bool commit() override {
        storeAfter();
        return !(before == after);
    }
    void undo(Edit::UpdateSection& section) override { restore(before, section); }
    void redo(Edit::UpdateSection& section) override { restore(after, section); }

    std::shared_ptr<Target> target;
    State before{};
    State after{};

protected:
    virtual void capture(State& state) = 0;
    virtual void restore(const State& state, Edit::UpdateSection& section) = 0;
};

using UndoStep = std::vector<std::unique_ptr<UndoItem>>;

// The steps of one scene, newest first; steps below `position` were undone and can be redone.
struct UndoHistory {
    std::deque<UndoStep> steps;
    uint64_t position = 0;
};

}  // namespace Undo
