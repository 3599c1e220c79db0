#pragma once
// Waits out the system's double-click time.
#include <windows.h>

namespace TestSupport {

// The program tells a double click, a drag's start and a new wheel gesture by the double-click
// time since the last press or turn, read from the system: a test that needs the next input to be
// a new gesture has to wait that time. Call it after the last input was handled.
inline void waitPastDoubleClickTime() {
    const ULONGLONG until = GetTickCount64() + GetDoubleClickTime() + 1;
    for (ULONGLONG now; (now = GetTickCount64()) < until;) Sleep(DWORD(until - now));
}

}  // namespace TestSupport
