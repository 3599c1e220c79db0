#pragma once
// The header row of an effect panel: the fold button, the effect's name and, right-aligned,
// the checks that switch the effect on and off and lock it, the switch button (to a related
// effect), the preset button, and the object's clipping, group-control and camera checks.
#include <functional>
#include <memory>
#include <vector>

#include "window/ButtonControl.h"
#include "window/TextControl.h"

namespace Window {
class PopupMenu;
}

namespace Component {

class EffectSetting;

class EffectSettingHeader : public Window::WindowControlRenderTarget {
public:
    EffectSettingHeader(EffectSetting& panel, Window::WindowControl& area, int32_t itemHeight);
    ~EffectSettingHeader() override;

    // Places the buttons and sets their states and click functions; run once by the panel.
    void configure(bool firstPanel);
    // The check states again from the effect and the object; true when one changed.
    bool refresh();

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
    Control::CheckButtonControl* clippingCheck() { return clipping_.get(); }
    Control::CheckButtonControl* groupCheck() { return group_.get(); }
    Control::CheckButtonControl* cameraCheck() { return camera_.get(); }
    Control::BitmapButtonControl* switchButton() { return switch_.get(); }
    Control::IconButtonControl* presetButton() { return preset_.get(); }
    // The buttons from right to left, in the order they were placed.
    const std::vector<Control::ButtonControl*>& buttons() const { return placedButtons_; }
    // The popup of the switch button: effects to switch to; empty when it has none.
    void buildSwitchMenu(Window::PopupMenu& menu);
    // The popup of the preset button: the effect's presets.
    void buildPresetMenu(Window::PopupMenu& menu);

private:
    // The k-th placed button goes k item heights from the right edge; the name ends before it.
    template <class T>
    T& place(std::unique_ptr<T>& button);
    Control::CheckButtonControl& placeCheck(std::unique_ptr<Control::CheckButtonControl>& check);
    Control::CheckButtonControl& placeBitmapCheck(std::unique_ptr<Control::CheckButtonControl>& check, size_t on,
                                                  size_t off);
    ID2D1Brush* background() const;

    EffectSetting& panel_;
    int32_t u_;
    int32_t placed_ = 0;
    Fold fold_ = Fold::Expanded;
    Control::LayoutControl row_;
    std::unique_ptr<Control::IconButtonControl> foldButton_;
    std::unique_ptr<Control::TextControl> name_;
    std::unique_ptr<Control::CheckButtonControl> enable_, lock_, clipping_, group_, camera_;
    std::unique_ptr<Control::BitmapButtonControl> switch_;
    std::unique_ptr<Control::IconButtonControl> preset_;
    std::function<void(Window::PopupMenu&)> switchMenu_;
    std::vector<Control::ButtonControl*> placedButtons_;
};

}  // namespace Component
