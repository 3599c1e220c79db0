/*
 * Runs a window that shows one chosen scene at its own preview frame, with a strip of buttons, a
 * seek bar and a level meter around the picture. Nearly every frame change, from the seek bar, a
 * drag, the wheel or a linked edit cursor, goes through setCurrentFrame, which clamps the frame,
 * refreshes the strip and asks the render workers for picture and sound. The workers' callbacks
 * store the results in the window and post a command; the event handlers later pass them to the
 * controls. During scene playback that route is closed, and picture, strip and meter are fed from
 * the player instead. Choosing a scene takes two steps in order: setScene selects it, then
 * refreshScene shows it and rebuilds the list of linked objects.
 */
#include "ui/timeline/ScenePreviewComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "media/AudioBuffer.h"
#include "project/EditService.h"
#include "project/FrameLengthDialog.h"
#include "project/Layer.h"
#include "project/LayerObjectList.h"
#include "project/Object.h"
#include "project/Project.h"
#include "project/Scene.h"
#include "render/RenderService.h"
#include "ui/timeline/PlayerNavigateControl.h"
#include "ui/timeline/PreviewControl.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "ui/timeline/PreviewSmallControls.h"
#include "window/ButtonControl.h"
#include "window/TextControl.h"
#include "window/TrackBarControl.h"
#include "window/WindowMenu.h"
#include "window/WindowTitleControl.h"
#include "window/DefaultPlacement.h"

namespace Component {
namespace {

// The fallback is used both when there is no setting service and when the layout value can't be
// read as an integer, so callers always get a usable size.
int32_t styleInt(const char* key, int32_t fallback) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->layout().findValue(key).toIntOr(fallback) : fallback;
}

Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }
Render::RenderService* renderService() { return System::Singleton<Render::RenderService>::instance(); }

using Shape = Media::IconShape;
// The buttons keep pointers to these shapes and playback swaps those pointers, so the shapes must
// outlive every strip. The first list holds the corners of a triangle, the second rectangles as
// pairs of opposite corners: the left bar of kPause runs from x 0.28 to 0.43.
const Shape kPlay{{{0.3f, 0.2f}, {0.3f, 0.8f}, {0.8f, 0.5f}}, {}, {}};
const Shape kPause{{}, {{{0.28f, 0.22f}, {0.43f, 0.78f}}, {{0.57f, 0.22f}, {0.72f, 0.78f}}}, {}};
const Shape kStop{{}, {{{0.27f, 0.27f}, {0.73f, 0.73f}}}, {}};
const Shape kPreviousFrame{{{0.7f, 0.25f}, {0.7f, 0.75f}, {0.3f, 0.5f}}, {}, {}};
const Shape kNextFrame{{{0.3f, 0.25f}, {0.3f, 0.75f}, {0.7f, 0.5f}}, {}, {}};
// Three stacked frames: the list of scenes to choose from.
const Shape kScenes{{}, {{{0.2f, 0.2f}, {0.8f, 0.32f}}, {{0.2f, 0.44f}, {0.8f, 0.56f}}, {{0.2f, 0.68f}, {0.8f, 0.8f}}}, {}};

}  // namespace

// ---- the strip

