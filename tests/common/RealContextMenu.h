#pragma once
// The popup menu a real right click opens, read and answered from inside the menu's own loop as a
// user would answer it: once it shows, its labels are read and the reader sees it, then the given
// keys are typed into it (the arrows and Enter choose an item), or, without keys, it is closed
// with nothing chosen.
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/InputMarker.h"
#include "common/MessagePump.h"

namespace TestSupport {

struct RealMenuAnswer {
    std::vector<WORD> keys;
    std::function<void(HMENU)> read;
};

// The labels of the root menu (empty when none opened).
inline std::vector<std::wstring> realContextMenuAt(HWND window, POINT screen, RealMenuAnswer answer = {}) {
    static std::vector<std::wstring> shown;
    static HWND menuWindow = nullptr;
    static RealMenuAnswer* current = nullptr;
    shown.clear();
    menuWindow = nullptr;
    current = &answer;
    HHOOK hook = SetWindowsHookExW(
        WH_CBT,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            wchar_t name[16] = {};
            if (code == HCBT_CREATEWND && GetClassNameW(HWND(w), name, 16) && lstrcmpW(name, L"#32768") == 0 && !menuWindow) {
                menuWindow = HWND(w);
                // Read and answered from the menu's own loop once it is shown.
                SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
                    KillTimer(nullptr, id);
                    HMENU menu = HMENU(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
                    for (int i = 0, n = menu ? GetMenuItemCount(menu) : 0; i < n; ++i) {
                        wchar_t text[128] = {};
                        GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
                        shown.push_back(text);
                    }
                    if (current->read) current->read(menu);
                    if (current->keys.empty()) {
                        EndMenu();
                        return;
                    }
                    std::vector<INPUT> input;
                    for (WORD key : current->keys)
                        for (DWORD flags : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
                            INPUT in{};
                            in.type = INPUT_KEYBOARD;
                            in.ki.wVk = key;
                            in.ki.dwFlags = flags;
                            input.push_back(in);
                        }
                    SendInput(UINT(input.size()), input.data(), sizeof(INPUT));
                });
            }
            return CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    realButtonAt(window, screen, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    UnhookWindowsHookEx(hook);
    current = nullptr;
    pump();
    return shown;
}

}  // namespace TestSupport
