#pragma once
// The header row of an effect panel: the fold button, the effect's name and, right-aligned,
// the check that switches the effect on and off and the lock check.
#include <memory>

#include "window/ButtonControl.h"
#include "window/TextControl.h"

namespace Component {

class EffectSetting;

class EffectSettingHeader : public Window::WindowControlRenderTarget {
public:
    EffectSettingHeader(EffectSetting& panel, Window::WindowControl& area, int32_t itemHeight);
    ~EffectSettingHeader() override;

    // Places the buttons and sets their states and click functions; run once by the panel.
    void configure(bool firstPanel);
    // The check states again from the effect.
    void refresh();

    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseEnter() override { repaint(); }
    void procMouseLeave() override { repaint(); }
    void procPaint() override;
    void procMove() override;

    // Icons of the fold button: no items, folded, expanded.
    enum class Fold { None, Folded, Expanded };
    void setFold(Fold state);
    Fold fold() const { return fold_; }

    Control::IconButtonControl& foldButton() { return *foldButton_; }
    Control::CheckButtonControl* enableCheck() { return enable_.get(); }
    Control::CheckButtonControl* lockCheck() { return lock_.get(); }

private:
    Control::CheckButtonControl& placeCheck(std::unique_ptr<Control::CheckButtonControl>& check);
    ID2D1Brush* background() const;

    EffectSetting& panel_;
    int32_t u_;
    int32_t placed_ = 0;
    Fold fold_ = Fold::Expanded;
    Control::LayoutControl row_;
    std::unique_ptr<Control::IconButtonControl> foldButton_;
    std::unique_ptr<Control::TextControl> name_;
    std::unique_ptr<Control::CheckButtonControl> enable_, lock_;
};

}  // namespace Component
