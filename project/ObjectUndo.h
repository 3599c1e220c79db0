/*
 * Splits each undoable edit into a target type, a state type and two overrides. The shared
 * template holds the target and both states; capture fills a state from the target and restore
 * applies one to it. States are values that can be compared, which lets an edit that changed
 * nothing be recognised. Where a state holds shared pointers, it also keeps the things they point
 * to alive for as long as the item exists.
 */
#pragma once
// Undo items of objects and layers: each keeps the target by shared pointer and its state
// before and after the change.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/UndoItem.h"

namespace Effect {
class EffectBase;
}

namespace Edit {

// Declarations are enough here, since the header only names these types as template arguments and
// in shared pointers.
class Group;
class Layer;
class Object;

struct ObjectUpdateState {
    // The layer takes part in the comparison, so a move to another layer with the same frames is a
    // change.
    int32_t layer = 0, start = 0, end = 0;
    std::wstring name;
    std::vector<int32_t> sections;  // kept only while both states have the same non-zero count
    bool operator==(const ObjectUpdateState&) const = default;
};

class ObjectUndoUpdate : public Undo::UndoItemTemplate<Object, ObjectUpdateState> {
public:
    using UndoItemTemplate::UndoItemTemplate;
    // Compares the states after emptying section lists that cannot be carried over, so an edit of
    // the section count alone gives false here.
    bool commit() override;

protected:
    void capture(ObjectUpdateState& state) override;
    void restore(const ObjectUpdateState& state, UpdateSection& section) override;
};

// The object's layer; -1 while it is not in the scene.
class ObjectUndoCreateDelete : public Undo::UndoItemTemplate<Object, int32_t> {
public:
    using UndoItemTemplate::UndoItemTemplate;

protected:
    void capture(int32_t& state) override;
    void restore(const int32_t& state, UpdateSection& section) override;
};

// Keeps the whole list whatever its length, so unlike ObjectUndoUpdate it also covers edits that
// add or remove a section.
class ObjectUndoSection : public Undo::UndoItemTemplate<Object, std::vector<int32_t>> {
public:
    using UndoItemTemplate::UndoItemTemplate;

protected:
    void capture(std::vector<int32_t>& state) override;
    void restore(const std::vector<int32_t>& state, UpdateSection& section) override;
};

// A null state means the object was in no group. The pointer keeps a group alive that has lost its
// last member, so that undo can bring back the same one.
class ObjectUndoGroup : public Undo::UndoItemTemplate<Object, std::shared_ptr<Group>> {
public:
    using UndoItemTemplate::UndoItemTemplate;

protected:
    void capture(std::shared_ptr<Group>& state) override;
    void restore(const std::shared_ptr<Group>& state, UpdateSection& section) override;
};

// Effects removed by the edit live on in the state, and undo returns the same instances with the
// parameters they had.
class ObjectUndoEffect : public Undo::UndoItemTemplate<Object, std::vector<std::shared_ptr<Effect::EffectBase>>> {
public:
    using UndoItemTemplate::UndoItemTemplate;

protected:
    void capture(std::vector<std::shared_ptr<Effect::EffectBase>>& state) override;
    void restore(const std::vector<std::shared_ptr<Effect::EffectBase>>& state, UpdateSection& section) override;
};

// The three flags travel together: restoring one state sets them all, even those the edit left
// alone.
struct ObjectFlagState {
    uint8_t clipping = 0, camera = 0, groupControl = 0;
    bool operator==(const ObjectFlagState&) const = default;
};

class ObjectUndoFlag : public Undo::UndoItemTemplate<Object, ObjectFlagState> {
public:
    using UndoItemTemplate::UndoItemTemplate;

protected:
    void capture(ObjectFlagState& state) override;
    void restore(const ObjectFlagState& state, UpdateSection& section) override;
};

// The layer range of the object's first effect.
class ObjectUndoLayerRange : public Undo::UndoItemTemplate<Object, int32_t> {
public:
    using UndoItemTemplate::UndoItemTemplate;

protected:
    // Gives 0 when the object has no effect or the first one has no layer range.
    void capture(int32_t& state) override;
    void restore(const int32_t& state, UpdateSection& section) override;
};

struct LayerUpdateState {
    int32_t x = 0, y = 0;
    float volume = 0, balance = 0;
    uint8_t hide = 0, lock = 0;
    std::wstring name;
    bool operator==(const LayerUpdateState&) const = default;  // a NaN compares as a change
};

class LayerUndoUpdate : public Undo::UndoItemTemplate<Layer, LayerUpdateState> {
public:
    using UndoItemTemplate::UndoItemTemplate;

protected:
    void capture(LayerUpdateState& state) override;
    void restore(const LayerUpdateState& state, UpdateSection& section) override;
};

// The layer's index.
class LayerUndoMove : public Undo::UndoItemTemplate<Layer, int32_t> {
public:
    using UndoItemTemplate::UndoItemTemplate;

protected:
    void capture(int32_t& state) override;
    void restore(const int32_t& state, UpdateSection& section) override;
};

// The layer's index; -1 while it is not in the scene.
class LayerUndoCreateDelete : public Undo::UndoItemTemplate<Layer, int32_t> {
public:
    using UndoItemTemplate::UndoItemTemplate;

protected:
    void capture(int32_t& state) override;
    void restore(const int32_t& state, UpdateSection& section) override;
};

}  // namespace Edit
