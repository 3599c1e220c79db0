#pragma once
// The main window of a test and receivers that record the calls they get.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/MessagePump.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "window/WindowService.h"

namespace TestSupport {

inline Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }

// The window service of the test program (started once, as creating a main window is slow);
// a test resizes its main window to a client area of the given size.
class MainWindow {
public:
    explicit MainWindow(int width = 640, int height = 480) {
        operator->()->setInputEnabled(true, nullptr);
        resizeClient(width, height);
    }
    ~MainWindow() { pump(); }
    HWND hwnd() const { return Window::WindowService::mainWindow(); }
    Window::WindowService& operator*() const { return *operator->(); }
    Window::WindowService* operator->() const { return System::Singleton<Window::WindowService>::instance(); }

    void resizeClient(int width, int height) const {
        ShowWindow(hwnd(), SW_RESTORE);
        RECT window, client;
        GetWindowRect(hwnd(), &window);
        GetClientRect(hwnd(), &client);
        int dx = (window.right - window.left) - client.right, dy = (window.bottom - window.top) - client.bottom;
        SetWindowPos(hwnd(), nullptr, 0, 0, width + dx, height + dy, SWP_NOZORDER | SWP_NOACTIVATE);
        pump();
    }
    LRESULT send(UINT message, WPARAM w = 0, LPARAM l = 0) const { return SendMessageW(hwnd(), message, w, l); }
    LRESULT sendAt(UINT message, int x, int y, WPARAM w = 0) const { return send(message, w, MAKELPARAM(x, y)); }
    // Screen position of a client point (for the wheel and the context menu).
    LPARAM screen(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(hwnd(), &p);
        return MAKELPARAM(p.x, p.y);
    }
    static void pump() { TestSupport::pump(); }
};

// A receiver that writes each call it gets into a shared log.
class Recorder : public Window::WindowMouse {
public:
    // Every press takes the capture, so the release and the drag come back to the receiver.
    Recorder(std::vector<std::string>& log, std::string name, Window::Rect rect, int priority)
        : WindowMouse(Window::WindowService::mainWindow(), rect_, priority), rect_(rect), log_(log),
          name_(std::move(name)) {}

    void procLButtonDown(int32_t x, int32_t y) override {
        add(mouse().doubleClick() ? "dbl" : "down", x, y);
        mouse().beginCapture(x, y, Window::WindowMouseService::Cursor::Arrow);
    }
    void procLButtonUp(int32_t x, int32_t y) override { add("up", x, y); }
    void procRButtonDown(int32_t x, int32_t y) override {
        add("rdown", x, y);
        mouse().beginCapture(x, y, Window::WindowMouseService::Cursor::Arrow);
    }
    void procRButtonUp(int32_t x, int32_t y) override { add("rup", x, y); }
    void procMouseDrag(int32_t dx, int32_t dy) override { add("drag", dx, dy); }
    void procMouseWheel(int32_t, int32_t, int32_t delta) override { add("wheel", delta, 0); }
    // Takes the arrow keys only: other keys go on to the shortcuts.
    bool procDragKey(UINT key) override {
        add("dragkey", int(key), 0);
        return key >= VK_LEFT && key <= VK_DOWN;
    }
    void procDragCancel() override { log_.push_back(name_ + ":cancel"); }
    void procCaptureEnd() override { log_.push_back(name_ + ":end"); }
    void procMouseEnter() override { log_.push_back(name_ + ":enter"); }
    void procMouseLeave() override { log_.push_back(name_ + ":leave"); }
    bool procKeyDown(UINT key) override {
        add("key", int(key), 0);
        return true;
    }
    void procFocusLost(Window::WindowMouse*) override { log_.push_back(name_ + ":focuslost"); }
    void procContextMenu(int32_t x, int32_t y) override { add("menu", x, y); }

    Window::Rect rect_;

private:
    void add(const char* what, int a, int b) {
        log_.push_back(name_ + ":" + what + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    std::vector<std::string>& log_;
    std::string name_;
};

}  // namespace TestSupport

#include "core/SettingService.h"
#include "window/WindowClient.h"

namespace TestSupport {

// Forgets what earlier runs stored for a settings group.
inline void forgetSection(const char* section) {
    System::Singleton<Setting::SettingService>::instance()->userSetting().removeSection(section);
}

// A tool window that counts its moves and paints.
class TestClient : public Window::WindowClient {
public:
    TestClient(const std::string& name, const DefaultLayout& layout, int32_t detachMode = 1)
        : WindowClient(forget(name), name, layout, detachMode) {}
    void procMove() override { ++moves; }
    void procPaint() override { ++paints; }
    int moves = 0, paints = 0;

private:
    static std::wstring forget(const std::string& name) {
        forgetSection(("Window." + name).c_str());
        return std::wstring(name.begin(), name.end());
    }
};

}  // namespace TestSupport

#include <functional>
#include <memory>

#include "window/WindowMenu.h"

namespace TestSupport {

// A tool window rebuilt the way the program's singleton windows are: recreateClient destroys
// it and builds a new one in the same slot, which floats or docks by its stored layout.
class RebuildingClient : public Window::WindowClient {
public:
    using Slot = std::unique_ptr<RebuildingClient>;
    static RebuildingClient& make(Slot& slot, const std::string& name, const DefaultLayout& layout, int32_t mode) {
        forgetSection(("Window." + name).c_str());
        slot = std::make_unique<RebuildingClient>(slot, name, layout, mode);
        return *slot;
    }
    RebuildingClient(Slot& slot, const std::string& name, const DefaultLayout& layout, int32_t mode)
        : WindowClient(std::wstring(name.begin(), name.end()), name, layout, mode), slot_(slot), name_(name),
          defaults_(layout), mode_(mode) {}
    WindowClient* recreateClient() override {
        Slot& slot = slot_;
        std::string name = name_;
        DefaultLayout defaults = defaults_;
        int32_t mode = mode_;
        slot.reset();
        slot = std::make_unique<RebuildingClient>(slot, name, defaults, mode);
        return slot.get();
    }

private:
    Slot& slot_;
    std::string name_;
    DefaultLayout defaults_;
    int32_t mode_;
};

// The identifier of the item with the text anywhere in the menu and its submenus (0: none).
inline UINT findMenuItem(HMENU menu, const std::wstring& text, HMENU* owner = nullptr) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        wchar_t buffer[128] = {};
        GetMenuStringW(menu, UINT(i), buffer, 128, MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (UINT id = findMenuItem(sub, text, owner)) return id;
        } else if (text == buffer) {
            if (owner) *owner = menu;
            return GetMenuItemID(menu, i);
        }
    }
    return 0;
}

// Runs the item of the client's context menu as a choice in the shown menu would.
inline bool chooseFromContextMenu(Window::WindowClient& client, const std::wstring& text) {
    Window::PopupMenu menu;
    client.buildContextMenu(menu);
    UINT id = findMenuItem(menu.handle(), text);
    return id && menu.runCommand(id);
}

}  // namespace TestSupport
