#pragma once
// Whether a user sees a native child window (a shell view, a plug-in's window) where it lives: the
// X display at its place shows the picture it prints of itself.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/DisplayCapture.h"
#include "common/MessagePump.h"
#include "window/ChildWindowPicture.h"

namespace TestSupport {

// The pixels of the child's place on the display that differ from its own current picture, once
// none does or as they stand after `timeoutMs` (a repaint takes a moment to reach the display, and
// a child's first picture the first reads of the screen);
// -1 when the display or the child could not be read.
inline int differencesOnDisplay(HWND child, DWORD timeoutMs = 10000) {
    int differing = -1;
    for (ULONGLONG end = GetTickCount64() + timeoutMs;;) {
        pumpUntilQuiet();
        RECT r{};
        GetWindowRect(child, &r);
        const DisplayCapture seen(r);
        std::vector<uint32_t> own;
        int32_t w = 0, h = 0;
        if (seen.failed() || !Window::ChildWindowPicture::print(child, own, w, h) || w != seen.width() ||
            h != seen.height())
            return -1;
        differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += (own[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF) != seen.at(x, y);
        if (differing == 0 || GetTickCount64() >= end) return differing;
        // The windows' timers and paints run a while before the next capture.
        for (ULONGLONG next = GetTickCount64() + 200; GetTickCount64() < next;) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            pump();
        }
    }
}

}  // namespace TestSupport
