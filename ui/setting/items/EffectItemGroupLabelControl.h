#pragma once
// The label that heads a group of items in an effect panel: its button and a click anywhere on
// the row fold or unfold the group. The folded state is the group item's hide byte, or the
// effect's first item's for the items before the effect's first group.
#include <memory>

#include "ui/setting/items/EffectItemBaseControl.h"
#include "window/ButtonControl.h"

namespace Component {

class EffectItemGroupLabelControl : public EffectItemBaseControl {
public:
    // item: the group item, or null for the label of the effect's leading items.
    EffectItemGroupLabelControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                Effect::EffectItem* item);
    ~EffectItemGroupLabelControl() override;

    Effect::EffectItem* getItem() const override { return item_; }
    bool folded() const;
    // Flips the folded byte and rebuilds the panel's rows; not an edit, no undo step.
    void toggle();

private:
    Effect::EffectItem* item_;
    std::unique_ptr<Control::IconButtonControl> button_;
};

}  // namespace Component
