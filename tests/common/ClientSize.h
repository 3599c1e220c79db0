#pragma once
// Gives a top-level window a client area of a known size, as a user dragging its frame would.
#include <windows.h>

#include "common/MessagePump.h"

namespace TestSupport {

inline void setClientSize(HWND window, int width, int height) {
    ShowWindow(window, SW_RESTORE);
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    SetWindowPos(window, nullptr, 0, 0, width + (outer.right - outer.left) - client.right,
                 height + (outer.bottom - outer.top) - client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
}

}  // namespace TestSupport
