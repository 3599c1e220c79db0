#include "window/ChildWindowPicture.h"

#include <wrl/client.h>

#include <algorithm>
#include <commctrl.h>

namespace Window {
namespace {

// The mark of the first drawings, a colour no shell or plug-in window paints by itself.
constexpr COLORREF kMark = RGB(0xFF, 0x00, 0xFE);
constexpr int32_t kMarkSize = 4;
// Undecided reads (a paint not yet on screen, a window over the child, a screen that reads
// neither picture there, as Wine's reads black) before the picture is kept for good.
constexpr int32_t kMaxProbes = 3;

COLORREF colourOf(uint32_t pixel) { return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }

// Prints `window` where its client area lies in the picture (whose corner is `origin` on the
// screen), clipped to `clip`, then its shown children from the bottom up.
void printTree(HWND window, HDC dc, POINT origin, const RECT& clip) {
    POINT client{0, 0};
    RECT size{};
    if (!ClientToScreen(window, &client) || !GetClientRect(window, &size)) return;
    const POINT at{client.x - origin.x, client.y - origin.y};
    RECT area{at.x, at.y, at.x + size.right, at.y + size.bottom};
    if (!IntersectRect(&area, &area, &clip)) return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    SetViewportOrgEx(dc, at.x, at.y, nullptr);
    SendMessageW(window, WM_PRINT, WPARAM(dc), PRF_CLIENT | PRF_ERASEBKGND);
    RestoreDC(dc, saved);
    HWND top = GetWindow(window, GW_CHILD);
    for (HWND c = top ? GetWindow(top, GW_HWNDLAST) : nullptr; c; c = GetWindow(c, GW_HWNDPREV))
        if (IsWindowVisible(c)) printTree(c, dc, origin, area);
}

}  // namespace

ChildWindowPicture::ChildWindowPicture(std::function<void()> repaint) : repaint_(std::move(repaint)) {}

ChildWindowPicture::~ChildWindowPicture() {
    redraw_.clear();
    probe_.clear();
    watched_.clear();
}

bool ChildWindowPicture::print(HWND child, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    RECT r{};
    if (!child || !GetWindowRect(child, &r)) return false;
    width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        DeleteDC(dc);
        return false;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    printTree(child, dc, POINT{r.left, r.top}, RECT{0, 0, width, height});
    GdiFlush();
    const auto* first = static_cast<const uint32_t*>(bits);
    pixels.assign(first, first + size_t(width) * size_t(height));
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;  // GDI leaves the alpha byte empty
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return true;
}

void ChildWindowPicture::draw(Media::RenderTarget& drawing, HWND child, float x, float y) {
    if (cover_ == Cover::Shown || !drawing.target()) return;
    if (child != child_) child_ = child, watched_.clear();
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    printing_ = true;
    const bool printed = print(child, pixels, w, h);
    printing_ = false;
    if (!printed) return;
    watch(child);
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
    if (FAILED(drawing.target()->CreateBitmap(D2D1::SizeU(UINT32(w), UINT32(h)), pixels.data(), UINT32(w) * 4,
                                              properties, &bitmap)))
        return;
    drawing.drawBitmapPart(bitmap.Get(), x, y, float(w), float(h), 0, 0);
    if (cover_ != Cover::Unknown) return;
    // The mark in the middle tells at the next read of the screen whose picture is seen there.
    printedMiddle_ = colourOf(pixels[size_t(h / 2) * size_t(w) + size_t(w / 2)]);
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> mark;
    if (FAILED(drawing.target()->CreateSolidColorBrush(
            D2D1::ColorF(GetRValue(kMark) / 255.0f, GetGValue(kMark) / 255.0f, GetBValue(kMark) / 255.0f), &mark)))
        return;
    drawing.fillRect(mark.Get(), x + float(w / 2), y + float(h / 2), float(kMarkSize), float(kMarkSize));
    probe_.set(100, [this] { check(); });
}

void ChildWindowPicture::changed() {
    if (cover_ == Cover::Shown) return;
    redraw_.set(15, [this] {
        redraw_.clear();
        if (repaint_) repaint_();
    });
}

void ChildWindowPicture::watch(HWND window) {
    std::erase_if(watched_, [](const auto& entry) { return !IsWindow(entry.first); });
    std::vector<HWND> windows{window};
    EnumChildWindows(
        window,
        [](HWND c, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(c);
            return TRUE;
        },
        LPARAM(&windows));
    for (HWND w : windows) {
        if (watched_.count(w)) continue;
        auto subclass = std::make_unique<Subclass>();
        try {
            subclass->registerProc(w, [this](Subclass&, HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
                const LRESULT result = DefSubclassProc(hwnd, message, wp, lp);
                // What the child paints on its own (hover, selection, scrolling, new items) and
                // the windows it makes reach the picture.
                if (!printing_ && (message == WM_PAINT || message == WM_PARENTNOTIFY || message == WM_SHOWWINDOW))
                    changed();
                return result;
            });
        } catch (const std::exception&) {
            continue;  // not watched: the next drawing tries again
        }
        watched_.emplace(w, std::move(subclass));
    }
}

void ChildWindowPicture::check() {
    probe_.clear();
    if (cover_ != Cover::Unknown || !child_ || !IsWindowVisible(child_)) return;
    RECT r{};
    GetWindowRect(child_, &r);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    const POINT middle{r.left + w / 2, r.top + h / 2};
    HWND hit = WindowFromPoint(middle);
    COLORREF seen = CLR_INVALID;
    if (hit == child_ || IsChild(child_, hit)) {
        HDC screen = GetDC(nullptr);
        seen = GetPixel(screen, middle.x, middle.y);
        ReleaseDC(nullptr, screen);
    }
    if (seen == kMark) {
        cover_ = Cover::Covered;  // the target's picture lies over the child
    } else if (seen == printedMiddle_) {
        cover_ = Cover::Shown;  // the child shows itself over the mark
        return;
    } else if (++probes_ >= kMaxProbes) {
        cover_ = Cover::Covered;  // never told apart: the picture stays, under the child if shown
    }
    if (repaint_) repaint_();
}

}  // namespace Window
