// Floating windows, window groups under tabs and the placement menu, driven through the menus,
// the system menu and mouse messages of the program windows.
#include "WindowTestSupport.h"
#include "common/InputMarker.h"
#include "window/WindowFloating.h"
#include "window/WindowGroupTab.h"

namespace {

using TestSupport::chooseFromContextMenu;
using TestSupport::MainWindow;
using TestSupport::RebuildingClient;
using TestSupport::TestClient;
using D = Window::WindowClient::DefaultLayout;

// Returns an empty string when no item stands at that position, since the buffer starts zeroed; a
// text of more than 63 characters is cut. GetSystemMenu with FALSE hands out the window's own menu
// and does not reset it.
std::wstring systemMenuText(HWND window, int position) {
    wchar_t text[64] = {};
    GetMenuStringW(GetSystemMenu(window, FALSE), UINT(position), text, 64, MF_BYPOSITION);
    return text;
}

// A centre client of the detach mode, floated; its floating window (null when it did not float).
HWND floatAway(RebuildingClient::Slot& slot, const std::string& name, int32_t mode) {
    // Floats the client by a direct call, so tests built on this do not depend on the detach menu
    // item. The pump runs the posted layout update, and the slot is read only after it.
    RebuildingClient::make(slot, name, D{0, 0, 1, 1, 4, true}, mode).setFloating(true);
    MainWindow::pump();
    return slot->floatingWindow() ? slot->floatingWindow()->window() : nullptr;
}

// The flags name the buttons held once each event has happened, so the press carries MK_LBUTTON
// and the release carries nothing.
void click(const MainWindow& w, int x, int y) {
    w.sendAt(WM_MOUSEMOVE, x, y);
    w.sendAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    w.sendAt(WM_LBUTTONUP, x, y);
}

TEST(FloatingWindow, DetachOpensWhereTheClientWasAndMergingMakesRoomAgain) {
    MainWindow w(800, 600);
    TestClient centre("t.fl.centre", D{0, 0, 0.75f, 1, 4, true});
    RebuildingClient::Slot slot;
    RebuildingClient& side = RebuildingClient::make(slot, "t.fl.side", D{0.75f, 0, 1, 1, 1, true}, 1);
    w->updateLayout();
    // A copy taken while the client is still docked, in the main window's client coordinates. The
    // corner is turned into screen coordinates below because GetWindowRect reports those.
    const Window::Rect before = side.rect();
    POINT topLeft{before.x, before.y};
    ClientToScreen(w.hwnd(), &topLeft);

    ASSERT_TRUE(chooseFromContextMenu(side, L"ウィンドウを分離"));
    MainWindow::pump();  // the posted layout update shows the window
    ASSERT_NE(slot->floatingWindow(), nullptr);
    HWND floating = slot->floatingWindow()->window();
    EXPECT_TRUE(IsWindowVisible(floating));
    EXPECT_EQ(slot->window(), floating);
    RECT outer, inner;
    GetWindowRect(floating, &outer);
    GetClientRect(floating, &inner);
    EXPECT_EQ(outer.left, topLeft.x);
    EXPECT_EQ(outer.top, topLeft.y);
    // The outer frame takes over the docked size, so the client area inside it can be smaller.
    // That is why the client's own rectangle is compared with inner and not with before.
    EXPECT_EQ(outer.right - outer.left, before.w);
    EXPECT_EQ(outer.bottom - outer.top, before.h);
    EXPECT_EQ(slot->rect(), (Window::Rect{0, 0, inner.right, inner.bottom}));
    EXPECT_EQ(centre.rect().w, w->dock().W - w->dock().S);  // the centre fills the dock alone
    // Moving and sizing the window is kept in "x", "y", "w", "h" and the client follows the new
    // client area.
    SetWindowPos(floating, nullptr, 40, 50, 300, 200, SWP_NOZORDER);
    // SetWindowPos sends its move and size messages before it returns, so no pump is needed here.
    // The stored 300 is the outer width, while the client's rectangle follows the inner one.
    EXPECT_EQ(slot->layout.x, 40);
    EXPECT_EQ(slot->layout.y, 50);
    EXPECT_EQ(slot->layout.w, 300);
    GetClientRect(floating, &inner);
    EXPECT_EQ(slot->rect(), (Window::Rect{0, 0, inner.right, inner.bottom}));
    {
        // The braces end the lock's life before the next check, which expects the floating window
        // to be enabled again.
        Window::ModalLock lock;  // a modal box disables the floating windows too
        EXPECT_FALSE(IsWindowEnabled(floating));
    }
    EXPECT_TRUE(IsWindowEnabled(floating));

    EXPECT_EQ(systemMenuText(floating, 0), L"ウィンドウを統合");
    // Sends what choosing the item at the top of the system menu would send. The old handle is
    // kept so that the window can be shown to be destroyed after the pump, not merely hidden.
    SendMessageW(floating, WM_SYSCOMMAND, Window::WindowFloating::kFirstSystemCommand, 0);
    MainWindow::pump();
    EXPECT_FALSE(IsWindow(floating));
    ASSERT_EQ(slot->floatingWindow(), nullptr);
    EXPECT_EQ(slot->window(), w.hwnd());
    EXPECT_FALSE(slot->isHidden());
    EXPECT_GT(slot->rect().x, centre.rect().x + centre.rect().w);
    // A dragged separator stops 24 pixels before the edge, so a greater width shows that the
    // merged client got real room and not just the least strip.
    EXPECT_GT(slot->rect().w, 24);
}

TEST(FloatingWindow, CloseBoxHidesTheClientAndShowingAgainShowsTheSameWindow) {
    MainWindow w(800, 600);
    RebuildingClient::Slot slot;
    HWND floating = floatAway(slot, "t.fl.close", 1);
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(IsWindowVisible(floating));
    SendMessageW(floating, WM_SYSCOMMAND, SC_CLOSE, 0);
    MainWindow::pump();
    EXPECT_TRUE(slot->isHidden());
    EXPECT_TRUE(IsWindow(floating));
    EXPECT_FALSE(IsWindowVisible(floating));
    // showClient toggles: it shows the client here because the close box left it hidden, and would
    // hide one that is shown.
    w->showClient(*slot);
    EXPECT_FALSE(slot->isHidden());
    EXPECT_EQ(slot->floatingWindow()->window(), floating);
    EXPECT_TRUE(IsWindowVisible(floating));
}

TEST(FloatingWindow, CaptionlessWindowStillOffersMergeInItsSystemMenu) {
    MainWindow w(800, 600);
    RebuildingClient::Slot slot;
    HWND floating = floatAway(slot, "t.fl.bare", 2);
    ASSERT_NE(floating, nullptr);
    // WS_CAPTION is made of two style bits, so comparing with 0 demands that neither is set.
    // WS_SYSMENU has to stay, as the merge item lives in the system menu.
    EXPECT_EQ(GetWindowLongPtrW(floating, GWL_STYLE) & WS_CAPTION, 0);
    EXPECT_NE(GetWindowLongPtrW(floating, GWL_STYLE) & WS_SYSMENU, 0);
    EXPECT_EQ(systemMenuText(floating, 0), L"ウィンドウを統合");
    // A floating client's placement menu offers merging and closing only.
    Window::PopupMenu menu;
    slot->buildContextMenu(menu);
    EXPECT_NE(TestSupport::findMenuItem(menu.handle(), L"ウィンドウを統合"), 0u);
    EXPECT_EQ(TestSupport::findMenuItem(menu.handle(), L"左側エリア"), 0u);
    SendMessageW(floating, WM_SYSCOMMAND, Window::WindowFloating::kFirstSystemCommand, 0);
    MainWindow::pump();
    EXPECT_EQ(slot->floatingWindow(), nullptr);
}

TEST(FloatingWindow, ClientThatCannotFloatHasNoDetachItem) {
    MainWindow w(800, 600);
    TestClient fixed("t.fl.fixed", D{0, 0, 1, 1, 4, true}, 0);
    w->updateLayout();
    Window::PopupMenu menu;
    fixed.buildContextMenu(menu);
    EXPECT_EQ(TestSupport::findMenuItem(menu.handle(), L"ウィンドウを分離"), 0u);
    // Finding the grouping item proves that the menu was filled, so the missing detach item above
    // is not just the result of an empty menu.
    EXPECT_NE(TestSupport::findMenuItem(menu.handle(), L"ウィンドウのグループ化"), 0u);
}

// Two bottom windows under one tab strip, below a top window.
class GroupFixture : public ::testing::Test {
protected:
    // Declared before the clients, so the main window is created first and destroyed last.
    MainWindow w{800, 600};
    TestClient top{"t.g.top", D{0, 0, 1, 0.6f, 2, true}};
    TestClient a{"t.g.a", D{0, 0.6f, 0.5f, 1, 3, true}};
    TestClient b{"t.g.b", D{0.5f, 0.6f, 1, 1, 3, true}};

