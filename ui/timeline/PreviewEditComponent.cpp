/*
 * Keeps the edit preview's picture, level meter and player bar in step with the cursor and the
 * project. Edit events end in requestRender, which queues a video and an audio job. The workers'
 * callbacks leave their results in captured_, anchors_ and levels_ and post a message, and the
 * handlers of frameUpdated and audioLevelUpdated then show what is stored. Request numbers tell a
 * new frame from one already shown. During edit playback the same handler takes pictures and
 * levels from the player instead. The window also passes on wheel steps and dropped files.
 */
#include "ui/timeline/PreviewEditComponent.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "core/UserInterface.h"
#include "effect/AnchorList.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "media/AudioBuffer.h"
#include "plugin/ModuleService.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/LayerObjectList.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderService.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/PlayerNavigateControl.h"
#include "ui/timeline/PreviewSmallControls.h"
#include "ui/tools/HistogramComponent.h"
#include "ui/tools/menus/DisplayMenu.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"
#include "window/DefaultPlacement.h"

namespace Component {
namespace {

// Gives the fallback when the setting service does not exist, and also when the layout value does
// not convert to an integer.
int32_t styleInt(const char* key, int32_t fallback) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->layout().findValue(key).toIntOr(fallback) : fallback;
}

Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }
Render::RenderService* renderService() { return System::Singleton<Render::RenderService>::instance(); }

// The window whose picture the Display menu's zoom items reach.
const PreviewEditComponent* displayMenuOwner = nullptr;

// The high bit of GetKeyState means "down" and makes the SHORT negative; the toggle bit alone
// gives 1, which does not count.
bool ctrlHeld() { return GetKeyState(VK_CONTROL) < 0; }

// Works in screen coordinates and moves down by the cursor's height, so the pointer does not cover
// the text: with a height of 32, a pointer at y 500 puts it at 532.
void showBelowCursor(const wchar_t* text) {
    POINT p;
    GetCursorPos(&p);
    p.y += GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(p, text, 0);
}

}  // namespace

// The order matters: the settings are loaded before the picture is built on displayZoom, the
// picture exists before the player bar that refers to it, and all three children exist before
// registerEvents, whose handlers use them without a null check.
PreviewEditComponent::PreviewEditComponent()
    : WindowClientRenderTarget(L"プレビュー編集", "preview", Window::defaultLayout(System::Table::ToolWindow::EditPreview), 1),
      container_(this, 100, rect(), rect()) {
    acceptsWheel = true;
    acceptsFiles = true;
    config_.add("DisplayZoom", &displayZoom, 0).add("ShortcutScenePlaybackPriority", &shortcutScenePlaybackPriority, 1);
    config_.loadUser();
    playerControlHeight_ = styleInt("PlayerControlHeight", 28);
    levelMeterWidth_ = styleInt("LevelMeterWidth", 16);
    const int32_t ph = playerControlHeight_, lw = levelMeterWidth_;
    // The picture keeps displayZoom by reference, so its own zoom steps and the Display menu's
    // setter change the same number, and config_ saves whatever it holds last.
    picture_ = std::make_unique<PreviewControl>(displayZoom, container_, 0, -lw, -ph);
    levelMeter_ = std::make_unique<LevelMeterControl>(container_, -lw, 0, -ph);
    player_ = std::make_unique<PlayerNavigateControl>(*picture_, container_, ph);
    picture_->shownSizeChanged = [this] { requestRender(cursorFrame()); };
    registerEvents();
    layoutChildren();
    installDisplayMenuAccess();
}

// The Display menu's zoom items act on this window's picture while it exists.
void PreviewEditComponent::installDisplayMenuAccess() {
    displayMenuOwner = this;
    // The callbacks capture this window, so they must be replaced before it goes; the destructor
    // does that. Setting the zoom repaints only the picture, while the last callback lays out and
    // paints all children.
    Menu::DisplayMenu::previewAccess() = {
        [this] { return displayZoom; },
        [this](int32_t zoom) {
            displayZoom = zoom;
            picture_->repaint();
        },
        [this] { return picture_->getWindowSizeZoom(); },
        [this] {
            layoutChildren();
            procPaint();
        },
    };
}

