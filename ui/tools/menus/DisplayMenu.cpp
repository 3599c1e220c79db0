/*
 * Fills the display menu with tool window items, zoom submenus, on/off switches and playback
 * items, and holds the actions behind them. createMenu builds the parts in display order. The
 * installed lambdas look up services, windows and the current scene when they run, so an item can
 * be built before its target exists. Preview zoom and relayout go through the shared
 * PreviewAccess, which starts out backed by the user settings. Playback items end in either the
 * scene or the edit preview toggle, each with its own test of whether it may play.
 */
#include "ui/tools/menus/DisplayMenu.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalTables.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/FrameZoom.h"
#include "project/Scene.h"
#include "render/PreviewPlayback.h"
#include "render/RenderService.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "ui/timeline/ScenePreviewComponent.h"
#include "window/WindowClient.h"
#include "window/WindowService.h"

namespace Menu {
namespace {

Window::WindowService* windows() { return System::Singleton<Window::WindowService>::instance(); }
Component::EditComponent* timeline() { return System::Singleton<Component::EditComponent>::instance(); }
Render::RenderService* render() { return System::Singleton<Render::RenderService>::instance(); }
// Null without an edit service as well as without a current scene. The raw pointer does not keep
// the scene alive, so fetch it anew for each action instead of storing it.
Edit::Scene* scene() {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    return edit ? edit->currentScene.get() : nullptr;
}

// The pointer leads into the settings store, so writing its text changes the setting. A blank
// value is first filled with the fallback, which means that even a read through previewSetting
// leaves the default in the store.
System::IniFile::VALUE* previewValue(const char* key, int32_t fallback) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) return nullptr;
    auto& value = settings->userSetting().getOrCreateValue("Window.preview", key);
    if (value.text.empty()) value.text = std::to_string(fallback);
    return &value;
}

int32_t previewSetting(const char* key, int32_t fallback) {
    auto* value = previewValue(key, fallback);
    return value ? value->toIntOr(fallback) : fallback;
}

// A window of the registry by its settings key, hidden or not; none when it is not registered.
Window::WindowClient* client(const std::string& key) { return windows() ? windows()->findClient(key) : nullptr; }

// False for a window that is not registered, so a missing edit preview does not block
// togglePreviewPlayback.
bool previewHidden(const char* key) {
    Window::WindowClient* window = client(key);
    return window && window->isHidden();
}

// The player's state decides, not mode: whatever is playing is stopped, even if it was started in
// another mode. returnToStart matters only for the stop and fillBuffer only for the start.
void togglePlayer(Render::RenderTaskType mode, bool returnToStart, bool fillBuffer) {
    auto* service = render();
    if (!service || !scene()) return;
    if (service->player.isPlaying())
        service->player.stop(returnToStart);
    else
        service->player.play(mode, fillBuffer);
}

// A switch item: checked while its value is not 0; choosing it stores the other state.
struct Switch {
    const wchar_t* label;
    std::function<int32_t()> value;
    std::function<void(bool)> set;
};

}  // namespace

// Works without a preview window: the zoom lives in the settings, and relayout does nothing. The
// window-size zoom is given as 100, so a step from zoom 0 leads to 110 or 90.
DisplayMenu::PreviewAccess DisplayMenu::settingPreviewAccess() {
    return {
        [] { return previewSetting("DisplayZoom", 0); },
        [](int32_t zoom) {
            if (auto* value = previewValue("DisplayZoom", 0)) value->text = std::to_string(zoom);
        },
        [] { return 100; },
        [] {},
    };
}

// Returned by reference and fetched when an item is chosen, so assigning to it also redirects menu
// items already built.
DisplayMenu::PreviewAccess& DisplayMenu::previewAccess() {
    static PreviewAccess access = settingPreviewAccess();
    return access;
}

// Zoom 0 means window size, so the step starts from fitting: with fitting 63 it gives 69 inwards
// and 57 outwards. Each step is a tenth of the current zoom, rounded to a whole number. The clamp
// ends the range at 10 and 4000, so 3900 steps to 4000 and not to 4290.
int32_t DisplayMenu::steppedZoom(int32_t zoom, int32_t fitting, int32_t step) {
    const float z = float(zoom == 0 ? fitting : zoom);
    const long next = std::lround(z * (step > 0 ? 1.1f : 0.9f));
    return int32_t(std::clamp<long>(next, 10, 4000));
}

void DisplayMenu::toggleScenePlayback(bool returnToStart, bool fillBuffer) {
    Render::PreviewPlaybackTarget* target = Render::previewPlaybackTarget();
    // Whatever the priority of the playback keys, these items play the scene preview while shown.
    if (!target || !target->scenePreviewShown()) return;
    togglePlayer(Render::RenderTaskType::PlayScene, returnToStart, fillBuffer);
}

