#pragma once
// The row of a choice item: a drop-down button showing the chosen label; the choice menu lists
// the item's choices, and a chosen entry is one undo step copied to the other selected objects.
// A choice shown as one button (which may share its row with others) opens the choices as a menu.
#include <functional>
#include <memory>

#include "effect/EffectItemSelect.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "window/ButtonControl.h"

namespace Window {
class MenuBase;
class PopupMenu;
}

namespace Component {

class EffectItemSelectControl : public EffectItemControl<Effect::EffectItemSelect> {
public:
    EffectItemSelectControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    ~EffectItemSelectControl() override;

    void reloadValue() override;
    // A value that is not a choice stores the smallest choice.
    void commitValue(int32_t value, Edit::UpdateSection& section);
    void choose(int32_t value);
    void buildChoiceMenu(Window::PopupMenu& menu);
    // The choices of a list in value order, labels as the effect shows them, the current checked.
    static void insertChoices(Window::MenuBase& menu, const Effect::EffectItemSelect::SharedList& list,
                              int32_t current, const wchar_t* effectName, const std::function<void(int32_t)>& choose);
    // The shared drop-down list of the choices under the button, the current one selected; while
    // it is open for this button the wheel over the button moves the choice (down: the next).
    static void showList(Control::TextButtonWheelControl& button, const Effect::EffectItemSelect::SharedList& list,
                         int32_t current, const wchar_t* effectName, std::function<void(int32_t)> choose);
    // Clicks open the list, and the wheel follows it only while it is open for this button.
    static void attachList(Control::TextButtonWheelControl& button, std::function<void()> show);

    Control::TextButtonWheelControl& button() { return *button_; }

private:
    std::unique_ptr<Control::TextButtonWheelControl> button_;
};

// One button over the row's span showing the chosen label; a click opens the choices as a menu
// at the cursor, and a chosen entry is one undo step copied like any choice.
class EffectItemSelectButtonControl : public EffectItemControl<Effect::EffectItemSelectButton> {
public:
    EffectItemSelectButtonControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                  Effect::EffectItem& item);
    ~EffectItemSelectButtonControl() override;

    void reloadValue() override;
    void choose(int32_t value);
    // One radio entry per choice in value order, the current one checked.
    void buildChoiceMenu(Window::PopupMenu& menu);

    Control::TextButtonControl& button() { return *button_; }

private:
    std::unique_ptr<Control::TextButtonControl> button_;
};

// The font row: the choice button lists the fonts, and the name opens the font menu with the
// current font marked; a chosen font is one undo step copied like any choice.
class EffectItemFontSelectControl : public EffectItemSelectControl {
public:
    EffectItemFontSelectControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                Effect::EffectItem& item);
    void buildFontMenu(Window::PopupMenu& menu);
};

}  // namespace Component