SceneNavigateControl::SceneNavigateControl(ScenePreviewComponent& owner, Window::ControlContainer& container,
                                           int32_t H)
    : WindowControlRenderTarget(container, 0, -H, 0, H),
      owner_(owner),
      children_(container.owner, priority() + 1, visibleRect(), fullRect()) {
    acceptsContextMenu = true;
    inner_ = std::make_unique<Control::LayoutControl>(children_, 6, 0, -6, 0);
    counter_ = std::make_unique<TimeCounterControl>(*inner_, 0);
    // The counter sets its own width, so its right edge is measured here, relative to the inner
    // layout, and the seek bar starts 8 pixels after it.
    const int32_t counterRight = counter_->fullRect().x - inner_->fullRect().x + counter_->fullRect().w;
    seek_ = std::make_unique<Control::TrackBarControl>(*inner_, counterRight + 8, 66 - 7 * H);
    // Negative positions count from the right edge. With H = 28 the group runs from -124 to -42,
    // which is 82 pixels: four buttons 16 wide at a step of 22 (3 * 22 + 16). The seek bar ends at
    // -130, leaving a gap of 6. Adding a button means changing this start and the seek bar's end
    // together.
    buttons_ = std::make_unique<Control::LayoutControl>(*inner_, 72 - 7 * H, 6, 42 - 3 * H, -6);
    const int32_t bw = H - 12, step = H - 6;
    auto icon = [&](int32_t index, const Shape& shape, const wchar_t* tip) {
        auto b = std::make_unique<Control::IconButtonControl>(*buttons_, index * step, 0, bw, 0);
        b->icon = &shape;
        b->framed = true;
        b->toolTip = tip;
        return b;
    };
    play_ = icon(0, kPlay, L"プレビュー再生");
    stop_ = icon(1, kStop, L"プレビュー停止");
    previousFrame_ = std::make_unique<Control::RepeatClickButtonControl>(*buttons_, 2 * step, bw, &kPreviousFrame);
    previousFrame_->toolTip = L"前のフレームに移動";
    nextFrame_ = std::make_unique<Control::RepeatClickButtonControl>(*buttons_, 3 * step, bw, &kNextFrame);
    nextFrame_->toolTip = L"次のフレームに移動";
    // With H = 28 this group is 36 pixels wide and holds three buttons of 8 at 0, 14 and 28, so
    // the last one ends exactly at the right edge.
    right_ = std::make_unique<Control::LayoutControl>(*inner_, 48 - 3 * H, 10, 0, -10);
    volume_ = std::make_unique<VolulmeButtonControl>(*right_, H - 20);
    volume_->toolTip = L"プレビュー再生の音量を変更";
    zoom_ = std::make_unique<ZoomButtonControl>(owner_.picture(), *right_, H - 14, H - 20);
    zoom_->toolTip = L"プレビュー表示の拡大率を変更";
    sceneButton_ = std::make_unique<Control::IconButtonControl>(*right_, 2 * H - 28, 0, H - 20, 0);
    sceneButton_->icon = &kScenes;
    sceneButton_->toolTip = L"シーンを選択";
    sceneButton_->clickFunction = [this](Control::ButtonControl&) { owner_.showSceneMenu(); };
    // Reads the frame at click time, not now. The click handlers copy this lambda because it is a
    // local of the constructor. They may ask for frame -1 or one past the end, since
    // setCurrentFrame clamps.
    auto frame = [this] { return owner_.scene() ? owner_.scene()->previewFrame : 0; };
    seek_->positionFunction = [this](Control::TrackBarControl&, int v) { owner_.setCurrentFrame(v); };
    previousFrame_->clickFunction = [this, frame](Control::ButtonControl&) { owner_.setCurrentFrame(frame() - 1); };
    nextFrame_->clickFunction = [this, frame](Control::ButtonControl&) { owner_.setCurrentFrame(frame() + 1); };
    play_->clickFunction = [this](Control::ButtonControl&) { owner_.togglePlayback(); };
    stop_->clickFunction = [](Control::ButtonControl&) {
        if (Render::RenderService* render = renderService()) render->player.stop(true);
    };
    // Seconds are frame * scale / rate: frame 300 at rate 30000 and scale 1001 gives 10.01. The
    // rate is raised to at least 1 so that a zero rate doesn't divide by zero.
    counter_->timeSource = [this] {
        const Edit::Scene* s = owner_.scene();
        if (!s) return 0.0;
        return double(owner_.shownFrame()) * double(s->videoScale) / double(std::max(1, s->videoRate));
    };
    if (Event::EventService* e = eventService())
        e->playStateChanged.add(eventOwner(), [this](int type, bool playing) {
            // The button follows the player's state events rather than its own clicks, so it also
            // changes when playback starts or ends by another route.
            if (type != 4) return;
            play_->icon = playing ? &kPause : &kPlay;
            play_->toolTip = playing ? L"プレビュー一時停止" : L"プレビュー再生";
            play_->repaint();
        });
}

