// The slider: value arithmetic, layout, drag modes, typed text and edit mode under input.
#include "ControlTestSupport.h"
#include "window/SliderInputControl.h"

namespace {

using Control::SliderInputControl;
using TestSupport::ControlPanel;
using TestSupport::HostControl;

// Each test builds a slider in a host inside a ControlPanel, feeds it through setRange or window
// messages, and reads the outcome from its public fields. Recorded hooks the three callbacks, so a
// test can check which values were reported and whether begin and end calls pair up around them.
// Reported values are integer units, not the scaled number: with a step of 0.1, 5.0 arrives as 50.
// SliderInputControl::moveSettings is static and so shared by all sliders, which is why tests that
// depend on the drag scale set it before calling setRange.
struct Recorded {
    explicit Recorded(SliderInputControl& s) {
        // The lambdas capture this, so a Recorded must stay at its address and outlive any
        // callback the slider still raises.
        s.changeFunction = [this](SliderInputControl& c) { values.push_back(c.value); };
        s.beginFunction = [this](SliderInputControl&) { ++begins; };
        s.endFunction = [this](SliderInputControl&) { ++ends; };
    }
    std::vector<int> values;
    int begins = 0, ends = 0;
};

TEST(SliderInputControl, ScaleGivesDenominatorDecimalsAndText) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 400, 24);
    SliderInputControl slider(host, 0, 0, 24);
    // A step of 0.01 makes 100 units per 1.0, so 1.5 is stored as 150 and shown with two decimals.
    slider.setRange(1.5, -10, 10, 0.01);
    EXPECT_EQ(slider.denominator, 100);
    EXPECT_EQ(slider.decimals, 2);
    EXPECT_EQ(slider.value, 150);
    EXPECT_EQ(slider.getValueText(), L"1.50");
    EXPECT_DOUBLE_EQ(slider.getValue(), 1.5);
    // A step above 2 keeps one unit per 1.0 instead of dividing by zero.
    slider.setRange(10, 0, 100, 5);
    EXPECT_EQ(slider.denominator, 1);
    EXPECT_EQ(slider.decimals, 0);
    EXPECT_DOUBLE_EQ(slider.getValue(), 10.0);

    // The -5 case guards the sign: its whole part is 0, and integer division alone would lose the
    // minus. The 7 with three decimals checks the zero padding.
    struct Case {
        int value, decimals;
        const wchar_t* text;
    } cases[] = {{5, 2, L"0.05"}, {123, 2, L"1.23"}, {-5, 2, L"-0.05"}, {0, 0, L"0"}, {-42, 0, L"-42"}, {7, 3, L"0.007"}};
    for (const Case& c : cases) EXPECT_EQ(SliderInputControl::formatValue(c.value, c.decimals), c.text);
}

TEST(SliderInputControl, ButtonsHiddenWhenNarrowUnlessForced) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 600, 24);
    SliderInputControl wide(host, 0, 0, 24);
    EXPECT_TRUE(wide.minusButton().visible);
    EXPECT_EQ(wide.valueButton().fullRect().x, 12);
    // One pixel short of the sample width plus 12 px on either side, so the buttons no longer fit
    // and the value button takes the whole host.
    HostControl small(panel.container, 0, 30, wide.sampleWidth + 23, 24);
    SliderInputControl narrow(small, 0, 0, 24);
    EXPECT_FALSE(narrow.minusButton().visible);
    EXPECT_EQ(narrow.valueButton().fullRect().w, wide.sampleWidth + 23);
    narrow.forceButtons = true;
    // The flag alone moves nothing; the layout has to run again before the buttons' visibility is
    // read.
    narrow.procMove();
    EXPECT_TRUE(narrow.plusButton().visible);
}

