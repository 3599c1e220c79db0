// Buttons, scroll bars, the track bar and the zoom gauge under input through the main window.
#include <memory>

#include "ControlTestSupport.h"
#include "window/ButtonControl.h"
#include "window/ScrollBarControl.h"
#include "window/TrackBarControl.h"
#include "window/ZoomGaugeControl.h"

namespace {

using TestSupport::ControlPanel;
using TestSupport::HostControl;

// Checks the controls by sending mouse messages through a panel's window or by calling their
// handlers directly, and records what their callbacks are asked. Each test builds its own panel
// and host. The scroll bar, track bar and gauge hand a requested value to a callback, and in most
// tests that callback applies it to the control. Later expectations therefore build on the state
// left by earlier input, so the order of the steps matters.
TEST(ButtonControl, ClickFiresOnThePressAndCheckNeedsItsFunction) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 200, 100);
    Control::TextButtonControl button(host, 10, 10, 80, 24, 0);
    int clicks = 0;
    button.clickFunction = [&](Control::ButtonControl&) { ++clicks; };
    panel.window.sendAt(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    EXPECT_EQ(clicks, 1);
    EXPECT_STREQ(Control::ButtonControl::bodyKey(button), "ButtonBodyPress");
    panel.window.sendAt(WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button.pressed);

    Control::CheckButtonControl check(host, 100, 10, 20, 20);
    panel.clickOff();
    panel.click(105, 15);
    // Without a check function the click leaves the state alone.
    EXPECT_FALSE(check.checked);
    int checks = 0;
    // Adds 1 when checked and 10 when not, so a total of 1 shows a single call, made after the
    // state had changed.
    check.setCheckFunction([&](Control::CheckButtonControl& c) { checks += c.checked ? 1 : 10; });
    panel.clickOff();
    panel.click(105, 15);
    EXPECT_TRUE(check.checked);
    EXPECT_EQ(checks, 1);
    panel.clickOff();
}

TEST(ButtonControl, RepeatArmsTheDelayThenTheInterval) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 200, 30);
    Control::RepeatClickButtonControl button(host, 10, 30, &Control::closeIcon());
    std::vector<std::string> log;
    button.clickFunction = [&](Control::ButtonControl&) { log.push_back("click"); };
    button.pressFunction = [&](Control::RepeatClickButtonControl&) { log.push_back("press"); };
    button.releaseFunction = [&](Control::RepeatClickButtonControl&) { log.push_back("release"); };
    panel.window.sendAt(WM_LBUTTONDOWN, 20, 10, MK_LBUTTON);
    EXPECT_EQ(button.armedInterval(), UINT(Control::RepeatClickButtonControl::repeatDelay()));
    // Calling the timer procedure with the button's own timer id stands in for elapsed time, so
    // the test needs no wait. This first tick replaces the delay with the shorter-lived setting
    // for repeats.
    System::Timer::onTimer(nullptr, WM_TIMER, button.timer().id(), 0);
    EXPECT_EQ(button.armedInterval(), UINT(Control::RepeatClickButtonControl::repeatInterval()));
    System::Timer::onTimer(nullptr, WM_TIMER, button.timer().id(), 0);
    panel.window.sendAt(WM_LBUTTONUP, 20, 10);
    EXPECT_EQ(button.armedInterval(), 0u);
    // One click comes from the press itself and one from each of the two ticks; press is reported
    // ahead of them and release after them.
    EXPECT_EQ(log, (std::vector<std::string>{"press", "click", "click", "click", "release"}));
    panel.clickOff();
}

TEST(ButtonControl, TextOffsetsNeverBelowThree) {
    // Alignment 0 centres: (100 - 40) / 2 = 30 and (20 - 14) / 2 = 3. Text 200 wide in 50 would
    // start at -75 and is held at 3. With alignment 1, x changes with the text height: 3 for 12, 5
    // for 30. The unlisted alignment 7 falls back to 3, 3.
    struct Case {
        int alignment;
        float w, h, tw, th, x, y;
    } cases[] = {
        {0, 100, 20, 40, 14, 30, 3}, {0, 50, 30, 200, 14, 3, 8}, {2, 50, 30, 200, 14, 3, 8},
        {1, 100, 30, 40, 12, 3, 9},  {1, 100, 30, 40, 30, 5, 3}, {7, 100, 30, 40, 12, 3, 3},
    };
    for (const Case& c : cases) {
        D2D1_POINT_2F p = Control::TextButtonControl::textOrigin(c.alignment, c.w, c.h, c.tw, c.th);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.alignment;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.alignment;
    }
}

