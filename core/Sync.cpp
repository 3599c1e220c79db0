/*
 * Wraps Win32 events, semaphores and waitable timers, and turns a failure to create, arm or wait
 * on them into an exception that names the place. waitAny is the shared blocking wait, and
 * Semaphore::acquire is built on it. Each object owns its kernel handle; a Semaphore has none
 * until setMax creates it, so setMax must come before acquire.
 */
#include "core/Sync.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "core/UserInterface.h"

namespace Sync {

int waitAny(const HANDLE* handles, int count, const char* place) {
    DWORD r = count == 1 ? WaitForSingleObject(handles[0], INFINITE)
                         : WaitForMultipleObjects(DWORD(count), handles, FALSE, INFINITE);
    // When several handles are signalled, the lowest index is reported, so the order of the array
    // is a priority.
    if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + DWORD(count)) return int(r - WAIT_OBJECT_0);
    if (r == WAIT_FAILED) throw System::makeLastErrorException("WaitForSingleObject", place);
    throw System::makeErrorCodeException(place, r);  // WAIT_ABANDONED cannot happen with events
}

Event::Event(bool manualReset, bool signalled) {
    handle_ = CreateEventW(nullptr, manualReset, signalled, nullptr);
    if (!handle_) throw System::makeLastErrorException("CreateEvent", "Sync::Event::Event");
}

void Event::set() { SetEvent(handle_); }

void Event::reset() { ResetEvent(handle_); }

bool Event::wait() {
    DWORD r = WaitForSingleObject(handle_, INFINITE);
    if (r == WAIT_FAILED) throw System::makeLastErrorException("WaitForSingleObject", "Sync::Event::wait");
    return r == WAIT_OBJECT_0;
}

// Clearing the handle makes a second call harmless, as happens when the destructor follows an
// explicit close.
void Event::close() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
}

Semaphore::~Semaphore() {
    if (handle_) CloseHandle(handle_);
}

void Semaphore::setMax(int n) {
    if (n <= 0 || handle_) return;
    // The initial count equals the maximum, so the first n acquires pass without any release.
    handle_ = CreateSemaphoreW(nullptr, n, n, nullptr);
    if (!handle_) throw System::makeLastErrorException("CreateSemaphore", "Sync::Semaphore::setMax");
    max_ = n;
}

bool Semaphore::acquire(HANDLE cancel) {
    // The semaphore stands first, so a free count is taken even when cancel is already signalled,
    // and index 0 alone means that a count was taken.
    HANDLE handles[2] = {handle_, cancel};
    return waitAny(handles, cancel ? 2 : 1, "Sync::Semaphore::acquire") == 0;
}

void Semaphore::release(int count) {
    if (handle_ && count > 0) ReleaseSemaphore(handle_, count, nullptr);
}

Timer::Timer() {
    handle_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    if (!handle_) throw System::makeLastErrorException("CreateWaitableTimer", "Sync::Timer::Timer");
}

Timer::~Timer() {
    // The owner normally unregistered already; a second removal does nothing.
    System::UserInterface::removeWaitHandle(handle_);
    if (!CancelWaitableTimer(handle_))
        System::Log::error("Sync::Timer::~Timer", "CancelWaitableTimer failed (%lu).", GetLastError());
    CloseHandle(handle_);
}

void Timer::setInterval(uint32_t milliseconds) {
    LARGE_INTEGER due;
    // Widened to 64 bits before the multiplication, which would overflow 32 bits for long
    // intervals; 250 ms gives -2500000.
    due.QuadPart = -int64_t(milliseconds) * 10000;  // relative, in 100 ns units
    // A period beyond LONG's range is refused by the call and reported as its failure.
    if (!SetWaitableTimer(handle_, &due, LONG(milliseconds), nullptr, nullptr, FALSE))
        throw System::makeLastErrorException("SetWaitableTimer", "Sync::Timer::setInterval");
}

void Timer::clear() {
    if (!CancelWaitableTimer(handle_)) throw System::makeLastErrorException("CancelWaitableTimer", "Sync::Timer::clear");
}

}  // namespace Sync
