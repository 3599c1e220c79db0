#pragma once
// A timeline window filling the test's main window over a fresh project, with helpers that
// place objects, read pixels of the object area and drive it with mouse messages through the
// window's own procedure (the mouse service's dispatch).
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/ClientSize.h"
#include "common/MessagePump.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/RenderTarget.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerHeaderControl.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "window/WindowService.h"

namespace TimelineTest {

inline void forgetSection(const char* section) {
    System::Singleton<Setting::SettingService>::instance()->userSetting().removeSection(section);
}

using TestSupport::pump;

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

// Where an object lies: its layer and frames.
struct Span {
    int32_t layer, start, end;
    bool operator==(const Span&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << s.layer << ":" << s.start << "-" << s.end;
}
inline Span spanOf(const Edit::Object& o) { return {o.layer, o.start, o.end}; }

// The menu and command id of the first item with that text, searched through the submenus.
inline bool findItem(HMENU menu, const std::wstring& text, HMENU& owner, UINT& id) {
    for (int i = 0, n = menu ? GetMenuItemCount(menu) : 0; i < n; ++i) {
        wchar_t label[256] = {};
        GetMenuStringW(menu, UINT(i), label, 256, MF_BYPOSITION);
        if (text == label) {
            owner = menu, id = GetMenuItemID(menu, i);
            return true;
        }
        if (HMENU sub = GetSubMenu(menu, i); sub && findItem(sub, text, owner, id)) return true;
    }
    return false;
}

// One style colour key's 0xRRGGBB from the style file.
inline COLORREF styleColor(const char* key) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    const std::string text = settings->color().findValue(key).text;
    const unsigned long rgb = std::stoul(text.substr(0, 6), nullptr, 16);
    return RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}

struct Fixture : ::testing::Test {
    static constexpr int kWidth = 900, kHeight = 400;

    // Each test starts from the default settings that earlier tests' services stored over.
    struct FreshSettings {
        FreshSettings() {
            forgetSection("Window.edit");
            forgetSection("Edit");
        }
    } fresh;

    Fixture() {
        HWND main = Window::WindowService::mainWindow();
        System::Singleton<Window::WindowService>::instance()->setInputEnabled(true, nullptr);
        TestSupport::setClientSize(main, kWidth, kHeight);
        System::Singleton<Component::EditComponent>::acquire();
        timeline().layout = {0, 0, 1, 1, 4};
        System::Singleton<Window::WindowService>::instance()->updateLayout();
        timeline().updateLayout(true);
        pump();
    }
    ~Fixture() override {
        System::Singleton<Component::EditComponent>::release();
        System::Singleton<Window::WindowMouseService>::instance()->releaseSelection();
        pump();
    }

    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<Edit::EditService>::Holder edit;

    Component::EditComponent& timeline() { return *Component::EditComponent::instance(); }
    Component::EditLayerObjectControl& area() { return timeline().objectArea(); }
    Edit::Scene& scene() { return *edit->currentScene; }
    HWND hwnd() const { return Window::WindowService::mainWindow(); }