// A scroll bar whose owner answers every request by moving the view.
struct OwnedBar {
    // The callback captures this, so an OwnedBar must stay where it was built. It keeps the view's
    // length: a request for 11 on the view 10 to 19 sets 11 to 20.
    OwnedBar(Window::WindowControl& host, int x, int y, int w, int h) : bar(host, x, y, w, h) {
        bar.scrollFunction = [this](Control::ScrollBarControl& b, int position) {
            asked.push_back(position);
            b.setViewRange(position, position + b.viewEnd - b.viewStart);
        };
    }
    Control::ScrollBarControl bar;
    std::vector<int> asked;
};

TEST(ScrollBarControl, PagingWheelAndArrows) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 300);
    OwnedBar owned(host, 0, 0, 20, 220);
    auto& bar = owned.bar;
    bar.minimum = 0, bar.maximum = 99;
    bar.setViewRange(10, 19);
    // The buttons are as long as the bar is wide, 20 each, which leaves 220 - 40 = 180 for the
    // track.
    EXPECT_EQ(bar.buttonSize(), 20);
    EXPECT_EQ(bar.trackLength(), 180);
    bar.procLButtonDown(10, 20 + 1);  // before the thumb: back a page
    bar.procLButtonDown(10, 200);     // after it: forward
    // A page is viewEnd minus viewStart, here 9: 10 - 9 = 1, then 1 + 9 = 10. The second number
    // relies on the owner having moved the view to 1.
    EXPECT_EQ(owned.asked, (std::vector<int>{1, 10}));
    owned.asked.clear();
    bar.procMouseWheel(0, 0, -120);
    bar.procMouseWheel(0, 0, 120);
    panel.click(10, 5);    // the up arrow
    panel.click(10, 215);  // the down arrow
    // Wheel and arrows move by one: 10 to 11, back to 10, up to 9, down to 10.
    EXPECT_EQ(owned.asked, (std::vector<int>{11, 10, 9, 10}));
    panel.clickOff();

    // A view over the whole range asks for nothing and does not centre.
    owned.asked.clear();
    bar.setViewRange(0, 99);
    bar.procMouseWheel(0, 0, 120);
    bar.procMouseWheel(0, 0, -120);
    bar.setCenterRatio(0.5);
    EXPECT_TRUE(owned.asked.empty());
    EXPECT_EQ(bar.viewStart, 0);
    bar.setViewRange(0, 9);
    bar.setCenterRatio(0.5);  // 100 * 0.5 - 4.5 rounds half away from zero
    EXPECT_EQ(bar.viewStart, 46);
}

TEST(ScrollBarControl, TinyBarsAndThumbDrag) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 300);
    OwnedBar tiny(host, 0, 0, 10, 12);
    EXPECT_TRUE(tiny.bar.vertical);
    // Two buttons of 10 would not fit in a height of 12, so they shrink to 3 and leave 12 - 6 = 6
    // for the track. At 4 by 4 they vanish.
    EXPECT_EQ(tiny.bar.buttonSize(), 3);
    EXPECT_EQ(tiny.bar.trackLength(), 6);
    OwnedBar flat(host, 0, 50, 4, 4);
    EXPECT_EQ(flat.bar.buttonSize(), 0);

    OwnedBar owned(host, 100, 0, 20, 240);  // track 200
    owned.bar.minimum = 0, owned.bar.maximum = 199;
    owned.bar.setViewRange(0, 19);
    const Window::Rect thumb = owned.bar.thumbRect();
    // At the start of the range the thumb's rectangle begins 3 pixels above the track, which
    // starts at 20.
    EXPECT_EQ(thumb.y, 20 - 3);
    // The press must land on the thumb; beside it the bar would page instead of starting a drag.
    int y = thumb.y + thumb.h / 2;
    panel.window.sendAt(WM_LBUTTONDOWN, 110, y, MK_LBUTTON);
    panel.window.sendAt(WM_MOUSEMOVE, 110, y + 50, MK_LBUTTON);
    panel.window.sendAt(WM_LBUTTONUP, 110, y + 50);
    ASSERT_FALSE(owned.asked.empty());
    // The drag scales by the whole range, 199, over the track of 200: 9950 / 200 gives 49 in
    // integers. Only the last request is compared, so the number of requests on the way is left
    // open.
    EXPECT_EQ(owned.asked.back(), 199 * 50 / 200);
    panel.clickOff();
}

