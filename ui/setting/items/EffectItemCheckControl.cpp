/*
 * Shows a yes/no item as a check box or as a toggle button and flips it on a click. A click on the
 * box or elsewhere on the row ends in toggle, which opens a section, lets commitValue write the
 * item and its twins, and then copies the stored value back to the box. The item holds the truth;
 * the box only mirrors it.
 */
#include "ui/setting/items/EffectItemCheckControl.h"

#include "core/Singleton.h"
#include "project/EditService.h"
#include "project/UpdateSection.h"
#include "ui/setting/SettingComponent.h"

namespace Component {

EffectItemCheckControl::EffectItemCheckControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                               Effect::EffectItem& item)
    : EffectItemCheckControl(panel, std::move(effect), item, false) {}

EffectItemCheckControl::EffectItemCheckControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                               Effect::EffectItem& item, bool toggleButton)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2) {
    if (toggleButton) {
        auto button = std::make_unique<Control::CheckTextButtonControl>(inner_, 0, 2, 0, -2);
        button->text = labelText();
        box_ = std::move(button);
    } else {
        // The row height serves as the width too, which makes the box square; the name starts one
        // margin after it.
        const int32_t side = rowHeight();
        box_ = std::make_unique<Control::CheckButtonControl>(inner_, 0, 0, side, 0);
        box_->backgroundFunction = [this]() -> ID2D1Brush* { return nullptr; };
        label_ = std::make_unique<Label>(inner_, side + margin_, 0, 0, 0, labelText(), 2);
        addPart(*label_);
    }
    box_->setCheckFunction([this](Control::CheckButtonControl&) { toggle(); });
    addPart(*box_);
    clickAction = [this] { toggle(); };
    // box_ must exist by now. A virtual call made during construction runs this class's version,
    // even when a derived row is being built.
    reloadValue();
}

EffectItemCheckControl::~EffectItemCheckControl() { box_.reset(); }

void EffectItemCheckControl::reloadValue() { box_->checked = item_.value != 0; }

void EffectItemCheckControl::commitValue(bool value, Edit::UpdateSection& section) {
    commit(section, [value](Effect::EffectItem& item) {
        // An item of another type is refused with false and left unchanged.
        auto* check = dynamic_cast<Effect::EffectItemCheck*>(&item);
        if (!check) return false;
        check->value = value ? 1 : 0;
        return true;
    });
}

void EffectItemCheckControl::toggle() {
    // Any value but 0 counts as on, so 5 turns into 0, and 0 turns into 1.
    const bool value = item_.value == 0;
    if (!runSection([&](Edit::UpdateSection& section) { commitValue(value, section); })) return;
    // Reached only if the row outlived the section. The state is read from the item, so the box
    // shows what was really stored.
    box_->checked = item_.value != 0;
    repaint();
}

EffectItemCheckButtonControl::EffectItemCheckButtonControl(EffectSetting& panel,
                                                           std::shared_ptr<Effect::EffectBase> effect,
                                                           Effect::EffectItem& item)
    : EffectItemCheckControl(panel, std::move(effect), item, true) {
    // item_ is typed as the plain check item, so the layout is read from the constructor's
    // argument, which must be an EffectItemCheckButton.
    const auto& layout = item.to<Effect::EffectItemCheckButton>().layout;
    applySpan(layout[0], layout[1]);
}

}  // namespace Component
