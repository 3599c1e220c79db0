/*
 * Runs the strip of playback controls under the edit preview. Buttons, seek bar and menu change
 * the edit cursor, the player or the scene's frame range, and the event handlers bring the bar,
 * the counter and the buttons up to date through refresh and updateButtons. refresh compares six
 * values with those shown last and returns when nothing differs, so it may be called freely. The
 * scene is looked up at each use instead of being kept, so the controls follow a change of the
 * current scene.
 */
#include "ui/timeline/PlayerNavigateControl.h"

#include <algorithm>

#include "core/Singleton.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderService.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/PreviewControl.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "ui/timeline/PreviewSmallControls.h"
#include "ui/timeline/TimeGaugeControl.h"
#include "window/ButtonControl.h"
#include "window/TextControl.h"
#include "window/TrackBarControl.h"
#include "window/WindowMenu.h"

namespace Component {
namespace {

using Shape = Media::IconShape;
// The buttons keep the addresses of these shapes, so they must outlive every strip; that is why
// they stand at namespace scope.
const Shape kPlay{{{0.3f, 0.2f}, {0.3f, 0.8f}, {0.8f, 0.5f}}, {}, {}};
const Shape kPause{{}, {{{0.28f, 0.22f}, {0.43f, 0.78f}}, {{0.57f, 0.22f}, {0.72f, 0.78f}}}, {}};
const Shape kStop{{}, {{{0.27f, 0.27f}, {0.73f, 0.73f}}}, {}};
const Shape kPreviousFrame{{{0.7f, 0.25f}, {0.7f, 0.75f}, {0.3f, 0.5f}}, {}, {}};
const Shape kNextFrame{{{0.3f, 0.25f}, {0.3f, 0.75f}, {0.7f, 0.5f}}, {}, {}};
const Shape kPreviousSection{{{0.75f, 0.25f}, {0.75f, 0.75f}, {0.35f, 0.5f}}, {{{0.25f, 0.25f}, {0.33f, 0.75f}}}, {}};
const Shape kNextSection{{{0.25f, 0.25f}, {0.25f, 0.75f}, {0.65f, 0.5f}}, {{{0.67f, 0.25f}, {0.75f, 0.75f}}}, {}};
// Three bars form a bracket: an upright from x 0.3 to 0.4 and two arms reaching to 0.7. kRangeEnd
// has the same arms with the upright on the right.
const Shape kRangeStart{{}, {{{0.3f, 0.2f}, {0.4f, 0.8f}}, {{0.3f, 0.2f}, {0.7f, 0.3f}}, {{0.3f, 0.7f}, {0.7f, 0.8f}}}, {}};
const Shape kRangeEnd{{}, {{{0.6f, 0.2f}, {0.7f, 0.8f}}, {{0.3f, 0.2f}, {0.7f, 0.3f}}, {{0.3f, 0.7f}, {0.7f, 0.8f}}}, {}};

Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
// Null when no render service exists, so callers test it. edit() has no such test and needs the
// edit service to be there.
Render::MoviePlayer* player() {
    auto* render = System::Singleton<Render::RenderService>::instance();
    return render ? &render->player : nullptr;
}

}  // namespace

PlayerNavigateControl::PlayerNavigateControl(PreviewControl& picture, Window::ControlContainer& container,
                                             int32_t H)
    : WindowControlRenderTarget(container, 0, -H, 0, H),
      picture_(picture),
      children_(container.owner, priority() + 1, visibleRect(), fullRect()) {
    acceptsContextMenu = true;
    inner_ = std::make_unique<Control::LayoutControl>(children_, 6, 0, -6, 0);
    counter_ = std::make_unique<TimeCounterControl>(*inner_, 0);
    // The counter's right edge relative to inner_, which is what child positions are based on.
    // With inner_ and the counter both at x 6 and a counter 100 wide it is 100, and the seek bar
    // starts at 108.
    const int32_t counterRight = counter_->fullRect().x - inner_->fullRect().x + counter_->fullRect().w;
    seek_ = std::make_unique<Control::TrackBarControl>(*inner_, counterRight + 8, 76 - 10 * H);
    // Counts back from the right edge of inner_ to leave room for eight buttons. With H = 32 the
    // group runs from -238 to -36, which is 202 pixels: seven steps of 26 plus one button of 20.
    // The seek bar ends 6 pixels before it, at -244. Adding a button means changing both formulas.
    buttons_ = std::make_unique<Control::LayoutControl>(*inner_, 82 - 10 * H, 6, 28 - 2 * H, -6);
    const int32_t bw = H - 12, step = H - 6;
    auto icon = [&](int32_t index, const Shape& shape, const wchar_t* tip) {
        auto b = std::make_unique<Control::IconButtonControl>(*buttons_, index * step, 0, bw, 0);
        b->icon = &shape;
        b->framed = true;
        b->toolTip = tip;
        return b;
    };
    auto repeat = [&](int32_t index, const Shape& shape, const wchar_t* tip) {
        auto b = std::make_unique<Control::RepeatClickButtonControl>(*buttons_, index * step, bw, &shape);
        b->toolTip = tip;
        return b;
    };
    play_ = icon(0, kPlay, L"プレビュー再生");
    stop_ = icon(1, kStop, L"プレビュー停止");
    previousFrame_ = repeat(2, kPreviousFrame, L"前のフレームに移動");
    nextFrame_ = repeat(3, kNextFrame, L"次のフレームに移動");
    previousSection_ = icon(4, kPreviousSection, L"前のセクションに移動");
    nextSection_ = icon(5, kNextSection, L"次のセクションに移動");
    rangeStart_ = icon(6, kRangeStart, L"範囲選択の開始フレームに設定");
    rangeEnd_ = icon(7, kRangeEnd, L"範囲選択の終了フレームに設定");
    // Holds the volume and zoom buttons, each H - 20 wide with 6 pixels between, so its width is 2
    // * H - 34.
    right_ = std::make_unique<Control::LayoutControl>(*inner_, 34 - 2 * H, 10, 0, -10);
    volume_ = std::make_unique<VolulmeButtonControl>(*right_, H - 20);
    volume_->toolTip = L"プレビュー再生の音量を変更";
    zoom_ = std::make_unique<ZoomButtonControl>(picture_, *right_, H - 14, H - 20);
    zoom_->toolTip = L"プレビュー表示の拡大率を変更";

    seek_->positionFunction = [](Control::TrackBarControl&, int v) { edit().setCursorFrame(v); };
    play_->clickFunction = [this](Control::ButtonControl&) { playPause(); };
    stop_->clickFunction = [this](Control::ButtonControl&) { stop(); };
    previousFrame_->clickFunction = [](Control::ButtonControl&) {
        edit().setCursorFrame(edit().currentScene->cursorFrame - 1);
    };
    nextFrame_->clickFunction = [](Control::ButtonControl&) {
        edit().setCursorFrame(edit().currentScene->cursorFrame + 1);
    };
    previousSection_->clickFunction = [](Control::ButtonControl&) { Edit::EditCommand::moveCursorPrevSection(); };
    nextSection_->clickFunction = [](Control::ButtonControl&) { Edit::EditCommand::moveCursorNextSection(); };
    rangeStart_->clickFunction = [this](Control::ButtonControl&) { setRangeStart(); };
    rangeEnd_->clickFunction = [this](Control::ButtonControl&) { setRangeEnd(); };
    // Seconds are frame * scale / rate: at 30000/1001, frame 300 is 10.01 s. The rate is raised to
    // at least 1 to avoid dividing by zero.
    counter_->timeSource = [] {
        const Edit::Scene& s = *edit().currentScene;
        const int32_t frame = s.playing ? s.playFrame : s.cursorFrame;
        return double(frame) * double(s.videoScale) / double(std::max(1, s.videoRate));
    };
    // Comes after all the controls exist, because the handlers use them. shown_ starts out with -2
    // in every place, so the first refresh finds a difference and fills the bar.
    registerEvents();
    refresh();
}

PlayerNavigateControl::~PlayerNavigateControl() {
    // Handlers go first, as they reach into the controls released below.
    if (Event::EventService* e = eventService()) e->removeHandlers(eventOwner());
    // Released from the inside out: buttons before the layout that contains them, and inner_ after
    // everything placed in it.
    rangeEnd_.reset(), rangeStart_.reset(), nextSection_.reset(), previousSection_.reset();
    nextFrame_.reset(), previousFrame_.reset(), stop_.reset(), play_.reset();
    zoom_.reset(), volume_.reset(), right_.reset();
    buttons_.reset(), seek_.reset(), counter_.reset(), inner_.reset();
    children_.children.clear();
}

void PlayerNavigateControl::registerEvents() {
    Event::EventService* e = eventService();
    if (!e) return;
    // The key under which the destructor removes all these handlers at once.
    const void* owner = eventOwner();
    e->cursorFrameChanged.add(owner, [this](int) { refresh(); });
    e->displayRangeChanged.add(owner, [this](int, int) { refresh(); });
    e->selectionRangeChanged.add(owner, [this](int, int) { refresh(); });
    // Goes straight to updateButtons: the focus is not among the values refresh compares, so
    // refresh would return early and leave the section buttons stale.
    e->focusObjectChanged.add(owner, [this](std::shared_ptr<Edit::Object>) { updateButtons(); });
    e->objectChanged.add(owner, [this](std::shared_ptr<Edit::Object>) { refresh(); });
    e->sceneChanged.add(owner, [this](int) { refresh(); });
    e->playStateChanged.add(owner, [this](int type, bool playing) {
        // 3 is the mode editPlaying tests for too; playback of other kinds leaves this strip
        // alone.
        if (type != 3) return;
        play_->icon = playing ? &kPause : &kPlay;
        play_->toolTip = playing ? L"プレビュー一時停止" : L"プレビュー再生";
        play_->repaint();
        // Starting or stopping switches the bar between playFrame and cursorFrame and hides or
        // restores the visible range.
        refresh();
    });
}

bool PlayerNavigateControl::editPlaying() const {
    const Edit::Scene& s = *edit().currentScene;
    return s.playing && s.playMode == 3;
}

// Brings the seek bar, the counter and the buttons in line with the scene, if one of the six
// values has changed.
void PlayerNavigateControl::refresh() {
    const Edit::Scene& s = *edit().currentScene;
    const bool playing = editPlaying();
    const int32_t C = playing ? s.playFrame : s.cursorFrame;
    int32_t D = s.displayFrame, DV = s.displayFrame;
    // Without a timeline the visible range stays empty, starting and ending at displayFrame.
    if (auto* timeline = EditComponent::instance()) DV = D + timeline->visibleFrames();
    // The visible range is not shown during edit playback.
    if (playing) D = DV = 0;
    const int32_t now[6] = {C, D, DV, s.frameRangeStart, s.frameRangeEnd, s.lastFrame};
    if (std::equal(std::begin(now), std::end(now), std::begin(shown_))) return;
    std::copy(std::begin(now), std::end(now), std::begin(shown_));
    Control::TrackBarControl& bar = *seek_;
    // The range comes first, because the clamps below read the bar's new limits.
    bar.setRange(0, s.lastFrame);
    bar.setCurrent(std::clamp(C, bar.minimum, bar.maximum));
    // The timeline can show frames past the end: from frame 200 with 400 visible and a last frame
    // of 300, the bar marks 200 to 300.
    const int32_t start = std::clamp(D, bar.minimum, bar.maximum);
    bar.setDisplayRange(start, std::max(start, std::clamp(DV, bar.minimum, bar.maximum)));
    bar.setSelectRange(s.frameRangeStart, s.frameRangeEnd);
    DrawScope scope(*this);
    seek_->repaint();
    counter_->repaint();
    updateButtons();
}

// Section buttons depend on the focused object: with one from 100 to 200 and the cursor at 100,
// previous is off and next is on. Without a focus both are off.
void PlayerNavigateControl::updateButtons() {
    const Edit::Scene& s = *edit().currentScene;
    const int32_t C = s.cursorFrame, L = s.lastFrame;
    const Edit::Object* f = s.focus.get();
    auto set = [](Control::ButtonControl& b, bool on) {
        // Skips the repaint when nothing changes, as this runs on each cursor move.
        if (b.enabled == on) return;
        b.enabled = on;
        b.repaint();
    };
    DrawScope scope(*this);
    set(*previousFrame_, C != 0);
    set(*nextFrame_, C != L);
    set(*previousSection_, f && f->start < C);
    set(*nextSection_, f && C < f->end);
}

void PlayerNavigateControl::playPause() {
    auto* preview = PreviewEditComponent::instance();
    Render::MoviePlayer* p = player();
    // A hidden preview blocks both play and pause; a preview component that does not exist blocks
    // neither.
    if (!p || (preview && preview->isHidden())) return;
    // stop(false) pauses, while stop(true), used by the stop button, ends playback. The menu items
    // use the same two calls.
    if (p->isPlaying()) p->stop(false);
    else p->play(Render::RenderTaskType::PlayEdit, false);
}

void PlayerNavigateControl::stop() {
    if (Render::MoviePlayer* p = player()) p->stop(true);
}

// The shared way for the range buttons and clearRange to store a range. An unchanged range raises
// no event.
void PlayerNavigateControl::rangeChanged(int32_t start, int32_t end) {
    Edit::Scene& s = *edit().currentScene;
    if (s.frameRangeStart == start && s.frameRangeEnd == end) return;
    // Stored before the notification, since this strip's own handler reads the range back from the
    // scene.
    s.frameRangeStart = start, s.frameRangeEnd = end;
    if (auto* timeline = EditComponent::instance()) timeline->timeGauge().repaint();
    if (Event::EventService* e = eventService()) e->selectionRangeChanged.notify(start, end);
}

void PlayerNavigateControl::setRangeStart() {
    const Edit::Scene& s = *edit().currentScene;
    const int32_t C = s.cursorFrame, L = s.lastFrame;
    int32_t start = C, end = s.frameRangeEnd;
    // Without a usable end the range runs to the last frame: cursor 50 and last frame 300 give 50
    // to 300. A cursor past the end swaps the two, so 350 gives 300 to 350. An existing end of 120
    // is kept for cursor 50.
    if (end < 0 || end < C) {
        end = L;
        if (C > L) start = L, end = C;
    }
    rangeChanged(start, end);
}

void PlayerNavigateControl::setRangeEnd() {
    const Edit::Scene& s = *edit().currentScene;
    const int32_t C = s.cursorFrame;
    int32_t start = s.frameRangeStart;
    // A missing start, or one after the cursor, falls back to 0: with the cursor at 80, a start of
    // 100 gives 0 to 80 and a start of 40 gives 40 to 80.
    if (start < 0 || start > C) start = 0;
    rangeChanged(start, C);
}

void PlayerNavigateControl::clearRange() {
    const Edit::Scene& s = *edit().currentScene;
    // -1 at both ends stands for no range.
    if (s.frameRangeStart >= 0 || s.frameRangeEnd >= 0) rangeChanged(-1, -1);
}

void insertMenuItem(Window::PopupMenu& menu, const wchar_t* text, bool enabled, std::function<void()> command) {
    const Window::MenuItem item = menu.insertItem(text, std::move(command));
    // The item must exist first, since it is greyed through the menu and id that insertItem
    // returns.
    if (!enabled) EnableMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_GRAYED);
}