// The event handler uses play_, so it is removed before the buttons go. Controls are then
// destroyed before the layout they sit in, with inner_ last, and the child list is emptied at the
// end.
SceneNavigateControl::~SceneNavigateControl() {
    if (Event::EventService* e = eventService()) e->removeHandlers(eventOwner());
    sceneButton_.reset(), zoom_.reset(), volume_.reset(), right_.reset();
    nextFrame_.reset(), previousFrame_.reset(), stop_.reset(), play_.reset();
    buttons_.reset(), seek_.reset(), counter_.reset(), inner_.reset();
    children_.children.clear();
}

// Called for every frame change and during playback, so it returns at once when neither the shown
// frame nor the scene's last frame differs from the previous call. Both remembered values start at
// -2, which no clamped frame equals, so the first call goes through.
void SceneNavigateControl::refresh() {
    const Edit::Scene* s = owner_.scene();
    const int32_t L = s ? s->lastFrame : 0;
    const int32_t P = owner_.shownFrame();
    if (P == shownFrame_ && L == shownLast_) return;
    shownFrame_ = P, shownLast_ = L;
    seek_->setRange(0, L);
    // During playback the frame comes from the edited scene, which may be longer than this one, so
    // it is limited to the range just set.
    seek_->setCurrent(std::clamp(P, seek_->minimum, seek_->maximum));
    DrawScope scope(*this);
    seek_->repaint();
    counter_->repaint();
    const int32_t preview = s ? s->previewFrame : 0;
    // The buttons step the preview frame, so their state depends on it and not on the playback
    // frame: previous is off at frame 0, next at the last frame. A button is repainted only when
    // its state changes.
    for (auto [button, on] : {std::pair{previousFrame_.get(), preview != 0}, {nextFrame_.get(), preview != L}})
        if (button->enabled != on) {
            button->enabled = on;
            button->repaint();
        }
}

// The shared playback items are bound to scene playback here, and their go-to-time entry calls
// back into this strip.
void SceneNavigateControl::buildMenu(Window::PopupMenu& menu) {
    addPlaybackMenuItems(menu, Render::RenderTaskType::PlayScene, [this] { moveToTime(); });
}

void SceneNavigateControl::procContextMenu(int32_t, int32_t) {
    Window::PopupMenu menu;
    buildMenu(menu);
    menu.show();
}

// The dialog gets the scene's rate and scale so it can convert between time and frames. Its result
// goes through setCurrentFrame, so a time past the end lands on the last frame.
void SceneNavigateControl::moveToTime() {
    const Edit::Scene* s = owner_.scene();
    if (!s) return;
    Dialog::FrameLengthDialog dialog;
    dialog.frames = s->previewFrame;
    dialog.videoRate = s->videoRate;
    dialog.videoScale = s->videoScale;
    if (dialog.show(L"指定時間に移動")) owner_.setCurrentFrame(dialog.frames);
}

void SceneNavigateControl::procPaint() {
    if (!visible || fullRect().w <= 0 || fullRect().h <= 0) return;
    DrawScope scope(*this);
    if (!scope) return;
    // The background covers the whole strip, so it has to be filled before the children paint.
    fillArea(brush("Background"));
    for (Window::WindowControl* child : children_.children) child->procPaint();
}

void SceneNavigateControl::procMove() { children_.updateChildLayout(); }

// ---- the window

