/*
 * Shows one notification-area icon with a balloon and takes it away again when the timer fires or
 * the program ends. Both paths call remove, which acts only while the shared state says the icon
 * is shown, so repeated calls do nothing.
 */
#include "window/NotifyIcon.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "core/Timer.h"
#include "core/UserInterface.h"
#include "window/WindowMenu.h"

namespace Window {
namespace {

struct State {
    bool shown = false;
    bool endHandler = false;
    System::Timer timer;
} state;

// Windows identifies the icon by hWnd and uID, so adding and deleting both start from this data.
NOTIFYICONDATAW iconData() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = System::UserInterface::mainWindow();
    return data;
}

void copyText(wchar_t* to, size_t capacity, const std::wstring& text) {
    // Longer text is cut to leave room for the terminator: 300 characters into 256 keep 255.
    size_t n = std::min(text.size(), capacity - 1);
    text.copy(to, n);
    to[n] = 0;
}

}  // namespace

void NotifyIcon::showBalloon() {
    // Registered once; without an event service the next balloon tries again.
    if (!state.endHandler) {
        if (auto* events = System::Singleton<Event::EventService>::instance()) {
            events->applicationEnd.add(&state, [] { remove(); });
            state.endHandler = true;
        }
    }
    std::wstring text = dialogText(L"ファイル出力が完了しました");
    remove();
    NOTIFYICONDATAW data = iconData();
    data.uFlags = NIF_ICON | NIF_INFO | NIF_REALTIME;
    data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(107));
    data.dwInfoFlags = NIIF_INFO;
    copyText(data.szInfoTitle, 64, L"Kelvra Tobrin2");
    copyText(data.szInfo, 256, text);
    // On failure shown stays false and no timer starts.
    if (!Shell_NotifyIconW(NIM_ADD, &data)) return;
    state.shown = true;
    state.timer.set(kShowMs, [] { remove(); });
}

void NotifyIcon::remove() {
    if (!state.shown) return;
    NOTIFYICONDATAW data = iconData();
    Shell_NotifyIconW(NIM_DELETE, &data);
    state.shown = false;
    state.timer.clear();
}

bool NotifyIcon::shown() { return state.shown; }

}  // namespace Window
