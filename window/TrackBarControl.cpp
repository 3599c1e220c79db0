/*
 * Turns presses and drags on a position bar into position requests and paints the bar from
 * geometry cached by updateLayout. A press on the bar or a drag of the knob goes through
 * setPosition, which only calls positionFunction; the shown position changes when the owner
 * answers with setCurrent. Each setter clamps its values to the range and refreshes the cached
 * geometry, which painting and the knob's mouse handling then read.
 */
#include "window/TrackBarControl.h"

#include <algorithm>
#include <cmath>

#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "window/ButtonControl.h"

namespace Control {

namespace {
Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }
}  // namespace

class TrackBarControl::BarMouse : public Window::WindowMouse {
public:
    explicit BarMouse(TrackBarControl& bar) : WindowMouse(bar.window(), bar.knobRect_, 300), bar_(bar) {}
    void procLButtonDown(int32_t x, int32_t y) override {
        mouse().beginCapture(x, y, mouse().currentCursor());
        // Drags are measured from the position held at the press, not from the latest one, so
        // rounding does not add up.
        dragStart_ = bar_.position;
        bar_.repaint();
    }
    void procMouseDrag(int32_t dx, int32_t) override {
        if (bar_.trackLength_ <= 0) return;
        // With a range of 0 to 1000 and a track of 500, a dx of 50 adds 100 to the start. The
        // product is formed in 64 bits because a long range times dx can exceed 32.
        bar_.setPosition(int32_t(int64_t(bar_.maximum - bar_.minimum) * dx / bar_.trackLength_) + dragStart_);
    }
    void procMouseEnter() override { bar_.repaint(); }
    void procMouseLeave() override { bar_.repaint(); }
    void procCaptureEnd() override { bar_.repaint(); }

private:
    TrackBarControl& bar_;
    int32_t dragStart_ = 0;
};

TrackBarControl::TrackBarControl(Window::WindowControl& parent, int32_t x, int32_t width)
    : WindowControlRenderTarget(parent, x, 0, width, 0), knob_(std::make_unique<BarMouse>(*this)) {}

TrackBarControl::~TrackBarControl() {
    // The knob's mouse object holds a reference to this bar, so it goes while the bar's members
    // still exist.
    knob_.reset();
    positionFunction = nullptr;
}

// The range counts as maximum - minimum + 1 steps, so 99 in 0 to 99 gives 0.99, and an empty range
// of 0 to 0 divides by 1 instead of 0.
float TrackBarControl::fraction(int32_t value, int32_t plus) const {
    return float((double(value) - minimum + plus) / (double(maximum) - minimum + 1));
}

void TrackBarControl::setRange(int32_t, int32_t max) {
    minimum = std::min(max, 0);
    maximum = std::max(max, 0);
    // The old values are clamped again to the new range. A display range of 30 to 80 becomes 30 to
    // 50 under a maximum of 50, and 20 to 20 under 20, which procPaint treats as empty.
    setCurrent(position);
    setDisplayRange(displayStart, displayEnd);
    setSelectRange(selectStart, selectEnd);
}

void TrackBarControl::setDisplayRange(int32_t start, int32_t end) {
    displayStart = std::clamp(start, minimum, maximum);
    displayEnd = std::clamp(end, displayStart, maximum);
    updateLayout();
}

void TrackBarControl::setSelectRange(int32_t start, int32_t end) {
    selectStart = std::clamp(start, minimum, maximum);
    selectEnd = std::clamp(end, selectStart, maximum);
    updateLayout();
}

void TrackBarControl::setCurrent(int32_t value) {
    position = std::clamp(value, minimum, maximum);
    updateLayout();
}

void TrackBarControl::setPosition(int32_t value) {
    value = std::clamp(value, minimum, maximum);
    // Called without a test, so positionFunction must hold a callable; an empty one throws. The
    // default does nothing.
    if (value != position) positionFunction(*this, value);
}

void TrackBarControl::updateLayout() {
    const Window::Rect& r = fullRect();
    marker_ = r.h * 0.125f;
    // For a height of 40 the marker is 5 and half the knob is 6, which leaves a track of w - 12.
    // The minimum of 3 keeps the knob visible on a low bar.
    knobHalf_ = std::max(3.0f, (r.h - 2 * marker_) * 0.2f);
    trackLength_ = r.w - int32_t(std::lround(2 * knobHalf_));
    knobLeft_ = trackLength_ * fraction(position, 0);
    // knobLeft_ is the knob's left edge; the range marks add half a knob so that they line up with
    // its centre.
    displayStartX_ = trackLength_ * fraction(displayStart, 0) + knobHalf_;
    displayEndX_ = trackLength_ * fraction(displayEnd, 0) + knobHalf_;
    selectStartX_ = trackLength_ * fraction(selectStart, 0) + knobHalf_;
    selectEndX_ = trackLength_ * fraction(selectEnd, 0) + knobHalf_;
    // Offset by the bar's own origin, unlike the other cached values, which are relative to the
    // bar.
    knobRect_ = {r.x + int32_t(std::lround(knobLeft_)), r.y, int32_t(std::lround(2 * knobHalf_)), r.h};
}

void TrackBarControl::procLButtonDown(int32_t x, int32_t y) {
    if (trackLength_ > 0)
        setPosition(int32_t(double(maximum - minimum) * (x - knobHalf_) / trackLength_));
    // The press goes on as a drag of the knob from the same point.
    if (mouse().captureReceiver() == this) {
        mouse().setCaptureReceiver(knob_.get());
        const Window::Rect& r = fullRect();
        // Converts the point from the bar to the knob's rectangle as it stands after setPosition.
        // An owner that answers inside positionFunction has moved the knob by then, and the drag
        // starts from the new position.
        knob_->procLButtonDown(x + r.x - knobRect_.x, y + r.y - knobRect_.y);
    }
}

void TrackBarControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h), k = knobHalf_, m = marker_;
    drawing().fillRect(brush("Background"), 0, 0, w, h);
    if (displayEnd != displayStart) {
        drawing().fillRect(brush("TrackBarRange"), displayStartX_, 1, displayEndX_ - displayStartX_, h - 2);
        for (float x : {displayStartX_, displayEndX_}) {
            ID2D1Brush* ink = brush("ButtonBodyDisable");
            drawing().fillRect(ink, x, 0, 1, h);
            if (m > 1) {
                drawing().fillTriangle(ink, {x - m, 0}, {x + m, 0}, {x, m});
                drawing().fillTriangle(ink, {x - m, h}, {x + m, h}, {x, h - m});
            }
        }
    }
    drawing().fillRect(brush("ButtonBodyDisable"), k, (h - k) / 2, w - 2 * k, k);
    if (selectEnd != selectStart)
        drawing().fillRect(brush("FrameRangeSelect"), selectStartX_, (h - k) / 2, selectEndX_ - selectStartX_, k);
    // The knob is painted last, over the groove and the ranges. Its brush key is asked from knob_
    // at each paint, so the knob's mouse handlers repaint the bar.
    drawing().fillRect(brush(ButtonControl::bodyKey(*knob_)), knobLeft_, m - 1, 2 * k, h - 2 * m + 2);
}

}  // namespace Control