ScenePreviewComponent::ScenePreviewComponent()
    : WindowClientRenderTarget(L"シーン再生", "scene.preview", Window::defaultLayout(System::Table::ToolWindow::Other), 1),
      container_(this, 100, rect(), rect()) {
    acceptsWheel = true;
    acceptsRightButton = true;
    // Each entry ties a key to a member and gives its default. All of them are added before
    // loadUser, and the same entries are written by config_.save().
    config_.add("DisplayZoom", &displayZoom, 0)
        .add("LinkCursorFrame", &linkCursorFrame, 1)
        .add("LinkSceneFrame", &linkSceneFrame, 1);
    config_.loadUser();
    playerControlHeight_ = styleInt("PlayerControlHeight", 28);
    levelMeterWidth_ = styleInt("LevelMeterWidth", 16);
    titleHeight_ = styleInt("ListItemHeight", 20);
    const int32_t ph = playerControlHeight_, lw = levelMeterWidth_, th = titleHeight_;
    area_ = std::make_unique<Control::LayoutControl>(container_, 0, 0, 0, th);
    title_ = std::make_unique<WindowTitleControl>(*area_, 0, th, L"シーン再生", nullptr, false);
    title_->addCloseButton(*this);
    title_->clickFunction = [this](WindowTitleControl&) { showSceneMenu(); };
    picture_ = std::make_unique<PreviewControl>(displayZoom, container_, th, -lw, -ph);
    levelMeter_ = std::make_unique<LevelMeterControl>(container_, -lw, th, -ph);
    player_ = std::make_unique<SceneNavigateControl>(*this, container_, ph);
    // The window takes the mouse over the picture itself: no anchors here.
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance()) {
        mouse->removeWindowMouse(&picture_->video());
        mouse->removeWindowMouse(&picture_->area());
        mouse->removeWindowMouse(picture_.get());
    }
    // The handlers and the layout dereference the picture, meter and strip, so both calls must
    // come after those controls exist.
    registerEvents();
    layoutChildren();
    // This only selects the project's stored preview scene. No picture is requested until
    // refreshScene runs, which setVisible does.
    if (Edit::EditService* edit = editService()) setScene(edit->project.previewSceneId);
    Render::setPreviewPlaybackTarget(this);
}

ScenePreviewComponent::~ScenePreviewComponent() {
    // A recreated window may already have registered itself as the target, so the entry is cleared
    // only if it still names this one.
    if (Render::previewPlaybackTarget() == this) Render::setPreviewPlaybackTarget(nullptr);
    if (Event::EventService* e = eventService()) e->removeHandlers(eventOwner());
    // Pending render callbacks capture this window and write into its members, so they are
    // cancelled and waited for before anything is destroyed.
    if (Render::RenderService* render = renderService()) render->cancelAndWait(Render::RenderTaskType::ScenePreview);
    // The strip goes before the picture because its zoom button holds a reference to the picture.
    player_.reset();
    levelMeter_.reset();
    picture_.reset();
    title_.reset();
    area_.reset();
    config_.save();
}

ScenePreviewComponent* ScenePreviewComponent::instance() { return System::Singleton<ScenePreviewComponent>::instance(); }

// True only for playback of a scene preview; the player running in another mode doesn't count.
bool ScenePreviewComponent::scenePlaying() const {
    Render::RenderService* render = renderService();
    return render && render->player.isPlaying() && render->player.mode() == Render::RenderTaskType::PlayScene;
}

int32_t ScenePreviewComponent::shownFrame() const {
    if (!scene_) return 0;
    // The player keeps the playback frame in the edited scene, whichever scene it plays.
    Edit::EditService* edit = editService();
    if (scenePlaying() && edit && edit->currentScene) return edit->currentScene->playFrame;
    return scene_->previewFrame;
}

