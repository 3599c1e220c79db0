// A native child window's picture, drawn in the Direct2D picture of the window it lives in, as the
// user sees it on the X display: the child's own drawing where the window's picture covers its
// place, also for a child whose middle is dark, nothing over a child that shows itself, and the
// child clipped again where its picture does not help.
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "WindowTestSupport.h"
#include "common/ChildWindowSeen.h"
#include "media/Direct2DService.h"
#include "window/ChildWindowPicture.h"
#include "window/RenderTargetWindow.h"

namespace {

using Microsoft::WRL::ComPtr;

constexpr int kChildX = 40, kChildY = 30, kChildW = 160, kChildH = 120;

// The child: black (its middle dark) under a band of its colour across its top quarter, on the
// screen and in its printed picture.
void paintChild(HWND window, HDC dc) {
    RECT r{};
    GetClientRect(window, &r);
    FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    r.bottom /= 4;
    HBRUSH band = CreateSolidBrush(COLORREF(GetWindowLongPtrW(window, GWLP_USERDATA)));
    FillRect(dc, &r, band);
    DeleteObject(band);
}

LRESULT CALLBACK childProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PRINTCLIENT:
        paintChild(window, HDC(w));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        paintChild(window, BeginPaint(window, &paint));
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, w, l);
    }
}

// The window the child lives in: its paint is the test's.
LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* paint = reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_PAINT || !paint) return DefWindowProcW(window, message, w, l);
    ValidateRect(window, nullptr);
    (*paint)();
    return 0;
}

void registerClasses() {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpfnWndProc = hostProc;
        wc.lpszClassName = L"KelvraTestPictureHost";
        RegisterClassW(&wc);
        wc.lpfnWndProc = childProc;
        wc.lpszClassName = L"KelvraTestPictureChild";
        return RegisterClassW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
}

// A window of the program's kind (it clips its children) with one child, at the screen's corner.
struct Host {
    std::function<void()> paint;
    HWND window = nullptr, child = nullptr;

    Host() {
        registerClasses();
        window = CreateWindowExW(0, L"KelvraTestPictureHost", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 320,
                                 240, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        child = CreateWindowExW(0, L"KelvraTestPictureChild", L"", WS_CHILD | WS_VISIBLE, kChildX, kChildY, kChildW,
                                kChildH, window, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(child, GWLP_USERDATA, LONG_PTR(RGB(250, 160, 0)));
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(&paint));
    }
    ~Host() {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
        TestSupport::pump();
    }
    void show() {
        ShowWindow(window, SW_SHOWNORMAL);
        SetForegroundWindow(window);
        UpdateWindow(window);
        TestSupport::pumpUntilQuiet();
    }
    // The child paints itself again with another band.
    void recolour(COLORREF band) {
        SetWindowLongPtrW(child, GWLP_USERDATA, LONG_PTR(band));
        InvalidateRect(child, nullptr, TRUE);
    }
};

// The colours the display shows in the child's band and at its middle.
std::pair<uint32_t, uint32_t> bandAndMiddle(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    const TestSupport::DisplayCapture seen(r);
    if (seen.failed()) return {};
    return {seen.at(2, 2), seen.at(kChildW / 2, kChildH / 2)};
}

// A window that presents a Direct3D picture over its client area, as the program's windows do,
// with the child's picture drawn on a dark background: under Wine the child's own drawing is not
// seen there, and it is seen through its picture.
struct OnTarget {
    Host host;
    const LONG_PTR childStyle = GetWindowLongPtrW(host.child, GWL_EXSTYLE);
    Media::RenderTargetWindow target;
    ComPtr<ID2D1SolidColorBrush> background;
    std::unique_ptr<Window::ChildWindowPicture> picture;
    ULONGLONG lastPaint = 0;

    OnTarget() {
        target.createRenderTarget(host.window);
        target.drawing().target()->CreateSolidColorBrush(D2D1::ColorF(0x202020), &background);
        picture = std::make_unique<Window::ChildWindowPicture>([this] { host.paint(); });
        host.paint = [this] {
            lastPaint = GetTickCount64();
            Media::RenderTarget::Scope scope(target.drawing());
            target.drawing().fillRect(background.Get(), 0, 0, 320, 240);
            if (picture) picture->draw(target.drawing(), host.child, float(kChildX), float(kChildY));
        };
    }
    ~OnTarget() { host.paint = [] {}; }
    // Until the first reads of the screen are over: they draw the window again at each read, a
    // tenth of a second apart, and stop once they have found how the child is seen.
    void waitForTheReads() {
        const ULONGLONG start = GetTickCount64();
        for (ULONGLONG end = start + 10000; GetTickCount64() < end && GetTickCount64() < std::max(lastPaint, start) + 500;) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            TestSupport::pump();
        }
    }
};

TEST(ChildWindowPicture, AChildUnderTheWindowsPictureIsSeenThroughItsOwnPictureAlsoWhenItsMiddleIsDark) {
    OnTarget on;
    Host& host = on.host;
    ASSERT_TRUE(on.background);
    host.show();
    EXPECT_EQ(TestSupport::differencesOnDisplay(host.child), 0) << "at first";
    EXPECT_EQ(bandAndMiddle(host.child), std::make_pair(0xFAA000u, 0u));
    // What the child paints by itself reaches the display, once the reads have decided.
    on.waitForTheReads();
    host.recolour(RGB(0, 120, 250));
    EXPECT_EQ(TestSupport::differencesOnDisplay(host.child), 0) << "after the child's paint";
    EXPECT_EQ(bandAndMiddle(host.child), std::make_pair(0x0078FAu, 0u));
    // The window is given back as it was.
    on.picture.reset();
    EXPECT_EQ(GetWindowLongPtrW(host.child, GWL_EXSTYLE), on.childStyle);
}

