#pragma once
// Kernel-object wrappers the workers and renderers are built from: a manual-reset event and a
// counting semaphore used as a queue bound.
#include <windows.h>

#include <cstdint>

namespace Sync {

class Event {
public:
    explicit Event(bool manualReset = true, bool signalled = false);
    ~Event() { close(); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    // Waits without time limit; true when the event was signalled.
    bool wait();
    void close();
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

class Semaphore {
public:
    Semaphore() = default;
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Creates the semaphore with n counts available; n == 0 or a second call does nothing.
    void setMax(int n);
    bool isSet() const { return handle_ != nullptr; }
    int max() const { return max_; }
    // Takes one count, waiting without time limit. With a cancel event, gives up and returns
    // false once that event is signalled (a stopping worker releases its blocked producers).
    bool acquire(HANDLE cancel = nullptr);
    void release(int count);

private:
    HANDLE handle_ = nullptr;
    int max_ = 0;
};

// The periodic tick of the user-interface thread: an auto-reset kernel timer whose handle its
// owner registers with the message loop's wait set. Periods that pass while the loop is busy
// collapse into one signal. The timer keeps no callback and no armed state: its owner does.
class Timer {
public:
    Timer();
    // Cancels the timer and takes its handle out of the wait set before closing it, so the loop
    // never waits on a closed handle nor calls a gone owner; failures are logged, never thrown.
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // First signal after the interval, then one every interval; 0 signals once, at once.
    // Arming an armed timer replaces its schedule.
    void setInterval(uint32_t milliseconds);
    // Stops further signals; a signal already pending stays.
    void clear();
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

// Waits without time limit for any of the handles; returns the index of the signalled one.
int waitAny(const HANDLE* handles, int count, const char* place);

}  // namespace Sync
