// The tooltip under real input: it never takes a click, the focus or the typed keys from the
// control under it, never shows over an open menu, and goes when the pointer leaves what showed it
// or a scroll takes that away from under the pointer.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "WindowTestSupport.h"
#include "common/InputMarker.h"
#include "common/PointerMove.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

namespace {

using TestSupport::MainWindow;

// A control that takes the focus on a press and records what reaches it; hovered, it shows a
// tooltip until the pointer moves, as the program's buttons do; a right press opens a menu.
class Field : public Window::WindowMouse {
public:
    explicit Field(Window::Rect rect) : WindowMouse(Window::WindowService::mainWindow(), rect_, 150), rect_(rect) {
        acceptsRightButton = true;
        acceptsWheel = true;
    }
    void procLButtonDown(int32_t, int32_t) override {
        log.push_back("down");
        TestSupport::mouse().takeFocus(this);
    }
    bool procKeyDown(UINT key) override {
        keys += wchar_t(key);
        return true;
    }
    void procMouseHover() override { Window::ToolTips::showAtCursor(L"移動無し", -1); }
    void procRButtonDown(int32_t, int32_t) override {
        if (openMenu) openMenu();
    }
    void procMouseWheel(int32_t, int32_t, int32_t) override {
        if (onWheel) onWheel();
    }