void addPlaybackMenuItems(Window::PopupMenu& menu, Render::RenderTaskType mode, std::function<void()> moveToTime) {
    Render::MoviePlayer* p = player();
    // Read once while the menu is built. Without a player this is false and the play items stay
    // enabled, which is why their commands test p again.
    const bool playing = p && p->isPlaying();
    insertMenuItem(menu, L"再生", !playing, [p, mode] { if (p) p->play(mode, false); });
    insertMenuItem(menu, L"一時停止", playing, [p] { if (p) p->stop(false); });
    insertMenuItem(menu, L"停止", playing, [p] { if (p) p->stop(true); });
    menu.insertSeparator();
    insertMenuItem(menu, L"再生バッファの最大まで取得して再生", !playing, [p, mode] { if (p) p->play(mode, true); });
    menu.insertSeparator();
    insertMenuItem(menu, L"指定時間に移動", true, std::move(moveToTime));
}

void PlayerNavigateControl::buildMenu(Window::PopupMenu& menu) {
    addPlaybackMenuItems(menu, Render::RenderTaskType::PlayEdit, [] { Edit::EditCommand::moveCursorToTime(); });
    const Edit::Scene& s = *edit().currentScene;
    insertMenuItem(menu, L"フレーム範囲選択を解除", s.frameRangeStart >= 0 && s.frameRangeEnd >= 0, [this] { clearRange(); });
}

void PlayerNavigateControl::procContextMenu(int32_t, int32_t) {
    // Built anew at each opening, so the greyed items match the state of that moment.
    Window::PopupMenu menu;
    buildMenu(menu);
    menu.show();
}

void PlayerNavigateControl::procPaint() {
    if (!visible || fullRect().w <= 0 || fullRect().h <= 0) return;
    DrawScope scope(*this);
    if (!scope) return;
    // Filled before the children are painted, or it would cover them.
    fillArea(brush("Background"));
    for (Window::WindowControl* child : children_.children) child->procPaint();
}

void PlayerNavigateControl::procMove() { children_.updateChildLayout(); }

}  // namespace Component