// Another window lies over the child's middle while the first reads are taken (a dialog, a
// floating window): the reads there tell nothing, and once it has gone the child is seen.
TEST(ChildWindowPicture, AChildUnderAnotherWindowAtFirstIsSeenOnceItHasGone) {
    OnTarget on;
    ASSERT_TRUE(on.background);
    RECT r{};
    GetWindowRect(on.host.child, &r);
    HWND over = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE | SS_NOTIFY,
                                (r.left + r.right) / 2 - 20, (r.top + r.bottom) / 2 - 20, 40, 40, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(over, nullptr);
    on.host.show();
    // The window stays there a while, longer than the first reads take.
    for (ULONGLONG end = GetTickCount64() + 1000; GetTickCount64() < end;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        TestSupport::pump();
    }
    DestroyWindow(over);
    EXPECT_EQ(TestSupport::differencesOnDisplay(on.host.child), 0);
}

// A target off the screen that the child's picture is drawn into.
struct OffScreen {
    ComPtr<IWICBitmap> bitmap;
    ComPtr<ID2D1RenderTarget> target;
    Media::RenderTarget drawing;

    OffScreen() {
        ComPtr<IWICImagingFactory> wic;
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
        if (!wic) return;
        wic->CreateBitmap(320, 240, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &bitmap);
        System::Singleton<Media::Direct2DService>::instance()->factory()->CreateWicBitmapRenderTarget(
            bitmap.Get(), D2D1::RenderTargetProperties(), &target);
        drawing.setTarget(target.Get());
    }
    // Draws the picture of the child on grey; whether it put anything at the child's place.
    bool draw(Window::ChildWindowPicture& picture, HWND child) {
        {
            Media::RenderTarget::Scope scope(drawing);
            target->Clear(D2D1::ColorF(0x808080));
            picture.draw(drawing, child, float(kChildX), float(kChildY));
        }
        uint8_t pixel[4] = {};
        const WICRect corner{kChildX + 2, kChildY + 2, 1, 1};  // in the band, away from the marks
        bitmap->CopyPixels(&corner, 4, 4, pixel);
        return pixel[0] != 0x80 || pixel[1] != 0x80 || pixel[2] != 0x80;
    }
};

// A window that draws by itself (GDI) and shows its child: the picture, drawn off the screen, is
// left at the first reads, and the child keeps its own look and style.
TEST(ChildWindowPicture, AChildThatShowsItselfIsLeftAsItIs) {
    Host host;
    const LONG_PTR childStyle = GetWindowLongPtrW(host.child, GWL_EXSTYLE);
    OffScreen offScreen;
    ASSERT_TRUE(offScreen.target);
    Window::ChildWindowPicture picture([] {});
    host.paint = [&] {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(host.window, &paint);
        FillRect(dc, &paint.rcPaint, HBRUSH(GetStockObject(DKGRAY_BRUSH)));
        EndPaint(host.window, &paint);
    };
    host.show();
    bool drew = offScreen.draw(picture, host.child);
    ASSERT_TRUE(drew) << "the first drawing draws the picture";
    // Drawn again at each read until the reads found the child seen; then no more.
    for (ULONGLONG end = GetTickCount64() + 5000; drew && GetTickCount64() < end;) {
        for (ULONGLONG read = GetTickCount64() + 200; GetTickCount64() < read;) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            TestSupport::pump();
        }
        drew = offScreen.draw(picture, host.child);
    }
    EXPECT_FALSE(drew) << "still drawn over a child that shows itself";
    EXPECT_EQ(GetWindowLongPtrW(host.child, GWL_EXSTYLE), childStyle);
    EXPECT_EQ(TestSupport::differencesOnDisplay(host.child), 0) << "the child's mark stays on the display";
}

// A child the user cannot see (its window presents a Direct3D picture, which under Wine hides it)
// whose picture never reaches the screen either (here it is drawn off the screen): left unclipped
// for a few reads, then clipped again, as the window had it.
TEST(ChildWindowPicture, AChildLeftUnclippedForNothingIsClippedAgain) {
    Host host;
    const LONG_PTR childStyle = GetWindowLongPtrW(host.child, GWL_EXSTYLE);
    Media::RenderTargetWindow target;
    target.createRenderTarget(host.window);
    OffScreen offScreen;
    ASSERT_TRUE(offScreen.target);
    ComPtr<ID2D1SolidColorBrush> background;
    ASSERT_TRUE(SUCCEEDED(target.drawing().target()->CreateSolidColorBrush(D2D1::ColorF(0x202020), &background)));
    Window::ChildWindowPicture picture([&] { host.paint(); });
    host.paint = [&] {
        {
            Media::RenderTarget::Scope scope(target.drawing());
            target.drawing().fillRect(background.Get(), 0, 0, 320, 240);
        }
        offScreen.draw(picture, host.child);
    };
    host.show();
    auto unclipped = [&] { return (GetWindowLongPtrW(host.child, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0; };
    bool wasUnclipped = false;
    for (ULONGLONG end = GetTickCount64() + 10000; !(wasUnclipped && !unclipped()) && GetTickCount64() < end;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        TestSupport::pump();
        wasUnclipped = wasUnclipped || unclipped();
    }
    EXPECT_TRUE(wasUnclipped) << "never left unclipped";
    EXPECT_EQ(GetWindowLongPtrW(host.child, GWL_EXSTYLE), childStyle);
    host.paint = [] {};
}

}  // namespace