PreviewEditComponent::~PreviewEditComponent() {
    // A window rebuilt in place has already installed its own access.
    if (displayMenuOwner == this) {
        Menu::DisplayMenu::previewAccess() = Menu::DisplayMenu::settingPreviewAccess();
        displayMenuOwner = nullptr;
    }
    // Comes first, so that no event can queue another request while the workers are being stopped
    // below.
    if (Event::EventService* e = eventService()) e->removeHandlers(eventOwner());
    // The callbacks of queued requests point at this window: drop them, and let a running one
    // finish, before it goes (a window that floats or docks is rebuilt while the workers run).
    if (Render::RenderService* render = renderService()) {
        render->cancelAndWait(Render::RenderTaskType::EditPreview);
        // The size callback given to edit playback is withdrawn too. It holds a copy of an area,
        // not this window, so it needs no waiting.
        render->player.setShownSize(Render::RenderTaskType::PlayEdit, nullptr);
    }
    // The player bar goes before the picture because it was built with a reference to it.
    player_.reset();
    levelMeter_.reset();
    picture_.reset();
    config_.save();
}

PreviewEditComponent* PreviewEditComponent::instance() { return System::Singleton<PreviewEditComponent>::instance(); }

// Frame 0 stands in when there is no edit service or no current scene, so callers need no check of
// their own.
int32_t PreviewEditComponent::cursorFrame() const {
    Edit::EditService* edit = editService();
    return edit && edit->currentScene ? edit->currentScene->cursorFrame : 0;
}

// All handlers are filed under one owner key, which lets the destructor remove them in a single
// call. They capture this window and use its children directly, so none may outlive it.
void PreviewEditComponent::registerEvents() {
    Event::EventService* e = eventService();
    if (!e) return;
    const void* owner = eventOwner();
    // Uses the frame the event carries; the other handlers that request a picture read the cursor
    // themselves.
    e->cursorFrameChanged.add(owner, [this](int frame) { requestRender(frame); });
    e->objectChanged.add(owner, [this](std::shared_ptr<Edit::Object>) { requestRender(cursorFrame()); });
    e->sceneChanged.add(owner, [this](int) { requestRender(cursorFrame()); });
    e->focusObjectChanged.add(owner, [this](std::shared_ptr<Edit::Object>) { requestRender(cursorFrame()); });
    e->sectionChanged.add(owner, [this](int) { requestRender(cursorFrame()); });
    // A changed selection needs no new frame: the video control is only painted again over the
    // picture it already has.
    e->selectionChanged.add(owner, [this] { picture_->video().repaint(); });
    e->frameUpdated.add(owner, [this](int type, int frame) { onRenderFinished(type, frame); });
    e->audioLevelUpdated.add(owner, [this](int type, int) { onLevelsFinished(type); });
    // Clears the meter when play state type 3 stops, so that the last levels do not stay on
    // display. Starts and other types are ignored.
    e->playStateChanged.add(owner, [this](int type, bool playing) {
        if (type != 3 || playing) return;
        levelMeter_->clear();
        levelMeter_->repaint();
    });
}

// Splits the window into the picture, a meter column at the right and a strip at the bottom for
// the player bar. With the fallback sizes 16 and 28 the picture gets (0, 0, -16, -28) and the
// meter (-16, 0, 0, -28). Without the meter the picture's right inset becomes 0. If there is no
// render service, the meter is shown.
void PreviewEditComponent::layoutChildren() {
    Render::RenderService* render = renderService();
    const bool meter = !render || render->player.visibleLevelMeter;
    const int32_t ph = playerControlHeight_, lw = levelMeterWidth_;
    if (meter) {
        picture_->setLayoutSpec(0, 0, -lw, -ph);
        levelMeter_->setLayoutSpec(-lw, 0, 0, -ph);
    } else {
        picture_->setLayoutSpec(0, 0, 0, -ph);
        levelMeter_->setLayoutSpec(-1, -1, -1, -1);
    }
    // The handlers that deliver levels test this flag, so a meter that is switched off is neither
    // filled nor repainted.
    levelMeter_->visible = meter;
    container_.updateChildLayout();
}