TEST(SliderInputControl, DragScaleBySetting) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 400, 24);
    SliderInputControl slider(host, 0, 0, 24);
    SliderInputControl::moveSettings = {0, 100, false};
    slider.setRange(0, -100, 100, 0.01);
    // Mode 0 at 100 percent makes one pixel worth 1.0, which is 100 units at this step, whatever
    // the host's width.
    EXPECT_DOUBLE_EQ(slider.sensitivity, 100.0);
    EXPECT_EQ(slider.dragSnap, 100);
    EXPECT_EQ(slider.fineStep, 10);
    SliderInputControl::moveSettings = {2, 50, false};
    // Changing the static settings leaves an existing slider's scale as it was until this call.
    slider.updateDragScale();  // 20000 units over 400 px at half speed
    EXPECT_DOUBLE_EQ(slider.sensitivity, 25.0);
    EXPECT_EQ(slider.dragSnap, 25);
    // A tenth of 25 is 2.5, and the fraction is dropped.
    EXPECT_EQ(slider.fineStep, 2);
    // Puts the shared settings back to their defaults for the tests that follow.
    SliderInputControl::moveSettings = {};
}

TEST(SliderInputControl, DragPastTheMaximumAndShiftRebase) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 400, 24);
    SliderInputControl slider(host, 0, 0, 24);
    SliderInputControl::moveSettings = {0, 100, false};
    slider.setRange(0, 0, 10, 1);
    Recorded rec(slider);
    auto& w = panel.window;
    w.sendAt(WM_LBUTTONDOWN, 100, 10, MK_LBUTTON);
    // One pixel is one unit here, counted from the press at 100. 108 gives 8 and 120 gives 20,
    // capped to 10; 118 and 111 are still capped, so they report no change; 109 gives 9.
    for (int x : {108, 120, 118, 111, 109}) w.sendAt(WM_MOUSEMOVE, x, 10, MK_LBUTTON);
    // The release is at the last move's position, so it adds no value of its own.
    w.sendAt(WM_LBUTTONUP, 109, 10);
    // Capped at 10 from x = 110 on; back down only below that point.
    EXPECT_EQ(rec.values, (std::vector<int>{8, 10, 9}));
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.ends, 1);
    EXPECT_FALSE(slider.edit().visible);  // a drag opens no edit
    panel.clickOff();
}

// A press on the slider from the mouse (SendInput) shows the program's press cursor, resource 130.
TEST(SliderInputControl, APressShowsThePressCursor) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 400, 24);
    SliderInputControl slider(host, 0, 0, 24);
    SliderInputControl::moveSettings = {0, 100, false};
    slider.setRange(0, 0, 10, 1);
    Recorded rec(slider);
    HWND window = panel.window.hwnd();
    SetForegroundWindow(window);
    TestSupport::pump();
    POINT at{100, 10};
    ClientToScreen(window, &at);
    auto mouse = [&](DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        // Absolute input runs from 0 to 65535 across the primary screen. The added 32768 aims at
        // the pixel's centre, so rounding can't land one pixel short: on a 1920 px wide screen, x
        // = 100 becomes 3430, which maps back to 100, while without it 3413 would map back to 99.
        in.mi.dx = (at.x * 65536 + 32768) / GetSystemMetrics(SM_CXSCREEN);
        in.mi.dy = (at.y * 65536 + 32768) / GetSystemMetrics(SM_CYSCREEN);
        SendInput(1, &in, sizeof in);
    };
    // SendInput returns before the window has handled anything, so messages are pumped until the
    // condition holds or five seconds pass. The 20 ms wait lets the condition be checked again
    // even when no message comes.
    auto pumpUntil = [](auto done) {
        for (ULONGLONG end = GetTickCount64() + 5000; !done() && GetTickCount64() < end;) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            TestSupport::pump();
        }
        return done();
    };
    // Moves the pointer without a button first, so it already rests on the slider when the press
    // comes.
    mouse(0);
    mouse(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(pumpUntil([&] { return rec.begins == 1; })) << "the press did not reach the slider";
    CURSORINFO info{sizeof info};
    // Reads the cursor the system is showing; this must wait until beginFunction has proved the
    // press was handled.
    ASSERT_TRUE(GetCursorInfo(&info));
    // LoadCursorW hands out the same shared handle for a resource each time, so handles can be
    // compared directly.
    EXPECT_EQ(info.hCursor, LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(130)));
    // Also rules out a match in which every handle is null.
    EXPECT_NE(info.hCursor, LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(129)));
    mouse(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(pumpUntil([&] { return rec.ends == 1; }));
    SliderInputControl::moveSettings = {};
    panel.clickOff();
}