void ScenePreviewComponent::registerEvents() {
    Event::EventService* e = eventService();
    if (!e) return;
    const void* owner = eventOwner();
    // The cursor is followed directly when this window shows the edited scene and that link is on.
    // Otherwise the second link looks for an object that uses the edited scene, and the preview
    // frame stays put when none matches (-1).
    e->cursorFrameChanged.add(owner, [this](int frame) {
        Edit::EditService* edit = editService();
        if (isHidden() || !edit || !scene_) return;
        if (linkCursorFrame && edit->currentScene == scene_) {
            setCurrentFrame(frame);
        } else if (linkSceneFrame) {
            if (const int32_t linked = findLinkedFrame(); linked != -1) setCurrentFrame(linked);
        }
    });
    // Asking for the unchanged frame is enough to redraw after an edit, because setCurrentFrame
    // sends its requests even when the frame is the same.
    e->objectChanged.add(owner, [this](std::shared_ptr<Edit::Object>) {
        if (scene_) setCurrentFrame(scene_->previewFrame);
    });
    e->sceneChanged.add(owner, [this](int) { refreshScene(); });
    e->frameUpdated.add(owner, [this](int type, int) { onRenderFinished(type); });
    e->audioLevelUpdated.add(owner, [this](int type, int) {
        Render::RenderService* render = renderService();
        if (isHidden() || type != 2 || (render && render->player.levelMeterOnlyPlayback) || !levelMeter_->visible) return;
        {
            // The audio callback writes levels_ under the same lock. It is held just for the copy,
            // and the repaint happens after its release.
            std::lock_guard lock(levelMutex_);
            levelMeter_->levels = levels_;
        }
        levelMeter_->repaint();
    });
    e->playStateChanged.add(owner, [this](int type, bool playing) {
        if (type != 4 || playing) return;
        // Once playback has ended no more levels arrive from it, so the last ones are cleared
        // instead of staying on the bars.
        levelMeter_->clear();
        levelMeter_->repaint();
    });
}

// A preview frame comes from captured_, filled by the request callback. A playback frame is taken
// from the player's front capture, and when there is none the picture keeps what it shows.
// Playback events that arrive after scene playback has ended are dropped.
void ScenePreviewComponent::onRenderFinished(int32_t type) {
    if (isHidden()) return;
    if (type == int32_t(Render::RenderTaskType::ScenePreview)) {
        picture_->setFrameOnly(captured_);
        return;
    }
    Render::RenderService* render = renderService();
    if (type != int32_t(Render::RenderTaskType::PlayScene) || !render || !scenePlaying()) return;
    if (Media::FrameCapture* front = render->player.frontCapture()) picture_->setFrameOnly(*front);
    player_->refresh();
    if (levelMeter_->visible) {
        levelMeter_->levels = render->player.updateLevelMeter();
        levelMeter_->repaint();
    }
}

// The strip's position is fixed by its constructor, so only the picture and meter are placed here.
// With a meter width of 16 the picture stops 16 pixels before the right edge, and without the
// meter it takes the full width. The meter's visible flag is set too, because the level handlers
// test it before they repaint.
void ScenePreviewComponent::layoutChildren() {
    Render::RenderService* render = renderService();
    const bool meter = !render || render->player.visibleLevelMeterScene;
    const int32_t ph = playerControlHeight_, lw = levelMeterWidth_, th = titleHeight_;
    if (meter) {
        picture_->setLayoutSpec(0, th, -lw, -ph);
        levelMeter_->setLayoutSpec(-lw, th, 0, -ph);
    } else {
        picture_->setLayoutSpec(0, th, 0, -ph);
        levelMeter_->setLayoutSpec(-1, -1, -1, -1);
    }
    levelMeter_->visible = meter;
    container_.updateChildLayout();
}

void ScenePreviewComponent::setVisibleLevelMeterScene(bool visible) {
    System::Log::info("Component::ScenePreviewComponent::setVisibleLevelMeterScene", "set visible level meter enable=%d",
                      int(visible));
    // The player holds this setting and layoutChildren reads it back from there, so it must be
    // stored before the new layout.
    if (Render::RenderService* render = renderService()) render->player.visibleLevelMeterScene = visible ? 1 : 0;
    layoutChildren();
    procPaint();
}

