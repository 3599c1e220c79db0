/*
 * Forwards requests to the installed host through one process-wide atomic pointer, and answers
 * null, false or nothing when there is none. The pointer does not own the host, so install has to
 * be called with null or a successor before the host is destroyed.
 */
#include "core/UserInterface.h"

#include <atomic>

namespace System::UserInterface {
namespace {

std::atomic<UserInterfaceHost*> current{nullptr};

}  // namespace

void install(UserInterfaceHost* host) { current = host; }
bool installed() { return current.load() != nullptr; }

HWND mainWindow() {
    // Read once into a local, so the test and the call use the same host even if install runs in
    // between.
    UserInterfaceHost* host = current;
    return host ? host->mainWindow() : nullptr;
}

void setProgress(const std::wstring& text, const wchar_t* detail, double ratio) {
    if (UserInterfaceHost* host = current) host->setProgress(text, detail, ratio);
}

bool setInputEnabled(bool enabled, UserInterfaceHost::InputHook hook) {
    UserInterfaceHost* host = current;
    if (!host) return false;
    host->setInputEnabled(enabled, std::move(hook));
    return true;
}

bool addWaitHandle(HANDLE handle, std::function<void()> callback) {
    UserInterfaceHost* host = current;
    if (!host) return false;
    host->addWaitHandle(handle, std::move(callback));
    return true;
}

void removeWaitHandle(HANDLE handle) {
    if (UserInterfaceHost* host = current) host->removeWaitHandle(handle);
}

std::shared_ptr<void> modalLock() {
    UserInterfaceHost* host = current;
    return host ? host->modalLock() : nullptr;
}

void showCompletionNotice() {
    if (UserInterfaceHost* host = current) host->showCompletionNotice();
}

}  // namespace System::UserInterface
