#pragma once
// Answers every message waiting for the calling thread's windows, as the program's message loop
// would between two inputs.
#include <windows.h>

namespace TestSupport {

inline void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Answers the calling thread's messages until none of its windows has a paint or a posted or sent
// message left (or the deadline passes: a window may invalidate itself on every paint), so what
// its windows draw has been drawn.
inline void pumpUntilQuiet(DWORD timeoutMs = 2000) {
    for (ULONGLONG end = GetTickCount64() + timeoutMs;;) {
        pump();
        if (!HIWORD(GetQueueStatus(QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE)) || GetTickCount64() >= end) break;
    }
    GdiFlush();
}

}  // namespace TestSupport