    void SetUp() override {
        w->updateLayout();
        // The order matters to the tests: a is grouped first and gets the left tab, while b,
        // grouped last, is the member shown. A failed assertion here keeps the test body from
        // running.
        ASSERT_TRUE(chooseFromContextMenu(a, L"ウィンドウのグループ化"));
        ASSERT_TRUE(chooseFromContextMenu(b, L"ウィンドウのグループ化"));
    }
    // Pass the shown member only: a hidden one has a null groupTab. Fetch the strip again after
    // the shown member changes.
    const Window::Rect& strip(TestClient& c) { return c.groupTab()->control().visibleRect(); }
};

TEST_F(GroupFixture, GroupingHidesTheOtherMemberAndTakesTheStripOffTheTop) {
    EXPECT_TRUE(a.isHidden());
    EXPECT_FALSE(b.isHidden());
    EXPECT_EQ(a.groupTab(), nullptr);
    ASSERT_NE(b.groupTab(), nullptr);
    // dockRect gives the place without a strip, so the strip and the client together must fill
    // exactly this rectangle.
    const Window::Rect plain = w->dockRect(b.layout);
    EXPECT_EQ(b.groupTabHeight(), 20);
    EXPECT_EQ(b.rect(), (Window::Rect{plain.x, plain.y + 20, plain.w, plain.h - 20}));
    EXPECT_EQ(strip(b), (Window::Rect{plain.x, plain.y, plain.w, 20}));
    // The grouping item is marked for a grouped client.
    Window::PopupMenu menu;
    b.buildContextMenu(menu);
    HMENU owner = nullptr;
    // The item may sit in a submenu, so its state is asked of the menu that owns it.
    UINT id = TestSupport::findMenuItem(menu.handle(), L"ウィンドウのグループ化", &owner);
    EXPECT_NE(GetMenuState(owner, id, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

// Red of a window pixel after the main window painted.
int paintedRed(const MainWindow& w, int x, int y) {
    // UpdateWindow paints before it returns, so GetPixel reads the new pixels. FALSE leaves the
    // old background unerased, which lets paint that piles up show itself.
    InvalidateRect(w.hwnd(), nullptr, FALSE);
    UpdateWindow(w.hwnd());
    HDC dc = GetDC(w.hwnd());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w.hwnd(), dc);
    return GetRValue(c);
}

// Blends white over base with alpha out of 255, rounding down: over(0x20, 0x20) is 32 + 223 * 32 /
// 255 = 59, and over(59, 0x40) is 59 + 196 * 64 / 255 = 108.
int over(int base, int alpha) { return base + (255 - base) * alpha / 255; }

TEST_F(GroupFixture, ShownTabIsLighterThanTheStripAndRepaintingDoesNotBrightenIt) {
    const Window::Rect s = strip(b);
    int hidden = over(0x20, 0x20), shown = over(hidden, 0x40);  // "Grouping" and "GroupingSelect" on "Background"
    EXPECT_NEAR(paintedRed(w, s.x + 4, s.y + 3), hidden, 2);
    EXPECT_NEAR(paintedRed(w, s.x + s.w / 2 + 4, s.y + 3), shown, 2);
    // The same pixel is read again after another repaint. Were the translucent tab laid over its
    // earlier self, 108 would rise to 144, far outside the tolerance of 2.
    EXPECT_NEAR(paintedRed(w, s.x + s.w / 2 + 4, s.y + 3), shown, 2);
}

TEST_F(GroupFixture, ClickingAHiddenTabShowsItInPlaceAndDraggingTheShownTabReorders) {
    const Window::Rect place = b.rect();
    Window::Rect s = strip(b);
    click(w, s.x + s.w / 4, s.y + s.h / 2);  // a's tab: a was grouped first
    EXPECT_FALSE(a.isHidden());
    EXPECT_TRUE(b.isHidden());
    EXPECT_EQ(a.rect(), place);
    ASSERT_NE(a.groupTab(), nullptr);
    EXPECT_LT(a.layout.group, b.layout.group);

    // The strip is now reached through a, as b lost its tab on being hidden.
    s = strip(a);
    int y = s.y + s.h / 2;
    w.sendAt(WM_MOUSEMOVE, s.x + s.w / 4, y);
    w.sendAt(WM_LBUTTONDOWN, s.x + s.w / 4, y, MK_LBUTTON);
    // With two tabs, a quarter and three quarters of the width are their middles, so this drags
    // a's tab onto b's. The group numbers hold the tab order, so a's must end up the greater.
    w.sendAt(WM_MOUSEMOVE, s.x + s.w * 3 / 4, y, MK_LBUTTON);
    w.sendAt(WM_LBUTTONUP, s.x + s.w * 3 / 4, y);
    EXPECT_GT(a.layout.group, b.layout.group);
    EXPECT_FALSE(a.isHidden());
}

// A real click of the mouse, through the system's input queue, handled before it returns.
void realClick(const MainWindow& w, int x, int y) {
    // The input queue works in screen coordinates, unlike the messages that click sends.
    POINT p{x, y};
    ClientToScreen(w.hwnd(), &p);
    TestSupport::realClickAt(w.hwnd(), p);
}

TEST_F(GroupFixture, RealClickOnTheHiddenTabSwitchesTheShownMember) {
    const Window::Rect s = strip(b);
    realClick(w, s.x + s.w / 4, s.y + s.h / 2);
    EXPECT_FALSE(a.isHidden());
    EXPECT_TRUE(b.isHidden());
}

TEST_F(GroupFixture, MovingTheShownMemberAwayHandsItsPlaceToTheNextMember) {
    const Window::Rect place = b.rect();
    ASSERT_TRUE(chooseFromContextMenu(b, L"左側エリア"));
    EXPECT_FALSE(a.isHidden());
    EXPECT_EQ(a.layout.area, 3);
    // Only the vertical place is compared, because the new left area takes part of the row's
    // width.
    EXPECT_EQ(a.rect().y, place.y);
    EXPECT_EQ(a.rect().h, place.h);
    // b spanned the dock's width: the left area and the rest share it instead of squeezing a.
    EXPECT_GT(a.rect().w, 24);
    EXPECT_FALSE(b.isHidden());
    EXPECT_EQ(b.layout.area, 0);
    // b keeps a group number although it has left the area it shared with a.
    EXPECT_NE(b.layout.group, 0);
    EXPECT_EQ(b.rect().x, 1);
}

TEST_F(GroupFixture, ClosingTheShownMemberLeavesItsPlaceForTheNext) {
    const Window::Rect place = b.rect();
    ASSERT_TRUE(chooseFromContextMenu(b, L"ウィンドウを閉じる"));
    EXPECT_TRUE(b.isHidden());
    // Unlike moving, closing does not bring the next member forward. This must hold before the
    // next call, since showClient would hide a if it were already shown.
    ASSERT_TRUE(a.isHidden());
    w->showClient(a);
    EXPECT_EQ(a.rect(), place);
    // Ungrouping keeps one member shown and removes the strip.
    ASSERT_TRUE(chooseFromContextMenu(a, L"ウィンドウのグループ化"));
    EXPECT_EQ(a.layout.group, 0);
    EXPECT_EQ(a.groupTab(), nullptr);
    EXPECT_FALSE(a.isHidden());
}

TEST(WindowGroup, StripIsNeverMoreThanHalfTheClient) {
    MainWindow w(640, 480);
    TestClient a("t.g.flat.a", D{0, 0.95f, 1, 1, 3, true}), b("t.g.flat.b", D{0, 0, 1, 0.95f, 4, true});
    w->updateLayout();
    w->setGrouping(a, true);
    const Window::Rect plain = w->dockRect(a.layout);
    // Half of anything under 40 pixels is less than the usual strip of 20, so this makes sure the
    // limit is what the next check measures. A client 18 pixels high, for example, gets a strip of
    // 9.
    ASSERT_LT(plain.h, 40);
    EXPECT_EQ(a.groupTabHeight(), plain.h / 2);
}

TEST(PlacementMenu, MoveItemsAreGreyedAtTheEndsOfTheArea) {
    MainWindow w(800, 600);
    TestClient solo("t.mv.solo", D{0, 0, 1, 0.5f, 2, true}), upper("t.mv.upper", D{0, 0.5f, 0.5f, 0.75f, 0, true}),
        lower("t.mv.lower", D{0, 0.75f, 0.5f, 1, 0, true});
    w->updateLayout();
    // The flags in each case follow this order: the first two items move toward the start, the
    // last two toward the end. A client alone in its area has all four greyed, the upper of two
    // the first pair and the lower the last pair.
    const wchar_t* items[] = {L"先頭に移動", L"上に移動", L"下に移動", L"最後に移動"};
    struct Case {
        TestClient* client;
        bool greyed[4];
    } cases[] = {{&solo, {true, true, true, true}}, {&upper, {true, true, false, false}},
                 {&lower, {false, false, true, true}}};
    for (const Case& c : cases) {
        Window::PopupMenu menu;
        c.client->buildContextMenu(menu);
        for (int i = 0; i < 4; ++i) {
            HMENU owner = nullptr;
            UINT id = TestSupport::findMenuItem(menu.handle(), items[i], &owner);
            // A missing item would give id 0 and a meaningless state, so the test stops here
            // first.
            ASSERT_NE(id, 0u);
            EXPECT_EQ((GetMenuState(owner, id, MF_BYCOMMAND) & MF_GRAYED) != 0, c.greyed[i])
                << c.client->layout.top << " " << i;
        }
    }
    // Moves the lower window by an item that its case above expects to be enabled.
    ASSERT_TRUE(chooseFromContextMenu(lower, L"先頭に移動"));
    EXPECT_LT(lower.rect().y, upper.rect().y);
}

}  // namespace
