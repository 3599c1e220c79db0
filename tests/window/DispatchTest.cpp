// Mouse and keyboard dispatch through the main window's procedure to recording receivers.
#include <memory>

#include "WindowTestSupport.h"
#include "common/DoubleClickTime.h"

namespace {

using TestSupport::MainWindow;
using TestSupport::mouse;
using TestSupport::Recorder;
using Log = std::vector<std::string>;

// A click on an empty place first, so no press of an earlier case makes a double click.
void clickOff(const MainWindow& w) {
    // This point lies outside every receiver in these tests, the farthest of which ends at x =
    // 300, so the click logs nothing. It still becomes the latest press, and that is what a
    // following press is compared with.
    w.sendAt(WM_LBUTTONDOWN, 630, 470, MK_LBUTTON);
    w.sendAt(WM_LBUTTONUP, 630, 470);
}

// The button flag goes with the press and is missing from the release, as in real messages, where
// it tells which buttons are down at that moment. Coordinates are those of the client area.
void click(const MainWindow& w, int x, int y) {
    w.sendAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    w.sendAt(WM_LBUTTONUP, x, y);
}

// A plain description and not a receiver itself, so the table can be static while each test builds
// fresh receivers that write into its own log.
struct ReceiverSpec {
    const char* name;
    Window::Rect rect;
    int priority;
    bool enabled = true;
};

// act is a plain function pointer, so the lambdas in the table can capture nothing and get the
// window as their argument. expected is compared line by line, so the order of the calls counts
// too.
struct Case {
    const char* what;
    std::vector<ReceiverSpec> receivers;
    void (*act)(const MainWindow&);
    Log expected;
};

// Logged positions are relative to the receiver: with a rectangle starting at (10,10), a press at
// (20,20) is logged as down(10,10). In the equal priority case the centres are (50,50) and
// (100,50), so the point (60,10) is about 41 pixels from A and 57 from B, and A gets it.
const Case kCases[] = {
    {"higher priority wins",
     {{"A", {0, 0, 100, 100}, 101}, {"B", {0, 0, 100, 100}, 102}},
     [](const MainWindow& w) { click(w, 10, 10); },
     {"B:down(10,10)", "B:up(10,10)", "B:end"}},
    {"equal priority: the nearer centre wins",
     {{"A", {0, 0, 100, 100}, 101}, {"B", {50, 0, 100, 100}, 101}},
     [](const MainWindow& w) { click(w, 60, 10); },
     {"A:down(60,10)", "A:up(60,10)", "A:end"}},
    {"a disabled receiver blocks the one below it",
     {{"A", {0, 0, 100, 100}, 101}, {"B", {0, 0, 50, 50}, 102, false}},
     [](const MainWindow& w) {
         // This point lies in both rectangles. B has the higher priority and is disabled, so
         // nobody gets the click and nothing is logged. The next point is beyond B's edge at 50
         // and reaches A.
         click(w, 10, 10);
         click(w, 70, 70);
     },
     {"A:down(70,70)", "A:up(70,70)", "A:end"}},
    {"second press at the same place is a double click, one pixel away is not",
     {{"A", {0, 0, 100, 100}, 101}},
     [](const MainWindow& w) {
         click(w, 10, 10);
         click(w, 10, 10);
         // Without this, the press at (20,20) would follow directly on the clicks at (10,10). With
         // it, each half of the case starts from a press far away.
         clickOff(w);
         click(w, 20, 20);
         click(w, 21, 20);
     },
     {"A:down(10,10)", "A:up(10,10)", "A:end", "A:dbl(10,10)", "A:up(10,10)", "A:end", "A:down(20,20)",
      "A:up(20,20)", "A:end", "A:down(21,20)", "A:up(21,20)", "A:end"}},
    {"a small early move does not start a drag, a larger one does",
     {{"A", {10, 10, 100, 100}, 101}},
     [](const MainWindow& w) {
         w.sendAt(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
         // Two pixels soon after the press log nothing. The distance is not lost, though: a drag
         // is measured from the press point, so the next move gives (40 - 20, 25 - 20) =
         // drag(20,5), while the release reports the position (30,15).
         w.sendAt(WM_MOUSEMOVE, 22, 20, MK_LBUTTON);
         w.sendAt(WM_MOUSEMOVE, 40, 25, MK_LBUTTON);
         w.sendAt(WM_LBUTTONUP, 40, 25);
     },
     {"A:down(10,10)", "A:drag(20,5)", "A:up(30,15)", "A:end"}},
    {"a small move after the double-click time starts the drag",
     {{"A", {10, 10, 100, 100}, 101}},
     [](const MainWindow& w) {
         w.sendAt(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
         // The following move is as small as the one ignored in the case before; only the elapsed
         // time makes it a drag.
         TestSupport::waitPastDoubleClickTime();
         w.sendAt(WM_MOUSEMOVE, 32, 30, MK_LBUTTON);
         w.sendAt(WM_LBUTTONUP, 32, 30);
     },
     {"A:down(20,20)", "A:drag(2,0)", "A:up(22,20)", "A:end"}},
    {"an arrow key during a press starts the drag at once",
     {{"A", {10, 10, 100, 100}, 101}},
     [](const MainWindow& w) {
         w.sendAt(WM_LBUTTONDOWN, 40, 40, MK_LBUTTON);
         // The key arrives as dragkey with the code 37 of VK_LEFT. From then on the drag is
         // running, so even the single pixel moved next is reported.
         w.send(WM_KEYDOWN, VK_LEFT, 1);
         w.sendAt(WM_MOUSEMOVE, 41, 40, MK_LBUTTON);
         w.sendAt(WM_LBUTTONUP, 41, 40);
     },
     {"A:down(30,30)", "A:dragkey(37,0)", "A:drag(1,0)", "A:up(31,30)", "A:end"}},
};

class DispatchTest : public ::testing::TestWithParam<Case> {};

TEST_P(DispatchTest, ReceiversGetTheirCalls) {
    MainWindow w;
    // Done before any receiver exists, so it cannot add a line to the log.
    clickOff(w);
    Log log;
    // The mouse service refers to receivers by address, so each is allocated on its own and stays
    // put while the vector grows. The vector is declared after the window and the log, which means
    // the receivers are destroyed first.
    std::vector<std::unique_ptr<Recorder>> receivers;
    for (const ReceiverSpec& spec : GetParam().receivers) {
        receivers.push_back(std::make_unique<Recorder>(log, spec.name, spec.rect, spec.priority));
        receivers.back()->enabled = spec.enabled;
    }
    GetParam().act(w);
    // The expected lists leave out enter and leave lines, so these are removed before the
    // comparison.
    std::erase_if(log, [](const std::string& line) { return line.ends_with(":enter") || line.ends_with(":leave"); });
    EXPECT_EQ(log, GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, DispatchTest, ::testing::ValuesIn(kCases));

// Two wheel receivers: B lies over the right half of A.
struct DispatchWheel : ::testing::Test {
    DispatchWheel() { a.acceptsWheel = b.acceptsWheel = true; }
    // Members are built in this order and destroyed in reverse, so both recorders find the window
    // and the log alive for their whole life.
    MainWindow w;
    Log log;
    Recorder a{log, "A", {0, 0, 200, 100}, 101}, b{log, "B", {100, 0, 100, 100}, 102};
};

TEST_F(DispatchWheel, StaysWithTheLastTargetUntilTheDoubleClickTimePasses) {
    w.send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), w.screen(50, 50));
    // At x = 150 both receivers lie under the pointer and B has the higher priority, yet the notch
    // goes to A because it follows the first one closely. WM_MOUSEWHEEL carries screen
    // coordinates, unlike the button messages, hence the conversion.
    w.send(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), w.screen(150, 50));
    TestSupport::waitPastDoubleClickTime();
    // After the pause the target is looked up again, so B gets this one. 240 is two notches in a
    // single message and is passed on undivided.
    w.send(WM_MOUSEWHEEL, MAKEWPARAM(0, 240), w.screen(150, 50));
    EXPECT_EQ(log, (Log{"A:wheel(120,0)", "A:wheel(-120,0)", "B:wheel(240,0)"}));
    // Releasing Alt after Alt+wheel must not open the menu bar.
    EXPECT_TRUE(mouse().dispatchMessage(w.hwnd(), WM_SYSKEYUP, VK_MENU, 0));
}

// A press between notches starts a new gesture: the next notch goes to what is under the pointer.
TEST_F(DispatchWheel, APressEndsTheGesture) {
    w.send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), w.screen(50, 50));
    click(w, 150, 50);
    // No pause comes before this notch, so without the press in between it would still have gone
    // to A.
    w.send(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), w.screen(150, 50));
    // The press and release at B are logged too; only the wheel lines matter here.
    std::erase_if(log, [](const std::string& line) { return line.find(":wheel(") == std::string::npos; });
    EXPECT_EQ(log, (Log{"A:wheel(120,0)", "B:wheel(-120,0)"}));
}

