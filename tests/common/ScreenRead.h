#pragma once
// Reads what the screen shows of the calling thread's windows once they have drawn.
#include <windows.h>

#include <utility>

#include "common/MessagePump.h"

namespace TestSupport {

// The thread answers its paints first; then `read` repeats until two reads in a row agree, as the
// last present may still be reaching the display, or until the deadline passes.
template <class Read>
auto readWhenDrawn(Read read, DWORD timeoutMs = 2000) {
    pumpUntilQuiet();
    auto last = read();
    for (ULONGLONG end = GetTickCount64() + timeoutMs; GetTickCount64() < end;) {
        Sleep(10);  // polls the display until two reads agree
        pump();
        auto next = read();
        if (next == last) break;
        last = std::move(next);
    }
    return last;
}

}  // namespace TestSupport
