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

}  // namespace TestSupport
