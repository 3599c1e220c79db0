// The main window's message loop, its stored place, modal locks and what it paints.
#include <stdexcept>

#include "WindowTestSupport.h"

namespace {

using TestSupport::MainWindow;

struct Handle {
    HANDLE h = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // stays signalled
    ~Handle() { CloseHandle(h); }
};

TEST(MessageLoop, ACallbackRemovingItsOwnHandleRunsOnceAndTheLoopGoesOn) {
    MainWindow w;
    Handle first, second;
    int firstRuns = 0, secondRuns = 0;
    w->addWaitHandle(first.h, [&] {
        ++firstRuns;
        w->removeWaitHandle(first.h);
        w->addWaitHandle(second.h, [&] {
            ++secondRuns;
            w->removeWaitHandle(second.h);
            PostQuitMessage(0);
        });
    });
    w->addWaitHandle(first.h, [] { ADD_FAILURE() << "a handle already present keeps its callback"; });
    w->processMessage();
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);
}

// A receiver whose handler throws.
class Thrower : public Window::WindowMouse {
public:
    Thrower() : WindowMouse(Window::WindowService::mainWindow(), rect_, 101) {}
    void procLButtonDown(int32_t, int32_t) override { throw std::runtime_error("handler failed"); }
    Window::Rect rect_{0, 0, 50, 50};
};

TEST(MessageLoop, AHandlersExceptionLeavesTheLoopAfterDispatch) {
    MainWindow w;
    Thrower thrower;
    PostMessageW(w.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9));
    EXPECT_THROW(w->processMessage(), std::runtime_error);
    w.sendAt(WM_LBUTTONUP, 7, 9);
}

TEST(MainWindowPlace, MaximisingKeepsTheNormalPlaceAndAnOffScreenPlaceComesBack) {
    MainWindow w(700, 500);
    SetWindowPos(w.hwnd(), nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    int32_t x = w->x, y = w->y, width = w->w, height = w->h;
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    // Checked at once: without a window manager the display may restore the window later.
    ShowWindow(w.hwnd(), SW_MAXIMIZE);
    EXPECT_EQ(w->zoom, 1);
    EXPECT_EQ(w->x, x);
    EXPECT_EQ(w->w, width);
    EXPECT_EQ(w->h, height);
    ShowWindow(w.hwnd(), SW_RESTORE);
    EXPECT_EQ(w->zoom, 0);

    SetWindowPos(w.hwnd(), nullptr, -5000, 20000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Window::keepWindowOnScreen(w.hwnd());
    RECT r;
    GetWindowRect(w.hwnd(), &r);
    EXPECT_EQ(r.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN));
    SetWindowPos(w.hwnd(), nullptr, -100, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Window::keepWindowOnScreen(w.hwnd());
    GetWindowRect(w.hwnd(), &r);
    EXPECT_EQ(r.left, -100);  // partly on screen: it stays
    SetWindowPos(w.hwnd(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

TEST(MainWindowPlace, EmptyTitleShowsTheProgramName) {
    MainWindow w;
    w->setTitle(L"demo.kvp2");
    w->setTitle(L"");
    wchar_t caption[64] = {};
    GetWindowTextW(w.hwnd(), caption, 64);
    EXPECT_STREQ(caption, L"Kelvra Tobrin2");
}

TEST(ModalLock, NestedLocksReenableOnlyWhenTheOuterOneEnds) {
    MainWindow w;
    {
        Window::ModalLock outer;
        EXPECT_FALSE(IsWindowEnabled(w.hwnd()));
        { Window::ModalLock inner; }
        EXPECT_FALSE(IsWindowEnabled(w.hwnd()));
    }
    EXPECT_TRUE(IsWindowEnabled(w.hwnd()));
}

TEST(MainWindowPaint, WithoutVisibleWindowsTheDockShowsTheBackgroundAboveTheFooter) {
    MainWindow w(400, 300);
    Window::WindowFooter::setProgress(L"");
    w->updateLayout();
    InvalidateRect(w.hwnd(), nullptr, FALSE);
    UpdateWindow(w.hwnd());
    HDC dc = GetDC(w.hwnd());
    COLORREF dock = GetPixel(dc, 200, 100), footer = GetPixel(dc, 200, 300 - 5);
    ReleaseDC(w.hwnd(), dc);
    EXPECT_EQ(dock, RGB(0x20, 0x20, 0x20));
    EXPECT_EQ(footer, RGB(0x18, 0x18, 0x18));
}

}  // namespace
