#pragma once
// Runs a modal dialog of the program with the unattended seam off while a second thread finds
// its window and drives it by real input (SendInput), as a user would; and a list-view row for the list tests.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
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

// The thread that runs the driven dialog (the test's thread while runDriven runs), and a
// message-only window of it that answers what its queue still holds.
struct DrivenThread {
    std::atomic<DWORD> id{0};
    std::atomic<HWND> probe{nullptr};
};
inline DrivenThread& drivenThread() {
    static DrivenThread thread;
    return thread;
}

constexpr UINT kQueueProbe = WM_APP + 1;
// Input, posted messages and paints waiting in the queue of the answering thread (timers left
// out: they come back for ever).
inline LRESULT CALLBACK queueProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kQueueProbe)
        return HIWORD(GetQueueStatus(QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_PAINT));
    return DefWindowProcW(window, message, wParam, lParam);
}

inline HWND createQueueProbe() {
    static const ATOM atom = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = queueProbeProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"KelvraTestQueueProbe";
        return RegisterClassW(&c);
    }();
    return CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Waits until the driven thread has handled every input and posted message queued before the
// call (what its handlers post in turn included). A sent message is answered only when the thread
// is back in a message loop, and is answered before the queue's next input, so each answer that
// still finds work lets the thread take at least one more message before the next question.
inline bool waitForInputHandled(DWORD timeoutMs = 5000) {
    HWND probe = drivenThread().probe;
    if (!probe) return true;
    if (drivenThread().id == GetCurrentThreadId()) {
        pump();
        return true;
    }
    for (ULONGLONG end = GetTickCount64() + timeoutMs; GetTickCount64() < end;) {
        DWORD_PTR pending = 0;
        if (!SendMessageTimeoutW(probe, kQueueProbe, 0, 0, SMTO_NORMAL, timeoutMs, &pending)) return false;
        if (!pending) return true;
    }
    return false;
}

// Waits until a window's thread has handled what was queued for it; the argument of earlier
// fixed waits is ignored.
inline void settle(int = 0) { waitForInputHandled(); }

// Waits until keys reach the driven thread's top window: that window is the foreground window,
// enabled (not the owner of a newer modal dialog), and it or a child of it holds the focus; or a
// menu of the thread tracks the keys. Keys sent before that go to the window that had the focus.
inline bool waitForKeyboard(DWORD timeoutMs = 5000) {
    const DWORD thread = drivenThread().id;
    for (ULONGLONG end = GetTickCount64() + timeoutMs;;) {
        GUITHREADINFO info{sizeof info};
        HWND foreground = GetForegroundWindow();
        if (thread && GetGUIThreadInfo(thread, &info)) {
            if (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) return true;
            if (foreground && info.hwndActive == foreground && IsWindowEnabled(foreground) && info.hwndFocus &&
                (info.hwndFocus == foreground || IsChild(foreground, info.hwndFocus)))
                return true;
        } else if (!thread) {
            return true;
        }
        if (GetTickCount64() >= end) return false;
        Sleep(5);  // polls the focus until the deadline
    }
}

inline HWND waitForWindow(const wchar_t* className, const wchar_t* caption, int timeoutMs = 5000) {
    for (ULONGLONG end = GetTickCount64() + DWORD(timeoutMs); GetTickCount64() < end;) {
        for (HWND window : windowsOf(className, caption))
            if (IsWindowVisible(window)) {
                // the dialog has finished its start once its thread is back in its message loop
                if (GetWindowThreadProcessId(window, nullptr) == drivenThread().id) waitForInputHandled();
                else SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
                return window;
            }
        Sleep(10);  // polls for the window until the deadline
    }
    return nullptr;
}

inline void sendKeys(INPUT* in, UINT count) {
    waitForKeyboard();
    SendInput(count, in, sizeof(INPUT));
    waitForInputHandled();
}

inline void key(WORD vk) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    sendKeys(in, 2);
}

// Closes a dialog as its close box does.
inline void cancel(HWND dialog) {
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    settle();
}

