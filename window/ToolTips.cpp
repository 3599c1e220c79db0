#include "window/ToolTips.h"

#include <commctrl.h>

#include <algorithm>

#include "core/EventService.h"
#include "core/Exception.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/Timer.h"
#include "core/UserInterface.h"
#include "window/WindowMenu.h"

namespace Window {
namespace {

// How often a tooltip shown until the pointer moves looks at the pointer: the program's windows
// see no move over a child window, over another program or over the tooltip itself.
constexpr UINT kPointerWatchMs = 100;

struct State {
    HWND window = nullptr;
    HWND owner = nullptr;
    wchar_t text[1024] = {};
    bool shown = false;
    int time = 0;
    System::Timer timer;
    System::Timer pointerWatch;
    POINT pointer{};
} state;

TTTOOLINFOW toolInfo() {
    TTTOOLINFOW info{sizeof info};
    info.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
    info.hwnd = state.owner;
    info.uId = UINT_PTR(state.owner);
    info.lpszText = state.text;
    return info;
}

// The tooltip never takes input: the pointer's messages go to the window under it, and a click on
// it neither activates it nor takes the focus (and with it the typed keys) from the main window.
LRESULT CALLBACK passInputThrough(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
    switch (message) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, passInputThrough, 0);
        break;
    }
    return DefSubclassProc(window, message, w, l);
}

// A menu of this thread is open (the menu bar's, a popup menu or a system menu): a tooltip would
// be drawn over its items.
bool menuOpen() {
    GUITHREADINFO info{sizeof info};
    if (!GetGUIThreadInfo(GetCurrentThreadId(), &info)) return false;
    return (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE)) || info.hwndMenuOwner;
}

void watchPointer() {
    GetCursorPos(&state.pointer);
    state.pointerWatch.set(kPointerWatchMs, [] {
        POINT now{};
        if (!GetCursorPos(&now) || (now.x == state.pointer.x && now.y == state.pointer.y)) return;
        ToolTips::hideOnMove();
    });
}

}  // namespace

void ToolTips::initialize() {
    state.owner = System::UserInterface::mainWindow();
    // Layered and transparent: the system passes the pointer's messages to the window below
    // without asking the tooltip (fully opaque, it is drawn as before).
    state.window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE, TOOLTIPS_CLASSW,
                                   nullptr, WS_POPUP | TTS_NOPREFIX | TTS_NOFADE, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, state.owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!state.window) throw System::makeLastErrorException("CreateWindowExW", "Window::ToolTips::initialize");
    SetLayeredWindowAttributes(state.window, 0, 255, LWA_ALPHA);
    SetWindowSubclass(state.window, passInputThrough, 0, 0);
    TTTOOLINFOW info = toolInfo();
    SendMessageW(state.window, TTM_ADDTOOLW, 0, LPARAM(&info));
    SendMessageW(state.window, TTM_SETMAXTIPWIDTH, 0, 65536);
    SendMessageW(state.window, TTM_TRACKACTIVATE, FALSE, LPARAM(&info));
    if (auto* events = System::Singleton<Event::EventService>::instance()) {
        events->applicationEnd.add(&state, [] {
            if (!state.window) return;
            TTTOOLINFOW end = toolInfo();
            SendMessageW(state.window, TTM_TRACKACTIVATE, FALSE, LPARAM(&end));
            SendMessageW(state.window, TTM_DELTOOLW, 0, LPARAM(&end));
        });
        // What the preview showed under the pointer (an anchor's name) is gone once it plays.
        events->playStateChanged.add(&state, [](int, bool playing) {
            if (playing) hide();
        });
    }
}

void ToolTips::show(POINT screen, const std::wstring& text, int timeMs) {
    // What the pointer rests on under an open menu (a hover the menu's loop delivers) shows nothing.
    if (menuOpen()) return;
    if (!state.window || !IsWindow(state.window)) initialize();
    if (timeMs != 0) {
        state.time = timeMs;
        if (timeMs > 0)
            state.timer.set(UINT(timeMs), [] {
                if (state.shown && state.time != 0) hide();
            });
    } else if (state.time != 0) {
        state.time = 0;
        state.timer.clear();
    }
    if (state.time < 0) watchPointer();
    else state.pointerWatch.clear();
    TTTOOLINFOW info = toolInfo();
    std::wstring shownText = System::fitText(dialogText(text), 1023);
    if (shownText != state.text) {
        std::copy(shownText.begin(), shownText.end(), state.text);
        state.text[shownText.size()] = 0;
        SendMessageW(state.window, TTM_UPDATETIPTEXTW, 0, LPARAM(&info));
    }
    SendMessageW(state.window, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y));
    if (!state.shown) {
        state.shown = true;
        SendMessageW(state.window, TTM_TRACKACTIVATE, TRUE, LPARAM(&info));
    }
    // Pulled back inside the right edge of the virtual screen.
    RECT r;
    GetWindowRect(state.window, &r);
    int32_t right = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    if (r.right > right) SendMessageW(state.window, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x - (r.right - right), screen.y));
}

void ToolTips::showAtCursor(const std::wstring& text, int timeMs) {
    POINT p;
    GetCursorPos(&p);
    p.y += GetSystemMetrics(SM_CYCURSOR);
    show(p, text, timeMs);
}

void ToolTips::showBelowWindow(HWND window, const std::wstring& text, const std::wstring& detail) {
    RECT r{};
    GetWindowRect(window, &r);
    show(POINT{r.left, r.bottom + 1}, dialogText(text) + L" " + detail, 3000);
}

void ToolTips::hide() {
    if (!state.shown) return;
    state.shown = false;
    state.time = 0;
    state.timer.clear();
    state.pointerWatch.clear();
    TTTOOLINFOW info = toolInfo();
    SendMessageW(state.window, TTM_TRACKACTIVATE, FALSE, LPARAM(&info));
}

void ToolTips::hideOnMove() {
    if (state.shown && state.time < 0) hide();
}

void ToolTips::hideUntimed() {
    if (state.shown && state.time <= 0) hide();
}

bool ToolTips::shown() { return state.shown; }
std::wstring ToolTips::text() { return state.text; }
HWND ToolTips::window() { return state.window; }

}  // namespace Window