    Window::Rect rect_;
    std::vector<std::string> log;
    std::wstring keys;
    std::function<void()> openMenu, onWheel;
};

POINT toScreen(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
}

void sendMouse(DWORD flags, DWORD data = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.mouseData = data;
    SendInput(1, &in, sizeof in);
}

// Moves the pointer by real input (from a point beside, so the editor sees a move) and waits
// until the editor has taken the move.
void moveTo(HWND main, POINT screen) {
    SetForegroundWindow(main);
    TestSupport::sendPointerMove({screen.x + 7, screen.y + 5});
    TestSupport::waitForMarkerTaken();
    TestSupport::sendPointerMove(screen);
    TestSupport::waitForMarkerTaken();
}

// Answers messages until the condition holds or the deadline passes.
template <class Condition>
bool waitFor(Condition condition, DWORD timeoutMs = 3000) {
    for (ULONGLONG end = GetTickCount64() + timeoutMs; !condition();) {
        if (GetTickCount64() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        TestSupport::pump();
    }
    return true;
}

RECT tipRect() {
    RECT r{};
    GetWindowRect(Window::ToolTips::window(), &r);
    return r;
}

bool tipVisible() { return Window::ToolTips::window() && IsWindowVisible(Window::ToolTips::window()); }

struct ToolTipInput : ::testing::Test {
    MainWindow w{640, 480};
    Field field{{100, 100, 300, 60}};

    ToolTipInput() {
        SetForegroundWindow(w.hwnd());
        TestSupport::mouse().releaseFocus(nullptr);
        Window::ToolTips::hide();
    }
    ~ToolTipInput() override {
        Window::ToolTips::hide();
        TestSupport::mouse().releaseFocus(nullptr);
    }
    // Rests the pointer on the field until its hover shows the tooltip.
    void hoverField() {
        moveTo(w.hwnd(), toScreen(w.hwnd(), 150, 110));
        ASSERT_TRUE(waitFor([] { return Window::ToolTips::shown(); })) << "no hover tooltip";
        ASSERT_TRUE(tipVisible());
    }
};

// The tooltip lies over the text field (its picture is on the screen there); a click at that place
// reaches the field, the editor keeps the activation and the focus, and the typed keys arrive.
TEST_F(ToolTipInput, AClickAndKeysOverATooltipReachTheControlUnderIt) {
    const POINT at = toScreen(w.hwnd(), 120, 120);
    Window::ToolTips::show(at, L"移動無し", 0);
    ASSERT_TRUE(tipVisible());
    const RECT tip = tipRect();
    const POINT inside{tip.right - 3, tip.top + 3};  // in the margin right of the text
    ASSERT_TRUE(PtInRect(&tip, inside));
    TestSupport::pumpUntilQuiet();
    HDC screen = GetDC(nullptr);
    const COLORREF shown = GetPixel(screen, inside.x, inside.y);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(shown, COLORREF(SendMessageW(Window::ToolTips::window(), TTM_GETTIPBKCOLOR, 0, 0)))
        << "the tooltip is what the screen shows at the click";

    TestSupport::realClickAt(w.hwnd(), inside);
    EXPECT_EQ(field.log, std::vector<std::string>{"down"});
    EXPECT_EQ(GetForegroundWindow(), w.hwnd());
    EXPECT_EQ(GetActiveWindow(), w.hwnd());
    EXPECT_EQ(GetFocus(), w.hwnd());
    EXPECT_TRUE(field.focused);

    INPUT keys[6] = {};
    const WORD typed[3] = {'K', 'E', 'Y'};
    for (int i = 0; i < 3; ++i) {
        keys[2 * i].type = keys[2 * i + 1].type = INPUT_KEYBOARD;
        keys[2 * i].ki.wVk = keys[2 * i + 1].ki.wVk = typed[i];
        keys[2 * i + 1].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(6, keys, sizeof(INPUT));
    TestSupport::waitForMarkerTaken();
    EXPECT_EQ(field.keys, L"KEY");
}

// A menu opened while a tooltip is up shows every item: the tooltip goes when it opens, and a hover
// the menu's own loop delivers shows none over it.
TEST_F(ToolTipInput, AMenuOpenedWhileATooltipIsUpShowsEveryItem) {
    hoverField();
    bool checked = false, tipOverMenu = true;
    std::string differences;
    field.openMenu = [&] {
        Window::PopupMenu menu;
        for (const wchar_t* item : {L"移動無し", L"直線移動", L"補間移動", L"瞬間移動", L"設定"}) menu.insertItem(item, [] {});
        static std::function<void()> inMenu;
        inMenu = [&] {
            HWND popup = FindWindowW(L"#32768", nullptr);
            if (!popup || !IsWindowVisible(popup)) return;
            RECT r{};
            GetWindowRect(popup, &r);
            TestSupport::Screenshot before(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            // The pointer rests: the hover the system then delivers to the editor.
            POINT p{};
            GetCursorPos(&p);
            ScreenToClient(w.hwnd(), &p);
            SendMessageW(w.hwnd(), WM_MOUSEHOVER, 0, MAKELPARAM(p.x, p.y));
            TestSupport::Screenshot after(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            RECT tip = tipRect(), overlap{};
            tipOverMenu = tipVisible() && IntersectRect(&overlap, &tip, &r);
            if (!(before == after)) differences = after.differences(before);
            checked = true;
            EndMenu();
        };
        SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            inMenu();
        });
        menu.show();
    };
    const POINT at = toScreen(w.hwnd(), 150, 110);
    SetCursorPos(at.x, at.y);
    sendMouse(MOUSEEVENTF_RIGHTDOWN);
    sendMouse(MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(waitFor([&] { return checked; }));
    EXPECT_FALSE(tipOverMenu);
    EXPECT_TRUE(differences.empty()) << differences;
    TestSupport::waitForMarkerTaken();
}

// A tooltip shown by a hover goes when the pointer leaves onto a native child window, where the
// editor's own window sees no move.
TEST_F(ToolTipInput, ATooltipGoesWhenThePointerLeavesOntoAChildWindow) {
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_GRAYRECT, 100, 200, 300, 100, w.hwnd(),
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    hoverField();
    TestSupport::sendPointerMove(toScreen(w.hwnd(), 250, 250));
    EXPECT_TRUE(waitFor([] { return !Window::ToolTips::shown(); }, 2000)) << "the tooltip stayed";
    EXPECT_FALSE(tipVisible());
    DestroyWindow(child);
}

// A wheel that scrolls the hovered control away from under the still pointer takes its tooltip.
TEST_F(ToolTipInput, AScrollThatMovesTheHoveredControlAwayTakesItsTooltip) {
    hoverField();
    field.onWheel = [&] { field.rect_.y -= 80; };
    sendMouse(MOUSEEVENTF_WHEEL, DWORD(-WHEEL_DELTA));
    TestSupport::waitForMarkerTaken();
    EXPECT_FALSE(Window::ToolTips::shown());
    EXPECT_FALSE(tipVisible());
}

// The caption buttons of the system's own windows are glyphs of the Marlett font.
TEST(SystemFonts, TheCaptionButtonFontIsInstalled) {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontW(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 0, 0, 0, 0, L"Marlett");
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    EXPECT_STREQ(face, L"Marlett");
}

}  // namespace