// Only selects: title, picture and linked objects stay as they were until refreshScene is called.
// An unknown id, such as that of a deleted scene, falls back to scene 0 and resets the stored id
// as well. scene_ may end up null, which the other methods check for.
void ScenePreviewComponent::setScene(int32_t id) {
    Edit::EditService* edit = editService();
    if (!edit) return;
    std::shared_ptr<Edit::Scene> found = edit->project.findScene(id);
    if (!found) {
        edit->project.previewSceneId = 0;
        scene_ = edit->project.findScene(0);
        return;
    }
    if (found != scene_) {
        edit->project.previewSceneId = id;
        scene_ = std::move(found);
    }
}

void ScenePreviewComponent::refreshScene() {
    Edit::EditService* edit = editService();
    if (isHidden() || !edit) return;
    // setCurrentFrame ignores calls during scene playback, so playback is stopped first or the new
    // scene's frame would not be requested. scenePlaying() being true implies that the render
    // service exists.
    if (scenePlaying()) renderService()->player.stop(false);
    // The id is looked up again because the change that led here may have removed or replaced the
    // scene.
    setScene(edit->project.previewSceneId);
    if (!scene_) return;
    title_->setTitle(scene_->name);
    title_->repaint();
    setCurrentFrame(scene_->previewFrame);
    // The list depends on both the previewed and the edited scene, so it is rebuilt from scratch.
    // With the link off or no edited scene it stays empty, and findLinkedFrame then returns -1.
    linked_.clear();
    if (!linkSceneFrame || !edit->currentScene) return;
    const Edit::Scene* edited = edit->currentScene.get();
    for (int32_t layer = 0; layer < scene_->layerCount(); ++layer)
        for (const auto& object : scene_->getLayerObjectList(layer).objects)
            for (const auto& effect : object->effects)
                if (effect->hasReferenceScene(edited)) linked_.push_back(object);
}

void ScenePreviewComponent::setCurrentFrame(int32_t frame) {
    Render::RenderService* render = renderService();
    if (isHidden() || !scene_ || !render || scenePlaying()) return;
    // The inner max keeps the upper bound from falling below 0, which std::clamp doesn't allow.
    // With a last frame of 99, a request for 120 gives 99 and one for -1 gives 0.
    scene_->previewFrame = std::clamp(frame, 0, std::max(scene_->lastFrame, 0));
    player_->refresh();
    ++videoRequests_;
    // The callback just stores the picture and posts a command; onRenderFinished hands it to the
    // picture control later. It captures this, which is why the destructor waits for these
    // requests.
    render->videoWorker.requestRenderingFrame(
        Render::RenderTaskType::ScenePreview, scene_->id, scene_->previewFrame,
        [this](int32_t f, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            captured_.captureFrame(buffer);
            Event::EventService::postCommand(Event::EventService::kCommandSceneVideo, f);
        });
    // In this mode the meter shows playback levels alone, so no sound is requested for a still
    // frame. The audioLevelUpdated handler makes the same test.
    if (render->player.levelMeterOnlyPlayback) return;
    render->audioWorker.requestAudio(Render::RenderTaskType::ScenePreview, scene_->id, scene_->previewFrame,
                                     [this](int32_t f, Media::AudioBuffer& buffer) {
                                         // The levels are measured into a local so that the lock
                                         // is needed only while they are copied.
                                         Render::LevelMeterFrame measured;
                                         PreviewEditComponent::measureLevels(buffer, measured);
                                         {
                                             std::lock_guard lock(levelMutex_);
                                             // Two channels of four values each are copied as one
                                             // run of 8 floats.
                                             std::copy(&measured.channel[0][0], &measured.channel[0][0] + 8,
                                                       &levels_.channel[0][0]);
                                         }
                                         Event::EventService::postCommand(Event::EventService::kCommandSceneAudio, f);
                                     });
}

