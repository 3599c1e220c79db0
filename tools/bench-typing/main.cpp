// Times typing into the text setting window of the running editor on the demo project (a
// 1920x1080 scene): from each key press on the text window to the edit preview showing a frame
// rendered from the text that holds the typed character. Prints one line of milliseconds: the
// median and the worst of the keys, the median time the key's messages kept the user-interface
// thread busy, and the median numbers of edit-preview requests one key made and of frames the
// workers rendered for it (more than one means the preview renders frames nobody sees). Every key
// must reach the object as its own edit and undo step, in order, or the run fails. A second
// line gives the same for values changed through the number row of the object setting window
// (the text's size), as its slider commits a typed or dragged value. Lines of keys typed ahead at
// a typist's steady pace (every 100 and 60 ms) give each key's time to the preview while the keys
// before it are still being handled, and the keys a second the preview kept up with.
#include <ole2.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ServiceLists.h"
#include "core/FileName.h"
#include "core/ServiceStack.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effects/object/TextInput.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "ui/setting/EffectTextSettingComponent.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/panel/EffectSetting.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "ui/tools/ExplorerComponent.h"
#include "window/WindowService.h"

namespace {

constexpr int kKeys = 30;
constexpr double kTimeoutMs = 20000;

// The clock of the preview's frame trace.
double nowMs() { return Component::PreviewEditComponent::FrameTrace::now(); }

// Dispatches what arrives (the render workers' frames come as posted messages) for a while.
void pumpFor(DWORD milliseconds) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

int run(const std::wstring& project) {
    // The explorers outlive the services, whose release clears them (also when the run throws).
    std::vector<std::unique_ptr<Component::ExplorerComponent>> explorers;
    System::ServiceStack services;
    System::acquireEditorServices(services, explorers);
    HWND main = Window::WindowService::mainWindow();
    ShowWindow(main, SW_SHOW);
    SetWindowPos(main, nullptr, 0, 0, 1600, 1000, SWP_NOZORDER);
    auto& edit = *System::Singleton<Edit::EditService>::instance();
    if (!edit.loadProject(project, false, true, false)) throw std::runtime_error("the project did not open");
    Edit::Scene& scene = *edit.currentScene;

    auto object = scene.createEmptyObject(scene.layerCount() + 1, 0, scene.lastFrame > 0 ? scene.lastFrame : 299);
    object->addEffectByName(Effect::TextInput::kName);
    object->setNumberItemsSection(object->sectionCount());
    scene.refreshObjectList();
    auto& text = static_cast<Effect::TextInput&>(*object->effects.front()).text.text;
    auto& window = *System::Singleton<Component::EffectTextSettingComponent>::instance();
    auto& preview = *Component::PreviewEditComponent::instance();
    // The undo steps the user can take back (the history keeps 100 by default, more than a round).
    auto undoSteps = [&scene] { return scene.undoHistory.steps.size() - size_t(scene.undoHistory.position); };
    edit.setFocusObject(object);
    window.setVisible(true);
    preview.show();
    pumpFor(200);
    System::Singleton<Window::WindowMouseService>::instance()->takeFocus(&window.editor());

    std::vector<double> times, handled;  // to the preview; until the key's messages returned
    std::vector<int32_t> requests, renders;  // edit-preview requests a key made, frames rendered for it
    // The stages of the frame that showed the key: key to request, request to rendered, the
    // capture, the wait for the user-interface thread, and taking and drawing the frame.
    std::vector<double> stages[5];
    for (int i = 0; i < kKeys; ++i) {
        // Nothing left from the key before: the preview shows the latest request.
        for (double until = nowMs() + kTimeoutMs; preview.shownRequest() < preview.videoRequests() && nowMs() < until;)
            pumpFor(5);
        // The box keeps the keys as a user's click into it would: a shell view that finished its
        // first navigation late may have taken the keyboard meanwhile.
        auto* mouse = System::Singleton<Window::WindowMouseService>::instance();
        if (mouse->focus() != &window.editor()) mouse->takeFocus(&window.editor());
        const size_t length = text.size();
        const wchar_t c = wchar_t(L'a' + i % 26);
        const size_t stepsBefore = undoSteps();
        const int32_t requestsBefore = preview.videoRequests(), rendersBefore = preview.renderedFrames();
        const double start = nowMs();
        SendMessageW(main, WM_KEYDOWN, WPARAM(towupper(c)), 1);
        SendMessageW(main, WM_CHAR, WPARAM(c), 1);
        SendMessageW(main, WM_KEYUP, WPARAM(towupper(c)), 0xC0000001);
        handled.push_back(nowMs() - start);
        if (undoSteps() != stepsBefore + 1 || text.size() != length + 1 || text.back() != c)
            throw std::runtime_error("a key did not reach the text as one edit and undo step of its own (steps " +
                                     std::to_string(stepsBefore) + " -> " + std::to_string(undoSteps()) + ", length " +
                                     std::to_string(length) + " -> " + std::to_string(text.size()) + ")");
        int32_t committed = -1;  // the last request made once the text held the character
        double end = 0;
        while (nowMs() - start < kTimeoutMs) {
            if (committed < 0 && text.size() > length) committed = preview.videoRequests();
            if (committed >= 0 && preview.shownRequest() >= committed) {
                end = nowMs();
                break;
            }
            pumpFor(1);
        }
        if (end == 0) throw std::runtime_error("a key never reached the preview");
        times.push_back(end - start);
        const auto& trace = preview.frameTrace();
        const double marks[] = {start, trace.requested, trace.rendered, trace.captured, trace.arrived, trace.shown};
        for (int s = 0; s < 5; ++s) stages[s].push_back(marks[s + 1] - marks[s]);
        requests.push_back(preview.videoRequests() - requestsBefore);
        renders.push_back(preview.renderedFrames() - rendersBefore);
    }
    // Ctrl+Z of the window takes the last key back, and that key alone.
    const std::wstring typed = text;
    System::Singleton<Undo::UndoService>::instance()->undoText(
        &static_cast<Effect::TextInput&>(*object->effects.front()).text);
    if (text != typed.substr(0, typed.size() - 1)) throw std::runtime_error("an undo step held more than one key");
    auto median = [](auto values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("bench-typing keys=%d scene=%dx%d key_to_preview_median_ms=%.1f key_to_preview_max_ms=%.1f "
                "first_ms=%.1f key_handling_median_ms=%.1f requests_per_key_median=%d renders_per_key_median=%d\n",
                kKeys, scene.width, scene.height, sorted[sorted.size() / 2], sorted.back(), times.front(),
                median(handled), int(median(requests)), int(median(renders)));
    std::printf("bench-typing stages_median_ms key_to_request=%.1f render=%.1f capture=%.1f wait_ui=%.1f "
                "take_and_draw=%.1f\n",
                median(stages[0]), median(stages[1]), median(stages[2]), median(stages[3]), median(stages[4]));
    // A typist: keys posted into the queue at a steady pace (as the system delivers them while
    // earlier keys are still being handled), each timed from its posting to the preview showing
    // a frame of a text that holds it.
    for (int pace : {100, 60}) {
        for (double until = nowMs() + kTimeoutMs; preview.shownRequest() < preview.videoRequests() && nowMs() < until;)
            pumpFor(5);
        const size_t base = text.size();
        const size_t stepsBefore = undoSteps();
        std::vector<double> posted(kKeys, 0), shown(kKeys, 0);
        std::vector<int32_t> requestOf(kKeys, -1);  // the request made once the text held the key
        const double start = nowMs();
        int next = 0, done = 0;
        while (done < kKeys && nowMs() - start < kTimeoutMs * 2) {
            if (next < kKeys && nowMs() >= start + double(next) * pace) {
                // As the keyboard posts them: the loop's TranslateMessage makes the character
                // (posting a WM_CHAR as well typed some keys twice).
                const UINT key = UINT(L'A' + next % 26);
                const LPARAM scan = LPARAM(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
                PostMessageW(main, WM_KEYDOWN, WPARAM(key), scan | 1);
                PostMessageW(main, WM_KEYUP, WPARAM(key), scan | LPARAM(0xC0000001));
                posted[next++] = nowMs();
            }
            MSG msg;
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            } else {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            }
            for (int k = 0; k < kKeys; ++k)
                if (requestOf[k] < 0 && text.size() >= base + size_t(k) + 1) requestOf[k] = preview.videoRequests();
            for (int k = 0; k < kKeys; ++k)
                if (shown[k] == 0 && requestOf[k] >= 0 && preview.shownRequest() >= requestOf[k]) {
                    shown[k] = nowMs();
                    ++done;
                }
        }
        if (done < kKeys) throw std::runtime_error("a typed-ahead key never reached the preview");
        if (text.size() != base + kKeys) throw std::runtime_error("the typed-ahead keys did not type one character each");
        for (int k = 0; k < kKeys; ++k)
            if (text[base + size_t(k)] != wchar_t(L'A' + k % 26) && text[base + size_t(k)] != wchar_t(L'a' + k % 26))
                throw std::runtime_error("the typed-ahead keys reached the text out of order");
        if (undoSteps() != stepsBefore + kKeys) throw std::runtime_error("typed-ahead keys went into one undo step");
        std::vector<double> lags;
        for (int k = 0; k < kKeys; ++k) lags.push_back(shown[k] - posted[k]);
        const double seconds = (shown.back() - posted.front()) / 1000.0;
        std::printf("bench-typing typed_ahead pace_ms=%d keys=%d key_to_preview_median_ms=%.1f "
                    "key_to_preview_max_ms=%.1f keys_per_second_shown=%.1f\n",
                    pace, kKeys, median(lags), *std::max_element(lags.begin(), lags.end()), double(kKeys) / seconds);
    }
    // Values: the text's size through its row in the object setting window, one change at a time.
    auto& input = static_cast<Effect::TextInput&>(*object->effects.front());
    Component::EffectItemNumberControl* row = nullptr;
    if (auto* setting = System::Singleton<Component::SettingComponent>::instance())
        for (const auto& panel : setting->panels)
            if (!row) row = dynamic_cast<Component::EffectItemNumberControl*>(panel->findItemControl(&input.size));
    if (!row) throw std::runtime_error("the object setting window shows no size row of the text");
    std::vector<double> valueTimes, valueHandled;
    for (int i = 0; i < kKeys; ++i) {
        for (double until = nowMs() + kTimeoutMs; preview.shownRequest() < preview.videoRequests() && nowMs() < until;)
            pumpFor(5);
        const double start = nowMs();
        row->setValue(0, 41.0 + i);
        valueHandled.push_back(nowMs() - start);
        const int32_t committed = preview.videoRequests();
        double end = 0;
        while (nowMs() - start < kTimeoutMs) {
            if (preview.shownRequest() >= committed) {
                end = nowMs();
                break;
            }
            pumpFor(1);
        }
        if (end == 0) throw std::runtime_error("a value never reached the preview");
        valueTimes.push_back(end - start);
    }
    std::printf("bench-typing values=%d value_to_preview_median_ms=%.1f value_to_preview_max_ms=%.1f "
                "value_handling_median_ms=%.1f\n",
                kKeys, median(valueTimes), *std::max_element(valueTimes.begin(), valueTimes.end()),
                median(valueHandled));
    window.setVisible(false);
    services.releaseAll();
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 2) {
        std::fprintf(stderr, "usage: kelvra2-bench-typing project.kvp2\n");
        return 2;
    }
    wchar_t full[MAX_PATH];
    std::wstring project = GetFullPathNameW(argv[1], MAX_PATH, full, nullptr) ? full : argv[1];
    LocalFree(argv);
    OleInitialize(nullptr);
    int result = 1;
    try {
        result = run(project);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench-typing: %s\n", e.what());
    }
    OleUninitialize();
    return result;
}
