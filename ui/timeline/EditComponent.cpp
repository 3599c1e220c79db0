/*
 * Runs the timeline window for the current scene: lays out the gauge, layer headers, object area,
 * zoom gauge and scroll bars, and keeps them in step with one scroll position, zoom and layer
 * height. Those values are stored in the scene, while this class holds what it derives from them,
 * such as visible counts and scroll ranges. setDisplayLayer and setDisplayStartFrame clamp and
 * store the position and report whether their scroll bar changed, and that answer decides what
 * repaintParts draws. Zoom and layer height must be applied before the ranges, which are computed
 * from them.
 */
#include "ui/timeline/EditComponent.h"

#include <algorithm>
#include <cmath>

#include "core/BaseMenu.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/SettingValue.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "ui/timeline/EditLayerHeaderControl.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "ui/timeline/TimeGaugeControl.h"
#include "window/RectControl.h"
#include "window/RenderTargetWindow.h"
#include "window/ScrollBarControl.h"
#include "window/TextControl.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"
#include "window/ZoomGaugeControl.h"
#include "window/DefaultPlacement.h"

namespace Component {

namespace {

// Falls back to the given value both when the settings service is absent and when the layout entry
// holds no usable integer.
int32_t styleInt(const char* key, int32_t fallback) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->layout().findValue(key).toIntOr(fallback) : fallback;
}

// May be null, so callers test the pointer before they notify or register.
Event::EventService* events() { return System::Singleton<Event::EventService>::instance(); }

}  // namespace

// The order matters: switches and sizes are loaded first because the controls are built from the
// sizes, and parents are built before the controls placed on them. The scroll ranges are not
// computed here; procMove or reloadScene does that.
EditComponent::EditComponent()
    : WindowClientRenderTarget(L"レイヤー編集", "edit", Window::defaultLayout(System::Table::ToolWindow::Timeline), 1),
      container_(this, 100, rect(), rect()) {
    config_.add("DisplayLayerRange", &options.displayLayerRange, 1)
        .add("TempoGrid", &options.tempoGrid, 0)
        .add("ShowMoveObjectTime", &options.showMoveObjectTime, 1)
        .add("LayerWheelMode", &options.layerWheelMode, 0)
        .add("DisplayObjectNameFromHead", &options.displayObjectNameFromHead, 0)
        .add("DisplayWaveform", &options.displayWaveform, 1)
        .add("HideObjectNameWaveform", &options.hideObjectNameWaveform, 0)
        .add("DisplayAbsoluteWaveform", &options.displayAbsoluteWaveform, 0)
        .add("displayScrollBarUp", &options.displayScrollBarUp, 0)
        .add("SeparateVideoAudio", &options.separateVideoAudio, 0)
        .add("DisplayFrameCursorWide", &options.displayFrameCursorWide, 1)
        .add("ZoomFrameByCursorFrame", &options.zoomFrameByCursorFrame, 1);
    config_.loadUser();
    gaugeHeight_ = styleInt("TimeGaugeHeight", 24);
    headerWidth_ = styleInt("LayerHeaderWidth", 80);
    // The lower and upper limits start at the default height, and loadLayerHeightMenu then widens
    // them to cover the presets. The floor of 1 keeps the height usable as a divisor.
    defaultHeight_ = layerHeight_ = minHeight_ = maxHeight_ = std::max(1, styleInt("LayerHeight", 24));
    scrollBarSize_ = Setting::scrollBarSize.get();
    const int32_t sb = scrollBarSize_, tgh = gaugeHeight_, lhw = headerWidth_;

    mainArea_ = std::make_unique<Control::LayoutControl>(container_, 0, 0, -sb, -sb);
    topStrip_ = std::make_unique<Control::LayoutControl>(*mainArea_, 0, 0, 0, tgh);
    lowerArea_ = std::make_unique<Control::LayoutControl>(*mainArea_, 0, tgh, 0, 0);
    scrollStrip_ = std::make_unique<Control::LayoutControl>(container_, 0, -sb, -sb, 0);
    vbar_ = std::make_unique<Control::ScrollBarControl>(container_, -sb, 0, sb, 0);
    vbar_->vertical = true;
    corner_ = std::make_unique<Control::RectControl>(*topStrip_, 0, 0, lhw, 0);
    corner_->paintFunction = [](Control::RectControl& corner) {
        corner.drawing().fillRect(corner.brush("Background"), 0, 0, float(corner.fullRect().w), float(corner.fullRect().h));
    };
    sceneButton_ = std::make_unique<SceneButtonControl>(*corner_, 0, 2, -3, -4, 2);
    timeGauge_ = std::make_unique<TimeGaugeControl>(*this, *topStrip_, lhw);
    headers_ = std::make_unique<EditLayerHeaderControl>(*this, *lowerArea_, lhw);
    objects_ = std::make_unique<EditLayerObjectControl>(*this, *lowerArea_, lhw);
    zoomGauge_ = std::make_unique<Control::ZoomGaugeControl>(*scrollStrip_, 0, 0, lhw, 0);
    zoomGauge_->zoom = Edit::FrameZoom(10000);
    hbar_ = std::make_unique<Control::ScrollBarControl>(*scrollStrip_, lhw, -sb, 0, sb);
    hbar_->vertical = false;

    // A vertical scroll passes the current first frame along unchanged, and the horizontal bar
    // below does the same with the first layer, so each bar moves one axis.
    vbar_->scrollFunction = [this](Control::ScrollBarControl&, int position) {
        setDisplayPosition(std::clamp(position, 0, std::max(0, layerRange_ - visibleLayers_)), firstFrame());
    };
    hbar_->scrollFunction = [this](Control::ScrollBarControl&, int position) {
        setDisplayPosition(firstLayer(), std::clamp(position, 0, std::max(0, frameRange_ - visibleFrames_)));
    };
    // With frameIsStart false, zooming from the gauge holds the cursor frame at its pixel instead
    // of holding the left edge.
    zoomGauge_->changeFunction = [this](Control::ZoomGaugeControl&, Edit::FrameZoom& zoom) {
        setZoom(zoom.get(), scene().cursorFrame, false);
    };
    sceneButton_->clickFunction = [this](Control::ButtonControl&) { openSceneMenu(); };
    sceneButton_->text = scene().name;
    objects_->setLayerHeight(layerHeight_);
    headers_->setLayerHeight(layerHeight_);
    loadLayerHeightMenu();
    registerEvents();
    // Needs the loaded options as well as both areas, since it moves them to match
    // displayScrollBarUp.
    placeScrollStrip();
}

