// Times the object setting window on the main window: rebuilding the panels of an object with
// 30 filters, and a 100-step slider drag on its first number row while 100 twins with the same
// filters are selected (each step: the update section, the copies, the reload and the repaint).
// Prints one line of milliseconds: the median and worst rebuild, the mean and worst drag step.
#include <ole2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "core/EventService.h"
#include "core/FileName.h"
#include "core/ServiceStack.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "script/ScriptService.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/panel/EffectSetting.h"
#include "window/Shortcut.h"
#include "window/WindowService.h"

namespace {

// Runs as one console process: main brings up OLE and calls run, which acquires the services,
// builds the scene and drives the real setting window through direct calls and mouse messages sent
// to the main window. filterNames picks the filters each object gets, and firstNumberRow finds the
// control to drag among the panels those filters produce. A failed precondition is thrown as an
// exception, which main turns into a line on stderr and exit code 1.
constexpr int kFilters = 30, kTwins = 100, kSteps = 100, kRebuilds = 20;

// Converts to double before multiplying, so the scaling cannot overflow an integer. With a
// frequency of 10,000,000, a difference of 25,000 ticks gives 2.5 ms. Only differences between two
// calls mean anything.
double nowMs() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Video filters whose first row is a number, the ones a drag can be timed on first.
std::vector<std::wstring> filterNames() {
    std::vector<std::wstring> names;
    for (Effect::EffectMenuDefine* entry : Effect::EffectService::current().getMenuDefineList(201, Effect::kMediaVideo)) {
        // Menu entries that are not effect definitions are skipped; the template effect shows the
        // first item without creating an object.
        auto* define = dynamic_cast<Effect::EffectDefine*>(entry);
        if (!define) continue;
        const auto& items = define->templateEffect->items;
        if (!items.empty() && dynamic_cast<Effect::EffectItemNumber*>(items.front())) names.push_back(define->getName());
    }
    // Callers take an index modulo the size of this list, so it must not come back empty.
    if (names.empty()) throw std::runtime_error("no video filter with a number item");
    return names;
}

// Searches in panel order, then control order, and returns null if nothing matches. The panel
// keeps ownership, so the pointer is good only while that control exists.
Component::EffectItemNumberControl* firstNumberRow(Component::SettingComponent& window) {
    for (const auto& panel : window.panels)
        for (const auto& control : panel->controls())
            if (auto* number = dynamic_cast<Component::EffectItemNumberControl*>(control.get())) return number;
    return nullptr;
}

int run() {
    System::FileName::initializeVariableList();
    // The main window, current scene and setting window used below are fetched only after these
    // acquisitions.
    System::ServiceStack services;
    services.acquire<Setting::SettingService>("Setting::SettingService");
    services.acquire<Media::ImageService>("Media::ImageService");
    services.acquire<Media::Direct2DService>("Media::Direct2DService");
    services.acquire<Media::Direct3DService>("Media::Direct3DService");
    services.acquire<Resource::ResourceService>("Resource::ResourceService");
    services.acquire<Event::EventService>("Event::EventService");
    services.acquire<Window::Shortcut>("Window::Shortcut");
    services.acquire<Window::WindowMouseService>("Window::WindowMouseService");
    services.acquire<Window::WindowService>("Window::WindowService");
    services.acquire<Plugin::ScriptService>("Plugin::ScriptService");
    services.acquire<Effect::EffectService>("Effect::EffectService");
    services.acquire<Undo::UndoService>("Undo::UndoService");
    services.acquire<Edit::EditService>("Edit::EditService");
    services.acquire<Component::SettingComponent>("Component::SettingComponent");

    HWND main = Window::WindowService::mainWindow();
    ShowWindow(main, SW_SHOW);
    SetWindowPos(main, nullptr, 0, 0, 600, 1000, SWP_NOZORDER);
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    Edit::Scene& scene = *edit.currentScene;
    const auto names = filterNames();
    auto build = [&](int32_t layer) {
        auto object = scene.createObject(L"図形", layer, 0, 299);
        // Names repeat in turn when there are fewer than kFilters: with 12 names, filter 12 uses
        // name 0 again.
        for (int i = 0; i < kFilters; ++i) object->addEffectByName(names[size_t(i) % names.size()]);
        object->setNumberItemsSection(object->sectionCount());
        return object;
    };
    auto shown = build(0);
    // The twins take layers 1 to 100, leaving layer 0 to the shown object, which is selected last
    // and given the focus.
    for (int i = 1; i <= kTwins; ++i) scene.selectObject(build(i));
    scene.selectObject(shown);
    scene.focus = shown;
    scene.refreshObjectList();

    Component::SettingComponent& window = *System::Singleton<Component::SettingComponent>::instance();
    window.setVisible(true);
    window.setObject(shown);
    // Every panel folded but the first filter's, so the timed row is in sight.
    for (size_t i = 0; i < window.panels.size(); ++i)
        if ((i == 1) == (window.panels[i]->mainEffect()->displayHide != 0)) window.panels[i]->toggleFold();

    std::vector<double> rebuilds;
    for (int i = 0; i < kRebuilds; ++i) {
        const double start = nowMs();
        window.rebuild();
        rebuilds.push_back(nowMs() - start);
    }
    // Sorting puts the worst time at the back and the median at index 10 of 20, the upper of the
    // two middle values.
    std::sort(rebuilds.begin(), rebuilds.end());
    // Looked up after the last timed rebuild, so the pointer refers to the current controls.
    Component::EffectItemNumberControl* row = firstNumberRow(window);
    if (!row) throw std::runtime_error("no number row in sight");
    const Window::Rect& r = row->slider(0).valueButton().visibleRect();
    const int x = r.x + r.w / 2, y = r.y + r.h / 2;
    SendMessageW(main, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    double total = 0, worst = 0;
    for (int i = 1; i <= kSteps; ++i) {
        const double start = nowMs();
        // SendMessageW returns once the message is handled, so the clock covers that work. Integer
        // division gives offsets 0, -1, 1, -2 and so on to 49, -50, swinging around the press
        // point.
        SendMessageW(main, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + (i % 2 ? i : -i) / 2, y));
        const double ms = nowMs() - start;
        total += ms;
        worst = std::max(worst, ms);
    }
    SendMessageW(main, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    std::printf("bench-setting filters=%d twins=%d rebuild_median_ms=%.2f rebuild_max_ms=%.2f drag_step_mean_ms=%.3f "
                "drag_step_max_ms=%.3f undo_steps=%zu\n",
                kFilters, kTwins, rebuilds[rebuilds.size() / 2], rebuilds.back(), total / kSteps, worst,
                scene.undoHistory.steps.size());
    // The window lets go of the object before the services are released.
    window.setObject(nullptr);
    services.releaseAll();
    return 0;
}

}  // namespace

int main() {
    OleInitialize(nullptr);
    int result = 1;
    try {
        result = run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-setting: %s\n", e.what());
    }
    // Reached after run has returned or unwound, so its locals are already destroyed.
    OleUninitialize();
    return result;
}
