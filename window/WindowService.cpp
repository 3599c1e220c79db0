#include "window/WindowService.h"

#include <exception>
#include <utility>

#include "core/EventService.h"
#include "core/Exception.h"
#include "core/Singleton.h"
#include "core/UserInterface.h"
#include "project/EditService.h"

namespace Window {
namespace {

constexpr wchar_t kClassName[] = L"Kelvra2MainWindow";
constexpr wchar_t kTitle[] = L"Kelvra Tobrin2";
std::wstring progress;
// An exception of an event command, carried out of the window procedure to the message loop
// so it never unwinds through the system's dispatch code.
std::exception_ptr pending;

// The window service as the user interface of the areas below it.
class Host : public System::UserInterfaceHost {
public:
    explicit Host(WindowService& service) : service_(service) {}
    HWND mainWindow() override { return WindowService::mainWindow(); }
    void setProgress(const std::wstring& text, const wchar_t* detail, double ratio) override {
        WindowFooter::setProgress(text, detail, ratio);
    }
    void setInputEnabled(bool enabled, InputHook hook) override { service_.setInputEnabled(enabled, std::move(hook)); }
    void addWaitHandle(HANDLE handle, std::function<void()> callback) override {
        service_.addWaitHandle(handle, std::move(callback));
    }
    void removeWaitHandle(HANDLE handle) override { service_.removeWaitHandle(handle); }

private:
    WindowService& service_;
};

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
    host_ = std::make_unique<Host>(*this);
    System::UserInterface::install(host_.get());
}

WindowService::~WindowService() {
    System::UserInterface::install(nullptr);
    if (auto* events = System::Singleton<Event::EventService>::instance())
        events->setCommandHook(Event::EventService::kCommandUpdateLayout, nullptr);
    Event::EventService::setCommandWindow(nullptr);
    if (window_ && IsWindow(window_) && !Edit::recovering && !Edit::restarting && !Event::EventService::restartRequested) DestroyWindow(window_);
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
    for (;;) {
        std::vector<HANDLE> handles;
        for (const auto& [handle, callback] : waitHandles_) handles.push_back(handle);
        DWORD r = MsgWaitForMultipleObjectsEx(DWORD(handles.size()), handles.data(), INFINITE, QS_ALLINPUT,
                                              MWMO_INPUTAVAILABLE);
        if (r == WAIT_FAILED)
            throw System::makeLastErrorException("MsgWaitForMultipleObjectsEx", "Window::WindowService::processMessage");
        if (r < WAIT_OBJECT_0 + handles.size()) {
            runWaitCallback(handles[r - WAIT_OBJECT_0]);
            continue;
        }
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return;
            if (routeInput(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (pending) std::rethrow_exception(std::exchange(pending, nullptr));
        }
    }
}

void WindowService::setInputEnabled(bool enabled, InputHook hook) {
    inputEnabled_ = enabled;
    inputHook_ = enabled ? nullptr : std::move(hook);
}

bool WindowService::routeInput(const MSG& msg) {
    if (inputEnabled_) return false;
    bool input = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                 (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
    if (!input) return false;
    if (auto hook = inputHook_) hook(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    if (pending) std::rethrow_exception(std::exchange(pending, nullptr));
    return true;
}

void WindowService::addWaitHandle(HANDLE handle, std::function<void()> callback) {
    removeWaitHandle(handle);
    waitHandles_.emplace_back(handle, std::move(callback));
}

void WindowService::removeWaitHandle(HANDLE handle) {
    std::erase_if(waitHandles_, [handle](const auto& entry) { return entry.first == handle; });
}

void WindowService::runWaitCallback(HANDLE handle) {
    for (const auto& [h, callback] : waitHandles_)
        if (h == handle) {
            auto call = callback;  // the callback may remove its own entry
            call();
            return;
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
    case WM_CLOSE:
        if (auto* service = System::Singleton<WindowService>::instance(); service && !service->inputEnabled_) {
            if (auto hook = service->inputHook_) {
                try {
                    hook(hwnd, message, w, l);
                } catch (const std::exception&) {
                    if (!pending) pending = std::current_exception();
                }
            }
            return 0;
        }
        break;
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