EditComponent::~EditComponent() {
    // Plug-ins' edit calls reach the timeline built in this one's place, or none.
    if (Plugin::timelineView() == this) {
        EditComponent* next = instance();
        Plugin::setTimelineView(next != this ? next : nullptr);
    }
    // Controls go in the reverse of the order they were built, so a child is gone before the
    // layout control it was placed on.
    hbar_.reset();
    zoomGauge_.reset();
    objects_.reset();
    headers_.reset();
    timeGauge_.reset();
    sceneButton_.reset();
    corner_.reset();
    vbar_.reset();
    scrollStrip_.reset();
    lowerArea_.reset();
    topStrip_.reset();
    mainArea_.reset();
    config_.save();
}

EditComponent* EditComponent::instance() { return System::Singleton<EditComponent>::instance(); }

// Swaps the singleton for a new instance and returns that one. The new constructor leaves ranges
// and painted state unset, so reloadScene has to run on it before it is used. After the swap the
// code works through instance(), not through this object.
Window::WindowClient* EditComponent::recreateClient() {
    config_.save();  // the new one starts from the switches this one holds
    System::Singleton<EditComponent>::recreateInstance();
    EditComponent* rebuilt = instance();
    rebuilt->reloadScene();
    return rebuilt;
}

// This and scene() dereference without a test: the edit service must exist and have a current
// scene before a method that uses them runs, the constructor included.
Edit::EditService& EditComponent::edit() const { return *System::Singleton<Edit::EditService>::instance(); }
Edit::Scene& EditComponent::scene() const { return *edit().currentScene; }

