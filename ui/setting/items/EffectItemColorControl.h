#pragma once
// The row of a colour item: the name (a click offers the preset colours, its icon opens the
// colour window), the colour as six hex digits to type, a button that picks a colour from the
// screen, a swatch and the channels in decimal. A chosen or picked colour is one undo step
// copied to the same item of the other selected objects; a typing run is one step as well.
#include <array>
#include <memory>

#include "effect/EffectItemColor.h"
#include "ui/setting/items/EffectItemBaseControl.h"
#include "window/ButtonControl.h"
#include "window/ButtonInputControl.h"
#include "window/RectControl.h"

namespace Component {

class EffectItemColorControl : public EffectItemControl<Effect::EffectItemColor> {
public:
    EffectItemColorControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect, Effect::EffectItem& item);
    ~EffectItemColorControl() override;

    void reloadValue() override;
    void procColorPick(const uint8_t* rgb) override;
    void procPaint() override;
    // One undo step: the colour on the item and its twins; without a colour only the refreshes.
    void setColor(const uint8_t* rgb);
    // The live part of a typing run: a parsed text (or, for an optional colour, an empty one)
    // on the item and its twins; any other text changes nothing.
    void applyHexText(const std::wstring& text);
    // Starts a screen pick; an optional colour that is set becomes unset first, in its own step.
    void beginPick();
    void showPresetMenu();

    // The swatch's outline grey for a colour: the luma moved 0.66 away, kept in 0.2 .. 0.8.
    static float outlineGrey(uint8_t r, uint8_t g, uint8_t b);

    Control::TextIconButtonControl& label() { return *label_; }
    Control::ButtonInputControl& hexInput() { return *hex_; }
    Control::BitmapButtonControl& pickButton() { return *pick_; }
    Control::RectControl& swatch() { return *swatch_; }
    const std::wstring& infoText() const { return info_->text; }
    bool picking() const { return picking_; }

private:
    void paintSwatch(Control::RectControl& rect);
    bool optional() const { return item_.type == Effect::kItemColorOptional; }

    std::unique_ptr<Control::TextIconButtonControl> label_;
    std::unique_ptr<Control::ButtonInputControl> hex_;
    std::unique_ptr<Control::BitmapButtonControl> pick_;
    std::unique_ptr<Control::RectControl> swatch_;
    std::unique_ptr<Control::TextControl> info_;
    bool picking_ = false;
};

}  // namespace Component
