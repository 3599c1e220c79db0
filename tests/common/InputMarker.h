#pragma once
// Tells when the input a test sent has been handled: a marker key sent after it reaches the
// receiving thread only once everything before it was handled (input is taken in order, and what
// a handler posts is taken before the next input). The thread whose windows get the input hooks
// the marker; the sender waits for `markerTaken`.
#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "common/MessagePump.h"

namespace TestSupport {

// Set once the hooked thread has taken the marker key from its queue.
inline HANDLE markerTaken() {
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

// A key no window of the program answers.
constexpr WORD kMarkerKey = VK_F24;

inline LRESULT CALLBACK markerHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && wParam == kMarkerKey) {
        if (lParam & 0x80000000) SetEvent(markerTaken());  // its release, the last of the pair
        return 1;                                          // no window sees it
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

inline void sendMarker() {
    ResetEvent(markerTaken());
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = kMarkerKey;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

// Sends the marker to this thread's foreground window and answers messages until this thread has
// taken it (the foreground window must be one of this thread's).
inline void waitForMarkerTaken() {
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD, markerHook, nullptr, GetCurrentThreadId());
    sendMarker();
    for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end;) {
        pump();
        if (MsgWaitForMultipleObjects(1, std::array{markerTaken()}.data(), FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0)
            break;
    }
    UnhookWindowsHookEx(hook);
    pump();
}

// A real press and release of a mouse button (MOUSEEVENTF_LEFTDOWN and MOUSEEVENTF_LEFTUP, or
// the right button's) at a point of the screen, through the system's input queue, handled before
// it returns (the window under it must be one of this thread's).
inline void realButtonAt(HWND foreground, POINT screen, DWORD down, DWORD up) {
    SetForegroundWindow(foreground);
    SetCursorPos(screen.x, screen.y);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = down;
    input[1].mi.dwFlags = up;
    SendInput(2, input, sizeof(INPUT));
    waitForMarkerTaken();
}

// A real click of the left button at a point of the screen.
inline void realClickAt(HWND foreground, POINT screen) {
    realButtonAt(foreground, screen, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
}

// Real key presses typed into the window that has the keyboard focus.
inline void realType(const std::wstring& text) {
    std::vector<INPUT> input;
    for (wchar_t c : text) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wScan = c;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        INPUT up = down;
        up.ki.dwFlags |= KEYEVENTF_KEYUP;
        input.push_back(down);
        input.push_back(up);
    }
    SendInput(UINT(input.size()), input.data(), sizeof(INPUT));
    waitForMarkerTaken();
}

}  // namespace TestSupport