// Zoom is pixels per frame times 10000, so 10000 draws one pixel per frame and 20000 draws two.
// The floor of 1 protects the divisions made with it.
int32_t EditComponent::zoom() const { return std::max(1, scene().zoom.get()); }
int32_t EditComponent::firstFrame() const { return scene().displayFrame; }
int32_t EditComponent::firstLayer() const { return scene().displayLayer; }
int32_t EditComponent::frameX(int64_t frame) const { return frameToX(zoom(), firstFrame(), frame); }
int32_t EditComponent::frameAtX(int64_t x) const { return xToFrame(zoom(), firstFrame(), x); }
int32_t EditComponent::objectAreaWidth() const { return rect().w - headerWidth_ - scrollBarSize_; }

void EditComponent::placeScrollStrip() {
    const int32_t sb = scrollBarSize_;
    if (options.displayScrollBarUp) {
        mainArea_->setLayoutSpec(0, sb, -sb, 0);
        scrollStrip_->setLayoutSpec(0, 0, -sb, sb);
    } else {
        mainArea_->setLayoutSpec(0, 0, -sb, -sb);
        scrollStrip_->setLayoutSpec(0, -sb, -sb, 0);
    }
    container_.updateChildLayout();
}

// The scope spans the painting of all children, and if it can't be opened nothing is painted.
void EditComponent::procPaint() {
    if (isHidden()) return;
    Media::RenderTarget::Scope scope(drawing());
    if (!scope) return;
    for (Window::WindowControl* child : container_.children) child->procPaint();
}

// Forces both ranges to be recomputed for the new window size, since without force a range can
// grow but not shrink.
void EditComponent::procMove() {
    setDisplayLayer(firstLayer(), true);
    setDisplayStartFrame(firstFrame(), true);
    setFrameZoom(scene().zoom.get());
    container_.updateChildLayout();
}

// Clamps and stores the first frame, and updates the range and the bar. The range leaves half a
// view of room past the last frame: with 1000 frames visible and the last frame at 3000 it is
// 3500, so the start stops at 2500. Without force the range keeps its larger old value, so it
// doesn't shrink under a scroll in progress. The result tells whether the bar changed, which can
// happen through range growth alone.
bool EditComponent::setDisplayStartFrame(int32_t frame, bool force) {
    Edit::Scene& s = scene();
    const int32_t v = visibleFrameCount(objectAreaWidth(), zoom());
    const int32_t candidate = std::max(v, v / 2 + s.lastFrame);
    if (candidate >= frameRange_ || force) frameRange_ = candidate;
    const int32_t start = std::clamp(frame, 0, std::max(0, frameRange_ - v));
    // A changed visible count is notified as well as a changed start, so listeners also hear of a
    // zoom or resize that leaves the start where it was.
    const bool moved = start != s.displayFrame || v != visibleFrames_;
    s.displayFrame = start;
    visibleFrames_ = v;
    if (moved)
        if (auto* e = events()) e->displayRangeChanged.notify(start, v);
    Control::ScrollBarControl& bar = *hbar_;
    const int32_t lo = std::min(0, frameRange_), hi = std::max(0, frameRange_);
    if (bar.viewStart == start && bar.viewEnd == start + v && bar.minimum == lo && bar.maximum == hi) return false;
    bar.minimum = lo, bar.maximum = hi;
    bar.setViewRange(start, start + v);
    bar.arrowStep = 100;
    return true;
}

// The vertical counterpart of setDisplayStartFrame, with the same half view of spare room and the
// same growth rule, but without an event.
bool EditComponent::setDisplayLayer(int32_t layer, bool force) {
    Edit::Scene& s = scene();
    // The extra one counts the row cut off at the bottom: 250 pixels at height 24 give 10 whole
    // rows and a count of 11. Integer division would turn a slightly negative height into 0 and so
    // a count of 1, which the next line sets to 0.
    int32_t vl = (rect().h - gaugeHeight_ - scrollBarSize_) / std::max(1, layerHeight_) + 1;
    if (rect().h - gaugeHeight_ - scrollBarSize_ < 0) vl = 0;
    const int32_t candidate = std::max(vl, vl / 2 + s.lastLayer);
    if (candidate > layerRange_ || force) layerRange_ = candidate;
    const int32_t first = std::clamp(layer, 0, std::max(0, layerRange_ - vl));
    s.displayLayer = first;
    visibleLayers_ = vl;
    Control::ScrollBarControl& bar = *vbar_;
    if (bar.viewStart == first && bar.viewEnd == first + vl && bar.minimum == 0 && bar.maximum == layerRange_)
        return false;
    bar.minimum = 0, bar.maximum = layerRange_;
    bar.setViewRange(first, first + vl);
    return true;
}

