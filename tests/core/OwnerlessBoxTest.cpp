// Boxes shown while no window service runs (early start-up, late shut-down): they have no owner
// and are task-modal, so the thread's other windows wait until the box is answered.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "core/Dialog.h"
#include "core/UserInterface.h"

namespace {

// The box this thread shows, seen from another thread: whether it had an owner and whether the
// thread's own window was disabled while it was up. The box is answered with its OK button.
struct BoxSeen {
    bool shown = false, owned = true, windowEnabled = true;
};

BoxSeen showWatched(HWND own, const std::function<void()>& show) {
    BoxSeen seen;
    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        for (int i = 0; i < 1000 && !done; ++i) {
            HWND box = nullptr;
            while ((box = FindWindowExW(nullptr, box, L"#32770", L"Kelvra Tobrin2")))
                if (GetWindowThreadProcessId(box, nullptr) == thread && IsWindowVisible(box)) break;
            if (box) {
                seen.shown = true;
                seen.owned = GetWindow(box, GW_OWNER) != nullptr;
                seen.windowEnabled = IsWindowEnabled(own) != FALSE;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(20);
        }
    });
    show();
    done = true;
    watcher.join();
    return seen;
}

TEST(OwnerlessBoxes, WithoutAWindowServiceBoxesHaveNoOwnerAndHoldTheWholeThread) {
    ASSERT_EQ(System::UserInterface::mainWindow(), nullptr) << "this program runs no window service";
    std::wstring saved;
    if (const wchar_t* v = _wgetenv(L"KELVRA2_UNATTENDED")) saved = v;
    _wputenv_s(L"KELVRA2_UNATTENDED", L"");
    HWND own = CreateWindowExW(0, L"STATIC", L"own window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 120, 80, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_TRUE(own);
    // A quit an earlier test of this program left in the queue would end the boxes at once.
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    const std::pair<const char*, std::function<void()>> boxes[] = {
        {"confirm", [] { EXPECT_TRUE(Dialog::showConfirm(L"続けますか？", true)); }},
        {"error", [] { Dialog::showError(L"%s", L"失敗しました"); }},
    };
    for (const auto& [name, show] : boxes) {
        const BoxSeen seen = showWatched(own, show);
        EXPECT_TRUE(seen.shown) << name;
        EXPECT_FALSE(seen.owned) << name;
        EXPECT_FALSE(seen.windowEnabled) << name << ": task-modal disables the thread's windows";
        EXPECT_TRUE(IsWindowEnabled(own)) << name << ": enabled again after the answer";
    }
    DestroyWindow(own);
    _wputenv_s(L"KELVRA2_UNATTENDED", saved.c_str());
}

}  // namespace
