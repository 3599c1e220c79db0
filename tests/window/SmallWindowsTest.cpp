// The shared popup list and the notification balloon.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "WindowTestSupport.h"
#include "core/UserInterface.h"
#include "window/ListBox.h"
#include "window/NotifyIcon.h"
#include "window/ToolTips.h"
#include "window/WindowControl.h"

namespace {

using TestSupport::MainWindow;
using Window::ListBox;

// Forty items are put into the shared ListBox, which the tests then show against a real main
// window, checking its screen rectangle, its selection and the index its item callbacks write to
// chosen. ListBox is used through static calls alone, so order matters: initialize, then addItem,
// then show, with hide in TearDown so that no open list reaches the next test. The later tests
// check where tooltips are placed and how long the completion balloon stays.
class PopupList : public ::testing::Test {
protected:
    MainWindow w{640, 480};
    int chosen = -1;
    // Only its address is used, as the identity of the control that opened the list.
    int owner = 0;

    void SetUp() override {
        ListBox::initialize();
        // Item 5 is marked as the current one; chosen stays at -1 until a callback runs.
        for (int i = 0; i < 40; ++i) ListBox::addItem(L"item " + std::to_wstring(i), [this, i] { chosen = i; }, i == 5);
    }
    void TearDown() override { ListBox::hide(); }
    RECT listRect() const {
        RECT r;
        GetWindowRect(ListBox::window(), &r);
        return r;
    }
    // The list is as tall as its items, up to a quarter of the main window's height or 256 px,
    // whichever is larger, plus 4. With 16 px items, 640 is cut to 256 in any window lower than
    // 1024 px, which gives 260.
    int expectedHeight() const {
        RECT main;
        GetWindowRect(w.hwnd(), &main);
        int item = int(SendMessageW(ListBox::window(), LB_GETITEMHEIGHT, 0, 0));
        return std::min(40 * item, std::max(int(main.bottom - main.top) / 4, 256)) + 4;
    }
};

TEST_F(PopupList, OpensBelowItsControlWithTheCurrentItemChosen) {
    ListBox::show(w.hwnd(), 10, 10, 120, 20, &owner);
    ASSERT_TRUE(ListBox::shown());
    EXPECT_EQ(ListBox::owner(), &owner);
    POINT p{10, 10};
    // show takes client coordinates, while GetWindowRect reports screen coordinates.
    ClientToScreen(w.hwnd(), &p);
    RECT r = listRect();
    EXPECT_EQ(r.left, p.x);
    EXPECT_EQ(r.top, p.y + 20);
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, expectedHeight());
    EXPECT_EQ(SendMessageW(ListBox::window(), LB_GETCURSEL, 0, 0), 5);
    // The wheel over the owning control moves the choice and applies it at once, within the list.
    ListBox::moveSelection(1);
    // The steps start from item 5: +1 gives 6, -100 stops at 0 and +100 stops at 39, the last
    // index.
    EXPECT_EQ(chosen, 6);
    ListBox::moveSelection(-100);
    EXPECT_EQ(chosen, 0);
    ListBox::moveSelection(100);
    EXPECT_EQ(chosen, 39);
}