// Stores the zoom, then hands the stored value to the gauge and recomputes the visible frames,
// which depend on it. It paints nothing; callers do that.
void EditComponent::setFrameZoom(int32_t value) {
    Edit::Scene& s = scene();
    s.zoom.set(value);
    zoomGauge_->zoom = s.zoom;
    zoomGauge_->level = Edit::FrameZoom::findZoomLevel(s.zoom.get());
    setDisplayStartFrame(s.displayFrame, false);
}

// Either takes the frame as the new start, or keeps it at the pixel where it stands now. With zoom
// 10000, start 100 and frame 300, that pixel is 200; at zoom 20000 those 200 pixels cover 100
// frames, so the new start is 200.
void EditComponent::setZoom(int32_t value, int32_t frame, bool frameIsStart) {
    // Must be read before setFrameZoom, which replaces the zoom and may move the start.
    const int64_t z0 = zoom(), s0 = firstFrame();
    setFrameZoom(value);
    int64_t start = frame;
    if (!frameIsStart) {
        const int64_t p = ((frame - s0) * z0 + 5000) / 10000;
        // Calls zoom() again so the start is computed from the value actually stored.
        start = frame - p * 10000 / zoom();
    }
    setDisplayStartFrame(int32_t(std::clamp<int64_t>(start, INT32_MIN, INT32_MAX)), false);
    Media::RenderTarget::Scope scope(drawing());
    zoomGauge_->repaint();
    hbar_->repaint();
    timeGauge_->repaint();
    objects_->repaint();
}

// Scrolls both axes and paints as little as it can. The position is stored even while the window
// is hidden; only the painting is left out.
void EditComponent::setDisplayPosition(int32_t layer, int32_t frame) {
    const int32_t oldLayer = firstLayer(), oldFrame = firstFrame(), oldFrames = visibleFrames_;
    const int32_t oldLayers = visibleLayers_;
    const bool a = setDisplayLayer(layer, false);
    const bool b = setDisplayStartFrame(frame, false);
    if (!a && !b) return;
    if (isHidden()) return;
    // A plain scroll moves the painted pixels and paints what it uncovers.
    Media::RenderTarget::Scope scope(drawing());
    if (oldFrames == visibleFrames_ && oldLayers == visibleLayers_ &&
        objects_->scrollBy(firstLayer() - oldLayer, firstFrame() - oldFrame)) {
        if (a) vbar_->repaint(), headers_->repaint();
        if (b) hbar_->repaint(), timeGauge_->repaint();
        // The scroll path bypasses repaintParts, so it has to record the painted cursor and layer
        // itself.
        paintedLayer_ = scene().cursorLayer;
        paintedCursor_ = scene().cursorFrame;
        return;
    }
    // The headers only change with the first layer, the gauge only with the first frame.
    repaintParts(false, a, b, false, -1);
}

// Applies scroll position, cursor and current layer as one step with a single repaint. The cursor
// is held between 0 and the scene's last frame, a currentLayer of -1 leaves the layer alone, and
// the result is false when nothing changed.
bool EditComponent::setDisplayAndCursor(int32_t layer, int32_t frame, int32_t cursor, int32_t currentLayer) {
    Edit::Scene& s = scene();
    const bool layers = setDisplayLayer(layer, false);
    const bool frames = setDisplayStartFrame(frame, false);
    const int32_t c = std::clamp(cursor, 0, std::max(0, s.lastFrame));
    const bool cursorMoved = c != s.cursorFrame;
    if (cursorMoved) {
        s.cursorFrame = c;
        updateSelectAnchor(c);
    }
    const bool layerChanged = currentLayer != -1 && edit().setCurrentLayer(currentLayer);
    if (!layers && !frames && !cursorMoved && !layerChanged) return false;
    repaintParts(false, layers || layerChanged, frames, cursorMoved, -1);
    return true;
}

