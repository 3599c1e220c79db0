#pragma once
// The rows of text items: a one-line string beside its name, and a multi-line text four rows
// high with its scroll bar. Every change of the edit's text is one undo step on the shown
// object only; in the text row Ctrl+Z and Ctrl+Shift+Z undo and redo this item's own steps.
#include <memory>

#include "effect/EffectItemText.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "window/EditControl.h"
#include "window/ScrollBarControl.h"

namespace Component {

class EffectItemStringControl : public EffectItemControl<Effect::EffectItemString> {
public:
    EffectItemStringControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    ~EffectItemStringControl() override;

    void reloadValue() override;
    Control::EditControl& edit() { return *edit_; }

private:
    void commitText();

    std::unique_ptr<Control::EditControl> edit_;
};

class EffectItemTextControl : public EffectItemControl<Effect::EffectItemText> {
public:
    EffectItemTextControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    ~EffectItemTextControl() override;

    // Takes the item's text when its length differs from the edit's.
    void procPaint() override;
    Control::EditControl& edit() { return *edit_; }

private:
    void commitText();
    // Undo and redo of the item's own steps; true consumes the key.
    bool textKey(UINT key);

    std::unique_ptr<Control::EditControl> edit_;
    std::unique_ptr<Control::EditScrollBarControl> scrollBar_;
};

}  // namespace Component
