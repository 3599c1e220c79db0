/*
 * Turns clicks, wheel steps and thumb drags into requests for a new view position. Each goes
 * through setPosition, which clamps it and calls scrollFunction; the owner scrolls its content and
 * answers with setViewRange, which moves the thumb. setViewRange never calls scrollFunction, so
 * the two cannot loop. procMove derives the button size and track length from the rectangle, and
 * updateThumb needs both. Repainting after a scroll is the owner's task.
 */
#include "window/ScrollBarControl.h"

#include <algorithm>
#include <cmath>

#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "window/EditControl.h"

namespace Control {

namespace {

Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }

Media::IconShape triangle(Media::IconShape::Point a, Media::IconShape::Point b, Media::IconShape::Point c) {
    return {{a, b, c}, {}, {}};
}
const Media::IconShape kUp = triangle({0.2f, 0.7f}, {0.8f, 0.7f}, {0.5f, 0.25f});
const Media::IconShape kDown = triangle({0.2f, 0.3f}, {0.8f, 0.3f}, {0.5f, 0.75f});
const Media::IconShape kLeft = triangle({0.7f, 0.2f}, {0.7f, 0.8f}, {0.25f, 0.5f});
const Media::IconShape kRight = triangle({0.3f, 0.2f}, {0.3f, 0.8f}, {0.75f, 0.5f});

}  // namespace

// The thumb: dragging it asks for a position proportional to the displacement.
class ScrollBarControl::BarMouse : public Window::WindowMouse {
public:
    BarMouse(ScrollBarControl& bar) : WindowMouse(bar.window(), bar.thumbRect_, 300), bar_(bar) {}
    void procLButtonDown(int32_t x, int32_t y) override {
        mouse().beginCapture(x, y, mouse().currentCursor());
        // Drag distances count from this position, not from the last mouse move.
        dragStart_ = bar_.viewStart;
        bar_.repaint();
    }
    void procMouseDrag(int32_t dx, int32_t dy) override {
        // Without a track the division below would be by zero.
        if (bar_.trackLength_ <= 0) return;
        int32_t d = bar_.vertical ? dy : dx;
        // With a range of 0 to 1000 and a track of 200 pixels, a drag of 20 asks for 100 more than
        // at the start. The product is formed in 64 bits so that it does not overflow.
        bar_.setPosition(int32_t(int64_t(bar_.maximum - bar_.minimum) * d / bar_.trackLength_) + dragStart_);
    }
    void procMouseEnter() override { bar_.repaint(); }
    void procMouseLeave() override { bar_.repaint(); }
    void procCaptureEnd() override { bar_.repaint(); }

private:
    ScrollBarControl& bar_;
    int32_t dragStart_ = 0;
};

ScrollBarControl::ScrollBarControl(Window::ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(container, x, y, w, h),
      children_(container.owner, priority() + 1, visibleRect(), fullRect()) {
    initialize(w, h);
}

ScrollBarControl::ScrollBarControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h),
      children_(parent.container().owner, priority() + 1, visibleRect(), fullRect()) {
    initialize(w, h);
}

ScrollBarControl::~ScrollBarControl() {
    thumb_.reset();
    second_.reset();
    first_.reset();
    children_.children.clear();
}

void ScrollBarControl::initialize(int32_t w, int32_t h) {
    first_ = std::make_unique<RepeatClickButtonControl>(children_);
    second_ = std::make_unique<RepeatClickButtonControl>(children_);
    thumb_ = std::make_unique<BarMouse>(*this);
    acceptsWheel = true;
    vertical = w < h;
    // A size below 1 marks the direction in which the bar stretches: w 16 and h 0 would count as
    // horizontal by the comparison above, but is vertical.
    if (h < 1) vertical = true;
    else if (w < 1) vertical = false;
    first_->icon = vertical ? &kUp : &kLeft;
    second_->icon = vertical ? &kDown : &kRight;
    first_->clickFunction = [this](ButtonControl&) { setPosition(viewStart - arrowStep); };
    second_->clickFunction = [this](ButtonControl&) { setPosition(viewStart + arrowStep); };
    // Comes last because it places the buttons created above.
    procMove();
}

void ScrollBarControl::setViewRange(int32_t start, int32_t end) {
    viewStart = std::clamp(start, minimum, std::max(minimum, maximum));
    // The end is clamped against the already clamped start, so the view is never reversed.
    viewEnd = std::clamp(end, viewStart, std::max(viewStart, maximum));
    // Both ends of the range count, hence the added 1: in 0 to 99, a view of 0 to 49 gives the
    // fractions 0 and 0.5.
    double span = double(maximum) - minimum + 1;
    startFraction_ = float((viewStart - double(minimum)) / span);
    endFraction_ = float((viewEnd - double(minimum) + 1) / span);
    updateThumb();
}

void ScrollBarControl::setPosition(int32_t position) {
    // The last start that keeps the view inside the range: maximum 500 with a view of 100 to 300
    // gives 300, so a request for 400 becomes 300.
    int32_t last = maximum - (viewEnd - viewStart);
    if (position > last) position = last;
    else if (position < minimum) position = minimum;
    if (position != viewStart) scrollFunction(*this, position);
}

void ScrollBarControl::setShown(bool shown) {
    visible = first_->visible = second_->visible = thumb_->visible = shown;
}