void DisplayMenu::togglePreviewPlayback(bool returnToStart, bool fillBuffer) {
    // The scene preview, when it takes the playback keys, answers for itself; otherwise the
    // hidden edit preview plays nothing.
    Render::PreviewPlaybackTarget* target = Render::previewPlaybackTarget();
    if (!(target && target->scenePreviewActive()) && previewHidden("Window.preview")) return;
    Render::togglePreviewPlayback(returnToStart ? 1 : 0, fillBuffer ? 1 : 0);
}

void DisplayMenu::addToolWindowItems() {
    Window::WindowService* service = windows();
    // Explorer windows are set aside so that their submenu can follow the items of the other
    // windows.
    std::vector<std::string> explorers;
    // The lambdas carry the key and not the window pointer, so the window is looked up at the
    // moment of use. One that is no longer registered shows as unchecked, and choosing it does
    // nothing.
    auto shown = [](std::string key) {
        return [key] {
            Window::WindowClient* window = client(key);
            return window && !window->isHidden();
        };
    };
    auto toggle = [](std::string key) {
        return [key] {
            if (Window::WindowClient* window = client(key)) windows()->showClient(*window);
        };
    };
    // Without a service the key list is empty, so explorers stays empty too and the second loop
    // never uses the null pointer.
    for (const std::string& key : service ? service->registeredKeys() : std::vector<std::string>{}) {
        Window::WindowClient* window = service->findClient(key);
        // Searching backwards from position 0 tests for a prefix, so "Window.explorer2" counts as
        // an explorer as well.
        if (key.rfind("Window.explorer", 0) == 0) {
            explorers.push_back(key);
            continue;
        }
        Window::MenuItem item = menu_.insertItem(window->getTitle(), toggle(key));
        menu_.setCheckedCondition(item, shown(key));
        menu_.setShortcutText(item, 0);
    }
    Window::WindowMenu& explorerMenu = addSubMenu(menu_, L"メディアエクスプローラー");
    for (const std::string& key : explorers) {
        Window::MenuItem item = explorerMenu.insertItem(service->findClient(key)->getTitle(), toggle(key));
        explorerMenu.setCheckedCondition(item, shown(key));
        explorerMenu.setShortcutText(item, 0);
        // The label is taken from the window's current title whenever it is asked for, with the
        // key itself as the fallback once the window is gone.
        menu_.manager().setLabelProvider(item, [key] {
            Window::WindowClient* window = client(key);
            return window ? window->getTitle() : System::fromUtf8(key);
        });
    }
}

void DisplayMenu::addZoomMenus() {
    Window::WindowMenu& preview = addSubMenu(menu_, L"プレビュー編集の拡大表示");
    std::string list;
    if (auto* settings = System::Singleton<Setting::SettingService>::instance())
        list = settings->config().getOrCreateValue("PreviewZoom").text;
    for (const std::string& piece : System::splitComma(list)) {
        int32_t zoom = -1;
        // Pieces that are not numbers, or are negative, are left out without a message:
        // "0,50,x,-5" gives the items WindowSize and 50%.
        if (!System::parseInt(piece, zoom) || zoom < 0) continue;
        std::wstring label = zoom == 0 ? std::wstring(L"WindowSize") : System::formatText(L"%d%%", zoom);
        Window::MenuItem item = preview.insertItem(label, [zoom] { previewAccess().setZoom(zoom); });
        preview.setShortcutText(item, 0);
    }
    preview.insertSeparator();
    // The current zoom is read when the item is chosen, so repeated steps build on each other
    // instead of on the zoom at menu creation.
    auto step = [](int32_t direction) {
        return [direction] {
            PreviewAccess& access = previewAccess();
            access.setZoom(steppedZoom(access.getZoom(), access.windowSizeZoom(), direction));
        };
    };
    addItems(preview, {
        {L"ズームイン", 0x6B, step(1)},
        {L"ズームアウト", 0x6D, step(-1)},
    });

    auto zoomTimeline = [](int32_t direction) {
        return [direction] {
            Component::EditComponent* window = timeline();
            Edit::Scene* s = scene();
            if (!window || !s) return;
            const int32_t current = s->zoom.get();
            int32_t next;
            if (direction > 0) {
                next = Edit::FrameZoom::stepZoom(current, 1).get();
            } else {
                // Zooming out takes the table entry one below the current level. At level 0 the
                // index would be -1; the clamp holds it at 0, so the zoom stays at the first
                // entry. The upper bound requires the table to have at least 27 entries.
                int32_t index = std::clamp(Edit::FrameZoom::findZoomLevel(current) - 1, 0, 26);
                next = System::Table::kTimelineZoomLevels[index];
            }
            window->setZoom(next, s->cursorFrame, false);
        };
    };
    auto layerHeight = [](int32_t step) {
        return [step] {
            if (auto* window = timeline(); window && scene()) window->changeLayerHeightRelative(step);
        };
    };
    Window::WindowMenu& layers = addSubMenu(menu_, L"レイヤー編集の拡大表示");
    addItems(layers, {
        {L"ズームイン(レイヤー)", 0xDE, zoomTimeline(1)},
        {L"ズームアウト(レイヤー)", 0xDC, zoomTimeline(-1)},
        {},
        {L"レイヤーの縦幅を大きく", 0x40DE, layerHeight(1)},
        {L"レイヤーの縦幅を小さく", 0x40DC, layerHeight(-1)},
    });
}

