#pragma once
// What the areas below the window framework ask of the user interface: the main window that
// owns their boxes, the footer's progress text, input switched off while an export runs and
// handles the message loop waits on. The window service installs its host while it exists;
// without one there is no main window and these calls change nothing.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace System {

class UserInterfaceHost {
public:
    // Receives input messages while input is disabled (they are swallowed).
    using InputHook = std::function<bool(HWND, UINT, WPARAM, LPARAM)>;

    virtual ~UserInterfaceHost() = default;
    virtual HWND mainWindow() = 0;
    virtual void setProgress(const std::wstring& text, const wchar_t* detail, double ratio) = 0;
    virtual void setInputEnabled(bool enabled, InputHook hook) = 0;
    virtual void addWaitHandle(HANDLE handle, std::function<void()> callback) = 0;
    virtual void removeWaitHandle(HANDLE handle) = 0;
    // Held while a modal box or dialog runs: playback stopped, the program's windows disabled;
    // releasing it enables them again and brings the main window to the front.
    virtual std::shared_ptr<void> modalLock() { return nullptr; }
    // The notice that a file export finished (a balloon in the notification area).
    virtual void showCompletionNotice() {}
};

namespace UserInterface {

// The host stays installed until it is replaced or removed (null).
void install(UserInterfaceHost* host);
bool installed();
HWND mainWindow();
void setProgress(const std::wstring& text, const wchar_t* detail = nullptr, double ratio = 0.0);
// False when no host takes input (no window service): nothing was switched.
bool setInputEnabled(bool enabled, UserInterfaceHost::InputHook hook);
bool addWaitHandle(HANDLE handle, std::function<void()> callback);
void removeWaitHandle(HANDLE handle);
// The host's modal lock; empty without a host.
std::shared_ptr<void> modalLock();
void showCompletionNotice();

}  // namespace UserInterface
}  // namespace System
