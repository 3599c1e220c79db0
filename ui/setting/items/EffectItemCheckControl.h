#pragma once
// The rows of yes/no items: a check box with the item's name, or a toggle button over the
// item's share of the row, toggled by a click anywhere on the row; each click is one undo step
// copied to the same item of the other selected objects.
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

    Control::CheckButtonControl& box() { return *box_; }

protected:
    // A square box before the name, or (toggleButton) one button showing the name.
    EffectItemCheckControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item,
                           bool toggleButton);

    std::unique_ptr<Control::CheckButtonControl> box_;
};

// Toggle buttons whose items share a row sit one margin apart: a button that does not start
// the row has no left margin.
class EffectItemCheckButtonControl : public EffectItemCheckControl {
public:
    EffectItemCheckButtonControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                 Effect::EffectItem& item);
};

}  // namespace Component