TEST(DispatchRightClick, NoContextMenuWhenThePressMovedTheFocus) {
    MainWindow w;
    Log log;
    Recorder text(log, "T", {0, 0, 100, 100}, 101), other(log, "O", {200, 0, 100, 100}, 101);
    text.acceptsRightButton = text.acceptsContextMenu = true;
    other.acceptsRightButton = true;
    // The focus starts with the other receiver, so the first right press on the text takes it
    // away, seen as O:focuslost, and its release brings no menu. The second press finds nothing to
    // move, and the menu follows its release.
    mouse().takeFocus(&other);
    w.sendAt(WM_RBUTTONDOWN, 10, 10, MK_RBUTTON);
    w.sendAt(WM_RBUTTONUP, 10, 10);
    w.sendAt(WM_RBUTTONDOWN, 20, 20, MK_RBUTTON);
    w.sendAt(WM_RBUTTONUP, 20, 20);
    std::erase_if(log, [](const std::string& line) { return line.ends_with(":enter") || line.ends_with(":leave"); });
    EXPECT_EQ(log, (Log{"O:focuslost", "T:rdown(10,10)", "T:rup(10,10)", "T:end", "T:rdown(20,20)", "T:rup(20,20)",
                        "T:end", "T:menu(20,20)"}));
}

