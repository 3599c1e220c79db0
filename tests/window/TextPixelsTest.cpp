// Text drawn through DirectWrite into a program window's render target leaves glyph pixels of
// its colour on the screen, read back from the window after it painted.
#include "ControlTestSupport.h"
#include "window/TextControl.h"

namespace {

using TestSupport::MainWindow;

// Pixels of (x, y, w, h) of the window, read back after a full repaint: their count whose three
// channels are all at least `minimum`.
int brightPixels(HWND window, int x, int y, int w, int h, int minimum, bool repaint = true) {
    if (repaint) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    auto count = [&] {
        HDC dc = GetDC(window);
        int bright = 0;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px) {
                COLORREF c = GetPixel(dc, px, py);
                if (c != CLR_INVALID && GetRValue(c) >= minimum && GetGValue(c) >= minimum && GetBValue(c) >= minimum)
                    ++bright;
            }
        ReleaseDC(window, dc);
        return bright;
    };
    return TestSupport::readWhenDrawn(count);
}

TEST(WindowText, FooterTextLeavesPixelsOfTheTextColourOnlyWhereItIsDrawn) {
    MainWindow w(640, 480);
    RECT client{};
    GetClientRect(w.hwnd(), &client);
    const int footer = 24, top = client.bottom - footer;
    // "Footer" (18) is dark; "Text" (E0) antialiased over it reaches well above 0xA0 in the stems.
    Window::WindowFooter::setText(L"", L"");
    EXPECT_EQ(brightPixels(w.hwnd(), 0, top, 320, footer, 0xA0), 0);
    Window::WindowFooter::setText(L"HHHH MMMM 表示", L"");
    int left = brightPixels(w.hwnd(), 0, top, 320, footer, 0xA0);
    EXPECT_GT(left, 40) << "no glyph pixels of the footer's left text";
    Window::WindowFooter::setText(L"", L"WWWW 1234");
    EXPECT_EQ(brightPixels(w.hwnd(), 0, top, 320, footer, 0xA0), 0);
    EXPECT_GT(brightPixels(w.hwnd(), 320, top, 320, footer, 0xA0), 30) << "no glyph pixels of the footer's right text";
    Window::WindowFooter::setText(L"", L"");
}

TEST(WindowText, TextControlDrawsItsTextInItsRectangle) {
    TestSupport::ControlPanel panel;
    TestSupport::HostControl host(panel.container, 40, 40, 300, 60);
    Control::TextControl text(host, 0, 0, 300, 30, L"HHHH MMMM 表示", 0);
    Control::TextControl empty(host, 0, 30, 300, 30, L"", 0);
    text.procPaint();
    empty.procPaint();
    const Window::Rect r = text.fullRect(), e = empty.fullRect();
    EXPECT_GT(brightPixels(panel.window.hwnd(), r.x, r.y, r.w, r.h, 0xA0, false), 30) << "no glyph pixels of the text";
    EXPECT_EQ(brightPixels(panel.window.hwnd(), e.x, e.y, e.w, e.h, 0xA0, false), 0);
}

}  // namespace
