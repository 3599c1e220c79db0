#pragma once
// The row of a numeric item: one or two sliders showing the values of the current section
// (by "SectionViewMode"), typed expressions, the movement menu on the label and, at the label's
// right end, the icon that opens the time-control window or the movement settings. One drag or
// one typed value is one undo step over the shown object and the same item of the other
// selected objects that has the same movement and value count.
#include <memory>

#include "effect/EffectItemNumber.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "window/ButtonControl.h"
#include "window/SliderInputControl.h"

namespace Effect {
class MovementDefine;
}
namespace Window {
class PopupMenu;
}

namespace Component {

class EffectItemNumberControl : public EffectItemControl<Effect::EffectItemNumber> {
public:
    EffectItemNumberControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    ~EffectItemNumberControl() override;

    void procMove() override;
    void procPaint() override;
    void updateFrame() override;
    void reloadValue() override;

    int32_t getSectionIndex() const;
    bool twoSliders() const;
    void setValue(int32_t index, double x);
    void recordUndo();
    void showMovementMenu();
    void buildMovementMenu(Window::PopupMenu& menu);
    void updateMovement(const Effect::MovementDefine& define);
    void updateMovementFlag(uint32_t flag);
    // Runs f for the shown object's item and the matching number item of every other selected object.
    void applyToSameItems(const std::function<void(const std::shared_ptr<Edit::Object>&, Effect::EffectItemNumber&)>& f);

    // The label's icon: the time-control window on this item, else the movement settings.
    void clickIcon();
    // Shows the item in the time-control window.
    void showTimeControl();
    void editMovementSettings();
    void toggleGroup();

    Control::SliderInputControl& slider(int index) const { return index == 0 ? *slider1_ : *slider2_; }
    Control::TextIconButtonControl& label() const { return *label_; }
    // The movement's parameters (" : a,b"), empty for a movement without parameters.
    std::wstring movementParamsText() const;

private:
    void setupSlider(Control::SliderInputControl& slider, int which);
    // The label's tooltip (the movement and its parameters) and icon.
    void updateLabel();
    // Whether the time-control window shows this item or its linked group.
    bool timeControlShowsThis() const;

    std::unique_ptr<Control::TextIconButtonControl> label_;

    int32_t valueCount_;
    int32_t sectionIndex_ = 0;
    std::unique_ptr<Control::SliderInputControl> slider1_, slider2_;
};

}  // namespace Component
