#pragma once
// The time-control setting window ("時間制御編集"): the time curve of one number item whose
// movement follows a curve, edited in its curve editor, with presets of curves ("%Default%"
// ".params" files), a menu of the focused object's curve items and its display options.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "ui/setting/SettingTarget.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControl.h"

namespace Control {
class LayoutControl;
}
namespace Effect {
class EffectItemNumber;
}
namespace Window {
class PopupMenu;
}

namespace Component {

class WindowTitleControl;
class EffectTimeSettingControl;

class EffectTimeSettingComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
public:
    struct Settings {
        int32_t displaySectionPosition = 1;
        int32_t displaySectionTime = 1;
        int32_t showWindowTargetMovement = 1;
    };

    EffectTimeSettingComponent();
    ~EffectTimeSettingComponent() override;
    EffectTimeSettingComponent(const EffectTimeSettingComponent&) = delete;
    EffectTimeSettingComponent& operator=(const EffectTimeSettingComponent&) = delete;
    void show() { setVisible(true); }

    // The number items of the object whose movement follows a time curve, in chain and item
    // order; of a linked set only its first member.
    static std::vector<TimeTarget> listTargets(const std::shared_ptr<Edit::Object>& object);
    // "<effect> [<item>,<linked items>...]", the linked items from the target on, wrapping around.
    static std::wstring getTargetLabel(const TimeTarget& target);

    // The number editor's entry: the item of the object becomes the target and the window shows.
    void showTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber* item);
    void selectTargetFromObject(const std::shared_ptr<Edit::Object>& object);
    void updateTitle();
    void showPresetMenu();
    void createPreset();
    void showTargetMenu();
    int32_t currentFrame() const;

    void procPaint() override;
    void procMove() override;
    void buildContextMenu(Window::PopupMenu& menu) override;
    void setVisible(bool visible) override;
    WindowClient* recreateClient() override;

    EffectTimeSettingControl& editor() { return *editor_; }
    WindowTitleControl& titleBar() { return *title_; }
    Settings settings;

private:
    std::shared_ptr<Edit::Object> focusedObject() const;

    System::Config config_{"Window.setting.time"};  // after its fields: stores them at the end
    int32_t itemHeight_;
    Window::Rect area_;
    Window::ControlContainer container_;
    std::unique_ptr<Control::LayoutControl> layout_;
    std::unique_ptr<WindowTitleControl> title_;
    std::unique_ptr<EffectTimeSettingControl> editor_;
};

}  // namespace Component
