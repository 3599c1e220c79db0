#pragma once
// A scroll bar over an integer range with a visible view inside it: two repeat-click arrow
// buttons, a draggable thumb and paging clicks. It never moves its own view: it asks its owner
// through the scroll function, and the owner answers with setViewRange.
#include <functional>
#include <memory>

#include "window/ButtonControl.h"
#include "window/WindowControlRenderTarget.h"

namespace Control {

class ScrollBarControl : public Window::WindowControlRenderTarget {
public:
    ScrollBarControl(Window::ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h);
    ScrollBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~ScrollBarControl() override;

    // Clamps the view into the range and places the thumb; no repaint, no scroll function.
    void setViewRange(int32_t start, int32_t end);
    // Asks the owner for a view starting at position (clamped); nothing when unchanged.
    void setPosition(int32_t position);
    // Centres the view at the ratio of the range, directly.
    void setCenterRatio(double ratio);
    // Shows or hides the bar with its buttons and thumb, so a hidden bar takes no clicks.
    void setShown(bool shown);

    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procMove() override;
    void procPaint() override;

    bool vertical = true;
    int32_t minimum = 0, maximum = 0, viewStart = 0, viewEnd = 0;
    int32_t arrowStep = 1;
    int32_t buttonSize() const { return buttonSize_; }
    int32_t trackLength() const { return trackLength_; }
    float thumbStart() const { return thumbStart_; }
    float thumbEnd() const { return thumbEnd_; }
    const Window::Rect& thumbRect() const { return thumbRect_; }
    RepeatClickButtonControl& decrementButton() { return *first_; }
    RepeatClickButtonControl& incrementButton() { return *second_; }

    std::function<void(ScrollBarControl&, int)> scrollFunction = [](ScrollBarControl&, int) {};

protected:
    void updateThumb();

private:
    class BarMouse;
    void initialize(int32_t w, int32_t h);

    Window::ControlContainer children_;
    std::unique_ptr<RepeatClickButtonControl> first_, second_;
    Window::Rect thumbRect_;
    std::unique_ptr<BarMouse> thumb_;
    int32_t buttonSize_ = 0, trackLength_ = 0;
    float startFraction_ = 0, endFraction_ = 1.0f, thumbStart_ = 0, thumbEnd_ = 0;
};

class EditControl;

// The vertical bar of a multi-line text edit: its range is the text height, its view the
// edit's visible height, and its position the edit's vertical scroll offset.
class EditScrollBarControl : public ScrollBarControl {
public:
    EditScrollBarControl(Window::WindowControl& parent, EditControl& edit, int32_t x, int32_t w);
    void updateLayout();

private:
    EditControl& edit_;
};

}  // namespace Control
