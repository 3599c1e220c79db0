#pragma once
// The row of a yes/no item: a check box with the item's name, toggled by a click anywhere on
// the row; each click is one undo step copied to the same item of the other selected objects.
#include <memory>

#include "effect/EffectItemCheck.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "window/ButtonControl.h"

namespace Component {

class EffectItemCheckControl : public EffectItemControl<Effect::EffectItemCheck> {
public:
    EffectItemCheckControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    ~EffectItemCheckControl() override;

    void reloadValue() override;
    // Stores the value in the item and its twins, inside the open section.
    void commitValue(bool value, Edit::UpdateSection& section);
    void toggle();

    Control::CheckTextButtonControl& box() { return *box_; }

private:
    std::unique_ptr<Control::CheckTextButtonControl> box_;
};

}  // namespace Component
