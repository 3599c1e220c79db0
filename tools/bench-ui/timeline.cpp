// Times the timeline window on a 1920x1080 main window over a scene of 10,000 named objects
// with section points on 100 layers, and prints one line of milliseconds (median of the runs).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "core/Singleton.h"
#include "effect/EffectService.h"
#include "media/ResourceService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "window/WindowService.h"

namespace {

double nowMs() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// A line on the error stream before each timed part, for tools/bench-ui/profile-timeline.sh to
// split a profile of the run by part.
void phase(const char* name) {
    std::fprintf(stderr, "bench-ui: phase %s\n", name);
    std::fflush(stderr);
}

template <class F>
double median(int runs, F step) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = nowMs();
        step(i);
        times.push_back(nowMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The cost of each kind of Direct2D call the object area makes, per call, on the window's
// target: where the time of a paint goes.
void benchPrimitives(Component::EditLayerObjectControl& area) {
    Media::RenderTarget& d = area.drawing();
    IDWriteTextFormat* format =
        Resource::ResourceService::Get().textFormatList[Resource::ResourceService::kLayerObject].get();
    ID2D1Brush* solid = area.brush("ObjectVideoSelect");
    ID2D1Brush* gradient = area.brushes().brush("ObjectVideo", 0);
    ID2D1Brush* text = area.brush("Text");
    constexpr int kCalls = 200;
    auto perCall = [&](auto call) {
        return median(3, [&](int) {
                   Window::WindowControlRenderTarget::DrawScope scope(area);
                   for (int i = 0; i < kCalls; ++i) call(i);
               }) * 1000.0 / kCalls;
    };
    const double present = median(5, [&](int) { Window::WindowControlRenderTarget::DrawScope scope(area); });
    const double rect = perCall([&](int i) { d.fillRect(solid, float(i % 800), 30, 20, 14); });
    const double grad = perCall([&](int i) { d.fillRect(gradient, float(i % 800), 30, 20, 14); });
    const double line = perCall([&](int i) { d.drawLine(solid, float(i % 800) + 0.5f, 1, float(i % 800) + 0.5f, 24); });
    const double clip = perCall([&](int i) {
        d.pushClip(float(i % 800), 30, 20, 14);
        d.popClip();
    });
    const double tri = perCall([&](int i) { d.fillTriangle(solid, {float(i % 800), 2}, {float(i % 800) + 17, 2}, {float(i % 800) + 8.5f, 10}); });
    const double textCall = perCall([&](int i) {
        d.drawText(format, L"object " + std::to_wstring(i), text, float(i % 800), 40, 200, 16);
    });
    // Names drawn from the timeline's text pages, after their first (laying out) draw.
    Component::EditTextCache& texts = Component::EditComponent::instance()->texts;
    auto cached = [&](int i) {
        texts.draw(d, format, L"object " + std::to_wstring(i), text, float(i % 800), 40, 200, 16);
    };
    perCall(cached);
    const double cachedText = perCall(cached);
    std::printf("bench-ui primitives present_ms=%.2f fill_us=%.1f gradient_us=%.1f line_us=%.1f clip_us=%.1f "
                "triangle_us=%.1f text_us=%.1f cached_text_us=%.1f\n",
                present, rect, grad, line, clip, tri, textCall, cachedText);
}

}  // namespace

void benchTimeline() {
    std::fprintf(stderr, "bench-ui: building the scene\n");
    System::Singleton<Effect::EffectService>::Holder effects;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<Edit::EditService>::Holder edit;
    System::Singleton<Window::WindowService>::instance()->setInputEnabled(true, nullptr);
    HWND main = Window::WindowService::mainWindow();
    ShowWindow(main, SW_SHOW);
    SetWindowPos(main, nullptr, 0, 0, 1920, 1080, SWP_NOZORDER);
    Edit::Scene& scene = *edit->currentScene;
    for (int layer = 0; layer < 100; ++layer)
        for (int i = 0; i < 100; ++i) {
            auto o = scene.createObject(L"図形", layer, i * 40, i * 40 + 29);
            o->sections = {10, 20};
            o->setNumberItemsSection(o->sectionCount());
            o->name = L"object " + std::to_wstring(layer * 100 + i);
        }
    scene.refreshObjectList();
    System::Singleton<Component::EditComponent>::Holder timeline;
    Component::EditComponent& window = *timeline;
    window.layout = {0, 0, 1, 1, 4};
    System::Singleton<Window::WindowService>::instance()->updateLayout();
    window.updateLayout(true);
    Component::EditLayerObjectControl& area = window.objectArea();

    std::fprintf(stderr, "bench-ui: timing\n");
    phase("primitives");
    benchPrimitives(area);
    double redraw[3];
    const int zooms[3] = {10000, 1000, 100000};
    for (int z = 0; z < 3; ++z) {
        // The zoom's own repaint falls in its part too: four redraws at that zoom.
        phase(("redraw" + std::to_string(zooms[z])).c_str());
        window.setZoom(zooms[z], 0, true);
        redraw[z] = median(3, [&](int) { area.repaint(); });
    }
    phase("zoom");
    window.setZoom(10000, 0, true);
    phase("row");
    const double row = median(5, [&](int i) { area.paintLayer(i % window.visibleLayers()); });

    POINT centre{area.fullRect().x + 400, area.fullRect().y + 100};
    ClientToScreen(main, &centre);
    phase("wheel");
    const double wheel = median(5, [&](int i) {
        SendMessageW(main, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(i % 2 ? 120 : -120))), MAKELPARAM(centre.x, centre.y));
    });
    window.setDisplayPosition(0, 0);

    // Three pixels a frame, so the press lies on a body away from the section points; without
    // snapping each step of three pixels moves the selection by one frame.
    window.setZoom(30000, 0, true);
    edit->settings().layerObjectMoveSnap = 0;
    for (const auto& o : scene.getLayerObjectList(0).objects) scene.selectObject(o);
    const Window::Rect r = area.fullRect();
    const LPARAM press = MAKELPARAM(r.x + 45, r.y + 17);
    SendMessageW(main, WM_MOUSEMOVE, 0, press);
    SendMessageW(main, WM_LBUTTONDOWN, MK_LBUTTON, press);
    SendMessageW(main, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.x + 54, r.y + 17));
    phase("move");
    const double move = median(5, [&](int i) {
        SendMessageW(main, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.x + 57 + 3 * i, r.y + 17));
    });
    SendMessageW(main, WM_LBUTTONUP, 0, MAKELPARAM(r.x + 57 + 3 * 5, r.y + 17));
    const int32_t moved = scene.getLayerObjectList(0).objects.front()->start;

    Event::EventService& events = *System::Singleton<Event::EventService>::instance();
    phase("cursor");
    const double cursor = median(5, [&](int i) {
        scene.playFrame = 100 + i;
        events.frameUpdated.notify(3, scene.playFrame);
    });
    phase("end");
    std::printf("bench-ui timeline objects=%d redraw_ms=%.2f/%.2f/%.2f (zoom 10000/1000/100000) row_ms=%.2f "
                "wheel_ms=%.2f move100_ms=%.2f (moved %d frames) playcursor_ms=%.2f\n",
                int(scene.getLayerObjectList(0).objects.size()) * 100, redraw[0], redraw[1], redraw[2], row, wheel,
                move, moved, cursor);
}
