#pragma once
// The player's position bar: a knob over an integer range with a display range and a select
// range drawn over the groove. It asks its owner for a new position through the position
// function; the owner writes the position back with setCurrent.
#include <functional>
#include <memory>

#include "window/WindowControlRenderTarget.h"

namespace Control {

class TrackBarControl : public Window::WindowControlRenderTarget {
public:
    // Spans the parent's full height at x.
    TrackBarControl(Window::WindowControl& parent, int32_t x, int32_t width);
    ~TrackBarControl() override;

    // The range becomes [min(maximum, 0), max(maximum, 0)]; the first argument is not used.
    void setRange(int32_t ignored, int32_t maximum);
    void setDisplayRange(int32_t start, int32_t end);
    void setSelectRange(int32_t start, int32_t end);
    // The owner's answer: the position shown.
    void setCurrent(int32_t position);
    // Asks the owner for a position (clamped); nothing when unchanged.
    void setPosition(int32_t position);
    void updateLayout();

    void procLButtonDown(int32_t x, int32_t y) override;
    void procMove() override { updateLayout(); }
    void procPaint() override;

    int32_t minimum = 0, maximum = 0, position = 0;
    int32_t displayStart = 0, displayEnd = 0, selectStart = 0, selectEnd = 0;
    int32_t trackLength() const { return trackLength_; }
    float knobHalfWidth() const { return knobHalf_; }
    const Window::Rect& knobRect() const { return knobRect_; }

    std::function<void(TrackBarControl&, int)> positionFunction = [](TrackBarControl&, int) {};

private:
    class BarMouse;
    float fraction(int32_t value, int32_t plus) const;

    Window::Rect knobRect_;
    std::unique_ptr<BarMouse> knob_;
    int32_t trackLength_ = 0;
    float knobHalf_ = 0, marker_ = 0, knobLeft_ = 0;
    float displayStartX_ = 0, displayEndX_ = 0, selectStartX_ = 0, selectEndX_ = 0;
};

}  // namespace Control
