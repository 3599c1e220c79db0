#pragma once
// The running editor's tool windows floated and docked through their placement menus and the
// floating window's system menu, then driven by real input (through the system's input queue)
// where they now live and read back from the screen there.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "common/InputMarker.h"
#include "common/MessagePump.h"
#include "common/RealContextMenu.h"
#include "common/ScreenRead.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "window/WindowClient.h"
#include "window/WindowService.h"

namespace PlacementTest {

using TestSupport::pump;

// Ends the editor's services as its shut-down does and starts them again as its next start does,
// the user settings written and read back between.
void restartEditor();

inline Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
inline Undo::UndoService& undo() { return *System::Singleton<Undo::UndoService>::instance(); }
inline Edit::Scene& scene() { return *edit().currentScene; }
inline Window::WindowService& windows() { return *System::Singleton<Window::WindowService>::instance(); }
inline Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }

// The pixels of a client's rectangle as the screen shows them in the window it lives in.
using Picture = std::vector<uint32_t>;

inline Picture readPicture(const Window::WindowClient& client) {
    const Window::Rect r = client.rect();
    if (r.w <= 0 || r.h <= 0) return {};
    HDC window = GetDC(client.window());
    HDC memory = CreateCompatibleDC(window);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), r.w, -r.h, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, r.w, r.h, window, r.x, r.y, SRCCOPY);
    GdiFlush();
    Picture picture(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(r.w) * size_t(r.h));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(client.window(), window);
    for (uint32_t& p : picture) p &= 0xffffff;
    return picture;
}

// What the client shows once it has drawn everything asked of it.
inline Picture picture(const Window::WindowClient& client) {
    return TestSupport::readWhenDrawn([&] { return readPicture(client); });
}

// Runs the program's own message loop, which also serves the windows' timers, for a while.
inline void runLoop(UINT ms) {
    SetTimer(nullptr, 0, ms, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        PostQuitMessage(0);
    });
    windows().processMessage();
}

// Waits (at most five seconds: a render or a timer may come first) until the client shows
// something else than `before`.
inline bool waitForChange(const Window::WindowClient& client, const Picture& before) {
    for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end;) {
        if (picture(client) != before) return true;
        runLoop(30);
    }
    return false;
}

inline size_t colourCount(const Picture& picture) { return std::set<uint32_t>(picture.begin(), picture.end()).size(); }

// A point of the client (coordinates of the window it lives in) on the screen.
inline POINT onScreen(const Window::WindowClient& client, int x, int y) {
    POINT p{x, y};
    ClientToScreen(client.window(), &p);
    return p;
}

// A real click of the left button at a point of the client.
inline void realClick(const Window::WindowClient& client, int x, int y) {
    TestSupport::realClickAt(client.window(), onScreen(client, x, y));
}

// The labels of the popup menu a real right click at a point of the client opens (closed again at
// once, nothing chosen); empty when none opened.
inline std::vector<std::wstring> realContextMenu(const Window::WindowClient& client, int x, int y) {
    return TestSupport::realContextMenuAt(client.window(), onScreen(client, x, y));
}

using TestSupport::realType;

// Waits until the condition holds (at most five seconds), answering messages meanwhile.
inline bool waitUntil(const std::function<bool()>& condition) {
    for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end;) {
        runLoop(30);
        if (condition()) return true;
    }
    return condition();
}

}  // namespace PlacementTest