inline void typeText(const std::wstring& text) {
    std::vector<INPUT> in(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        in[2 * i].type = in[2 * i + 1].type = INPUT_KEYBOARD;
        in[2 * i].ki.wScan = in[2 * i + 1].ki.wScan = text[i];
        in[2 * i].ki.dwFlags = KEYEVENTF_UNICODE;
        in[2 * i + 1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    }
    if (!in.empty()) sendKeys(in.data(), UINT(in.size()));
}

// The time stamp of the last mouse input sent.
inline DWORD& lastMouseStamp() {
    static DWORD stamp = 0;
    return stamp;
}

// Input without a point (a press, a release) goes to the point of the input before it. The point
// travels with it: the pointer of the X display stays where it was (input sent here does not move
// it), and a window shown under it makes the window's thread move the cursor there when it reads
// the window's enter event, which may come between a move and the press that follows.
inline void mouse(DWORD flags, POINT screen = {-1, -1}) {
    static POINT last{-1, -1};
    if (screen.x >= 0) last = screen;
    else screen = last;
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.time = lastMouseStamp() = GetTickCount();  // stamped here, so `click` knows the press's time
    if (screen.x >= 0) {
        in.mi.dwFlags |= MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        in.mi.dx = (screen.x * 65536 + 32768) / GetSystemMetrics(SM_CXSCREEN);
        in.mi.dy = (screen.y * 65536 + 32768) / GetSystemMetrics(SM_CYSCREEN);
    }
    SendInput(1, &in, sizeof in);
    settle();
}

inline void moveTo(POINT screen) { mouse(0, screen); }

// A click; never the second half of a double click. A press within the system's double-click
// rectangle and time of the one before pairs with it, so a press at the same place waits until
// the double-click time since the last press has passed (the one wait the system defines).
inline void click(POINT screen, bool right = false) {
    static POINT lastPoint{-100, -100};
    static DWORD lastPress = GetTickCount() - GetDoubleClickTime() - 1;
    static bool lastRight = false;
    if (right == lastRight && std::abs(screen.x - lastPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        std::abs(screen.y - lastPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
        const DWORD apart = GetDoubleClickTime() + 1;
        const DWORD since = GetTickCount() - lastPress;
        if (since < apart) Sleep(apart - since);
    }
    mouse(0, screen);
    mouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
    lastPress = lastMouseStamp();
    lastPoint = screen;
    lastRight = right;
    mouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
}

// The screen centre of a child window.
// The first shown descendant of a window whose class is `className` (case ignored).
inline HWND firstShownChild(HWND parent, const wchar_t* className) {
    struct Search {
        const wchar_t* className;
        HWND found;
    } search{className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (lstrcmpiW(name, s.className) != 0 || !IsWindowVisible(child)) return TRUE;
            s.found = child;
            return FALSE;
        },
        LPARAM(&search));
    return search.found;
}

// The first shown edit among a dialog's children: the name box of a file dialog or folder picker.
inline HWND firstShownEdit(HWND dialog) { return firstShownChild(dialog, L"Edit"); }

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
inline void quietWindows() { pumpUntilQuiet(); }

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

// Cancels a dialog the driver left open, or first the modal dialog still open over it. A dialog
// that owns a running modal dialog cannot end until that one has: cancelled again and again
// meanwhile, the system's file dialog cleans itself up twice and faults.
inline void cancelInnermost(HWND dialog) {
    if (IsWindowEnabled(dialog)) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    struct Search {
        HWND owner;
        std::vector<HWND> owned;
    } search{dialog, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            if (window != s.owner && GetWindow(window, GW_OWNER) == s.owner && IsWindowVisible(window))
                s.owned.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    for (HWND owned : search.owned) cancelInnermost(owned);
}

template <class Run>
auto runDriven(const wchar_t* className, const wchar_t* caption, Run run, std::function<void(HWND)> drive) {
    std::atomic<bool> finished{false};
    std::atomic<bool> driverEnded{false};
    // The driver waits on this thread through its queue probe until the driver has ended.
    struct Driven {
        DWORD savedId = drivenThread().id;
        HWND savedProbe = drivenThread().probe;
        HWND probe = createQueueProbe();
        Driven() {
            drivenThread().probe = probe;
            drivenThread().id = GetCurrentThreadId();
        }
        ~Driven() {
            drivenThread().probe = savedProbe;
            drivenThread().id = savedId;
            DestroyWindow(probe);
        }
    } driven;
    std::thread driver([&] {
        struct Ended {
            std::atomic<bool>& flag;
            ~Ended() { flag = true; }
        } ended{driverEnded};
        // Waits for the dialog while its run goes on: on a loaded machine a save dialog with its
        // shell view can take longer than a few seconds to show.
        HWND window = nullptr;
        for (ULONGLONG end = GetTickCount64() + 60000; !window && !finished && GetTickCount64() < end;)
            window = waitForWindow(className, caption, 200);
        if (window) {
            SetForegroundWindow(window);
            settle();
            drive(window);
        }
        // gives the dialog 2 s to end on what the driver did, then cancels it until it ends
        for (ULONGLONG end = GetTickCount64() + 2000; !finished && GetTickCount64() < end;) Sleep(10);
        while (!finished) {
            for (HWND open : windowsOf(className, caption)) cancelInnermost(open);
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

// Answers the next popup menu with real keys: `downs` times the down arrow, then Enter (or
// Escape when downs is negative), after noting its items and which are greyed and running
// `whileShown` (on the driving thread, while the menu is open). A thread timer ends a menu that
// never took the keys, so a failing run cannot hang.
class MenuAnswer {
public:
    MenuAnswer(HWND window, int downs, std::function<void()> whileShown = {}) {
        SetForegroundWindow(window);
        guard_ = SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            EndMenu();
        });
        driver_ = std::thread([this, downs, whileShown = std::move(whileShown)] {
            HWND shown = waitForWindow(L"#32768", nullptr);
            if (!shown) return;
            readItems(shown);
            if (whileShown) whileShown();
            shown_ = true;
            if (downs < 0) return key(VK_ESCAPE);
            for (int i = 0; i < downs; ++i) key(VK_DOWN);
            key(VK_RETURN);
        });
    }
    ~MenuAnswer() { join(); }
    // Waits for the keys to be sent; true when a menu showed.
    bool join() {
        if (driver_.joinable()) driver_.join();
        KillTimer(nullptr, guard_);
        pump();
        return shown_;
    }
    // The shown menu's item of that label: 1 greyed, 0 enabled, -1 none (after join).
    int greyed(const std::wstring& label) const {
        for (const auto& [text, grey] : items_)
            if (text == label) return grey ? 1 : 0;
        return -1;
    }

private:
    void readItems(HWND shown) {
        DWORD_PTR menu = 0;
        SendMessageTimeoutW(shown, MN_GETHMENU, 0, 0, SMTO_NORMAL, 5000, &menu);
        HMENU handle = reinterpret_cast<HMENU>(menu);
        for (int i = 0, n = handle ? GetMenuItemCount(handle) : 0; i < n; ++i) {
            wchar_t label[256] = {};
            GetMenuStringW(handle, UINT(i), label, 256, MF_BYPOSITION);
            items_.emplace_back(label, (GetMenuState(handle, UINT(i), MF_BYPOSITION) & MF_GRAYED) != 0);
        }
    }

    std::thread driver_;
    UINT_PTR guard_ = 0;
    std::atomic<bool> shown_{false};
    std::vector<std::pair<std::wstring, bool>> items_;
};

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
