#pragma once
// The window service: the main window, its layout and the message loop.
// First form: an empty main window that routes the event commands and quits when closed.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace System {
class UserInterfaceHost;
}

namespace Window {

class WindowService {
public:
    WindowService();
    ~WindowService();
    WindowService(const WindowService&) = delete;
    WindowService& operator=(const WindowService&) = delete;

    // Handles input messages while input is disabled; its answer is ignored (they are swallowed).
    using InputHook = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;

    static HWND mainWindow();
    void updateLayout();
    // Runs until WM_QUIT; an exception of a handler escapes to the caller.
    void processMessage();

    // While disabled, keyboard and mouse input and closing the main window go to the hook and
    // are swallowed (an export runs).
    void setInputEnabled(bool enabled, InputHook hook);
    bool isInputEnabled() const { return inputEnabled_; }
    // The message loop calls the callback on this thread whenever the handle is signalled.
    void addWaitHandle(HANDLE handle, std::function<void()> callback);
    void removeWaitHandle(HANDLE handle);

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    // True when the message went to the input hook.
    bool routeInput(const MSG& msg);
    void runWaitCallback(HANDLE handle);

    std::unique_ptr<System::UserInterfaceHost> host_;
    HWND window_ = nullptr;
    DWORD uiThread_ = 0;
    bool inputEnabled_ = true;
    InputHook inputHook_;
    std::vector<std::pair<HANDLE, std::function<void()>>> waitHandles_;
};

// The footer's progress text.
class WindowFooter {
public:
    static void setProgress(const std::wstring& text, const wchar_t* detail = nullptr, double ratio = 0.0);
    static const std::wstring& progressText();
};

}  // namespace Window