TEST(TrackBarControl, ClicksRangesAndZeroWidth) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 40);
    Control::TrackBarControl bar(host, 0, 206);
    std::vector<int> asked;
    bar.positionFunction = [&](Control::TrackBarControl& b, int p) {
        asked.push_back(p);
        b.setCurrent(p);
    };
    bar.setRange(0, 99);
    bar.updateLayout();
    EXPECT_FLOAT_EQ(bar.knobHalfWidth(), 6.0f);  // 0.15 * 40
    // The knob's half width is kept free at both ends: 206 - 2 * 6 = 194.
    EXPECT_EQ(bar.trackLength(), 194);
    bar.setDisplayRange(-5, 500);
    // The display range is clamped to the range set before, 0 to 99.
    EXPECT_EQ(bar.displayStart, 0);
    EXPECT_EQ(bar.displayEnd, 99);
    panel.window.sendAt(WM_LBUTTONDOWN, 6 + 97, 20, MK_LBUTTON);
    panel.window.sendAt(WM_MOUSEMOVE, 6 + 97 + 20, 20, MK_LBUTTON);
    panel.window.sendAt(WM_LBUTTONUP, 6 + 97 + 20, 20);
    ASSERT_EQ(asked.size(), 2u);
    // The press is 97 pixels into the track: 9603 / 194 gives 49. The move adds 1980 / 194, which
    // is 10, for 59. The release asks for nothing more.
    EXPECT_EQ(asked[0], 99 * 97 / 194);
    EXPECT_EQ(asked[1], asked[0] + 99 * 20 / 194);
    panel.clickOff();

    HostControl narrow(panel.container, 640, 0, 0, 40);  // ends at the panel's edge: 0 wide
    Control::TrackBarControl zero(narrow, 0, 0);
    zero.positionFunction = [&](Control::TrackBarControl&, int p) { asked.push_back(p); };
    zero.setRange(0, 99);
    EXPECT_LT(zero.trackLength(), 0);
    asked.clear();
    // A control 0 wide has no pixel to click, so the handler is called directly. With a negative
    // track length it must return without a request.
    zero.procLButtonDown(0, 10);
    EXPECT_TRUE(asked.empty());
}

TEST(ZoomGaugeControl, ClicksAndWheelSteps) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 300, 30);
    Control::ZoomGaugeControl gauge(host, 0, 0, 264, 20);  // 26 cells of 10 px, margin 2
    gauge.procMove();
    ASSERT_EQ(gauge.cellWidth(), 10);
    ASSERT_EQ(gauge.leftMargin(), 2);
    std::vector<int> asked;
    gauge.changeFunction = [&](Control::ZoomGaugeControl& g, Edit::FrameZoom& z) {
        asked.push_back(z.get());
        g.zoom.set(z.get());
    };
    struct Case {
        int x, zoom;
    } cases[] = {{2, 30}, {7, 35}, {2 + 25 * 10, 100000}, {263, 100000}, {-3, 25}, {-30, 20}};
    for (const Case& c : cases) {
        // Starts from a value that no case expects, so each call is a real change.
        gauge.zoom.set(10000);
        asked.clear();
        gauge.setZoomFromX(c.x);
        ASSERT_EQ(asked.size(), 1u) << c.x;
        EXPECT_EQ(asked[0], c.zoom) << c.x;
    }
    for (auto [delta, expected] : {std::pair{120, 40}, std::pair{-120, 20}}) {
        // Set again for each direction, because the callback has moved the zoom. From 35 the wheel
        // goes to 40 or to 20, passing over 30.
        gauge.zoom.set(35);
        asked.clear();
        gauge.procMouseWheel(0, 0, delta);
        EXPECT_EQ(asked, std::vector<int>{expected});
    }
    // A click through the window asks at once; the drag follows without a threshold.
    gauge.zoom.set(10000);
    asked.clear();
    panel.window.sendAt(WM_LBUTTONDOWN, 7, 10, MK_LBUTTON);
    panel.window.sendAt(WM_MOUSEMOVE, 9, 10, MK_LBUTTON);
    panel.window.sendAt(WM_LBUTTONUP, 9, 10);
    EXPECT_EQ(asked, (std::vector<int>{35, 37}));
    panel.clickOff();
}

}  // namespace
