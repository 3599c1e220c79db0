#pragma once
// The rows of whole-number items: a slider over the item's range for the whole object (not per
// section), and the layer-range row of control effects ("対象レイヤー数") whose 0 reads "---".
// One drag or one typed value is one undo step; only the shown object changes.
#include <memory>

#include "effect/EffectItemInteger.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "window/SliderInputControl.h"

namespace Component {

class EffectItemIntegerControl : public EffectItemControl<Effect::EffectItemInteger> {
public:
    EffectItemIntegerControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    ~EffectItemIntegerControl() override;

    void reloadValue() override;
    Control::SliderInputControl& slider() { return *slider_; }

protected:
    EffectItemIntegerControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item,
                             bool layerRange);

private:
    void setValue(double x);

    bool layerRange_;
    std::unique_ptr<Control::SliderInputControl> slider_;
};

class EffectItemLayerRangeControl : public EffectItemIntegerControl {
public:
    EffectItemLayerRangeControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                Effect::EffectItem& item)
        : EffectItemIntegerControl(panel, std::move(effect), item, true) {}
};

}  // namespace Component
