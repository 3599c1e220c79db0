#pragma once
// Runs a modal dialog of the program with the unattended seam off while a second thread finds
// its window and drives it by real input (SendInput), as a user would; and a list-view row for the list tests.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/MessagePump.h"
#include "window/DialogItemListView.h"
#include "window/DialogItems.h"

namespace TestSupport {

// Turns the unattended seam off for the life of the object.
class Attended {
public:
    Attended() {
        if (const wchar_t* v = _wgetenv(L"KELVRA2_UNATTENDED")) saved_ = v;
        _wputenv_s(L"KELVRA2_UNATTENDED", L"");
    }
    ~Attended() { _wputenv_s(L"KELVRA2_UNATTENDED", saved_.c_str()); }

private:
    std::wstring saved_;
};

// Every top-level window of the class and caption (any caption when none is given), shown or not (a dialog of an earlier run that
// is still going away keeps its caption).
inline std::vector<HWND> windowsOf(const wchar_t* className, const wchar_t* caption) {
    struct Search {
        const wchar_t* className;
        const wchar_t* caption;
        std::vector<HWND> found;
    } search{className, caption, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            wchar_t name[256] = {}, text[256] = {};
            GetClassNameW(window, name, 256);
            // Reads the caption without sending WM_GETTEXT: a window of a thread that is not
            // pumping (the test thread joining this one) would never answer.
            InternalGetWindowText(window, text, 256);
            if (wcscmp(name, s.className) == 0 && (!s.caption || wcscmp(text, s.caption) == 0)) s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline HWND waitForWindow(const wchar_t* className, const wchar_t* caption, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        for (HWND window : windowsOf(className, caption))
            if (IsWindowVisible(window)) {
                Sleep(150);  // the dialog has finished its start
                return window;
            }
        Sleep(20);
    }
    return nullptr;
}

inline void settle(int ms = 150) { Sleep(ms); }

inline void key(WORD vk) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    settle();
}

// Closes a dialog as its close box does.
inline void cancel(HWND dialog) {
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    settle();
}

inline void typeText(const std::wstring& text) {
    for (wchar_t c : text) {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        in[0].ki.wScan = in[1].ki.wScan = c;
        in[0].ki.dwFlags = KEYEVENTF_UNICODE;
        in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
    }
    settle();
}

inline void mouse(DWORD flags, POINT screen = {-1, -1}) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    if (screen.x >= 0) {
        in.mi.dwFlags |= MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        in.mi.dx = (screen.x * 65536 + 32768) / GetSystemMetrics(SM_CXSCREEN);
        in.mi.dy = (screen.y * 65536 + 32768) / GetSystemMetrics(SM_CYSCREEN);
    }
    SendInput(1, &in, sizeof in);
    settle(80);
}

inline void moveTo(POINT screen) { mouse(0, screen); }
inline void click(POINT screen, bool right = false) {
    mouse(0, screen);
    mouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
    mouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
    settle();
}

// The screen centre of a child window.
inline POINT centreOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Runs `run` (which shows the dialog modally) while `drive` gets the dialog window found by its
// caption. A dialog still open after the driver ends is cancelled so no test can hang.
// Lets the windows of this thread finish painting before a dialog shows or after it went: the
// software device presents them on its own thread, and that thread's X requests racing the
// dialog's show and focus requests on the same display can deadlock inside the X library.
inline void quietWindows() {
    for (int round = 0; round < 3; ++round) {
        pump();
        Sleep(60);
    }
}

// Hides this thread's shown top-level windows for the life of the object and shows them again after.
// A window drawn by the device presents on the device's own thread, which reads the X replies while it
// presents; Wine's making of a dialog leaves X errors behind (its controls draw before they have a
// surface), and if the present thread reads them while the dialog's show holds the display lock, the
// X library deadlocks. A hidden owner gets no paint, so nothing presents while the dialog is made.
class HiddenThreadWindows {
public:
    HiddenThreadWindows() {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM param) -> BOOL {
                if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&hidden_));
        for (HWND window : hidden_) ShowWindow(window, SW_HIDE);
    }
    ~HiddenThreadWindows() {
        for (HWND window : hidden_)
            if (IsWindow(window)) ShowWindow(window, SW_SHOW);
    }
    HiddenThreadWindows(const HiddenThreadWindows&) = delete;
    HiddenThreadWindows& operator=(const HiddenThreadWindows&) = delete;

private:
    std::vector<HWND> hidden_;
};

template <class Run>
auto runDriven(const wchar_t* className, const wchar_t* caption, Run run, std::function<void(HWND)> drive) {
    std::atomic<bool> finished{false};
    std::atomic<bool> driverEnded{false};
    std::thread driver([&] {
        struct Ended {
            std::atomic<bool>& flag;
            ~Ended() { flag = true; }
        } ended{driverEnded};
        HWND window = waitForWindow(className, caption);
        if (window) {
            SetForegroundWindow(window);
            settle();
            drive(window);
        }
        for (int i = 0; i < 100 && !finished; ++i) Sleep(20);
        while (!finished) {
            for (HWND open : windowsOf(className, caption)) PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
            Sleep(100);
        }
    });
    struct Join {
        std::thread& t;
        std::atomic<bool>& done;
        std::atomic<bool>& driverEnded;
        ~Join() {
            done = true;
            // Keeps answering messages until the driver ends: it may still be sending to a window
            // of this thread, and a plain join would wait on it forever.
            while (!driverEnded) {
                pump();
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            }
            t.join();
            quietWindows();
        }
    } join{driver, finished, driverEnded};
    HiddenThreadWindows hidden;
    quietWindows();
    return run();
}

// A list-view row: a text, an integer edited by an integer item and a check mark.
struct Row : Dialog::DialogItemListViewBase::Item {
    explicit Row(std::wstring text, int value = 0) : text(std::move(text)), value(value) {}
    std::wstring getText(int column) override { return column == 0 ? text : std::to_wstring(value); }
    void beginEdit(int, Dialog::DialogItem& editor) override { static_cast<Dialog::DialogItemInteger&>(editor).value = value; }
    void endEdit(int, Dialog::DialogItem& editor) override { value = static_cast<Dialog::DialogItemInteger&>(editor).value; }
    void setChecked(bool on) override { checked = on; }
    bool isChecked() override { return checked; }
    std::wstring text;
    int value;
    bool checked = false;
};

}  // namespace TestSupport
