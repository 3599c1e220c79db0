// Times the colour and time-control setting windows' drawing on the main window: a rebuild of the
// colour circle's ring image at 400 pixels, a ring drag step (rebuild for a new hue, bitmap and
// repaint) and a paint of a 1000-pixel time curve sampled every 3 pixels; prints one line with the
// mean and worst milliseconds of each.
#include <ole2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "ui/setting/ColorCircleControl.h"
#include "ui/setting/TimeCurveControl.h"
#include "window/Shortcut.h"
#include "window/WindowService.h"

namespace {

// Milliseconds from the performance counter: ticks times 1000 over ticks per second, so 25,000
// ticks at 10 MHz give 2.5. Only the difference between two calls has a meaning here.
double now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Running total and worst case of one kind of step, in milliseconds. The mean of an empty figure
// is 0 rather than a division by zero.
struct Figure {
    double total = 0, worst = 0;
    int count = 0;
    void add(double ms) {
        total += ms;
        worst = std::max(worst, ms);
        ++count;
    }
    double mean() const { return count ? total / count : 0; }
};

int run() {
    System::FileName::initializeVariableList();
    // These holders are locals, so they are destroyed in the reverse of this order, the window
    // service first. Keep the order when adding one: a later service may rely on those above it.
    System::Singleton<Setting::SettingService>::Holder settings;
    System::Singleton<Media::ImageService>::Holder images;
    System::Singleton<Media::Direct2DService>::Holder d2d;
    System::Singleton<Media::Direct3DService>::Holder d3d;
    System::Singleton<Resource::ResourceService>::Holder resources;
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Window::Shortcut>::Holder shortcut;
    System::Singleton<Window::WindowMouseService>::Holder mouse;
    System::Singleton<Window::WindowService>::Holder windows;
    HWND main = Window::WindowService::mainWindow();
    ShowWindow(main, SW_SHOW);
    SetWindowPos(main, nullptr, 0, 0, 1200, 800, SWP_NOZORDER);
    Media::RenderTarget& drawing = System::Singleton<Window::WindowService>::instance()->renderTarget().drawing();

    using Circle = Component::EffectColorCircleControl;
    // 402 and not 400, because the geometry leaves 2 pixels of margin: the diameter is 400, the
    // ring 50 wide and the inner square 208 a side.
    const Circle::Geometry geometry = Circle::Geometry::of(402, 402);
    Media::ImageBuffer ring;
    Figure rebuild, dragStep, curve;
    for (int i = 0; i < 30; ++i) {
        const double start = now();
        // The hue runs from 0 to 29/30, so every pass asks for another hue, while the buffer is
        // the same one throughout.
        Circle::buildRingImage(ring, geometry, float(i) / 30, 60);
        rebuild.add(now() - start);
    }
    ID2D1SolidColorBrush* brush = nullptr;
    for (int i = 0; i < 30; ++i) {
        const double start = now();
        Media::RenderTarget::Scope scope(drawing);
        // Made on the first pass, inside the drawing scope, and so counted in that pass's time.
        // The curve loop below draws with it too, and it is released after both loops.
        if (!brush) drawing.target()->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &brush);
        Circle::buildRingImage(ring, geometry, float(i) / 30, 60);
        auto bitmap = ring.createRenderTargetBitmap(drawing.target(), D2D1_ALPHA_MODE_PREMULTIPLIED);
        drawing.drawBitmap(bitmap->object, 10, 10, float(geometry.diameter), float(geometry.diameter));
        // The image is drawn at 10, 10 and is 400 wide, so 210, 210 is its centre.
        drawing.target()->DrawEllipse(D2D1::Ellipse({210, 210}, 3.5f, 3.5f), brush, 2.0f);
        // Taken while the scope is still open: what its destructor does is outside the figure.
        dragStep.add(now() - start);
    }
    using Curve = Component::EffectTimeSettingControl;
    const Curve::Anchors anchors = Curve::anchorsFromParams({0, 0, 0.2, 0, 0.3, 0.7, 0.1, 0.1, 0.6, 0.4, 0.1, -0.1,
                                                             1, 1, 0.2, 0.3});
    for (int i = 0; i < 30; ++i) {
        const double start = now();
        Media::RenderTarget::Scope scope(drawing);
        const float w = 1000, h = 600;
        // 1000 / 3 gives 333 steps, and the loop's inclusive end makes that 334 points, so the
        // line reaches both ends of the curve.
        const int samples = int(w) / 3;
        std::vector<D2D1_POINT_2F> line;
        for (int s = 0; s <= samples; ++s) {
            const double x = double(s) / samples;
            // Screen y grows downwards, hence 1 - value: a value of 1 lands at y = 10 and a value
            // of 0 at y = 610.
            line.push_back({float(w * x) + 10, float((1 - Curve::valueAt(anchors, x)) * h) + 10});
        }
        drawing.drawPolyline(brush, line, 1.0f);
        curve.add(now() - start);
    }
    if (brush) brush->Release();
    std::printf("bench-windows ring_rebuild_mean_ms=%.3f ring_rebuild_max_ms=%.3f ring_drag_mean_ms=%.3f "
                "ring_drag_max_ms=%.3f curve_paint_mean_ms=%.3f curve_paint_max_ms=%.3f diameter=%d\n",
                rebuild.mean(), rebuild.worst, dragStep.mean(), dragStep.worst, curve.mean(), curve.worst,
                geometry.diameter);
    return 0;
}

}  // namespace

// The result stays 1 unless run() returns, so an exception gives a failing exit code. The services
// live inside run() and are gone before OleUninitialize.
int main() {
    OleInitialize(nullptr);
    int result = 1;
    try {
        result = run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-windows: %s\n", e.what());
    }
    OleUninitialize();
    return result;
}
