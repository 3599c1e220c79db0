#pragma once
// The window service: the main window, its layout and the message loop.
// First form: an empty main window that routes the event commands and quits when closed.
#include <windows.h>

#include <string>

namespace Window {

class WindowService {
public:
    WindowService();
    ~WindowService();
    WindowService(const WindowService&) = delete;
    WindowService& operator=(const WindowService&) = delete;

    static HWND mainWindow();
    void updateLayout();
    // Runs until WM_QUIT; an exception of a handler escapes to the caller.
    void processMessage();

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    HWND window_ = nullptr;
    DWORD uiThread_ = 0;
};

// The footer's progress text.
class WindowFooter {
public:
    static void setProgress(const std::wstring& text, const wchar_t* detail = nullptr, double ratio = 0.0);
    static const std::wstring& progressText();
};

}  // namespace Window
