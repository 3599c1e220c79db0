#pragma once
// A tool window that left the dock: its own top-level window of the program's class with a
// Direct2D target and style lists of its own, and the commands added to its system menu
// (identifiers from 50000). It lives as long as its client and is hidden, not destroyed, when
// the client is closed.
#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "window/RenderTargetWindow.h"
#include "window/WindowService.h"

namespace Window {

class WindowClient;

class WindowFloating : public Media::RenderTargetWindow, public WindowProcHook {
public:
    static constexpr UINT kFirstSystemCommand = 50000;

    // Creates the window at the client's stored "x", "y", "w", "h"; it stays hidden until the
    // window service's layout shows it.
    explicit WindowFloating(WindowClient& client);
    ~WindowFloating() override;

    void insertSystemMenuItem(const std::wstring& text, std::function<void()> command, UINT position);
    LRESULT procMessage(HWND window, UINT message, WPARAM w, LPARAM l) override;

    int32_t clientWidth() const { return width_; }
    int32_t clientHeight() const { return height_; }

private:
    void createWindow();

    WindowClient& client_;
    HWND window_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    std::map<UINT, std::function<void()>> systemCommands_;
};

}  // namespace Window