// The switch is kept in the player, not in this window. layoutChildren reads it back from there,
// so it has to be set before the layout; without a render service the call changes nothing.
void PreviewEditComponent::setVisibleLevelMeter(bool visible) {
    System::Log::info("Component::PreviewEditComponent::setVisibleLevelMeter", "set visible level meter enable=%d",
                      int(visible));
    if (Render::RenderService* render = renderService()) render->player.visibleLevelMeter = visible ? 1 : 0;
    layoutChildren();
    procPaint();
}

// ---- requests and their callbacks

double PreviewEditComponent::FrameTrace::now() {
    // Milliseconds of a steady clock with no fixed starting point: only differences between two
    // readings mean anything.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Asks for the picture and the levels of one frame. Nothing is queued while the window is hidden
// or a service or the scene is missing, so setVisible has to ask again when the window appears.
void PreviewEditComponent::requestRender(int32_t frame) {
    Edit::EditService* edit = editService();
    Render::RenderService* render = renderService();
    if (isHidden() || !edit || !edit->currentScene || !render) return;
    const Edit::Scene& scene = *edit->currentScene;
    // The frame is read back at the size the picture shows it, unless the histogram counts it;
    // so are the frames of edit playback.
    const PreviewControl::ShownArea area = histogramShown() ? PreviewControl::ShownArea{} : picture_->shownArea();
    // Set before the playback test below, so a resize, a new zoom or an opened histogram also
    // reaches the frames of a running playback. The area is captured by value, which leaves the
    // callback independent of the control.
    render->player.setShownSize(Render::RenderTaskType::PlayEdit, [area](uint32_t width, uint32_t height) {
        const PreviewControl::PixelSize shown = PreviewControl::shownSize(width, height, area);
        return std::pair{shown.width, shown.height};
    });
    // While edit playback runs, the player supplies the pictures and a separate preview frame
    // would compete with them.
    if (scene.playing && scene.playMode == int32_t(Render::RenderTaskType::PlayEdit)) return;
    // The number and the area are copied into the callback. The worker can then say which request
    // it answered and shrink to the size wanted at that time, without reading controls that may
    // change meanwhile.
    ++videoRequests_;
    trace_.requested = FrameTrace::now();
    render->videoWorker.requestRenderingFrame(
        Render::RenderTaskType::EditPreview, scene.id, frame,
        [this, request = videoRequests_, area](int32_t f, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors) {
            onVideoFrame(f, request, area, buffer, anchors);
        });
    // In this mode no levels are measured for a still frame; onLevelsFinished tests the same flag
    // for messages already on their way.
    if (render->player.levelMeterOnlyPlayback) return;
    ++audioRequests_;
    render->audioWorker.requestAudio(Render::RenderTaskType::EditPreview, scene.id, frame,
                                     [this](int32_t f, Media::AudioBuffer& buffer) { onAudioFrame(f, buffer); });
}

// A histogram that exists but is hidden does not count. A true result also means the instance is
// there, which onRenderFinished relies on when it uses the pointer unchecked.
bool PreviewEditComponent::histogramShown() {
    auto* histogram = System::Singleton<HistogramComponent>::instance();
    return histogram && !histogram->isHidden();
}

void PreviewEditComponent::onVideoFrame(int32_t frame, int32_t request, const PreviewControl::ShownArea& area,
                                        Media::RenderBuffer& buffer, Anchor::AnchorList& anchors) {
    // On the render worker, under the shared model lock of the frame.
    trace_.rendered = FrameTrace::now();
    ++renderedFrames_;
    Render::RenderService* render = renderService();
    Edit::EditService* edit = editService();
    if (render && render->videoWorker.gridXY && edit && edit->currentScene)
        addGridAnchors(*edit->currentScene, buffer.width, buffer.height, anchors);
    // The shrunk size can be worked out only here, where the real buffer size is known. A result
    // of 0 x 0 stands for a frame kept whole.
    const PreviewControl::PixelSize shown = PreviewControl::shownSize(buffer.width, buffer.height, area);
    captured_.captureFrame(buffer, shown.width, shown.height);
    // Set once the pixels are in: a message of an earlier frame that finds this number takes them.
    renderedRequest_ = request;
    trace_.captured = FrameTrace::now();
    {
        // Swapping the items instead of copying them keeps the lock short, and grid lines added
        // above travel with the frame's own anchors. The flag marks the list as new for the
        // receiver.
        std::lock_guard lock(anchors_.mutex);
        anchors_.list.clear();
        anchors_.list.items.swap(anchors.items);
        anchors_.arrived = true;
    }
    // Posted last, when the pixels, the request number and the anchors have all been stored.
    Event::EventService::postCommand(Event::EventService::kCommandEditVideo, frame);
}

// Measures peak and RMS per channel and converts both to decibels. Samples 0.6 and -0.8 give a
// peak of 0.8 and an RMS of sqrt((0.36 + 0.64) / 2), about 0.707. A buffer without channels counts
// as silence, with both values taken from 0.
void PreviewEditComponent::measureLevels(const Media::AudioBuffer& buffer, Render::LevelMeterFrame& levels) {
    auto measure = [&](int channel, float (&out)[4]) {
        const float* samples = buffer.channels > 0 ? buffer.getChannelData(channel) : nullptr;
        float peak = 0;
        double sum = 0;
        for (int32_t i = 0; samples && i < buffer.sampleNum; ++i) {
            // The largest absolute sample: a block of negative samples is not silence.
            peak = std::max(peak, std::fabs(samples[i]));
            // Summed in double, because small squares added to a large float total would be
            // rounded away.
            sum += double(samples[i]) * samples[i];
        }
        const float rms = sum > 0 ? float(std::sqrt(sum / std::max(buffer.sampleNum, 1))) : 0.0f;
        const float p = Render::LevelMeter::decibel(peak), r = Render::LevelMeter::decibel(rms);
        out[0] = p, out[1] = r, out[2] = p, out[3] = r;
    };
    measure(0, levels.channel[0]);
    // A mono buffer has its only channel measured again for the second side, so both bars show the
    // same level.
    measure(buffer.channels > 1 ? 1 : 0, levels.channel[1]);
}

// Runs as the audio request's callback. The measuring is done on a local, so the mutex shared with
// onLevelsFinished is held only for the copy.
void PreviewEditComponent::onAudioFrame(int32_t frame, Media::AudioBuffer& buffer) {
    Render::LevelMeterFrame measured;
    measureLevels(buffer, measured);
    {
        std::lock_guard lock(levelMutex_);
        // Two channels of four values lie one after another in the array, which makes 8 floats.
        std::copy(&measured.channel[0][0], &measured.channel[0][0] + 8, &levels_.channel[0][0]);
    }
    Event::EventService::postCommand(Event::EventService::kCommandEditAudio, frame);
}

// Serves two kinds of message: a finished preview frame, shown once by its request number, and a
// playback frame, taken from the player's front capture.
void PreviewEditComponent::onRenderFinished(int32_t type, int32_t) {
    if (isHidden()) return;
    if (type == int32_t(Render::RenderTaskType::EditPreview)) {
        // Frames that finished while this thread was busy each post a message, but the capture
        // holds only the latest: the first message shows it, the later ones find it shown.
        const int32_t ready = renderedRequest_;
        if (ready == shownRequest_) return;
        trace_.arrived = FrameTrace::now();
        picture_->setFrame(captured_, anchors_);
        trace_.shown = FrameTrace::now();
        shownRequest_ = ready;
        if (!histogramShown()) return;
        bool shrunk;
        {
            // The worker writes the capture under this mutex. The lock ends with the block because
            // updateHistogram is handed the same mutex, and a std::mutex must not be locked twice
            // by one thread.
            std::lock_guard lock(captured_.mutex);
            shrunk = captured_.shrunk();
        }
        // A histogram shown after the frame was asked for waits for the whole frame.
        if (shrunk)
            requestRender(cursorFrame());
        else
            System::Singleton<HistogramComponent>::instance()->updateHistogram(captured_.image, &captured_.mutex);
        return;
    }
    Edit::EditService* edit = editService();
    Render::RenderService* render = renderService();
    // A playback message that arrives after playing has stopped is dropped, so it cannot replace
    // the still picture of the cursor frame.
    if (type != int32_t(Render::RenderTaskType::PlayEdit) || !render || !edit || !edit->currentScene->playing) return;
    // Playback frames come without anchors, hence setFrameOnly. With no front capture the old
    // picture stays, but the player bar and the meter are still brought up to date.
    if (Media::FrameCapture* front = render->player.frontCapture()) picture_->setFrameOnly(*front);
    player_->refresh();
    if (levelMeter_->visible) {
        levelMeter_->levels = render->player.updateLevelMeter();
        levelMeter_->repaint();
    }
}

// Takes over the levels onAudioFrame stored. They are copied under the mutex and painted after it
// is released, so painting never holds up the audio worker. Only type 1 is accepted.
void PreviewEditComponent::onLevelsFinished(int32_t type) {
    Render::RenderService* render = renderService();
    if (isHidden() || type != 1 || (render && render->player.levelMeterOnlyPlayback) || !levelMeter_->visible) return;
    {
        std::lock_guard lock(levelMutex_);
        levelMeter_->levels = levels_;
    }
    levelMeter_->repaint();
}

// Adds the grid as anchor lines in view coordinates, where x runs from -1 at the left to 1 at the
// right and y from 1 at the top to -1 at the bottom. Pixel distances are divided by half the
// picture's size, so an empty picture is turned away first.
void PreviewEditComponent::addGridAnchors(const Edit::Scene& scene, uint32_t width, uint32_t height,
                                          Anchor::AnchorList& anchors) {
    const float halfW = float(width) / 2, halfH = float(height) / 2;
    if (halfW <= 0 || halfH <= 0) return;
    auto line = [&](float x0, float y0, float x1, float y1) {
        Anchor::AnchorItem item(Anchor::kGridLine, Anchor::kSnapGuide, nullptr, nullptr, 0);
        // Both ends serve twice: as the points of the line and as its snap points.
        item.points = {{x0, y0, 0, 1}, {x1, y1, 0, 1}};
        item.snapPoints = {{x0, y0}, {x1, y1}};
        anchors.items.push_back(std::move(item));
    };
    // Regular lines spread from the centre to both sides, with the centre line added once. At a
    // width of 1920 and a step of 100, k runs from 0 to 9 (900 / 960 = 0.94) and stops at 10
    // (1.04), giving 19 lines. The minimum of 8 also keeps out a step of 0, with which the loop
    // would never end.
    if (scene.gridWidth >= 8)
        for (int32_t k = 0; float(k) * float(scene.gridWidth) / halfW <= 1.0f; ++k) {
            const float e = float(k) * float(scene.gridWidth) / halfW;
            line(e, 1, e, -1);
            if (k > 0) line(-e, 1, -e, -1);
        }
    // The same spread for horizontal lines, measured against half the height.
    if (scene.gridHeight >= 8)
        for (int32_t k = 0; float(k) * float(scene.gridHeight) / halfH <= 1.0f; ++k) {
            const float g = float(k) * float(scene.gridHeight) / halfH;
            line(1, g, -1, g);
            if (k > 0) line(1, -g, -1, -g);
        }
    // Single lines count from the left edge when v >= 0 and from the right edge when negative. At
    // a width of 1920, 480 gives 480 / 960 - 1 = -0.5 and -480 gives 0.5. Positions outside the
    // picture are left out.
    for (int32_t v : scene.gridX) {
        const float x = v >= 0 ? float(v) / halfW - 1 : float(v) / halfW + 1;
        if (x >= -1 && x <= 1) line(x, 1, x, -1);
    }
    // Measured from the top edge (v >= 0) or the bottom edge, where view y runs from +1 down.
    for (int32_t v : scene.gridY) {
        // At a height of 1080, 270 gives 1 - 0.5 = 0.5 and -270 gives -1 + 0.5 = -0.5, each 270
        // pixels inside its edge.
        const float y = v >= 0 ? 1 - float(v) / halfH : -1 - float(v) / halfH;
        if (y >= -1 && y <= 1) line(1, y, -1, y);
    }
}

// ---- the window

void PreviewEditComponent::procPaint() {
    if (isHidden()) return;
    // The children paint inside this one drawing scope; when it cannot be opened, the whole paint
    // is skipped.
    Media::RenderTarget::Scope scope(drawing());
    if (!scope) return;
    for (Window::WindowControl* child : container_.children) child->procPaint();
}

void PreviewEditComponent::procMove() { layoutChildren(); }

// The base class goes first, because requestRender tests isHidden. Showing the window then fetches
// the cursor frame, which may have changed while requests were being dropped; hiding it queues
// nothing.
void PreviewEditComponent::setVisible(bool visible) {
    WindowClient::setVisible(visible);
    layoutChildren();
    requestRender(cursorFrame());
}

Window::WindowClient* PreviewEditComponent::recreateClient() {
    config_.save();  // the new one starts from the settings this one holds
    // This replaces the very object the method runs in, so afterwards only the static instance()
    // and a local are used, no members.
    System::Singleton<PreviewEditComponent>::recreateInstance();
    PreviewEditComponent* next = instance();
    if (next) next->setVisible(true);
    return next;
}

// Only the sign of delta counts, so each message is one step. Turning the wheel forward goes up
// one zoom step with Ctrl held, and one frame back without it.
void PreviewEditComponent::procMouseWheel(int32_t, int32_t, int32_t delta) {
    if (ctrlHeld()) {
        picture_->stepZoom(delta > 0 ? 1 : -1);
        return;
    }
    if (Edit::EditService* edit = editService()) edit->setCursorFrame(cursorFrame() + (delta > 0 ? -1 : 1));
}


// ---- dropped files

namespace {

// Applies to a single file only; a language file dropped together with others goes on to the later
// tests.
bool isLanguageDrop(const std::vector<std::wstring>& files) {
    return files.size() == 1 && System::FileName::getExtension(files[0]) == L"kvl2";
}

// Plug-in, script and package files only: the drop installs them.
bool isInstallDrop(const std::vector<std::wstring>& files) {
    // An empty list would pass all_of, so callers turn that away first. The name is what follows
    // the last backslash; without one, rfind gives npos, which plus 1 wraps to 0 and keeps the
    // whole string.
    return std::all_of(files.begin(), files.end(), [](const std::wstring& path) {
        return Plugin::ModuleService::getInstallFileType(path.substr(path.rfind(L'\\') + 1)) != 0;
    });
}

bool canBecomeObject(const std::wstring& path) {
    auto* effects = System::Singleton<Effect::EffectService>::instance();
    return effects && effects->isInputFile(path);
}

}  // namespace

// Tests the kinds in the same order as procFileDrop, so the text shown matches what the drop will
// do. Past the language and install cases only the first file decides.
bool PreviewEditComponent::procFileDragOver(int32_t, int32_t, Window::DropRecord& record) {
    const auto& files = record.files;
    if (files.empty()) return false;
    if (isLanguageDrop(files)) {
        showBelowCursor(L"言語ファイルを設定");
        return true;
    }
    if (isInstallDrop(files)) {
        showBelowCursor(L"プラグイン・スクリプトのインストール");
        return true;
    }
    const std::wstring ext = System::FileName::getExtension(files.front());
    if (ext == L"kvp2") {
        showBelowCursor(L"プロジェクトを開く");
        return true;
    }
    if (ext == L"object" || canBecomeObject(files.front())) {
        showBelowCursor(L"レイヤーに追加");
        return true;
    }
    return false;
}

void PreviewEditComponent::procFileDragLeave() { Window::ToolTips::hide(); }

// Finds the first layer, from the topmost displayed one down, with no object at the frame. Both
// ends of an object belong to it: one from 10 to 50 still blocks frame 50. A layer number past the
// last counts as free, which ends the loop. The edit service and its current scene must exist.
int32_t PreviewEditComponent::findDropLayer(int32_t frame) const {
    const Edit::Scene& scene = *editService()->currentScene;
    int32_t layer = std::max(0, scene.displayLayer);
    for (;; ++layer) {
        if (layer >= scene.layerCount()) return layer;
        const auto& list = scene.getLayerObjectList(layer);
        const bool taken = std::any_of(list.objects.begin(), list.objects.end(),
                                       [&](const auto& o) { return o->start <= frame && frame <= o->end; });
        if (!taken) return layer;
    }
}

// Handles the whole drop by its kind: language file, installation, project, or objects placed at
// the cursor frame. The first three return before the scene is touched here.
bool PreviewEditComponent::procFileDrop(int32_t, int32_t, Window::DropRecord& record) {
    Window::ToolTips::hide();
    const auto& files = record.files;
    Edit::EditService* edit = editService();
    if (files.empty() || !edit) return false;
    if (isLanguageDrop(files)) {
        if (auto* translate = System::Singleton<Translate::TranslateService>::instance())
            translate->registerLanguageFile(files[0]);
        return true;
    }
    if (isInstallDrop(files)) {
        // Each file is confirmed; anything accepted is copied at shut-down and the program restarts.
        if (auto* modules = System::Singleton<Plugin::ModuleService>::instance()) modules->requestInstallPluginScriptFile(files);
        return true;
    }
    if (System::FileName::getExtension(files.front()) == L"kvp2") return edit->loadProject(files.front(), true, true, false);
    const Edit::Scene& scene = *edit->currentScene;
    bool empty = true;
    for (int32_t i = 0; i < scene.layerCount() && empty; ++i) empty = scene.getLayerObjectList(i).objects.empty();
    // The scene is adapted to the file only when the setting is on, no layer holds an object and
    // exactly one file was dropped. It has to happen before the object is created, as the scene is
    // no longer empty afterwards.
    if (edit->settings().adjustSceneByDropFile && empty && files.size() == 1)
        edit->updateSceneSetting(files.front());
    const int32_t frame = cursorFrame();
    // The search is made once, for the first file. The others take the following numbers: three
    // files starting at layer 4 go to 4, 5 and 6.
    int32_t layer = findDropLayer(frame);
    auto* effects = System::Singleton<Effect::EffectService>::instance();
    const bool separate = EditComponent::instance() && EditComponent::instance()->options.separateVideoAudio;
    for (const std::wstring& path : files) {
        if (System::FileName::getExtension(path) == L"object") {
            Edit::EditCommand::loadObjectAlias(path, layer++, frame);
            continue;
        }
        // The name is empty as well when the effect service is missing. The drop then ends with
        // the message, while objects made from earlier files stay.
        const std::wstring name = effects ? effects->getInputEffectName(path) : std::wstring();
        if (name.empty()) {
            Dialog::postError(L"このファイルには対応していません");
            return false;
        }
        Edit::EditCommand::ObjectPtr dropped;
        // The callback holds path and dropped by reference, so it has to run before createObject
        // returns. It keeps the new object for the audio separation below and passes the path to
        // the object's first effect as a file-drop event; an object without effects gets no event.
        Edit::EditCommand::createObject(name, layer++, frame,
                                        [&path, &dropped](const Edit::EditCommand::ObjectPtr& object,
                                                          Edit::UpdateSection& section) {
                                            dropped = object;
                                            if (object->effects.empty()) return;
                                            Effect::ItemEvent event;
                                            event.type = Effect::ItemEvent::kFileDropped;
                                            event.path = path;
                                            event.section = &section;
                                            event.object = object;
                                            event.effect = object->effects.front();
                                            object->effects.front()->onItemEvent(event);
                                        });
        // The dropped file's own object, whatever else is selected.
        if (separate) Edit::EditCommand::separateAudioObject(dropped);
    }
    return true;
}

}  // namespace Component