TEST(SliderInputControl, TypedTextAndEditMode) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 400, 24);
    SliderInputControl slider(host, 0, 0, 24);
    slider.setRange(5, -100, 100, 0.1);
    Recorded rec(slider);
    panel.click(100, 10);
    ASSERT_TRUE(slider.edit().visible);
    EXPECT_TRUE(slider.edit().focused);
    EXPECT_EQ(slider.edit().selectEnd, 3);  // "5.0" all selected
    // The 1 replaces the selected "5.0" and reports 10 units at once; the 2 makes the text 12 and
    // reports 120. The dropped letter reports nothing.
    for (wchar_t c : std::wstring(L"1a2")) panel.window.send(WM_CHAR, c);
    EXPECT_EQ(slider.edit().text, L"12");  // the letter is dropped
    EXPECT_EQ(rec.values, (std::vector<int>{10, 120}));
    slider.applyText(L"abc", 0);  // unreadable: the value stays
    slider.applyText(L"", 0);     // empty: the default
    slider.calculator = true;
    slider.applyText(L"1+2", 0);  // no script runtime here: the number it starts with
    // In tenths: "abc" adds nothing, the empty text gives the default 5.0 as 50, and "1+2" gives
    // 1.0 as 10.
    EXPECT_EQ(rec.values, (std::vector<int>{10, 120, 50, 10}));
    panel.window.send(WM_KEYDOWN, VK_RETURN);
    EXPECT_FALSE(slider.edit().visible);
    EXPECT_TRUE(slider.valueButton().visible);
    // The press opened a bracket that entering edit mode closed; typing opened the second.
    EXPECT_EQ(rec.begins, 2);
    EXPECT_EQ(rec.ends, 2);

    // Escape and a click elsewhere leave edit mode as well.
    panel.clickOff();
    panel.click(100, 10);
    ASSERT_TRUE(slider.edit().visible);
    panel.window.send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_FALSE(slider.edit().visible);
    panel.clickOff();
    panel.click(100, 10);
    panel.clickOff();
    EXPECT_FALSE(slider.edit().visible);
}

// The number field switches the input method off when it opens, and the dispatcher knows it: a
// click back into the open field turns it on again, leaving the field closes it with the focus.
TEST(SliderInputControl, EditModeSwitchesTheImeOffAndAClickIntoItBringsItBack) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 400, 24);
    SliderInputControl slider(host, 0, 0, 24);
    slider.setRange(5, -100, 100, 0.1);
    panel.click(100, 10);
    ASSERT_TRUE(slider.edit().focused);
    // The dispatcher's own record and the window's real state are checked separately, since either
    // could change without the other.
    EXPECT_FALSE(TestSupport::mouse().imeAssociated());
    EXPECT_EQ(ImmGetContext(panel.window.hwnd()), nullptr) << "the window's context is detached";
    panel.click(120, 10);
    ASSERT_TRUE(slider.edit().visible);
    ASSERT_TRUE(slider.edit().focused);
    EXPECT_TRUE(TestSupport::mouse().imeAssociated());
    HIMC context = ImmGetContext(panel.window.hwnd());
    EXPECT_NE(context, nullptr);
    // A context obtained from ImmGetContext has to be released with the same window.
    if (context) ImmReleaseContext(panel.window.hwnd(), context);
    panel.window.send(WM_KEYDOWN, VK_RETURN);
    EXPECT_FALSE(slider.edit().visible);
    EXPECT_FALSE(TestSupport::mouse().imeAssociated());
}

TEST(SliderInputControl, PlusButtonRepeatsInsideOneBracket) {
    ControlPanel panel;
    HostControl host(panel.container, 0, 0, 400, 24);
    SliderInputControl slider(host, 0, 0, 24);
    slider.setRange(0, 0, 1, 1);
    Recorded rec(slider);
    auto& plus = slider.plusButton();
    panel.window.sendAt(WM_LBUTTONDOWN, 395, 10, MK_LBUTTON);
    // Calls the timer procedure directly with the button's timer id, so the repeat runs without
    // waiting. The press already raised the value to the maximum of 1, so the repeat reports no
    // value and opens no second bracket.
    System::Timer::onTimer(nullptr, WM_TIMER, plus.timer().id(), 0);  // held past the maximum
    panel.window.sendAt(WM_LBUTTONUP, 395, 10);
    EXPECT_EQ(rec.values, std::vector<int>{1});
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.ends, 1);
    panel.clickOff();
}

}  // namespace