// Brings the view up to date after an edit. A negative layer means the whole view and lets the
// ranges shrink; a layer of 0 or more repaints that row, unless the view or the cursor moved and
// more has to be painted.
void EditComponent::refreshDisplay(int32_t layer) {
    Edit::Scene& s = scene();
    const bool whole = layer < 0;
    const int32_t firstL = firstLayer(), firstF = firstFrame(), shownLayers = visibleLayers_, shownFrames = visibleFrames_;
    bool layers = setDisplayLayer(s.displayLayer, whole);
    bool frames = setDisplayStartFrame(s.displayFrame, whole);
    // An edit may have shortened the scene and left the cursor past its last frame, so it is
    // pulled back in.
    const int32_t c = std::clamp(s.cursorFrame, 0, std::max(0, s.lastFrame));
    const bool cursorMoved = c != s.cursorFrame;
    if (cursorMoved) {
        s.cursorFrame = c;
        updateSelectAnchor(c);
    }
    if (isHidden()) return;
    Media::RenderTarget::Scope scope(drawing());
    // A scroll range that only grew moves the bar's thumb; the view shows the same.
    if (layers && firstL == firstLayer() && shownLayers == visibleLayers_) vbar_->repaint(), layers = false;
    if (frames && firstF == firstFrame() && shownFrames == visibleFrames_) hbar_->repaint(), frames = false;
    repaintParts(true, layers, frames, cursorMoved, layer);
}

// Picks between a one-row and a full refresh. The first edit of an object repaints everything and
// records its place; a second edit with the same place, scene and list generation repaints its
// row. A null object clears the record and refreshes everything.
void EditComponent::refreshEditedObject(const std::shared_ptr<Edit::Object>& object) {
    const Edit::Scene& s = scene();
    const EditedPlace place =
        object ? EditedPlace{object.get(), s.id, object->layer, object->start, object->end, s.listGeneration}
               : EditedPlace{};
    // The object drawn where it stood at the edit before, no object added, removed or moved
    // since (separating its audio adds one on another row), alone in the selection (a value is
    // copied to every selected object), and no control whose layer band other rows show: the
    // edit changed its own row only. Typing into a text object takes this way for each key.
    const auto& selected = s.selection.objects;
    const bool alone = selected.empty() || (selected.size() == 1 && selected.front() == object);
    const bool control = object && !object->effects.empty() && object->effects.front()->kind == Effect::kKindControl;
    const bool sameRow = object && place == lastEdited_ && alone && !control && object->layer >= 0;
    lastEdited_ = place;
    refreshDisplay(sameRow ? object->layer : -1);
}

// An empty list means a full refresh. When hidden, the same call still updates the ranges and
// returns before painting.
void EditComponent::refreshDisplayRows(const std::vector<int32_t>& layers) {
    if (layers.empty() || isHidden()) {
        refreshDisplay(-1);
        return;
    }
    Media::RenderTarget::Scope scope(drawing());
    for (int32_t layer : layers) refreshDisplay(layer);
}

// Widens the request where one part depends on another: a layer change repaints all rows whatever
// single layer was asked for, and a frame or cursor change repaints the whole object area. It also
// records the painted layer and cursor, which updateCurrentLayer and updateCursorFrame compare
// against.
void EditComponent::repaintParts(bool objects, bool layers, bool frames, bool cursor, int32_t layer) {
    if (isHidden()) return;
    Media::RenderTarget::Scope scope(drawing());
    if (layers) {
        vbar_->repaint();
        headers_->repaint();
        paintedLayer_ = scene().cursorLayer;
        objects = true, layer = -1;
    }
    if (frames || cursor) {
        hbar_->repaint();
        timeGauge_->repaint();
        paintedCursor_ = scene().cursorFrame;
        objects_->repaint();
    } else if (objects) {
        if (layer >= 0) objects_->paintLayer(layer);
        else objects_->repaint();
    }
}

