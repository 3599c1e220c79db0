#pragma once
// The slider blocks (R, G, B and H, S, V) and the swatch of the colour setting window. Each
// shows the window's colour and changes it through the window's setColor and applyColor.
#include <array>
#include <memory>

#include "window/EditControl.h"
#include "window/SliderInputControl.h"
#include "window/TextControl.h"

namespace Component {

class EffectColorSettingComponent;

class EffectColorInputBase : public Window::WindowControlRenderTarget {
public:
    EffectColorInputBase(Window::WindowControl& parent, EffectColorSettingComponent& window,
                         const std::array<const wchar_t*, 3>& labels);
    ~EffectColorInputBase() override;

    // Shows the window's colour again and re-reads the slider options of the object settings.
    virtual void reload() = 0;

    void procPaint() override;
    void procMove() override;

    Control::SliderInputControl& slider(size_t i) { return *sliders_[i]; }

protected:
    void applySliderOptions();

    EffectColorSettingComponent& window_;
    bool loading_ = false;  // values set by reload are not edits

private:
    int32_t itemHeight_;
    std::unique_ptr<Control::LayoutControl> layout_;
    std::array<std::unique_ptr<Control::TextControl>, 3> labels_;
    std::array<std::unique_ptr<Control::SliderInputControl>, 3> sliders_;
    std::shared_ptr<Control::EditFocusGroup::List> focusGroup_;
};

class EffectColorInputRGBControl : public EffectColorInputBase {
public:
    EffectColorInputRGBControl(Window::WindowControl& parent, EffectColorSettingComponent& window);
    void reload() override;
};

class EffectColorInputHSVControl : public EffectColorInputBase {
public:
    EffectColorInputHSVControl(Window::WindowControl& parent, EffectColorSettingComponent& window);
    void reload() override;
};

// The current colour, with the previous colour in the lower right corner; a click on the corner
// swaps the two.
class EffectColorPreviewControl : public Window::WindowControlRenderTarget {
public:
    EffectColorPreviewControl(Window::WindowControl& parent, EffectColorSettingComponent& window);

    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseLeave() override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procPaint() override;
    void procMove() override;

    int32_t cornerX() const { return cornerX_; }
    int32_t cornerY() const { return cornerY_; }

private:
    EffectColorSettingComponent& window_;
    int32_t cornerX_ = 0, cornerY_ = 0;
    bool hover_ = false;
};

// The grey that stands out on a colour: its luma moved by 0.66 away from it, within 0.2..0.8.
float contrastGrey(const System::RGBA& color);

}  // namespace Component