void ScrollBarControl::setCenterRatio(double ratio) {
    int32_t view = viewEnd - viewStart;
    if (view >= maximum - minimum) return;
    // For a range of 0 to 999, ratio 0.5 and a view of 100, the start is 500 - 50 = 450.
    int32_t start = minimum + int32_t(std::lround((double(maximum) - minimum + 1) * ratio - view * 0.5));
    if (start + view > maximum) start = maximum - view;
    start = std::max(start, minimum);
    setViewRange(start, start + view);
}

void ScrollBarControl::procLButtonDown(int32_t x, int32_t y) {
    // Taken relative to the track, as the thumb's ends are. The thumb's middle decides the
    // direction, and a click pages by one view: 300 to 400 goes back to 200 or on to 400.
    int32_t p = (vertical ? y : x) - buttonSize_;
    if (p < int32_t((thumbStart_ + thumbEnd_) / 2)) setPosition(2 * viewStart - viewEnd);
    else setPosition(viewEnd);
}

void ScrollBarControl::procMouseWheel(int32_t, int32_t, int32_t delta) {
    // Only the sign of delta counts, one arrow step per call.
    setPosition(delta <= 0 ? viewStart + arrowStep : viewStart - arrowStep);
}

void ScrollBarControl::procMove() {
    const Window::Rect& r = fullRect();
    int32_t across = vertical ? r.w : r.h, along = vertical ? r.h : r.w;
    int32_t b = across;
    // Buttons are square until the bar gets too short: 16 across and 30 along gives 12-pixel
    // buttons and a track of 6.
    if (b >= along / 2 - 3) b = along / 2 < 3 ? 0 : along / 2 - 3;
    buttonSize_ = b;
    trackLength_ = std::max(0, along - 2 * b);
    if (vertical) {
        first_->setRect(r.x, r.y, r.x + r.w, r.y + b);
        second_->setRect(r.x, r.y + r.h - b, r.x + r.w, r.y + r.h);
    } else {
        first_->setRect(r.x, r.y, r.x + b, r.y + r.h);
        second_->setRect(r.x + r.w - b, r.y, r.x + r.w, r.y + r.h);
    }
    updateThumb();
}

void ScrollBarControl::updateThumb() {
    // Three extra pixels at each end keep the thumb visible and easy to grab for a tiny view: on a
    // track of 100, fractions of 0.5 and 0.5 give 47 to 53.
    thumbEnd_ = trackLength_ * endFraction_ + 3;
    thumbStart_ = trackLength_ * startFraction_ - 3;
    const Window::Rect& r = fullRect();
    int32_t offset = buttonSize_ + int32_t(std::lround(thumbStart_));
    int32_t length = int32_t(std::lround(thumbEnd_ - thumbStart_)) + 1;
    // In the coordinates of fullRect, unlike thumbStart_ and thumbEnd_, which count from the start
    // of the track.
    thumbRect_ = vertical ? Window::Rect{r.x, r.y + offset, r.w, length} : Window::Rect{r.x + offset, r.y, length, r.h};
}

void ScrollBarControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    float w = float(fullRect().w), h = float(fullRect().h);
    drawing().fillRect(brush("Background"), 0, 0, w, h);
    first_->procPaint();
    second_->procPaint();
    float b = float(buttonSize_), track = float(trackLength_);
    // Leaves a fifth of the thickness free on each side: a 16-pixel bar gets a thumb 9.6 wide.
    float g = std::max(0.2f * (vertical ? w : h), 0.5f);
    ID2D1Brush* body = brush(ButtonControl::bodyKey(*thumb_));
    if (vertical) {
        // At either limit the thumb's extra pixels reach past the track; the clip cuts them off.
        drawing().pushClip(0, b, w, track);
        drawing().fillRect(body, g, thumbStart_, w - 2 * g, thumbEnd_ - thumbStart_);
    } else {
        drawing().pushClip(b, 0, track, h);
        drawing().fillRect(body, thumbStart_, g, thumbEnd_ - thumbStart_, h - 2 * g);
    }
    drawing().popClip();
}

EditScrollBarControl::EditScrollBarControl(Window::WindowControl& parent, EditControl& edit, int32_t x, int32_t w)
    : ScrollBarControl(parent, x, 0, w, 0), edit_(edit) {
    // Two text lines, each rounded up: a line height of 17.3 gives 36.
    arrowStep = 2 * int32_t(std::ceil(edit.lineHeight()));
    edit.scrollBar = this;
    edit.scrollChangeFunction = [this](EditControl&, int32_t, int32_t) { updateLayout(); };
    scrollFunction = [this](ScrollBarControl&, int position) {
        edit_.scrollY = position;
        edit_.repaint();
        updateLayout();
    };
}

void EditScrollBarControl::updateLayout() {
    int32_t h = edit_.fullRect().h;
    int32_t line = int32_t(std::ceil(edit_.lineHeight()));
    minimum = 0;
    maximum = h >= 9 ? int32_t(edit_.textHeight()) + std::min(h / 4, line) : 0;
    setViewRange(viewStart, viewEnd);
    setViewRange(edit_.scrollY, h >= 9 ? edit_.scrollY + h - 8 : edit_.scrollY);
    repaint();
}

}  // namespace Control