// Each listed object's effects are asked for the time at which they show the edited scene's cursor
// frame. That time is turned into a frame of the previewed scene, and the candidate nearest the
// current preview frame wins. On equal distance the one found first stays: with the preview at
// 100, a 90 found before a 110 is kept.
int32_t ScenePreviewComponent::findLinkedFrame() const {
    Edit::EditService* edit = editService();
    if (!edit || !scene_ || !edit->currentScene) return -1;
    const Edit::Scene* edited = edit->currentScene.get();
    int32_t best = -1;
    for (const auto& object : linked_) {
        // The layer number is used as an index just below, so -1 has to be skipped first.
        if (object->layer == -1) continue;
        const auto& record = scene_->getLayerObjectList(object->layer);
        if (record.layer && record.layer->hide) continue;
        // The object's length in seconds, counting both end frames: start 100 and end 199 at rate
        // 30, scale 1 gives 100 / 30, about 3.33.
        const double length = double(object->end - object->start + 1) * scene_->videoScale / std::max(1, scene_->videoRate);
        for (const auto& effect : object->effects) {
            if (effect->disable) {
                // A disabled filter is passed over and the search goes on, while any other
                // disabled effect ends the search in this object.
                if (effect->kind == Effect::kKindFilter) continue;
                break;
            }
            if (!effect->hasReferenceScene(edited)) continue;
            // The time goes in as the object's length and is replaced by the result, so it is set
            // anew for each effect.
            double t = length;
            if (!effect->getReferenceSceneTime(edited, edited->cursorFrame, t)) continue;
            // Converts seconds back to frames within the object: 1.5 s at rate 30, scale 1 is
            // frame 45, so an object starting at 100 gives 145. The small addend keeps a product
            // that rounding left just under 45 from being cut to 44.
            const int32_t b = int32_t(double(scene_->videoRate) * t / std::max(1, scene_->videoScale) + 0.000000001);
            // A time outside the object's own span is never shown by it, so it gives no candidate.
            if (b < 0 || b > object->end - object->start) continue;
            const int32_t candidate = object->start + b;
            if (best == -1 || std::abs(candidate - scene_->previewFrame) < std::abs(best - scene_->previewFrame))
                best = candidate;
        }
    }
    return best;
}

void ScenePreviewComponent::togglePlayback() {
    Render::RenderService* render = renderService();
    if (isHidden() || !render) return;
    // Tests for playback of any kind, so a click while another mode is playing stops that playback
    // instead of starting this one.
    if (render->player.isPlaying()) render->player.stop(false);
    else render->player.play(Render::RenderTaskType::PlayScene, false);
}

void ScenePreviewComponent::showSceneMenu() {
    Edit::EditService* edit = editService();
    if (!edit) return;
    Window::PopupMenu menu;
    for (const auto& s : edit->project.getSortedSceneList()) {
        // The menu action keeps the id and not the scene, and setScene looks it up again when the
        // item is chosen.
        const int32_t id = s->id;
        const Window::MenuItem item = menu.insertItem(s->name, [this, id] {
            setScene(id);
            refreshScene();
        });
        if (s == scene_) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    }
    menu.show();
}

void ScenePreviewComponent::buildContextMenu(Window::PopupMenu& menu) {
    if (scene_) {
        auto toggle = [&](const wchar_t* text, int32_t& value) {
            // The reference is to the window's own member, so the action can still flip it after
            // this lambda has returned.
            const Window::MenuItem item = menu.insertItem(text, [&value] { value = value ? 0 : 1; });
            if (value) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
        };
        toggle(L"同じシーンのフレーム移動に連動", linkCursorFrame);
        toggle(L"参照シーンのフレーム移動に連動", linkSceneFrame);
        Render::RenderService* render = renderService();
        const bool meter = render && render->player.visibleLevelMeterScene;
        // The state is captured when the menu is built, so the item reverses what its check mark
        // showed.
        const Window::MenuItem item =
            menu.insertItem(L"音量レベルメーターの表示(シーン再生)", [this, meter] { setVisibleLevelMeterScene(!meter); });
        if (meter) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
        menu.insertSeparator();
        Window::MenuBase zoom(menu, L"拡大表示");
        picture_->addZoomMenuItems(zoom);
        menu.insertSeparator();
    }
    WindowClientRenderTarget::buildContextMenu(menu);
}