void EditComponent::repaintLayerRow(int32_t layer) {
    if (isHidden()) return;
    Media::RenderTarget::Scope scope(drawing());
    objects_->paintLayer(layer);
    headers_->paintLayer(layer);
}

// Stores the position in client coordinates by adding the control's origin, so mouseLayerFrame can
// use it whichever control reported it.
void EditComponent::noteMouse(const Window::WindowControl& control, int32_t x, int32_t y) {
    lastMouse_ = {control.fullRect().x + x, control.fullRect().y + y};
    mouseSeen_ = true;
}

// Fills layer and frame even when the point is outside the visible area, and returns whether it is
// inside. Both are held at 0 or above. With rows of 24 pixels and first layer 3, a point 50 pixels
// below the top is in row 2 of the view, which is layer 5.
bool EditComponent::clientLayerFrame(POINT point, int32_t& layer, int32_t& frame) const {
    const auto& area = objects_->visibleRect();
    const auto& full = objects_->fullRect();
    layer = std::max(0, int32_t((point.y - full.y) / std::max(1, layerHeight_)) + firstLayer());
    frame = std::max(0, xToFrame(zoom(), firstFrame(), int64_t(point.x) - full.x));
    return area.contains(point.x, point.y);
}

// Returns false and leaves the outputs untouched until a mouse position has been noted, or while
// the window is hidden.
bool EditComponent::mouseLayerFrame(int32_t& layer, int32_t& frame) {
    if (!mouseSeen_ || isHidden()) return false;
    return clientLayerFrame(lastMouse_, layer, frame);
}

bool EditComponent::screenLayerFrame(int32_t x, int32_t y, int32_t& layer, int32_t& frame) {
    POINT point{x, y};
    if (isHidden() || !ScreenToClient(targetWindow().window(), &point)) return false;
    return clientLayerFrame(point, layer, frame);
}

// Reads up to ten entries of the form name,height, such as "Small,16", and stops at the first that
// is empty or malformed, so entries after a gap are not loaded. An accepted height also widens the
// limits that setLayerHeight clamps to.
void EditComponent::loadLayerHeightMenu() {
    presets_.clear();
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) return;
    for (int i = 0; i < 10; ++i) {
        const std::string key = "LayerHeightMenu" + std::to_string(i);
        const auto& value = settings->layout().findValue(key);
        const std::wstring text = value.toStringOr(L"");
        if (text.empty()) break;
        const size_t comma = text.find(L',');
        if (comma == std::wstring::npos || text.find(L',', comma + 1) != std::wstring::npos) break;
        wchar_t* end = nullptr;
        const std::wstring number = text.substr(comma + 1);
        const long height = std::wcstol(number.c_str(), &end, 10);
        // Rejects a missing number, trailing characters after it, and heights of zero or less.
        if (number.empty() || end == number.c_str() || *end != 0 || height <= 0) break;
        presets_.push_back({text.substr(0, comma), int32_t(height)});
        minHeight_ = std::min(minHeight_, int32_t(height));
        maxHeight_ = std::max(maxHeight_, int32_t(height));
    }
}

void EditComponent::setLayerHeight(int32_t height) {
    applyLayerHeight(std::clamp(height, minHeight_, maxHeight_));
    procPaint();
}

// A height equal to the default is stored in the scene as 0, and 0 is read back as the default, so
// such a scene follows the style setting if that changes. layerHeight_ must be set before
// setDisplayLayer, which divides by it.
void EditComponent::applyLayerHeight(int32_t height) {
    Edit::Scene& s = scene();
    s.layerHeight = height == defaultHeight_ ? 0 : height;
    layerHeight_ = height <= 0 ? defaultHeight_ : height;
    setDisplayLayer(s.displayLayer, false);
    headers_->setLayerHeight(layerHeight_);
    objects_->setLayerHeight(layerHeight_);
}

