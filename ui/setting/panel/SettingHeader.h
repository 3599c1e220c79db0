#pragma once
// The row at the top of the object setting window: the section gauge of the shown object
// (its sections, the current section, the frame cursor; clicks and drags set the frame,
// points are jumped to) and its midpoint menu; at its right the buttons that apply a preset to
// the shown object and add a filter to it.
#include <memory>

#include <string>

#include "media/ResourceService.h"
#include "window/ButtonControl.h"
#include "window/WindowControlRenderTarget.h"

namespace Window {
class PopupMenu;
}

namespace Edit {
class Object;
}

namespace Control {

class SettingHeaderGaugeControl : public Window::WindowControlRenderTarget, protected Resource::FontResource {
public:
    using WindowControlRenderTarget::WindowControlRenderTarget;

    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseLeave() override;
    // The hovered point's time in the project and in the object.
    void procMouseHover() override;
    void procPaint() override;
    void procMove() override;
    void showMenu();

    void setObject(const std::shared_ptr<Edit::Object>& object);
    void setFrame(int32_t frame) { frame_ = frame; }

    // Geometry of the bar in control pixels.
    int32_t barWidth() const;
    // x inside the bar of a frame, or -1 outside the object.
    int32_t frameToX(int32_t frame) const;
    int32_t xToOffset(int32_t x) const;
    // The section point under x, or -1.
    int32_t hitPoint(int32_t x) const;
    int32_t pointFrame(int32_t point) const;
    int32_t hoveredSection() const { return hoverSection_; }
    int32_t hoveredPoint() const { return hoverPoint_; }
    // "mm:ss.cc" of a number of frames at the current scene's rate ("-" before a negative time).
    static std::wstring formatTime(int32_t frames);
    // The texts under the bar: the current time (with " /") and the length (with a blank
    // before it), or "--:--.-- / --:--.--" without an object.
    std::wstring currentTimeText() const;
    std::wstring lengthText() const;
    // The tooltip of a point: "time in the project ( time in the object )".
    std::wstring pointToolTip(int32_t point) const;

private:
    void pickFrame(int32_t x);
    void setCursorFrame(int32_t frame);

    std::shared_ptr<Edit::Object> object_;
    int32_t first_ = 0, length_ = 0, frame_ = 0;
    int32_t hoverPoint_ = -1, hoverSection_ = -1, pressX_ = 0;
    int32_t m_ = 8, g_ = 12, t_ = 12;
};

}  // namespace Control

namespace Component {

class SettingHeader : public Window::WindowControlRenderTarget {
public:
    SettingHeader(Window::ControlContainer& container, int32_t height);
    ~SettingHeader() override;

    // Gives the gauge the shown object and repaints it.
    void refresh();
    void setFrame(int32_t frame);
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procContextMenu(int32_t x, int32_t y) override;
    void procPaint() override;
    void procMove() override;

    Control::SettingHeaderGaugeControl& gauge() { return *gauge_; }
    Control::IconButtonControl& presetButton() { return *preset_; }
    Control::IconButtonControl& addFilterButton() { return *addFilter_; }
    // The popups of the two buttons for the shown object: presets of its whole chain, and the
    // filters to add.
    void buildPresetMenu(Window::PopupMenu& menu);
    void buildAddFilterMenu(Window::PopupMenu& menu);

private:
    std::unique_ptr<Control::SettingHeaderGaugeControl> gauge_;
    std::unique_ptr<Control::IconButtonControl> preset_, addFilter_;
};

}  // namespace Component
