#pragma once
// A window-less Windows timer whose callback is any callable. It fires through the message
// loop of the thread that set it (the user-interface thread).
#include <windows.h>

#include <functional>

namespace System {

class Timer {
public:
    Timer() = default;
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Starts the timer, or re-arms a running one with the new interval (the id stays);
    // the callback replaces the previous one.
    void set(UINT intervalMs, std::function<void()> callback);
    // Stops the timer; harmless when it does not run.
    void clear();
    UINT_PTR id() const { return id_; }

    static void CALLBACK onTimer(HWND window, UINT message, UINT_PTR id, DWORD time);

private:
    UINT_PTR id_ = 0;
};

}  // namespace System