// Steps through the presets, which are expected in ascending order. With presets 16, 24 and 32 and
// a height of 20, no entry matches, so the index goes to the first larger one, 24: a step of +1 is
// reduced to 0 and gives 24, while -1 gives 16. Steps past either end stay on the end preset.
void EditComponent::changeLayerHeightRelative(int32_t step) {
    if (presets_.empty()) return;
    const int32_t n = int32_t(presets_.size());
    int32_t i = 0;
    while (i < n && presets_[size_t(i)].height != layerHeight_) ++i;
    if (i == n) {
        i = 0;
        while (i < n && presets_[size_t(i)].height <= layerHeight_) ++i;
        if (i < n && step > 0) --step;  // the next larger preset counts as the first step
    }
    const int32_t target = std::clamp(i + step, 0, n - 1);
    setLayerHeight(presets_[size_t(target)].height);
}

// Moves the selection anchor with the cursor, or, when the setting is on and Shift is down, keeps
// the anchor and selects from it to the cursor. With the anchor at 100, moving to 40 selects 40 to
// 100, and moving on to 130 selects 100 to 130.
void EditComponent::updateSelectAnchor(int32_t frame) {
    // The high bit of GetKeyState tells that the key is down; the low bit is the toggle state and
    // is masked out.
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (!(edit().settings().moveFrameSelectRangeMode && shift)) {
        selectAnchor = frame;
        return;
    }
    Edit::Scene& s = scene();
    const int32_t a = std::min(frame, selectAnchor), b = std::max(frame, selectAnchor);
    if (a == s.frameRangeStart && b == s.frameRangeEnd) return;
    s.frameRangeStart = a, s.frameRangeEnd = b;
    if (auto* e = events()) e->selectionRangeChanged.notify(a, b);
}

void EditComponent::setFrameSelectRange(int32_t a, int32_t b) {
    Edit::Scene& s = scene();
    if (!s.setFrameRange(a, b)) return;
    timeGauge_->repaint();
    // Sends the range as the scene holds it after the call, not the arguments.
    if (auto* e = events()) e->selectionRangeChanged.notify(s.frameRangeStart, s.frameRangeEnd);
}

// Gives the start frame to scroll to while a drag is at x, measured from the left of the object
// area. The overshoot is converted to frames and scaled by a percentage: at zoom 10000 and ratio
// 50, 40 pixels beyond an edge move the start by 20 frames. Inside the area the start is
// unchanged; the result is held at 0 on the left and at the end of the range on the right.
int32_t EditComponent::getAutoScrollStartFrame(int32_t x) const {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    const double r = settings ? settings->projectDefaults().dragAutoScrollRatio : 50;
    const int32_t s = firstFrame(), w = objectAreaWidth();
    const double z = zoom();
    if (x < 0) {
        const int64_t back = std::llround(r * (-double(x) * 10000.0 / z) / 100.0);
        const int64_t start = s - back;
        return start < 1 ? 0 : int32_t(start);
    }
    if (x >= w) {
        const int64_t ahead = std::llround(r * (double(x - w) * 10000.0 / z) / 100.0);
        return int32_t(std::min<int64_t>(frameRange_ - visibleFrames_, s + ahead));
    }
    return s;
}

// Grows the scene's layer list to cover the rows that can be scrolled to, up to kMaxLayer.
void EditComponent::ensureLayerRecords() {
    Edit::Scene& s = scene();
    const int32_t needed = std::min(layerRange_, Edit::LayerObjectManager::kMaxLayer);
    if (s.layerCount() > needed) return;
    // A paint inside an open update section (its lock is not re-entrant) draws the missing
    // layers as empty and leaves the growth to the next paint.
    SRWLOCK* lock = edit().modelLock();
    // The lock is taken just to find out whether it is free, and released at once because the
    // update section below takes it itself.
    if (!TryAcquireSRWLockExclusive(lock)) return;
    ReleaseSRWLockExclusive(lock);
    Edit::UpdateSection section(edit());
    s.growLayerList(needed);
    section.close();
}

// Takes over the scene's stored view. Zoom and layer height come first because the visible counts
// depend on them; the two forced calls then drop ranges left from the scene shown before, which
// might be larger.
void EditComponent::reloadScene() {
    Edit::Scene& s = scene();
    setFrameZoom(s.zoom.get());
    applyLayerHeight(s.layerHeight);
    setDisplayLayer(s.displayLayer, true);
    setDisplayStartFrame(s.displayFrame, true);
    sceneButton_->text = s.name;
    selectAnchor = s.cursorFrame;
    objects_->resetFocus();
    procPaint();
}

