#include "window/ChildWindowPicture.h"

#include <wrl/client.h>

#include <algorithm>
#include <commctrl.h>

namespace Window {
namespace {

// The marks of the first drawings, colours no shell or plug-in window paints by itself: one in the
// window's picture, one in the child's own drawing, at the child's middle.
constexpr COLORREF kPictureMark = RGB(0xFF, 0x00, 0xFE);
constexpr COLORREF kChildMark = RGB(0x00, 0xFE, 0xFF);
constexpr int32_t kMarkSize = 4;
// Reads that see neither mark (a paint not yet on screen, a screen that shows neither drawing
// there) before the child is left unclipped, and again before the picture is kept for good.
constexpr int32_t kMaxProbes = 3;
// The wait before the next read while another window lies over the child's middle.
constexpr UINT kCoveredReadMs = 250;

POINT middleOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
}

// The innermost shown window of `window` (itself included) at a point of the screen.
HWND innermostAt(HWND window, POINT screen) {
    for (;;) {
        POINT p = screen;
        ScreenToClient(window, &p);
        HWND inner = ChildWindowFromPointEx(window, p, CWP_SKIPINVISIBLE);
        if (!inner || inner == window) return window;
        window = inner;
    }
}

// A child with WS_EX_TRANSPARENT is not clipped out of its parent's drawing, whose clipping of its
// children stays as it is for the others.
void setTransparent(HWND child, bool transparent) {
    if (!IsWindow(child)) return;
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_EXSTYLE);
    const LONG_PTR unclipped = transparent ? style | WS_EX_TRANSPARENT : style & ~LONG_PTR(WS_EX_TRANSPARENT);
    SetWindowLongPtrW(child, GWL_EXSTYLE, unclipped);
    // The parent's drawing takes the child's new clipping from the visible region of its next
    // showing (under Wine a frame change of a shown shell view never returns, as a resize of it).
    if (IsWindowVisible(child)) {
        ShowWindow(child, SW_HIDE);
        ShowWindow(child, SW_SHOWNA);
    }
}

// What the screen shows at the point, or CLR_INVALID where another window than the child or its
// descendants lies over it.
COLORREF seenAt(HWND child, POINT p) {
    HWND hit = WindowFromPoint(p);
    if (hit != child && !IsChild(child, hit)) return CLR_INVALID;
    HDC screen = GetDC(nullptr);
    const COLORREF seen = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return seen;
}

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
    eraseChildMark();
    if (unclipped_) setTransparent(unclipped_, false);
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
    if (cover_ == Cover::Unknown) mark(drawing, x, y, w, h);
}

// The marks tell at the next read of the screen whose drawing is seen at the child's place.
void ChildWindowPicture::mark(Media::RenderTarget& drawing, float x, float y, int32_t w, int32_t h) {
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;
    const D2D1_COLOR_F colour = D2D1::ColorF(GetRValue(kPictureMark) / 255.0f, GetGValue(kPictureMark) / 255.0f,
                                             GetBValue(kPictureMark) / 255.0f);
    if (FAILED(drawing.target()->CreateSolidColorBrush(colour, &brush))) return;
    drawing.fillRect(brush.Get(), x + float(w / 2), y + float(h / 2), float(kMarkSize), float(kMarkSize));
    // The child's mark goes where its own paints go: into the innermost window at the middle.
    const POINT middle = middleOf(child_);
    HWND inner = innermostAt(child_, middle);
    POINT at = middle;
    ScreenToClient(inner, &at);
    if (HDC dc = GetDC(inner)) {
        if (HBRUSH childBrush = CreateSolidBrush(kChildMark)) {
            markRect_ = {at.x, at.y, at.x + kMarkSize, at.y + kMarkSize};
            FillRect(dc, &markRect_, childBrush);
            DeleteObject(childBrush);
            marked_ = inner;
        }
        ReleaseDC(inner, dc);
    }
    probe_.set(100, [this] { check(); });
}

// The child paints its place again at once, before any new mark.
void ChildWindowPicture::eraseChildMark() {
    if (marked_ && IsWindow(marked_))
        RedrawWindow(marked_, &markRect_, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    marked_ = nullptr;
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
    const COLORREF seen = seenAt(child_, middleOf(child_));
    if (seen == CLR_INVALID) {
        // Another window lies over the child's middle (a dialog, a floating window): the read tells
        // nothing, and the marks wait for the next one.
        probe_.set(kCoveredReadMs, [this] { check(); });
        return;
    }
    eraseChildMark();
    if (seen == kChildMark) return decide(false);
    if (seen == kPictureMark) return decide(true);
    if (++probes_ >= kMaxProbes) {
        probes_ = 0;
        if (!unclipped_) {
            // Neither the child's drawing nor the window's picture reaches the screen there (Wine
            // copies the window's Direct3D picture beside the children it clips, and what the
            // children draw stays under that picture): the window's picture is to cover the child.
            setTransparent(child_, true);
            unclipped_ = child_;
        } else {
            // Nothing told apart: the picture stays, under the child if it is shown. A child that
            // was left unclipped for nothing is clipped again.
            setTransparent(unclipped_, false), unclipped_ = nullptr;
            return decide(true);
        }
    }
    if (repaint_) repaint_();
}

// covered: the window's picture lies over the child, and the child's picture stays drawn there;
// otherwise the child shows itself and nothing more is drawn.
void ChildWindowPicture::decide(bool covered) {
    cover_ = covered ? Cover::Covered : Cover::Shown;
    if (covered && repaint_) repaint_();
}

}  // namespace Window
