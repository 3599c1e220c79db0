#pragma once
// Moves the pointer to a point of the screen by real input, through the system's input queue, as
// a user's hand does (the window under it gets the move and starts its hover tracking).
#include <windows.h>

namespace TestSupport {

inline void sendPointerMove(POINT screen) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in.mi.dx = (screen.x * 65536 + 32768) / GetSystemMetrics(SM_CXSCREEN);
    in.mi.dy = (screen.y * 65536 + 32768) / GetSystemMetrics(SM_CYSCREEN);
    SendInput(1, &in, sizeof in);
}

}  // namespace TestSupport
