#pragma once
// What the colour, time-control and text setting windows edit: an object, one of its effects and
// one item of that effect, with the label the windows show for it and the lists of their target menus.
#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItemColor;
class EffectItemNumber;
class EffectItemText;
}  // namespace Effect
namespace Undo {
class UndoService;
}

namespace Component {

template <class Item>
struct ItemTarget {
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    Item* item = nullptr;

    explicit operator bool() const { return item != nullptr; }
    bool operator==(const ItemTarget& other) const {
        return object == other.object && effect == other.effect && item == other.item;
    }
};

using TimeTarget = ItemTarget<Effect::EffectItemNumber>;
using TextTarget = ItemTarget<Effect::EffectItemText>;

// The colour window's target, with the same effects of the other selected objects it edits too.
struct ColorTarget : ItemTarget<Effect::EffectItemColor> {
    std::vector<std::shared_ptr<Effect::EffectBase>> sameEffects;

    // "<effect> [<item>]", with " (複数)" when other selected objects are edited too.
    std::wstring getName() const;
    // Records the target effect and then every same effect for the open undo step.
    void pushUndo(Undo::UndoService& undo) const;
};

// The effect name a target label starts with: for an output effect the object's first effect's,
// translated while a language file is active.
std::wstring getTargetEffectName(const Edit::Object& object, const Effect::EffectBase& effect);

}  // namespace Component