    std::shared_ptr<Edit::Object> place(int32_t layer, int32_t start, int32_t end, const wchar_t* effect = L"図形") {
        auto object = scene().createObject(effect, layer, start, end);
        scene().refreshObjectList();
        timeline().refreshDisplay(-1);
        return object;
    }
    // Client point of an object-area point.
    POINT client(int x, int y) { return {x + area().fullRect().x, y + area().fullRect().y}; }
    LPARAM at(int x, int y) {
        POINT p = client(x, y);
        return MAKELPARAM(p.x, p.y);
    }
    void send(UINT message, int x, int y, WPARAM keys = 0) { SendMessageW(hwnd(), message, keys, at(x, y)); }
    void moveTo(int x, int y, WPARAM keys = 0) { send(WM_MOUSEMOVE, x, y, keys); }
    // A press at (x0, y0), a drag in steps to (x1, y1) and the release there.
    void drag(int x0, int y0, int x1, int y1, WPARAM keys = 0, int steps = 4) {
        moveTo(x0, y0, keys);
        send(WM_LBUTTONDOWN, x0, y0, keys | MK_LBUTTON);
        for (int i = 1; i <= steps; ++i)
            send(WM_MOUSEMOVE, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, keys | MK_LBUTTON);
        send(WM_LBUTTONUP, x1, y1, keys);
        pump();
    }
    void click(int x, int y, WPARAM keys = 0) { drag(x, y, x, y, keys, 0); }
    // Centre of the object's body (below the section strip) in area coordinates.
    POINT bodyOf(const Edit::Object& o) {
        const int left = timeline().frameX(o.start), right = timeline().frameX(int64_t(o.end) + 1);
        return {(left + right) / 2, rowY(o.layer)};
    }
    int rowY(int layer) {
        const int h = area().layerHeight(), s = area().sectionSize();
        return (layer - timeline().firstLayer()) * h + (s + 2 + h) / 2;
    }
    // The pixel of an area point after a full repaint of the window. Wine's window target shows a
    // paint on the screen only once the next one is presented, so the area is painted twice.
    COLORREF pixel(int x, int y, bool repaint = true) {
        if (repaint) {
            timeline().procPaint();
            timeline().procPaint();
        }
        HDC dc = GetDC(hwnd());
        POINT p = client(x, y);
        COLORREF c = GetPixel(dc, p.x, p.y);
        ReleaseDC(hwnd(), dc);
        return c;
    }
    // The object area as the screen shows it: opaque BGRA pixels, after two empty presents
    // (Wine's window target shows a paint once the next one is presented).
    std::vector<uint32_t> grabArea() {
        for (int i = 0; i < 2; ++i) Media::RenderTarget::Scope present(area().drawing());
        return shownArea();
    }
    // The object area's pixels as the screen shows them now, without presenting anything: also
    // read from another thread while the window's thread runs a menu.
    std::vector<uint32_t> shownArea() {
        const Window::Rect r = area().fullRect();
        HDC dc = GetDC(hwnd());
        HDC memory = CreateCompatibleDC(dc);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), r.w, -r.h, 1, 32, BI_RGB};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, r.w, r.h, dc, r.x, r.y, SRCCOPY);
        GdiFlush();
        std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(r.w) * r.h);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(hwnd(), dc);
        for (uint32_t& p : pixels) p |= 0xFF000000u;
        return pixels;
    }
    // Files dropped from the shell on an area point, as the mouse service delivers them; whether
    // the drop was taken.
    bool drop(const std::vector<std::wstring>& files, int x, int y) {
        Window::DropRecord record;
        record.files = files;
        POINT p = client(x, y);
        ClientToScreen(hwnd(), &p);
        record.x = p.x, record.y = p.y;
        SendMessageW(hwnd(), Window::WindowMouseService::kFilesDrop, 0, LPARAM(&record));
        pump();
        return record.accepted;
    }
    // Pixels of the area as the screen shows it that a full repaint then changes.
    size_t differingFromFullRepaint() {
        const std::vector<uint32_t> shown = grabArea();
        timeline().procPaint();
        const std::vector<uint32_t> full = grabArea();
        if (shown.size() != full.size()) return shown.size() + full.size();
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != full[i];
        return differing;
    }
    size_t undoSteps() {
        const Undo::UndoHistory& h = *undo->history();
        return h.steps.size() - size_t(h.position);
    }
    // The project file without the focus mark (a press focuses, undo does not take it back).
    std::string saved() {
        const std::wstring file = System::FileName::expanded(L"%AppData%\\timeline_test.kvp2");
        edit->project.saveProjectFile(file);
        std::ifstream in(file.c_str(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        DeleteFileW(file.c_str());
        std::string text = s.str();
        for (size_t p; (p = text.find("focus=1\r\n")) != std::string::npos;) text.erase(p, 9);
        return text;
    }
};

}  // namespace TimelineTest
