#include "window/WindowService.h"

#include "core/EventService.h"
#include "core/Exception.h"
#include "core/Singleton.h"
#include "project/EditService.h"

namespace Window {
namespace {

constexpr wchar_t kClassName[] = L"Kelvra2MainWindow";
constexpr wchar_t kTitle[] = L"Kelvra Tobrin2";
std::wstring progress;

}  // namespace

WindowService::WindowService() : uiThread_(GetCurrentThreadId()) {
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = &WindowService::windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw System::makeLastErrorException("RegisterClassExW", "Window::WindowService::WindowService");
    window_ = CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 1280, 720,
                              nullptr, nullptr, wc.hInstance, nullptr);
    if (!window_) throw System::makeLastErrorException("CreateWindowExW", "Window::WindowService::WindowService");
}

WindowService::~WindowService() {
    if (window_ && IsWindow(window_) && !Edit::recovering && !Edit::restarting) DestroyWindow(window_);
}

HWND WindowService::mainWindow() {
    auto* service = System::Singleton<WindowService>::instance();
    return service ? service->window_ : nullptr;
}

void WindowService::updateLayout() {
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
}

void WindowService::processMessage() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LRESULT CALLBACK WindowService::windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_USER:
        if (auto* events = System::Singleton<Event::EventService>::instance())
            events->processEventCommandMessage(w, l);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

void WindowFooter::setProgress(const std::wstring& text, const wchar_t*, double) {
    progress = text;
    SetCursor(LoadCursorW(nullptr, text.empty() ? IDC_ARROW : IDC_WAIT));
}

const std::wstring& WindowFooter::progressText() { return progress; }

}  // namespace Window
