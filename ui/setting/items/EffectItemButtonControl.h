#pragma once
// Two click rows: the push button of an effect, which runs the item's action and records
// nothing, and the scene row, whose name opens a menu of the project's other scenes; a chosen
// scene is one undo step on the shown object only.
#include <memory>

#include "effect/EffectItemData.h"
#include "effect/EffectItemInteger.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "window/ButtonControl.h"

namespace Window {
class PopupMenu;
}

namespace Component {

class EffectItemButtonControl : public EffectItemControl<Effect::EffectItemButton> {
public:
    EffectItemButtonControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    ~EffectItemButtonControl() override;

    Control::TextButtonControl& button() { return *button_; }

private:
    std::unique_ptr<Control::TextButtonControl> button_;
};

class EffectItemSceneControl : public EffectItemControl<Effect::EffectItemScene> {
public:
    EffectItemSceneControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    ~EffectItemSceneControl() override;

    void reloadValue() override;
    // The other scenes than the root and the edited one, or false (a tooltip instead) when none.
    bool buildSceneMenu(Window::PopupMenu& menu);
    void showSceneMenu();
    // One undo step on the shown object; the same id records nothing.
    void commitScene(int32_t id);

    Control::TextButtonControl& label() { return *label_; }
    const std::wstring& valueText() const { return value_->text; }
    Control::TextControl& value() { return *value_; }

private:
    std::unique_ptr<Control::TextButtonControl> label_;
    std::unique_ptr<Control::TextControl> value_;
};

}  // namespace Component
