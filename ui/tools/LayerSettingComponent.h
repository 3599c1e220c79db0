#pragma once
// The layer setting window ("レイヤー設定"): the X and Y offset, volume and balance of one layer
// of the displayed scene (its target layer) on four sliders, each drag one undo step, and the
// target's lock in the title bar. The target is the cursor layer when the window is shown or the
// scene changes, and follows every cursor-layer change while "ClickLayerChangeTarget" is on.
#include <array>
#include <cstdint>
#include <memory>

#include "core/Config.h"
#include "ui/tools/ToolWindow.h"
#include "window/ButtonControl.h"
#include "window/SliderInputControl.h"
#include "window/TextControl.h"
#include "window/WindowTitleControl.h"

namespace Edit {
class Layer;
}

namespace Component {

class LayerSettingComponent : public ToolWindow {
public:
    enum Row { kRowX, kRowY, kRowVolume, kRowBalance, kRowCount };

    LayerSettingComponent();
    ~LayerSettingComponent() override;

    void show() { setVisible(true); }
    // Keeps the target unless forced or the target left its place; then takes the cursor layer.
    void updateTargetLayer(bool force);
    // The timeline's layer settings command: shows the window, or re-targets a shown one.
    void openForCursorLayer();

    void procPaint() override;
    void buildContextMenu(Window::PopupMenu& menu) override;
    Window::WindowClient* recreateClient() override;

    const std::shared_ptr<Edit::Layer>& target() const { return target_; }
    Control::SliderInputControl& slider(Row row) { return *sliders_[row]; }
    Control::CheckBitmapButtonControl& lockToggle() { return *lock_; }
    WindowTitleControl& titleBar() { return *title_; }

    int32_t clickLayerChangeTarget = 0;

protected:
    void layoutContent() override;
    void visibilityChanged() override;

private:
    void refresh();
    void beginEdit();
    void changeValue(Row row);
    void endEdit();

    System::Config config_{"Window.layer.setting"};
    std::shared_ptr<Edit::Layer> target_;
    bool recording_ = false;
    std::unique_ptr<WindowTitleControl> title_;
    std::unique_ptr<Control::CheckBitmapButtonControl> lock_;
    std::unique_ptr<Control::LayoutControl> content_;
    std::array<std::unique_ptr<Control::TextControl>, kRowCount> labels_;
    std::array<std::unique_ptr<Control::SliderInputControl>, kRowCount> sliders_;
};

}  // namespace Component
