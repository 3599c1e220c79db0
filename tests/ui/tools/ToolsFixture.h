#pragma once
// One tool window docked over the whole main window of the test, on a fresh project, with
// helpers that drive it with mouse and key messages through the main window's procedure and
// read its pixels back.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/ClientSize.h"
#include "common/MessagePump.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "window/WindowClient.h"
#include "window/WindowControl.h"
#include "window/WindowService.h"

namespace ToolsTest {

using TestSupport::pump;

inline void forgetSection(const char* section) {
    System::Singleton<Setting::SettingService>::instance()->userSetting().removeSection(section);
}

// Holds keys down in the thread's keyboard state, as GetKeyState reads it, until destroyed.
class Keys {
public:
    explicit Keys(std::initializer_list<int> keys) : keys_(keys) { set(0x80); }
    ~Keys() { set(0); }

private:
    void set(BYTE value) {
        BYTE state[256];
        GetKeyboardState(state);
        for (int k : keys_) state[k] = value;
        SetKeyboardState(state);
    }
    std::vector<int> keys_;
};

inline Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
inline Edit::Scene& scene() { return *edit().currentScene; }
inline Window::WindowService& windows() { return *System::Singleton<Window::WindowService>::instance(); }
inline HWND hwnd() { return Window::WindowService::mainWindow(); }

// The window T (a singleton tool window) shown over the whole dock of a 640 x 400 main window.
template <class T>
struct WindowFixture : ::testing::Test {
    static constexpr int kWidth = 640, kHeight = 400;

    explicit WindowFixture(const char* section) {
        forgetSection(section);
        windows().setInputEnabled(true, nullptr);
        TestSupport::setClientSize(hwnd(), kWidth, kHeight);
        edit().clearProject();
        System::Singleton<T>::acquire();
        win().layout = {0, 0, 1, 1, 4};
        win().setVisible(true);
        windows().updateLayout();
        win().updateLayout(true);
        pump();
    }
    ~WindowFixture() override {
        System::Singleton<T>::release();
        System::Singleton<Window::WindowMouseService>::instance()->releaseSelection();
        pump();
    }

    T& win() { return *System::Singleton<T>::instance(); }

    static LPARAM at(int x, int y) { return MAKELPARAM(x, y); }
    static void send(UINT message, int x, int y, WPARAM keys = 0) { SendMessageW(hwnd(), message, keys, at(x, y)); }
    // A press on a control's middle and the release, with the keys held in the message.
    static void click(const Window::WindowControl& c, WPARAM keys = 0, int dx = 0) {
        const Window::Rect& r = c.visibleRect();
        const int x = r.x + r.w / 2 + dx, y = r.y + r.h / 2;
        send(WM_MOUSEMOVE, x, y, keys);
        send(WM_LBUTTONDOWN, x, y, keys | MK_LBUTTON);
        send(WM_LBUTTONUP, x, y, keys);
        pump();
    }
    // Window pixel after two full paints (Wine shows a paint once the next one is presented).
    COLORREF pixel(int x, int y) {
        for (int i = 0; i < 2; ++i) {
            win().procPaint();
            pump();
        }
        HDC dc = GetDC(hwnd());
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(hwnd(), dc);
        return c;
    }

    std::shared_ptr<Edit::Object> place(int32_t layer, int32_t start, int32_t end, const wchar_t* effect) {
        auto object = scene().createObject(effect, layer, start, end);
        scene().refreshObjectList();
        return object;
    }
};

}  // namespace ToolsTest
