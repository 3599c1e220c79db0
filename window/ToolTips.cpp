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

struct State {
    HWND window = nullptr;
    HWND owner = nullptr;
    wchar_t text[1024] = {};
    bool shown = false;
    int time = 0;
    System::Timer timer;
} state;

TTTOOLINFOW toolInfo() {
    TTTOOLINFOW info{sizeof info};
    info.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    info.hwnd = state.owner;
    info.uId = UINT_PTR(state.owner);
    info.lpszText = state.text;
    return info;
}

}  // namespace

void ToolTips::initialize() {
    state.owner = System::UserInterface::mainWindow();
    state.window = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_NOFADE,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, state.owner, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    if (!state.window) throw System::makeLastErrorException("CreateWindowExW", "Window::ToolTips::initialize");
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
