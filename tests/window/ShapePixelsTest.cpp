// Shapes drawn into a program window's render target land where their origin and scale put them,
// read back from the screen; a strip saved under a transient line comes back once it is popped.
#include <cstdio>
#include <functional>

#include "ControlTestSupport.h"
#include "media/WindowTemporaryImage.h"
#include "window/WindowClient.h"
#include "window/WindowControlRenderTarget.h"

namespace {

using Microsoft::WRL::ComPtr;
using TestSupport::Screenshot;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

ComPtr<ID2D1SolidColorBrush> solid(Media::RenderTarget& drawing, uint32_t rgb) {
    ComPtr<ID2D1SolidColorBrush> brush;
    drawing.target()->CreateSolidColorBrush(D2D1::ColorF(rgb), &brush);
    return brush;
}

// A control whose paint is the test's drawing, in its own scope as controls paint.
class ShapeControl : public Window::WindowControlRenderTarget {
public:
    using WindowControlRenderTarget::WindowControlRenderTarget;
    void procPaint() override {
        DrawScope scope(*this);
        if (scope && paint) paint(drawing());
    }
    std::function<void(Media::RenderTarget&)> paint;
};

// Pure colours only: antialiased edges are mixtures and are not asked about.
TEST(WindowShapes, ShapesLandAtTheControlsOriginWithTheirScaledWidths) {
    TestSupport::ControlPanel panel;
    TestSupport::HostControl host(panel.container, 0, 0, 640, 480);
    ShapeControl back(host, 0, 0, 640, 480);
    ShapeControl control(host, 100, 20, 200, 100);
    ShapeControl small(host, 100, 140, 50, 16);
    back.paint = [&](Media::RenderTarget& d) { d.fillRect(solid(d, 0).Get(), 0, 0, 640, 480); };
    small.paint = [&](Media::RenderTarget&) { small.fillArea(solid(small.drawing(), kGreen).Get()); };
    control.paint = [&](Media::RenderTarget& d) {
        control.fillArea(solid(d, kBlue).Get());
        d.fillRect(solid(d, kRed).Get(), 0, 0, 10, 10);
        // A line of width 0.1 in a shape drawn 30 high is 3 pixels wide, its round caps reaching
        // 1.5 pixels past its ends; a triangle in the corner.
        Media::IconShape shape;
        shape.lines.push_back({{0, 0.55f}, {1, 0.55f}, 0.1f});  // rows 55 to 57 of the control
        shape.triangles = {{0, 0}, {1, 0}, {0, 1}};
        d.drawShape(solid(d, kGreen).Get(), shape, 20, 40, 60, 30);
        d.drawPath(solid(d, kWhite).Get(), {{150, 60}, {190, 60}, {190, 90}, {150, 90}}, 2);
    };
    back.repaint();
    control.repaint();
    small.repaint();
    const Screenshot s(panel.window.hwnd(), 0, 0, 320, 200);

    const struct {
        int x, y;
        uint32_t rgb;
        const char* what;
    } probes[] = {
        {99, 50, 0, "left of the control"},          {100, 50, kBlue, "the control's area from its left"},
        {299, 119, kBlue, "to its last pixel"},      {300, 50, 0, "right of it"},
        {150, 120, 0, "below it"},                   {100, 20, kRed, "the rectangle at the origin"},
        {109, 29, kRed, "to (110, 30)"},             {110, 25, kBlue, "not beyond"},
        {105, 30, kBlue, "nor below"},               {175, 75, kGreen, "the line's first row"},
        {175, 77, kGreen, "its third row"},          {175, 74, kBlue, "above the line"},
        {175, 78, kBlue, "below the line"},          {122, 62, kGreen, "inside the triangle"},
        {180, 76, kGreen, "the line's round cap past its right end"},
        {119, 76, kGreen, "and past its left end"},   {182, 76, kBlue, "not past the cap's radius"},
        {175, 87, kBlue, "past its long side"},      {270, 80, kWhite, "the path's top edge"},
        {290, 95, kWhite, "its right edge"},         {270, 95, kBlue, "inside the path"},
        {100, 140, kGreen, "the small control's area from (100, 140)"},
        {149, 155, kGreen, "to (150, 156)"},         {150, 150, 0, "right of it"},
        {120, 156, 0, "below it"},
    };
    for (const auto& p : probes)
        EXPECT_EQ(s.at(p.x, p.y), p.rgb) << p.what << " at " << p.x << "," << p.y;
}

// A tool window painting stripes, as the timeline paints its rows.
class StripedClient : public TestSupport::TestClient {
public:
    using TestClient::TestClient;
    void procPaint() override {
        TestClient::procPaint();
        Media::RenderTarget& d = renderTarget().drawing();
        const Window::Rect& r = rect();
        for (int x = 0; x < r.w; x += 8)
            d.fillRect(solid(d, (x / 8) % 2 ? kRed : kBlue).Get(), float(r.x + x), float(r.y), 8, float(r.h));
    }
};

// The position line drawn over a saved strip and the strip popped: the window shows its stripes
// again, drawn back from the saved pixels or, where the target could not copy them, by the
// window's next paint of the strip it was told to repaint.
TEST(WindowShapes, SavedStripComesBackAfterTheLineOverIt) {
    TestSupport::MainWindow window(640, 480);
    StripedClient client("t.shape.strip", {0, 0, 1, 1, 4, true});
    window->updateLayout();
    InvalidateRect(window.hwnd(), nullptr, FALSE);
    UpdateWindow(window.hwnd());
    const Window::Rect r = client.rect();
    ASSERT_GT(r.w, 100);
    const Screenshot before(window.hwnd(), r.x, r.y, 100, r.h);

    Media::RenderTarget& d = client.renderTarget().drawing();
    Media::WindowTemporaryImage strip;
    bool saved = false;
    {
        Media::RenderTarget::Scope scope(d);
        ASSERT_TRUE(scope);
        d.pushClip(float(r.x), float(r.y), float(r.w), float(r.h));
        saved = strip.pushImage(d, 40, 3, r.h);
        d.fillRect(solid(d, kWhite).Get(), 41, 0, 1, float(r.h));
    }
    const Screenshot line(window.hwnd(), r.x, r.y, 100, r.h);
    EXPECT_EQ(line.at(41, r.h / 2), kWhite);
    EXPECT_EQ(line.at(40, r.h / 2), kRed);
    EXPECT_EQ(saved, strip.holds());

    std::printf("saved strip: %s\n", saved ? "copied from the target" : "not copied, repainted by the window");
    const int paints = client.paints;
    strip.popImage();  // outside any scope: it opens and closes its own
    EXPECT_EQ(d.nesting(), 0);
    EXPECT_FALSE(strip.holds());
    if (!saved) {
        RECT invalid{};
        ASSERT_TRUE(GetUpdateRect(window.hwnd(), &invalid, FALSE)) << "the unsaved strip was not invalidated";
        EXPECT_LE(invalid.left, r.x + 40);
        EXPECT_GE(invalid.right, r.x + 43);
    }
    window.pump();
    EXPECT_EQ(client.paints, paints + (saved ? 0 : 1));
    const Screenshot after(window.hwnd(), r.x, r.y, 100, r.h);
    EXPECT_TRUE(after == before) << after.differences(before);

    // A pop with nothing pushed, and a pushed strip forgotten by a repaint, draw nothing.
    strip.popImage();
    strip.clear();
    strip.popImage();
    window.pump();
    EXPECT_EQ(client.paints, paints + (saved ? 0 : 1));
}

}  // namespace
