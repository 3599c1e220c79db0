#pragma once
// A panel of the main window that hosts controls under test, in front of every client (priority 150, under the thumbs at 300).
#include "WindowTestSupport.h"
#include "common/ScreenRead.h"
#include "window/WindowControl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace TestSupport {

class ControlPanel {
public:
    explicit ControlPanel(Window::Rect rect = {0, 0, 640, 480}) : rect_(rect), container(nullptr, 150, rect_, rect_) {}
    // Receivers that the window's procedure dispatches to; a press is a full click.
    void click(int x, int y, WPARAM keys = 0) {
        window.sendAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON | keys);
        window.sendAt(WM_LBUTTONUP, x, y, keys);
    }
    void clickOff() {
        window.sendAt(WM_MOUSEMOVE, 639, 479);
        window.sendAt(WM_LBUTTONDOWN, 639, 479, MK_LBUTTON);
        window.sendAt(WM_LBUTTONUP, 639, 479);
    }

    MainWindow window;
    Window::Rect rect_;
    Window::ControlContainer container;
};

// The pixels of a rectangle of the window's client area as the screen shows them, copied once.
class Screenshot {
public:
    Screenshot(HWND window, int x, int y, int w, int h) : w_(w), h_(h), pixels_(size_t(w) * size_t(h)) {
        pixels_ = readWhenDrawn([&] {
            copy(window, x, y);
            return pixels_;
        });
    }
    // 0xRRGGBB at a point of the rectangle.
    uint32_t at(int x, int y) const { return pixels_[size_t(y) * size_t(w_) + size_t(x)] & 0xFFFFFF; }
    bool operator==(const Screenshot& other) const { return pixels_ == other.pixels_; }
    // The points where two copies of the same size differ, as "(x,y)" for the first few.
    std::string differences(const Screenshot& other) const {
        std::string text;
        int count = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (at(x, y) != other.at(x, y) && ++count <= 8)
                    text += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
        return std::to_string(count) + " differ: " + text;
    }
    int width() const { return w_; }
    int height() const { return h_; }
    // How many colours the copy shows: 1 for an area nothing was drawn on.
    size_t colourCount() const {
        std::set<uint32_t> colours;
        for (uint32_t p : pixels_) colours.insert(p & 0xFFFFFF);
        return colours.size();
    }
    // Writes the copy as a 24-bit BMP, to look at a failure with an image viewer or ImageMagick.
    void save(const std::wstring& path) const {
        const int stride = (w_ * 3 + 3) / 4 * 4;
        std::vector<uint8_t> data(size_t(54) + size_t(stride) * size_t(h_), 0);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) data[at + size_t(i)] = uint8_t(v >> (8 * i));
        };
        data[0] = 'B', data[1] = 'M';
        put32(2, uint32_t(data.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, uint32_t(w_));
        put32(22, uint32_t(-h_));  // top row first
        data[26] = 1, data[28] = 24;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                uint32_t rgb = at(x, y);
                uint8_t* q = &data[54 + size_t(y) * size_t(stride) + size_t(x) * 3];
                q[0] = uint8_t(rgb), q[1] = uint8_t(rgb >> 8), q[2] = uint8_t(rgb >> 16);
            }
        if (FILE* f = _wfopen(path.c_str(), L"wb")) {
            fwrite(data.data(), 1, data.size(), f);
            fclose(f);
        }
    }

private:
    void copy(HWND window, int x, int y) {
        const int w = w_, h = h_;
        HDC screen = GetDC(window), memory = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, w, h, screen, x, y, SRCCOPY);
        GdiFlush();
        if (bits) std::copy_n(static_cast<const uint32_t*>(bits), pixels_.size(), pixels_.begin());
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(window, screen);
    }

    int w_, h_;
    std::vector<uint32_t> pixels_;
};

// The brightest channel of a colour: a measure of light that mixed colours can be ordered by.
inline int brightness(uint32_t rgb) { return std::max({int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255}); }

// The screen of a rectangle at `origin` (the client area's corner) one frame of the display's time
// after a dialog over it closed, and how many pixels where the dialog lay (`shown`, screen
// coordinates) differ from the shot taken before it opened.
struct AfterDialog {
    AfterDialog(const Screenshot& before, const RECT& shown, POINT origin, int w, int h)
        : after((pumpOneFrame(), Screenshot(nullptr, origin.x, origin.y, w, h))) {
        const RECT area{origin.x, origin.y, origin.x + w, origin.y + h};
        RECT over{};
        overEditor = IntersectRect(&over, &shown, &area) != FALSE;
        for (int y = over.top - origin.y; y < over.bottom - origin.y; ++y)
            for (int x = over.left - origin.x; x < over.right - origin.x; ++x) differing += after.at(x, y) != before.at(x, y);
    }
    static void pumpOneFrame() {
        for (ULONGLONG end = GetTickCount64() + 17; GetTickCount64() < end;) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            MainWindow::pump();
        }
    }
    Screenshot after;
    bool overEditor = false;
    int differing = 0;
};

// A control that only holds others at a rectangle of the panel.
class HostControl : public Window::WindowControl {
public:
    HostControl(Window::ControlContainer& c, int x, int y, int w, int h) : WindowControl(c, x, y, w, h) {}
};

}  // namespace TestSupport
