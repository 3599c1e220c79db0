/*
 * Feeds a subclassed control's messages to its stored callable and carries an exception out of
 * message dispatch in a slot kept per thread. The record's address is both subclass identifier and
 * data, so the record must stay at one address while registered. removeProc, the destructor and
 * WM_DESTROY each end the registration, and window_ tells whether one is still open.
 */
#include "window/Subclass.h"

#include <commctrl.h>

#include <utility>

#include "core/Exception.h"

namespace Window {
namespace {

thread_local std::exception_ptr pendingFailure;

}  // namespace

Subclass::~Subclass() {
    if (window_ && IsWindow(window_)) RemoveWindowSubclass(window_, commonProc, UINT_PTR(this));
}

void Subclass::registerProc(HWND window, Proc proc) {
    if (!SetWindowSubclass(window, commonProc, UINT_PTR(this), DWORD_PTR(this)))
        throw System::makeLastErrorException("SetWindowSubclass", "Window::Subclass::registerProc");
    // Stored only after the install succeeded, so a throw leaves the record unchanged.
    proc_ = std::move(proc);
    window_ = window;
}

void Subclass::removeProc() {
    if (!window_) return;
    if (!RemoveWindowSubclass(window_, commonProc, UINT_PTR(this)))
        throw System::makeLastErrorException("RemoveWindowSubclass", "Window::Subclass::removeProc");
    window_ = nullptr;
}

std::exception_ptr Subclass::takeFailure() { return std::exchange(pendingFailure, nullptr); }

void Subclass::setFailure(std::exception_ptr failure) {
    // Keeps the first failure; later ones are dropped until takeFailure empties the slot.
    if (!pendingFailure) pendingFailure = std::move(failure);
}

LRESULT CALLBACK Subclass::commonProc(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Subclass*>(data);
    if (!self) return DefSubclassProc(window, message, w, l);
    if (message == WM_DESTROY) {
        RemoveWindowSubclass(window, commonProc, UINT_PTR(self));
        // Cleared before the callable sees WM_DESTROY, so removeProc and the destructor find
        // nothing left to undo.
        self->window_ = nullptr;
    }
    if (!self->proc_) return DefSubclassProc(window, message, w, l);
    try {
        return self->proc_(*self, window, message, w, l);
    } catch (...) {
        // Never unwinds through the system's message dispatch.
        setFailure(std::current_exception());
        EndDialog(GetAncestor(window, GA_ROOT), 0);
        return 0;
    }
}

}  // namespace Window
