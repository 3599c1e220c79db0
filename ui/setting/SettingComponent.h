#pragma once
// The object setting window ("オブジェクト設定"): shows the focused object of the current scene
// as one effect panel per chain entry under a header row, with a scroll bar. It owns the
// "Setting" group every parameter row reads, the section state of the shown object, the
// selected panel and the effect clipboard.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Config.h"
#include "core/EventService.h"
#include "window/ScrollBarControl.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControl.h"

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
}
namespace Window {
class MenuBase;
class PopupMenu;
}  // namespace Window

namespace Component {

class EffectSetting;
class SettingHeader;

class SettingComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
public:
    // The "Setting" group, integers all.
    struct Settings {
        int32_t sectionViewMode = 2;
        int32_t slideMouseHidden = 0;
        int32_t sliderButtonHidden = 0;
        int32_t sliderCursorHidden = 0;
        int32_t sliderMoveMode = 1;
        int32_t sliderMoveRatio = 100;
        int32_t displayPositionByFrame = 0;
        int32_t sliderDirectMove = 0;
        int32_t visibleSubGroupLabel = 1;
    };

    SettingComponent();
    ~SettingComponent() override;
    void show();

    void setObject(const std::shared_ptr<Edit::Object>& next);
    void setFrame(int32_t frame);
    void updateSection(int32_t frame);
    void updateFrame();
    void createEffectSettings();
    void layoutEffectSettings();
    void setScrollPosition(int32_t position);
    void scrollTo(int32_t position);
    // Rebuilds the panels after a setting changed: section state, panels, layout, paint.
    void rebuild();

    void procPaint() override;
    void procMove() override;
    void setVisible(bool visible) override;
    int32_t leastWidth() const override;
    WindowClient* recreateClient() override;
    void buildContextMenu(Window::PopupMenu& menu) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procContextMenu(int32_t x, int32_t y) override;
    // The "オプション" submenu shared by the window, its panels and the gauge.
    void addOptionMenu(Window::MenuBase& menu);
    void paint();

    EffectSetting* findPanel(const Effect::EffectBase* effect) const;
    SettingHeader& header() const;
    int32_t itemHeight() const { return itemHeight_; }
    int32_t headerHeight() const { return headerHeight_; }
    int32_t dragAutoScrollRatio() const;
    // Whether the current section index shows two sliders for an item with `count` values.
    bool twoSliders(int32_t count) const;

    Settings settings;
    std::shared_ptr<Edit::Object> object;
    std::vector<std::unique_ptr<EffectSetting>> panels;
    std::vector<std::shared_ptr<Effect::EffectBase>> clipboard;
    const Effect::EffectBase* selectedEffect = nullptr;
    int32_t sectionCount = 0, sectionIndex = 0, pointIndex = 0;
    int32_t totalHeight = 0, scrollPosition = 0;

private:
    void objectChanged(const std::shared_ptr<Edit::Object>& changed);
    void registerHooks();
    void fillEmptyArea();
    int32_t currentFrame() const;
    std::shared_ptr<Edit::Object> focusedObject() const;

    // What the last reload of values changed, repainted alone when the object-changed list
    // follows it without a rebuild or a new section state.
    std::vector<Window::WindowControlRenderTarget*> changedParts_;
    bool valuesReloaded_ = false;

    System::Config config_{"Setting"};
    int32_t itemHeight_, headerHeight_, scrollBarSize_;
    Window::Rect panelArea_, headerArea_, barArea_;
    Window::ControlContainer panelContainer_, headerContainer_;
    std::unique_ptr<Window::WindowControlRenderTarget> header_;
    std::unique_ptr<Control::ScrollBarControl> scrollBar_;
    int32_t grabPosition_ = 0;
};

}  // namespace Component
