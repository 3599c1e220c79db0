// The main window's message loop, its stored place, modal locks and what it paints.
#include <stdexcept>

#include "WindowTestSupport.h"
#include "core/Sync.h"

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

// Runs the loop until the time is up (a posted quit from a one-shot timer ends it).
void runLoopFor(MainWindow& w, uint32_t milliseconds) {
    Sync::Timer stop;
    stop.setInterval(milliseconds);
    w->addWaitHandle(stop.handle(), [&] {
        w->removeWaitHandle(stop.handle());
        PostQuitMessage(0);
    });
    w->processMessage();
}

TEST(WaitableTimer, ZeroSignalsOnceAndABusyThreadGetsOneCallbackForManyPeriods) {
    MainWindow w;
    Sync::Timer once;
    int onceRuns = 0;
    once.setInterval(0);
    w->addWaitHandle(once.handle(), [&] { ++onceRuns; });
    runLoopFor(w, 150);
    EXPECT_EQ(onceRuns, 1);
    w->removeWaitHandle(once.handle());

    // Ten periods pass while the thread sleeps: the auto-reset timer gives one callback for them.
    Sync::Timer tick;
    int ticks = 0;
    tick.setInterval(10);
    w->addWaitHandle(tick.handle(), [&] {
        if (++ticks == 1) Sleep(100);
    });
    runLoopFor(w, 115);
    tick.clear();
    w->removeWaitHandle(tick.handle());
    EXPECT_GE(ticks, 1);
    EXPECT_LE(ticks, 3);  // the busy 100 ms gave at most one more
}

TEST(WaitableTimer, ClearingAnUnarmedTimerWorksAndASecondRegistrationKeepsTheFirst) {
    MainWindow w;
    Sync::Timer timer;
    EXPECT_NO_THROW(timer.clear());
    EXPECT_NO_THROW(timer.clear());
    int first = 0, second = 0;
    timer.setInterval(5);
    w->addWaitHandle(timer.handle(), [&] { ++first; });
    timer.setInterval(5);  // re-armed without unregistering
    w->addWaitHandle(timer.handle(), [&] { ++second; });
    runLoopFor(w, 80);
    timer.clear();
    w->removeWaitHandle(timer.handle());
    EXPECT_GE(first, 2);
    EXPECT_EQ(second, 0);
}

TEST(WaitableTimer, AnOwnerGoneWhileArmedLeavesNoHandleInTheLoop) {
    MainWindow w;
    int runs = 0;
    {
        Sync::Timer armed;
        armed.setInterval(5);
        w->addWaitHandle(armed.handle(), [&] { ++runs; });
    }  // destroyed without clear or removal
    // A closed handle left in the wait set would make the loop fail or call the gone owner.
    EXPECT_NO_THROW(runLoopFor(w, 50));
    EXPECT_EQ(runs, 0);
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