TEST(DispatchAltLeftClick, ActsAsARightClickWithItsContextMenuOnlyWhenSet) {
    MainWindow w;
    Log log;
    Recorder target(log, "T", {0, 0, 100, 100}, 101);
    target.acceptsRightButton = target.acceptsContextMenu = true;
    // SetKeyboardState changes the key table of this thread, where the high bit 0x80 marks a key
    // as down. Alt is set around the two messages only and released again, so later input does not
    // see it held.
    auto altClick = [&](int x) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_MENU] = 0x80;
        SetKeyboardState(keys);
        w.sendAt(WM_LBUTTONDOWN, x, 10, MK_LBUTTON);
        w.sendAt(WM_LBUTTONUP, x, 10);
        keys[VK_MENU] = 0;
        SetKeyboardState(keys);
    };
    struct Case {
        bool set;
        Log expected;
    } cases[] = {{false, {"T:down(10,10)", "T:up(10,10)", "T:end"}},
                 {true, {"T:rdown(40,10)", "T:rup(40,10)", "T:end", "T:menu(40,10)"}}};
    // Each case clicks 30 pixels further right, so the second press is not at the place of the
    // first and cannot count as a double click.
    int x = 10;
    for (const Case& c : cases) {
        log.clear();
        mouse().altLeftClickToRightClick = c.set;
        altClick(x);
        std::erase_if(log, [](const std::string& line) { return line.ends_with(":enter") || line.ends_with(":leave"); });
        EXPECT_EQ(log, c.expected) << "set=" << c.set;
        x += 30;
    }
    // The mouse service is shared between tests, so the switch is put back for those that follow.
    mouse().altLeftClickToRightClick = false;
}

TEST(DispatchKeys, FocusFirstThenShortcuts) {
    MainWindow w;
    Log log;
    Recorder a(log, "A", {0, 0, 100, 100}, 101);
    mouse().takeFocus(&a);
    // The letter's key code is 88, which is the number expected in the log.
    w.send(WM_KEYDOWN, 'X', 1);
    mouse().releaseFocus(nullptr);
    EXPECT_EQ(log, (Log{"A:key(88,0)", "A:focuslost"}));
}

// Key-downs of one key queued back to back are an auto-repeat burst: only the last counts. A
// release between two key-downs makes them two presses, and both count.
TEST(DispatchKeys, ARepeatBurstCountsOnceAndTwoPressesTwice) {
    MainWindow w;
    Log log;
    Recorder a(log, "A", {0, 0, 100, 100}, 101);
    mouse().takeFocus(&a);
    // The messages are posted and not sent, because a burst can only be recognised while its
    // key-downs wait in the queue together. The value 0xC0000001 is the usual lParam of a key-up:
    // repeat count 1 with the two top bits for a key that was down and is being released.
    for (auto [message, key] : {std::pair{WM_KEYDOWN, 'X'}, {WM_KEYDOWN, 'X'}, {WM_KEYDOWN, 'X'}, {WM_KEYUP, 'X'},
                                {WM_KEYDOWN, 'Y'}, {WM_KEYUP, 'Y'}, {WM_KEYDOWN, 'Y'}, {WM_KEYUP, 'Y'}})
        PostMessageW(w.hwnd(), UINT(message), WPARAM(key), message == WM_KEYUP ? 0xC0000001 : 1);
    // Nothing is handled until here, when the whole queue is worked off in one go.
    w.pump();
    mouse().releaseFocus(nullptr);
    EXPECT_EQ(log, (Log{"A:key(88,0)", "A:key(89,0)", "A:key(89,0)", "A:focuslost"}));
}

// A receiver destroyed while the service points at it leaves nothing dangling.
TEST(DispatchDestroyed, HoveredFocusedOrCapturingReceiverLeavesNoReference) {
    MainWindow w;
    Log log;
    // State 0 is only hovered, state 1 also has the focus and state 2 is destroyed in the middle
    // of a press.
    for (int state = 0; state < 3; ++state) {
        auto r = std::make_unique<Recorder>(log, "R", Window::Rect{0, 0, 100, 100}, 101);
        w.sendAt(WM_MOUSEMOVE, 10 + state, 10);
        if (state == 1) mouse().takeFocus(r.get());
        if (state == 2) w.sendAt(WM_LBUTTONDOWN, 12, 12, MK_LBUTTON);
        // All three references are checked after each state, so a pointer cleared for one reason
        // but kept for another is noticed.
        r.reset();
        EXPECT_EQ(mouse().hovered(), nullptr);
        EXPECT_EQ(mouse().focus(), nullptr);
        EXPECT_EQ(mouse().captureReceiver(), nullptr);
        // These messages would go to the destroyed receiver if a reference had survived. The
        // release also ends the press begun in state 2.
        w.sendAt(WM_MOUSEMOVE, 30, 30, MK_LBUTTON);
        w.send(WM_KEYDOWN, 'Y', 1);
        w.sendAt(WM_LBUTTONUP, 30, 30);
    }
}

}  // namespace