// The list takes the width and the left edge its control gives, however long an item is and
// wherever the point lies.
TEST_F(PopupList, KeepsTheGivenWidthAndLeftEdge) {
    const std::wstring longName = L"Noto Sans Mono CJK JP Bold Extra Long Family Name";
    const int screenRight = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    POINT origin{0, 0};
    ClientToScreen(w.hwnd(), &origin);
    // The second case starts 40 px before the right end of the virtual screen with a width of 120,
    // so 80 px of the list lie beyond it and it still must not be shifted.
    struct Case {
        int x, width;
    } cases[] = {{10, 60}, {screenRight - int(origin.x) - 40, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ListBox::hide();
        // Fills the list afresh for each case, since the previous one left it open with its long
        // item added.
        SetUp();
        ListBox::addItem(longName, [] {}, false);
        ListBox::show(w.hwnd(), c.x, 10, c.width, 20, &owner);
        EXPECT_EQ(listRect().left, origin.x + c.x);
        EXPECT_EQ(listRect().right - listRect().left, c.width);
    }
}

TEST_F(PopupList, OpensAboveItsControlNearTheBottomOfTheScreen) {
    int screenBottom = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    POINT origin{0, 0};
    ClientToScreen(w.hwnd(), &origin);
    // The control's top is 30 px above the screen's bottom and it is 20 px high, which leaves 10
    // px below it, too little for the list.
    int y = screenBottom - origin.y - 30;
    ListBox::show(w.hwnd(), 10, y, 120, 20, &owner);
    RECT r = listRect();
    // Opened upwards, the list ends exactly at the control's top edge.
    EXPECT_EQ(r.top, origin.y + y - expectedHeight());
    EXPECT_EQ(r.bottom - r.top, expectedHeight());
}

TEST_F(PopupList, ClickChoosesAndClosesUnlessCtrlIsHeld) {
    ListBox::show(w.hwnd(), 10, 10, 120, 20, &owner);
    HWND list = ListBox::window();
    int item = int(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    // Scrolls to the top so that row 2 lies where the click position below assumes it.
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
    // The middle of the row with index 2: with 16 px rows, y = 40 lies within 32 to 47.
    LPARAM third = MAKELPARAM(20, item * 2 + item / 2);
    SendMessageW(list, WM_MOUSEMOVE, 0, third);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, third);
    SendMessageW(list, WM_LBUTTONUP, MK_CONTROL, third);
    EXPECT_EQ(chosen, 2);
    EXPECT_TRUE(ListBox::shown());
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, third);
    EXPECT_FALSE(ListBox::shown());
    // Closing also empties the list, so it has to be filled again before the next show.
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(PopupList, EscapeOrAPressInTheMainWindowCloses) {
    ListBox::show(w.hwnd(), 10, 10, 120, 20, &owner);
    SendMessageW(ListBox::window(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(ListBox::shown());
    ListBox::initialize();
    ListBox::addItem(L"one", [this] { chosen = 1; }, true);
    ListBox::show(w.hwnd(), 10, 10, 120, 20, &owner);
    ASSERT_TRUE(ListBox::shown());
    // The point is outside the list, which spans x from 10 to 130, so the press goes to the main
    // window and applies no item.
    w.sendAt(WM_LBUTTONDOWN, 300, 300, MK_LBUTTON);
    w.sendAt(WM_LBUTTONUP, 300, 300);
    EXPECT_FALSE(ListBox::shown());
    EXPECT_EQ(chosen, -1);
}

TEST(ToolTipPlace, ControlTipsSitRightOfTheControlAndInputErrorsBelowTheirWindow) {
    MainWindow w;
    const Window::Rect area{0, 0, 640, 480};
    Window::ControlContainer container(nullptr, 200, area, area);
    Window::WindowControl control(container, 10, 20, 50, 16);
    control.showToolTip(L"保存");
    // Two pixels right of the control's right edge, level with its top; the container starts at 0,
    // 0, so these are client coordinates.
    POINT p{10 + 50 + 2, 20};
    ClientToScreen(w.hwnd(), &p);
    RECT tip;
    GetWindowRect(Window::ToolTips::window(), &tip);
    // The tooltip's frame may start one pixel before the tracked point.
    EXPECT_NEAR(tip.left, p.x, 1);
    EXPECT_NEAR(tip.top, p.y, 1);
    RECT main;
    GetWindowRect(w.hwnd(), &main);
    Window::ToolTips::showBelowWindow(w.hwnd(), L"数値を入力してください", L"(0-100)");
    GetWindowRect(Window::ToolTips::window(), &tip);
    EXPECT_NEAR(tip.left, main.left, 1);
    // Measured from the window's outer rectangle, frame included, not from its client area.
    EXPECT_NEAR(tip.top, main.bottom + 1, 1);
    Window::ToolTips::hide();
}

TEST(NotifyIcon, CompletionBalloonIsRemovedFiveSecondsLater) {
    MainWindow w;
    System::UserInterface::showCompletionNotice();
    ASSERT_TRUE(Window::NotifyIcon::shown());
    DWORD start = GetTickCount();
    // Removal depends on messages being handled, so the loop keeps pumping; 8000 ms bounds the
    // wait. The unsigned subtraction stays right even if the tick count wraps.
    while (Window::NotifyIcon::shown() && GetTickCount() - start < 8000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MainWindow::pump();
    }
    EXPECT_FALSE(Window::NotifyIcon::shown());
    // Slightly under five seconds, because the clock starts after the balloon was shown and the
    // tick count is coarse.
    EXPECT_GE(GetTickCount() - start, 4900u);
    // The icon is gone from the notification area: deleting it again fails.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    // The shell finds an icon by window and id; the id stays 0 from the initialization.
    data.hWnd = w.hwnd();
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
}

}  // namespace
