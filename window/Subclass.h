#pragma once
// A control's subclass registration: one common subclass procedure, installed with the record's
// address as its identifier and data, hands every message of the control to the record's
// callable and removes itself when the control is destroyed.
#include <windows.h>

#include <exception>
#include <functional>

namespace Window {

class Subclass {
public:
    using Proc = std::function<LRESULT(Subclass&, HWND, UINT, WPARAM, LPARAM)>;

    Subclass() = default;
    ~Subclass();
    Subclass(const Subclass&) = delete;
    Subclass& operator=(const Subclass&) = delete;

    void registerProc(HWND window, Proc proc);
    void removeProc();
    HWND window() const { return window_; }

    // An exception thrown by a callable ends the dialog that holds the control with 0 and waits
    // here until the code that runs the dialog rethrows it.
    static std::exception_ptr takeFailure();
    static void setFailure(std::exception_ptr failure);

private:
    static LRESULT CALLBACK commonProc(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR data);

    Proc proc_;
    HWND window_ = nullptr;
};

}  // namespace Window