void ScenePreviewComponent::procLButtonDown(int32_t x, int32_t y) {
    if (auto* mouse = System::Singleton<Window::WindowMouseService>::instance())
        mouse->beginCapture(x, y, Window::WindowMouseService::Cursor::Arrow);
    // Drags are measured from this frame, so it must be taken at the press, before the first move
    // changes the preview frame.
    pressFrame_ = scene_ ? scene_->previewFrame : 0;
}

// The horizontal distance counts from the press, one frame per unit: pressed at frame 50, a dx of
// 12 shows 62 and a dx of -60 is clamped to 0.
void ScenePreviewComponent::procMouseDrag(int32_t dx, int32_t) { setCurrentFrame(pressFrame_ + dx); }

// A release after a drag ends the scrub, and only a press without one counts as a click.
void ScenePreviewComponent::procLButtonUp(int32_t, int32_t) {
    auto* mouse = System::Singleton<Window::WindowMouseService>::instance();
    if (mouse && mouse->dragStarted()) return;
    togglePlayback();
}

void ScenePreviewComponent::procRButtonDown(int32_t x, int32_t y) {
    // A right drag pans the picture: the press is handed on to it as its middle-button press, so
    // that the picture holds the capture, takes the drag and, once dragged, the release too (a
    // release nobody holds would open the context menu after the pan).
    auto* mouse = System::Singleton<Window::WindowMouseService>::instance();
    // The capture can be passed on only by its present holder, so nothing happens if another
    // control has it.
    if (!mouse || mouse->captureReceiver() != this) return;
    mouse->setCaptureReceiver(picture_.get());
    // The position is relative to this window's hit area and the picture expects its own: if the
    // picture starts 20 pixels lower, (30, 50) becomes (30, 30).
    picture_->procMButtonDown(x + hitRect().x - picture_->hitRect().x, y + hitRect().y - picture_->hitRect().y);
}

// When no edit preview exists there is nothing to give way to, so this window alone decides.
bool ScenePreviewComponent::scenePreviewActive() {
    const PreviewEditComponent* edit = PreviewEditComponent::instance();
    return !isHidden() && scene_ && (!edit || edit->shortcutScenePlaybackPriority);
}

// With Ctrl held (GetKeyState is negative while a key is down) the wheel zooms. Otherwise each
// call moves one frame whatever the size of delta, and turning the wheel up goes back.
void ScenePreviewComponent::procMouseWheel(int32_t, int32_t, int32_t delta) {
    if (GetKeyState(VK_CONTROL) < 0) {
        picture_->stepZoom(delta > 0 ? 1 : -1);
        return;
    }
    if (scene_) setCurrentFrame(scene_->previewFrame + (delta > 0 ? -1 : 1));
}

void ScenePreviewComponent::procPaint() {
    if (isHidden()) return;
    Media::RenderTarget::Scope scope(drawing());
    if (!scope) return;
    // The window's own controls only: the title bar's buttons and text share the list but are the
    // bar's to paint, and painted a second time their translucent fills grow lighter and the text
    // heavier than a repaint of the bar alone leaves them.
    for (Window::WindowControl* control : std::initializer_list<Window::WindowControl*>{
             title_.get(), picture_.get(), levelMeter_.get(), player_.get()})
        control->procPaint();
}

void ScenePreviewComponent::procMove() { layoutChildren(); }

// The base call comes first because refreshScene tests isHidden(). On hiding, refreshScene returns
// early, so the linked objects are released here and not left to it.
void ScenePreviewComponent::setVisible(bool visible) {
    WindowClient::setVisible(visible);
    layoutChildren();
    linked_.clear();
    refreshScene();
}

Window::WindowClient* ScenePreviewComponent::recreateClient() {
    config_.save();  // the new one starts from the settings this one holds
    // This object is replaced by the call, so what follows goes through the static instance() and
    // touches no member.
    System::Singleton<ScenePreviewComponent>::recreateInstance();
    ScenePreviewComponent* next = instance();
    if (next) next->setVisible(true);
    return next;
}

}  // namespace Component
