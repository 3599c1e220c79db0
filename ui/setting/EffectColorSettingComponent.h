#pragma once
// The colour setting window ("色設定"): edits one colour item of an effect of an object, and
// the same item of the same effects on the other selected objects, through a swatch, RGB and
// HSV sliders, a colour circle, a screen pick and a palette of 64 colours. Every change is one
// update section; a drag on any editor is one undo step.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Config.h"
#include "core/EventService.h"
#include "core/IniFile.h"
#include "ui/setting/SettingTarget.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControl.h"

namespace Control {
class LayoutControl;
}
namespace Window {
class PopupMenu;
}

namespace Component {

class WindowTitleControl;
class EffectColorPreviewControl;
class EffectColorInputRGBControl;
class EffectColorInputHSVControl;
class EffectColorCircleControl;
class EffectColorPaletteControl;

class EffectColorSettingComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
public:
    EffectColorSettingComponent();
    ~EffectColorSettingComponent() override;
    EffectColorSettingComponent(const EffectColorSettingComponent&) = delete;
    EffectColorSettingComponent& operator=(const EffectColorSettingComponent&) = delete;
    void show() { setVisible(true); }

    // Makes the item of the object the target; withSelection also edits the same effects of
    // the other selected objects. An item that no effect of the object holds changes nothing.
    void setTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemColor* item, bool withSelection);
    void clearTarget();
    // Reads the target item's colour again and shows it.
    void updateColor();
    // The focused object's first colour item of its input effect becomes the target.
    void updateTarget(const std::shared_ptr<Edit::Object>& object);
    // Keeps hue and saturation where the colour leaves them undefined (black, greys).
    void setColor(const System::RGBA& next);
    // Writes the colour into the target (and its same effects) as one update section.
    void applyColor();
    void updateTitle();
    void showTargetMenu();
    void startColorPick();
    // One drag of an editor is one undo step; nothing without a target.
    void beginDragStep();
    void endDragStep();
    // The editors show the window's colour again.
    void reloadEditors();
    bool hasTarget() const { return target.item != nullptr; }

    void procPaint() override;
    void procMove() override;
    void buildContextMenu(Window::PopupMenu& menu) override;
    void setVisible(bool visible) override;
    WindowClient* recreateClient() override;

    int32_t colorCircleAngle = 60;
    std::wstring selectPalette;
    ColorTarget target;
    System::RGBA color{0, 0, 0, 1};
    System::RGBA previousColor{0, 0, 0, 1};
    System::RGBA copiedColor{0, 0, 0, 1};
    float hue = 0, saturation = 0, value = 0;

    EffectColorCircleControl& circle() { return *circle_; }
    EffectColorPreviewControl& preview() { return *preview_; }
    EffectColorInputRGBControl& rgbInput() { return *rgb_; }
    EffectColorInputHSVControl& hsvInput() { return *hsv_; }
    EffectColorPaletteControl& palette() { return *palette_; }
    WindowTitleControl& titleBar() { return *title_; }

private:
    // Drops a target whose object left its scene or whose effect left the chain.
    bool targetStillExists() const;
    std::shared_ptr<Edit::Object> focusedObject() const;
    void paintChildren();

    System::Config config_{"Window.setting.color"};  // after its fields: stores them at the end
    int32_t margin_, itemHeight_;
    Window::Rect area_;
    Window::ControlContainer container_;
    std::unique_ptr<Control::LayoutControl> layout_;
    std::unique_ptr<WindowTitleControl> title_;
    std::unique_ptr<EffectColorPreviewControl> preview_;
    std::unique_ptr<EffectColorInputRGBControl> rgb_;
    std::unique_ptr<EffectColorCircleControl> circle_;
    std::unique_ptr<EffectColorInputHSVControl> hsv_;
    std::unique_ptr<EffectColorPaletteControl> palette_;
};

}  // namespace Component