void DisplayMenu::addSwitches() {
    // A pointer to member lets one pair of helpers serve each timeline option. Without a timeline
    // the value reads as 0 and the item is unchecked.
    auto timelineOption = [](int32_t Component::EditComponent::Options::*field) {
        return [field] {
            Component::EditComponent* window = timeline();
            return window ? window->options.*field : 0;
        };
    };
    // The passed command runs first, and even when there is no timeline. Storing the option and
    // repainting need the window; without the repaint the object area would not be asked to show
    // the change.
    auto setTimelineOption = [](int32_t Component::EditComponent::Options::*field, void (*log)(bool)) {
        return [field, log](bool on) {
            log(on);
            if (Component::EditComponent* window = timeline()) {
                window->options.*field = on ? 1 : 0;
                window->objectArea().repaint();
            }
        };
    };
    // Only the reading side needs a helper here: the EditCommand function in the table is the
    // whole setter for these switches, whereas the timeline ones wrap theirs.
    auto videoOption = [](int32_t Render::RenderVideoWorker::*field) {
        return [field] { return render() ? render()->videoWorker.*field : 0; };
    };
    const Switch switches[] = {
        {L"グリッド(BPM)の表示", timelineOption(&Component::EditComponent::Options::tempoGrid),
         setTimelineOption(&Component::EditComponent::Options::tempoGrid, Edit::EditCommand::setTempoGrid)},
        {L"グリッド(XY軸)の表示", videoOption(&Render::RenderVideoWorker::gridXY), Edit::EditCommand::setGridXY},
        {L"グリッド(カメラ制御)の表示", videoOption(&Render::RenderVideoWorker::cameraGrid),
         Edit::EditCommand::setCameraGrid},
        {L"音声波形の表示", timelineOption(&Component::EditComponent::Options::displayWaveform),
         setTimelineOption(&Component::EditComponent::Options::displayWaveform, Edit::EditCommand::setWaveform)},
        {L"編集視点(カメラ制御)表示", videoOption(&Render::RenderVideoWorker::cameraFreeView),
         Edit::EditCommand::setCameraFreeView},
        {L"クリッピングオブジェクトの視覚化", videoOption(&Render::RenderVideoWorker::visibleClippingObject),
         Edit::EditCommand::setVisibleClippingObjectView},
        {L"音量レベルメーターの表示", [] { return render() ? render()->player.visibleLevelMeter : 0; },
         [](bool on) {
             System::Log::info("Edit::EditCommand::setVisibleLevelMeter", "set visible level meter enable=%d", on ? 1 : 0);
             // Both flags get the same state, and before the two relayouts below, so that a layout
             // depending on them sees the new value.
             if (auto* service = render()) service->player.visibleLevelMeter = service->player.visibleLevelMeterScene = on;
             previewAccess().relayout();
             if (auto* scenePreview = Component::ScenePreviewComponent::instance()) scenePreview->relayout();
         }},
    };
    for (const Switch& s : switches) {
        // s is captured by value because the array ends with this function. The state is read at
        // the moment of choice: a value of 0 calls set(true), any other calls set(false).
        Window::MenuItem item = menu_.insertItem(s.label, [s] { s.set(s.value() == 0); });
        menu_.setCheckedCondition(item, [s] { return s.value() != 0; });
        menu_.setShortcutText(item, 0);
    }
}

void DisplayMenu::createMenu() {
    addToolWindowItems();
    menu_.insertSeparator();
    addZoomMenus();
    menu_.insertSeparator();
    addSwitches();
    menu_.insertSeparator();
    Window::WindowMenu& playback = addSubMenu(menu_, L"プレビュー再生");
    // The toggles take returnToStart, then fillBuffer. Stop and pause therefore differ only in the
    // first argument, true against false, and the items that fill the buffer pass true for both.
    // The scene items repeat the same three pairs with the other toggle.
    addItems(playback, {
        {L"プレビュー再生・停止", 0x20, [] { togglePreviewPlayback(true, false); }},
        {L"プレビュー再生・一時停止", 0x4020, [] { togglePreviewPlayback(false, false); }},
        {L"再生バッファの最大まで取得して再生", 0x6020, [] { togglePreviewPlayback(true, true); }},
        {},
        {L"シーン再生・停止", 0, [] { toggleScenePlayback(true, false); }},
        {L"シーン再生・一時停止", 0, [] { toggleScenePlayback(false, false); }},
        {L"再生バッファの最大まで取得してシーン再生", 0, [] { toggleScenePlayback(true, true); }},
    });
}

}  // namespace Menu
