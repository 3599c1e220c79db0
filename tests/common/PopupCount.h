#pragma once
// Counts the popup menus this thread opens while it lives. A menu that nobody answers is closed
// after ten seconds, so a menu that should not have opened fails the test instead of holding it.
#include <windows.h>

namespace TestSupport {

class PopupCount {
public:
    PopupCount() : hook_(SetWindowsHookExW(WH_CBT, onCbt, nullptr, GetCurrentThreadId())) { count_ = 0; }
    ~PopupCount() {
        UnhookWindowsHookEx(hook_);
        stopGuard();
    }
    PopupCount(const PopupCount&) = delete;
    PopupCount& operator=(const PopupCount&) = delete;

    int count() const { return count_; }

private:
    static bool isMenu(HWND window) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        return lstrcmpW(name, L"#32768") == 0;
    }
    static void stopGuard() {
        if (guard_) KillTimer(nullptr, guard_);
        guard_ = 0;
    }
    static LRESULT CALLBACK onCbt(int code, WPARAM w, LPARAM l) {
        if (code == HCBT_CREATEWND && isMenu(HWND(w))) {
            ++count_;
            stopGuard();
            guard_ = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
                stopGuard();
                EndMenu();
            });
        } else if (code == HCBT_DESTROYWND && isMenu(HWND(w))) {
            stopGuard();
        }
        return CallNextHookEx(nullptr, code, w, l);
    }

    static inline int count_ = 0;
    static inline UINT_PTR guard_ = 0;
    HHOOK hook_;
};

}  // namespace TestSupport