// Follows a cursor change made elsewhere. A frame that is already painted leaves the anchor alone,
// and a cursor outside the view is brought to its middle: frame 5000 with 1000 frames visible
// starts the view at 4500.
void EditComponent::updateCursorFrame(int32_t frame) {
    if (frame != paintedCursor_) updateSelectAnchor(frame);
    if (frame < firstFrame() || frame > firstFrame() + visibleFrames_)
        setDisplayStartFrame(frame - visibleFrames_ / 2, false);
    repaintParts(false, false, true, true, -1);
}

void EditComponent::updateCurrentLayer(int32_t layer) {
    // The layer is already shown as current, for example after setDisplayAndCursor painted it, so
    // there is nothing to do.
    if (layer == paintedLayer_) return;
    if (layer < firstLayer() || layer > firstLayer() + visibleLayers_) setDisplayLayer(layer - visibleLayers_ / 2, false);
    repaintParts(false, true, false, false, -1);
}

// Moves the playback cursor for notices of type 3. While the frame is in view, just the overlay is
// restored and redrawn, which avoids repainting the objects at each step; once it leaves the view,
// the view jumps so that it starts at that frame.
void EditComponent::onRenderFinished(int32_t type, int32_t frame) {
    if (type != 3) return;
    // One draw for the step: the old cursor goes and the new one comes in the same present.
    Media::RenderTarget::Scope scope(drawing());
    if (frame < firstFrame() || frame > firstFrame() + visibleFrames_) {
        setDisplayStartFrame(frame, false);
        hbar_->repaint();
        timeGauge_->repaint();
        objects_->repaint();
    } else {
        objects_->restoreOverlay();
    }
    objects_->drawPlaybackCursor();
}

void EditComponent::registerEvents() {
    Event::EventService* e = events();
    if (!e) return;
    const void* owner = eventOwner();
    e->cursorFrameChanged.add(owner, [this](int f) { updateCursorFrame(f); });
    e->cursorLayerChanged.add(owner, [this](int n) { updateCurrentLayer(n); });
    e->objectChanged.add(owner, [this](const std::shared_ptr<Edit::Object>& o) { refreshEditedObject(o); });
    e->sceneChanged.add(owner, [this](int) { reloadScene(); });
    e->frameUpdated.add(owner, [this](int type, int frame) { onRenderFinished(type, frame); });
    e->playStateChanged.add(owner, [this](int type, bool playing) {
        // Reacts to the end of playback alone: the playback cursor is taken off and the objects
        // are painted in their normal state.
        if (type != 3 || playing) return;
        objects_->restoreOverlay();
        objects_->repaint();
    });
}

// Lists the scenes in order of id, with a check mark on the current one.
void EditComponent::openSceneMenu() {
    Window::PopupMenu menu;
    Edit::EditService& service = edit();
    std::vector<std::shared_ptr<Edit::Scene>> scenes = service.getSceneChoiceList();
    std::sort(scenes.begin(), scenes.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    for (const auto& s : scenes) {
        const int32_t id = s->id;
        // Captures the id rather than the scene, and fetches the service again when the item is
        // chosen, so the handler holds no reference to either.
        Window::MenuItem item = menu.insertItem(s->name, [id] {
            System::Singleton<Edit::EditService>::instance()->updateScene(id);
        });
        if (s == service.currentScene) CheckMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_CHECKED);
    }
    menu.show();
}

void EditComponent::SceneButtonControl::procContextMenu(int32_t, int32_t) {
    auto* service = System::Singleton<Edit::EditService>::instance();
    Window::BaseMenu data;
    service->appendSceneMenu(service->currentScene, data, -1);
    Window::PopupMenu menu;
    Window::appendMenuData(menu, data);
    menu.show();
}

void EditComponent::SceneButtonControl::procMouseHover() {
    auto* service = System::Singleton<Edit::EditService>::instance();
    Window::ToolTips::showAtCursor(service->currentScene->getInformationText(), -1);
}

}  // namespace Component
