#include "window/WindowService.h"

#include <exception>
#include <utility>

#include "core/EventService.h"
#include "core/Exception.h"
#include "core/Singleton.h"
#include "project/EditService.h"

namespace Window {
namespace {

constexpr wchar_t kClassName[] = L"Kelvra2MainWindow";
constexpr wchar_t kTitle[] = L"Kelvra Tobrin2";
std::wstring progress;
// An exception of an event command, carried out of the window procedure to the message loop
// so it never unwinds through the system's dispatch code.
std::exception_ptr pending;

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
    Event::EventService::setCommandWindow(window_);
    if (auto* events = System::Singleton<Event::EventService>::instance())
        events->setCommandHook(Event::EventService::kCommandUpdateLayout, [this](LPARAM) { updateLayout(); });
}

WindowService::~WindowService() {
    if (auto* events = System::Singleton<Event::EventService>::instance())
        events->setCommandHook(Event::EventService::kCommandUpdateLayout, nullptr);
    Event::EventService::setCommandWindow(nullptr);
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
        if (pending) std::rethrow_exception(std::exchange(pending, nullptr));
    }
}

LRESULT CALLBACK WindowService::windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_USER:
        if (auto* events = System::Singleton<Event::EventService>::instance()) {
            try {
                events->processEventCommandMessage(w, l);
            } catch (const std::exception&) {
                if (!pending) pending = std::current_exception();
            }
        }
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
