// Mouse editing of the timeline's object area: presses, the nine drag modes, the wheel, snapping,
// and the object moves, edge trims and section-point moves of a drag.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/EffectBase.h"
#include "project/EditService.h"
#include "project/Group.h"
#include "project/Layer.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"
#include "window/ToolTips.h"

namespace Component {

namespace {

using Cursor = Window::WindowMouseService::Cursor;

Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }
Edit::EditService& edit() { return *System::Singleton<Edit::EditService>::instance(); }
Undo::UndoService* undo() { return System::Singleton<Undo::UndoService>::instance(); }
// The high bit of GetKeyState tells that the key is down. The low bit holds the toggle state and
// is masked out.
bool keyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// max'(v): 1 below 2, else v (the ratio of a drag zoom never divides by 0).
double atLeastOne(int32_t v) { return v < 2 ? 1.0 : double(v); }

// Finds the object by address, so it has to be the very instance held in the layer's list. The
// last object, or one not in the list, gives nullptr. Writing i + 1 < size() keeps the test from
// wrapping on an empty list.
const Edit::Object* nextOnLayer(const Edit::Scene& scene, const Edit::Object& object) {
    const auto& objects = scene.getLayerObjectList(object.layer).objects;
    for (size_t i = 0; i + 1 < objects.size(); ++i)
        if (objects[i].get() == &object) return objects[i + 1].get();
    return nullptr;
}

// Section numbers count from 1 and the offsets in sections count from the object's start. With
// start 100 and sections {10, 25}, k = 2 gives 125, while k = 0 or k = 3 falls back to the start,
// 100.
int32_t pointFrame(const Edit::Object& o, int32_t k) {
    return k >= 1 && k <= int32_t(o.sections.size()) ? o.start + o.sections[size_t(k - 1)] : o.start;
}

}  // namespace

// ---- Presses

void EditLayerObjectControl::procLButtonDown(int32_t x, int32_t y) {
    owner_.noteMouse(*this, x, y);
    Window::WindowMouseService& m = mouse();
    Edit::EditService& service = edit();
    Edit::Scene& sc = scene();
    const bool ctrl = keyDown(VK_CONTROL), dbl = m.doubleClick();
    // A copy of the pointer, so the object stays the same for the whole press even if a call below
    // changes hover_.
    const std::shared_ptr<Edit::Object> object = hover_.object;
    if (object && object->layer >= 0) {
        if (!ctrl) {
            // A double click on the focused object clears the focus. Otherwise exactly one of the
            // setting and the double click must hold: with the setting on a single press focuses,
            // with it off it takes a double click.
            const bool single = service.settings().singleClickFocusLayerObject != 0;
            if (dbl && sc.focus == object) service.setFocusObject(nullptr);
            else if (single != dbl) service.setFocusObject(object);
        } else if (dbl) {
            // Ctrl with a double click selects along the layer. On the left edge it takes the
            // objects that start earlier, on the right edge those that start later, elsewhere the
            // whole layer.
            bool any = false;
            for (const auto& o : sc.getLayerObjectList(object->layer).objects) {
                const bool take = hover_.part == kLeftEdge    ? o->start < object->start
                                  : hover_.part == kRightEdge ? o->start > object->start
                                                              : true;
                // The select call stands left of || so that it runs for each object taken, even
                // once any is already true.
                if (take && !o->selected) any = sc.selectObjectWithGroup(o) || any;
            }
            if (any) {
                m.watchKeyRelease(this, VK_CONTROL);
                if (Event::EventService* e = eventService()) e->selectionChanged.notify();
            }
        }
        if (hover_.part != kBody && !ctrl) {
            m.beginCapture(0, 0, Cursor::SizeWE);
            const int32_t mode = hover_.part == kLeftEdge ? kLeft : hover_.part == kRightEdge ? kRight : kPoint;
            // The prepare calls may add to the selection, so they come before beginObjectDrag,
            // which reads it for the undo states, the bounds and the recorded edge frames.
            if (mode == kPoint) prepareSectionDrag();
            else prepareEdgeDrag(mode == kLeft);
            beginObjectDrag(mode, x, y);
            repaintObjectRow(object);
            return;
        }
        // Ctrl on an edge or section point also lands here, as a press on the body would.
        // beginObjectDrag comes last because it takes its snapshot from the selection that the
        // click leaves.
        m.beginCapture(0, 0, Cursor::Arrow);
        service.setClickObject(object);
        service.clickObject(this, object, service.settings().clickLayerObjectSelectGroup != 0);
        beginObjectDrag(kMove, x, y);
        return;
    }
    if (ctrl) {
        m.beginCapture(0, 0, Cursor::Arrow);
        m.watchKeyRelease(this, VK_CONTROL);
        beginDrag(kRubberBand, x, y);
        band_ = {x, y, x, y, 0, 0};
        return;
    }
    // A double click above the rows, without Shift, drops a complete frame range. It returns
    // before the capture, so no cursor drag starts from this press.
    if (y < 0 && dbl && !keyDown(VK_SHIFT) && sc.frameRangeStart >= 0 && sc.frameRangeEnd >= 0) {
        owner_.setFrameSelectRange(-1, -1);
        sc.frameRangeStart = sc.frameRangeEnd = -1;
        return;
    }
    m.beginCapture(0, 0, Cursor::Arrow);
    beginDrag(kCursor, x, y);
    // Integer division rounds toward 0, so y = -5 with a row height of 24 would name the first
    // row. Above the rows -1 is passed instead, the value the cursor drag also passes for the
    // layer.
    const int32_t layer = y < 0 ? -1 : y / rowHeight_ + owner_.firstLayer();
    int32_t frame = owner_.frameAtX(x);
    if (service.settings().cursorFrameMoveSnap) {
        // getSnapFrame hands the distance itself back when nothing is near, so the strict
        // comparison below tells a hit from a miss. The cursor is left out as a snap point because
        // it is what moves here.
        const int32_t d = getSnapFrame(frame, snapDistance(), false, false, false);
        if (std::abs(d) < snapDistance()) frame += d;
    }
    if (owner_.setDisplayAndCursor(owner_.firstLayer(), owner_.getAutoScrollStartFrame(x), frame, layer))
        service.setCursorFrame(sc.cursorFrame);
}

void EditLayerObjectControl::procRButtonDown(int32_t x, int32_t y) {
    owner_.noteMouse(*this, x, y);
    // The press point is the capture origin, so the pan, zoom and row height steps get x and y as
    // distances from the press. The left button drags pass 0, 0 and work with area coordinates.
    mouse().beginCapture(x, y, Cursor::SizeAll);
    const int32_t mode = !keyDown(VK_CONTROL) ? kPan : x < 0 ? kRowHeight : kZoom;
    beginDrag(mode, x, y);
}

// ---- Drags

void EditLayerObjectControl::procMouseDrag(int32_t x, int32_t y) {
    Edit::Scene& sc = scene();
    const int32_t h = rowHeight_;
    switch (mode_) {
    case kMove:
        moved_ = true;
        if (sc.selection.objects.empty()) mouse().setCursor(Cursor::No);
        else moveObjects(x, y);
        break;
    case kLeft:
    case kRight:
    case kPoint: {
        moved_ = true;
        // The offset counts from the frame already reached, not from the press. The edge and point
        // functions cut it to what was really moved and only that is added to dragFrame_. If
        // dragFrame_ is 100, the pointer is at 120 and 5 frames are possible, dragFrame_ becomes
        // 105 and the next step at 121 asks for 16.
        int32_t offset = owner_.frameAtX(x) - dragFrame_;
        snapDragFrame(offset);
        if (mode_ == kLeft) moveLeftEdge(offset);
        else if (mode_ == kRight) moveRightEdge(offset);
        else moveObjectSectionFrame(offset);
        dragFrame_ += offset;
        break;
    }
    case kCursor: {
        int32_t frame = owner_.frameAtX(x);
        if (edit().settings().cursorFrameMoveSnap) {
            const int32_t d = getSnapFrame(frame, snapDistance(), false, false, false);
            if (std::abs(d) < snapDistance()) frame += d;
        }
        // While the pointer stays on the same frame there is nothing to scroll, draw or announce.
        if (frame == sc.cursorFrame) break;
        owner_.setDisplayAndCursor(owner_.firstLayer(), owner_.getAutoScrollStartFrame(x), frame, -1);
        edit().setCursorFrame(sc.cursorFrame);
        break;
    }
    case kRubberBand:
        // Width and height keep their sign and serve only to tell whether the band has an area.
        // The four sides are put in order, so the band can be drawn in any direction from the
        // press.
        band_.width = x - pressX_, band_.height = y - pressY_;
        band_.left = std::min(pressX_, x), band_.right = std::max(pressX_, x);
        band_.top = std::min(pressY_, y), band_.bottom = std::max(pressY_, y);
        selectRubberBand();
        break;
    case kPan: {
        // Dragging down by whole rows brings earlier layers into view. The inner max keeps the
        // upper bound from falling below 0 when there are fewer layers than fit in the view, since
        // clamp needs ordered bounds.
        const int32_t layer = std::clamp(pressFirstLayer_ - y / h, 0, std::max(0, owner_.layerRange() - owner_.visibleLayers()));
        // The zoom is pixels per 10000 frames: at 5000, a drag of 100 pixels moves the view by 200
        // frames. The product is taken in 64 bits so that a long drag cannot overflow it.
        const int64_t frame = pressFirstFrame_ - int64_t(x) * 10000 / owner_.zoom();
        owner_.setDisplayPosition(
            layer, int32_t(std::clamp<int64_t>(frame, 0, std::max(0, owner_.frameRange() - owner_.visibleFrames()))));
        break;
    }
    case kZoom: {
        // c is the pointer's present position and c - x the press position. Pressed at 100 and
        // dragged by 50 with a zoom of 1000, the result is 1000 * 150 / 100 = 1500. Starting from
        // the zoom at the press keeps rounding from adding up over the steps.
        const int32_t c = pressX_ + x;
        const double zoom = std::round(double(pressZoom_) * atLeastOne(c) / atLeastOne(c - x));
        owner_.setZoom(int32_t(std::clamp(zoom, 20.0, 100000.0)), pressFirstFrame_, true);
        break;
    }
    case kRowHeight: {
        // Works as the zoom does, but vertically. The lower bound of 1 matters because row heights
        // are used as divisors when a y position is turned into a layer.
        const int32_t o = pressY_ + y;
        const double height = std::round(double(pressHeight_) * atLeastOne(o) / atLeastOne(o - y));
        owner_.setLayerHeight(int32_t(std::clamp(height, 1.0, 100000.0)));
        break;
    }
    default: break;
    }
}

bool EditLayerObjectControl::procDragKey(UINT key) {
    if (key != VK_LEFT && key != VK_RIGHT) return false;
    if (mode_ < kMove || mode_ > kPoint) return false;
    // An arrow key moves the drag by one frame without snapping. The functions below reduce the
    // offset to what was possible, so dragFrame_ keeps matching the objects and the next mouse
    // step goes on from there.
    int32_t offset = key == VK_LEFT ? -1 : 1;
    moved_ = true;
    if (mode_ == kMove) {
        int32_t layers = 0;
        applyMove(layers, offset);
    } else if (mode_ == kLeft) {
        moveLeftEdge(offset);
    } else if (mode_ == kRight) {
        moveRightEdge(offset);
    } else {
        moveObjectSectionFrame(offset);
    }
    dragFrame_ += offset;
    return true;
}

// Cancelling keeps the steps made so far: endDrag commits the undo step and does not roll it back.
// For object drags finishDrag has already called endDrag, and the second call then finds kNone and
// mainly resets the state of the other modes.
void EditLayerObjectControl::procDragCancel() {
    finishDrag(false);
    endDrag();
}

// Without endDrag a rubber band drag keeps its mode after the key goes up, and the next drag step
// builds the band again from the press point. An object drag does end here, inside finishDrag.
void EditLayerObjectControl::procKeyRelease() { finishDrag(true); }

void EditLayerObjectControl::procCaptureEnd() {
    finishDrag(true);
    endDrag();
}

void EditLayerObjectControl::procMouseWheel(int32_t x, int32_t, int32_t delta) {
    if (keyDown(VK_CONTROL)) {
        // This is the frame the zoom is made around: the cursor's or the one under the pointer, as
        // the option says.
        const int32_t frame = owner_.options.zoomFrameByCursorFrame ? scene().cursorFrame : owner_.frameAtX(x);
        owner_.setZoom(Edit::FrameZoom::stepZoom(owner_.zoom(), delta <= 0 ? -1 : 1).get(), frame, false);
        return;
    }
    int32_t layer = owner_.firstLayer(), frame = owner_.firstFrame();
    // Alt swaps the two directions. In layerWheelMode 0 the plain wheel scrolls frames and Alt
    // scrolls layers; in other modes it is the reverse.
    if (keyDown(VK_MENU) != (owner_.options.layerWheelMode == 0)) {
        // This is 100 pixels in frames: 100 frames at a zoom of 10000, where one frame is one
        // pixel wide.
        const int64_t step = 1000000 / owner_.zoom();
        frame = int32_t(std::clamp<int64_t>(frame + (delta <= 0 ? step : -step), 0,
                                            std::max(0, owner_.frameRange() - owner_.visibleFrames())));
    } else {
        layer = std::clamp(layer + (delta <= 0 ? 1 : -1), 0, std::max(0, owner_.layerRange() - owner_.visibleLayers()));
    }
    owner_.setDisplayPosition(layer, frame);
}

// ---- Start and end of a drag

void EditLayerObjectControl::beginDrag(int32_t mode, int32_t x, int32_t y) {
    // The press values stay fixed for the whole drag, while dragLayer_ and dragFrame_ advance by
    // what was applied. Their difference is the shift made so far, which findFreeOffset and the
    // Shift axis lock rely on.
    mode_ = mode;
    moved_ = false;
    pressX_ = x, pressY_ = y;
    pressFirstLayer_ = owner_.firstLayer(), pressFirstFrame_ = owner_.firstFrame();
    pressLayer_ = dragLayer_ = y / rowHeight_ + owner_.firstLayer();
    pressFrame_ = dragFrame_ = owner_.frameAtX(x);
    if (mode == kZoom) pressZoom_ = owner_.zoom();
    if (mode == kRowHeight) pressHeight_ = owner_.layerHeight();
    if (mode >= kLeft && mode <= kPoint) showMoveTimeTip();
}

void EditLayerObjectControl::beginObjectDrag(int32_t mode, int32_t x, int32_t y) {
    beginDrag(mode, x, y);
    const auto& selected = scene().selection.objects;
    if (Undo::UndoService* u = undo()) {
        // The drag's one undo step: opened with the states before, committed when it ends.
        Edit::UpdateSection section(edit());
        u->begin(section);
        // With the flag cleared, closing this section does not commit the step, which has to stay
        // open until the drag ends. notifyEdgeTrim sets the flag when its section is to commit.
        section.undoBegun = 0;
        for (const auto& o : selected) u->pushObjectUpdate(o);
        section.close();
    }
    bounds_ = {};
    for (const auto& o : selected) {
        // The first object seeds the bounds. Its spans stay empty, so the search below adds the
        // first span as for any new layer.
        if (bounds_.spans.empty()) bounds_ = {o->layer, o->layer, o->start, o->end, {}};
        bounds_.minLayer = std::min(bounds_.minLayer, o->layer), bounds_.maxLayer = std::max(bounds_.maxLayer, o->layer);
        bounds_.first = std::min(bounds_.first, o->start), bounds_.last = std::max(bounds_.last, o->end);
        // One span is kept per layer. Objects at 10 to 19 and 40 to 49 on one layer give the span
        // 10 to 49, so an unselected object lying in the gap counts as an obstacle too.
        auto span = std::find_if(bounds_.spans.begin(), bounds_.spans.end(), [&](const auto& s) { return s.layer == o->layer; });
        if (span == bounds_.spans.end()) bounds_.spans.push_back({o->layer, o->start, o->end});
        else span->first = std::min(span->first, o->start), span->last = std::max(span->last, o->end);
    }
    // The edge frames from before the drag, in the order of the selection. notifyEdgeTrim pairs
    // them with the objects by index.
    recordedFrames_.clear();
    if (mode == kLeft || mode == kRight)
        for (const auto& o : selected) recordedFrames_.push_back(mode == kLeft ? o->start : o->end);
    // Notes on which side of the point the press was. With Shift, the right side drags the part
    // from the point on, the left side the part before it.
    if (mode == kPoint && hover_.object) pointRightHalf_ = x >= owner_.frameX(pointFrame(*hover_.object, hover_.section));
}

void EditLayerObjectControl::finishDrag(bool endClick) {
    const bool bandShown = band_.shown();
    band_ = {};
    const bool objectDrag = mode_ >= kMove && mode_ <= kPoint;
    // Read now because endDrag below sets mode_ back to kNone.
    const bool changed = objectDrag && moved_;
    Edit::Scene& sc = scene();
    if (objectDrag) {
        // An object drag cancelled before any movement takes the pressed object out of the
        // selection again.
        if (!moved_ && !endClick && sc.selection.clickObject) {
            auto it = std::find_if(sc.selection.objects.begin(), sc.selection.objects.end(),
                                   [&](const auto& o) { return o.get() == sc.selection.clickObject; });
            if (it != sc.selection.objects.end()) {
                // The temporary is a copy on purpose: it keeps the object and the argument valid
                // while the selection list that the iterator points into changes.
                sc.unselectObject(std::shared_ptr<Edit::Object>(*it));
                if (Event::EventService* e = eventService()) e->selectionChanged.notify();
            }
        }
        // The undo step is committed before listeners hear of the changed objects below.
        endDrag();
    }
    if (endClick) edit().toggleSelectObject(this);
    if (changed) {
        if (Event::EventService* e = eventService()) e->objectChanged.notify(nullptr);
    } else if (bandShown) {
        owner_.refreshDisplay(-1);
    }
}

void EditLayerObjectControl::endDrag() {
    // Has to come first: it needs mode_, recordedFrames_ and the open undo step, which are all
    // gone afterwards. If its section has committed the step, the isStepOpen test below prevents a
    // second commit.
    notifyEdgeTrim();
    if (mode_ >= kMove && mode_ <= kPoint)
        if (Undo::UndoService* u = undo(); u && u->isStepOpen()) u->commit();
    mode_ = kNone;
    bounds_ = {};
    recordedFrames_.clear();
    recordedSections_.clear();
    adjacent_.clear();
    if (Window::ToolTips::shown()) Window::ToolTips::hide();
}

// ---- Selection by rubber band

void EditLayerObjectControl::addToSelection(const std::shared_ptr<Edit::Object>& object) {
    if (!object->selected) scene().selectObject(object);  // objects on locked layers stay out
}

void EditLayerObjectControl::selectRubberBand() {
    Edit::Scene& sc = scene();
    // Pixels become layers and frames after the band is cut to the visible area, so a band pulled
    // outside selects nothing beyond the view. Steps only add: an object the band no longer covers
    // stays selected.
    const int64_t z = owner_.zoom(), s = owner_.firstFrame();
    auto floor0 = [](int32_t v) { return v < 1 ? 0 : v; };
    const int32_t firstLayer = owner_.firstLayer() + floor0(std::max(band_.top, 0)) / rowHeight_;
    const int32_t lastLayer = owner_.firstLayer() + floor0(std::min(band_.bottom, areaHeight())) / rowHeight_;
    const int32_t from = int32_t(s + floor0(std::max(band_.left, 0)) * 10000 / z);
    const int32_t to = int32_t(s + floor0(std::min(band_.right, fullRect().w)) * 10000 / z);
    for (int32_t layer = firstLayer; layer <= lastLayer && layer < sc.layerCount(); ++layer)
        for (const auto& o : sc.getLayerObjectList(layer).getObjectsInRange(from, to)) addToSelection(o);
    if (Event::EventService* e = eventService()) e->selectionChanged.notify();
}

// ---- Snapping

int32_t EditLayerObjectControl::snapDistance() const { return 80000 / owner_.zoom() + 1; }

// Returns the signed offset to the nearest point that is strictly closer than |distance|, or
// distance unchanged if there is none. That lets calls be chained: given an earlier result of 3, a
// second call returns a point closer than 3 or the 3 again.
int32_t EditLayerObjectControl::getSnapFrame(int32_t a, int32_t distance, bool skipSelected, bool withGrid,
                                             bool withCursor) const {
    const Edit::Scene& sc = scene();
    int64_t g = std::abs(distance);
    bool found = false;
    int64_t best = 0;
    // The reach g shrinks with each hit, which narrows the search on later objects and layers. Of
    // two points equally far away, the one considered first stays.
    auto consider = [&](int64_t c) {
        if (std::abs(c - a) < g) best = c, g = std::abs(c - a), found = true;
    };
    for (int32_t layer = 0; layer <= sc.lastLayer && g > 0; ++layer) {
        const Edit::LayerObjectList& list = sc.getLayerObjectList(layer);
        for (size_t i = list.lowerBound(int32_t(a - g)); i < list.objects.size(); ++i) {
            const Edit::Object& o = *list.objects[i];
            // Relies on the layer's objects being in order of their start: once one starts beyond
            // the reach, the later ones do too.
            if (o.start > a + g) break;
            if (skipSelected && o.selected) continue;
            consider(o.start);
            for (int32_t offset : o.sections) consider(int64_t(o.start) + offset);
            // The end frame belongs to the object, so the point is the frame after it, where a
            // neighbour would start.
            consider(int64_t(o.end) + 1);
        }
    }
    if (withGrid && owner_.options.tempoGrid) {
        const TempoGrid grid = tempoGrid();
        if (grid.beat > 0) {
            // Takes the nearest beat, then the first whole frame at or after it. With a beat of
            // 12.5, offset 0 and frame 40, the nearest beat is the third, at 37.5, and the point
            // is 38. The range test comes before the cast to an integer.
            const double k = std::round((a - grid.offset) / grid.beat);
            const double c = std::ceil(k * grid.beat + grid.offset);
            if (c >= 0 && c < 2e9) consider(int64_t(c));
        }
    }
    if (withCursor && g > 0) consider(sc.cursorFrame);
    return found ? int32_t(best - a) : distance;
}

// Gives the frame back unchanged when snapping is off or no point is near enough.
int32_t EditLayerObjectControl::snapPointerFrame(int32_t frame) const {
    if (!edit().settings().layerObjectMoveSnap) return frame;
    const int32_t d = getSnapFrame(frame, snapDistance(), false, true, true);
    return std::abs(d) < snapDistance() ? frame + d : frame;
}

void EditLayerObjectControl::snapDragFrame(int32_t& offset) const {
    const Edit::Object* o = hover_.object.get();
    if (!o || !edit().settings().layerObjectMoveSnap) return;
    // The distance is eight pixels in frames plus one: 9 at a zoom of 10000. At a zoom of 100000
    // it is 1, so just an exact hit passes the strict test at the end.
    const int32_t D = snapDistance();
    int32_t d = D;
    if (mode_ == kMove) {
        // The first result is the distance for the second search, so the nearer of the two edges
        // decides. If the start is 5 from a point and the end is 2 past one, d becomes 5 and then
        // -2. Selected objects are skipped because they move along.
        d = getSnapFrame(o->start + offset, d, true, true, true);
        d = getSnapFrame(o->end + 1 + offset, d, true, true, true);
    } else if (mode_ == kLeft) {
        d = getSnapFrame(o->start + offset, d, true, true, true);
    } else if (mode_ == kRight) {
        d = getSnapFrame(o->end + 1 + offset, d, true, true, true);
    } else if (mode_ == kPoint) {
        d = getSnapFrame(pointFrame(*o, hover_.section) + offset, d, true, true, true);
    }
    if (std::abs(d) < D) offset += d;
}

// ---- Moves

void EditLayerObjectControl::moveObjects(int32_t x, int32_t y) {
    Edit::Scene& sc = scene();
    const int32_t h = rowHeight_;
    const int32_t q = y + 1 - sectionSize_;
    // The first branch rounds down for negative values, where plain division would round toward 0.
    // With h = 24, q = -1 and q = -24 both give -1, and q = -25 gives -2.
    int32_t layerOffset = (q < 0 ? (q - h + 1) / h : q / h) + owner_.firstLayer() - dragLayer_;
    int32_t frameOffset = owner_.frameAtX(x) - dragFrame_;
    snapDragFrame(frameOffset);
    // Shift holds the move to one axis, judged by the total travel since the press in pixels. The
    // shorter axis gets an offset that takes back what was already applied. At a zoom of 10000 and
    // 24 pixel rows, 30 frames are 30 pixels and 2 layers are 48, so the layers win; a tie goes to
    // the frames.
    if (keyDown(VK_SHIFT)) {
        const int64_t F = int64_t(dragFrame_) + frameOffset - pressFrame_;
        const int64_t L = int64_t(dragLayer_) + layerOffset - pressLayer_;
        if ((std::abs(F) * owner_.zoom() + 5000) / 10000 < std::abs(L) * h) frameOffset = pressFrame_ - dragFrame_;
        else layerOffset = pressLayer_ - dragLayer_;
    }
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    const float r = settings ? float(settings->projectDefaults().dragAutoScrollRatio) : 50.0f;
    const int32_t lastRow = h * (owner_.visibleLayers() - 1);
    if (q <= -h) {
        // Scrolls faster the further the pointer is outside, by at least one layer. With h = 24, q
        // = -48 and a ratio of 50, (24 + 48) / 24 = 3 rows times 0.5 is 1.5, which rounds to 2.
        const int32_t step = std::max(1, int32_t(std::lround(float((h - q) / h) * r / 100.0f)));
        sc.displayLayer = std::max(0, sc.displayLayer - step);
    } else if (q >= lastRow) {
        const int32_t step = std::max(1, int32_t(std::lround(float((q - lastRow) / h) * r / 100.0f)));
        sc.displayLayer = std::min(std::max(0, owner_.layerRange() - owner_.visibleLayers()), sc.displayLayer + step);
    }
    sc.displayFrame = owner_.getAutoScrollStartFrame(x);
    applyMove(layerOffset, frameOffset);
    dragLayer_ += layerOffset;
    dragFrame_ += frameOffset;
}

// Tests the spans recorded at the press, so both shifts are totals since then and not the offsets
// of one step. The outputs are written only when the result is true. The layer shift must keep
// each span on an existing layer, which applyMove sees to.
bool EditLayerObjectControl::collides(int32_t layerShift, int32_t frameShift, int32_t& obstacleFirst,
                                      int32_t& obstacleLast, const MoveBounds::Span*& hit) const {
    const Edit::Scene& sc = scene();
    for (const MoveBounds::Span& span : bounds_.spans) {
        const int64_t first = int64_t(span.first) + frameShift, last = int64_t(span.last) + frameShift;
        if (first < 0) {
            // The area before frame 0 is reported as an obstacle that ends at -1. INT32_MIN as its
            // first frame tells the caller that there is no room to its left.
            obstacleFirst = INT32_MIN, obstacleLast = -1, hit = &span;
            return true;
        }
        const Edit::LayerObjectList& list = sc.getLayerObjectList(span.layer + layerShift);
        for (size_t i = list.lowerBound(int32_t(first)); i < list.objects.size(); ++i) {
            const Edit::Object& o = *list.objects[i];
            if (o.start > last) break;
            // Selected objects move along and so do not stand in the way.
            if (o.selected) continue;
            obstacleFirst = o.start, obstacleLast = o.end, hit = &span;
            return true;
        }
    }
    return false;
}

bool EditLayerObjectControl::findFreeOffset(int32_t& a, int32_t& b) {
    const int32_t appliedLayer = dragLayer_ - pressLayer_, appliedFrame = dragFrame_ - pressFrame_;
    // The search works with totals since the press because bounds_ still holds the positions from
    // then. The offset for this step is worked out again at the end.
    const int32_t L = appliedLayer + a;
    const int64_t f = int64_t(appliedFrame) + b;
    int32_t of = 0, ol = 0;
    const MoveBounds::Span* span = nullptr;
    // Pulled left to abut each obstacle, no further than frame 0 or the first displayed frame.
    bool hasLeft = false;
    int64_t A = f;
    for (int guard = 0; guard < 100000; ++guard) {
        if (bounds_.first + A < 0 || bounds_.last + A < owner_.firstFrame()) break;
        if (!collides(L, int32_t(A), of, ol, span)) {
            hasLeft = true;
            break;
        }
        if (of == INT32_MIN) break;
        // Puts the blocked span's last frame just before the obstacle. With a span of 10 to 19, an
        // obstacle of 50 to 59 and a wanted shift of 35, this gives 50 - 1 - 19 = 30, so the span
        // lands on 40 to 49.
        A = int64_t(of) - 1 - span->last;
    }
    // Pushed right to abut each obstacle, no further than the last visible frame.
    bool hasRight = false;
    int64_t B = f;
    const int64_t lastVisible = int64_t(owner_.firstFrame()) + owner_.visibleFrames();
    for (int guard = 0; guard < 100000; ++guard) {
        if (bounds_.first + B > lastVisible) break;
        if (!collides(L, int32_t(B), of, ol, span)) {
            hasRight = true;
            break;
        }
        // Puts the span's first frame just after the obstacle: in the same example 59 + 1 - 10 =
        // 50, landing on 60 to 69. For the area before frame 0, the span is placed at frame 0.
        B = of == INT32_MIN ? -int64_t(span->first) : int64_t(ol) + 1 - span->first;
    }
    if (hasLeft || hasRight) {
        // The place nearer to the wanted shift wins, and a tie goes right. In the example, 30 is 5
        // away from 35 and 50 is 15 away, so the left one is taken.
        const int64_t chosen = hasLeft && (!hasRight || std::abs(A - f) < std::abs(B - f)) ? A : B;
        b = int32_t(chosen - appliedFrame);
        return true;
    }
    // With no room on this layer, the next try is one layer closer to where the objects are now.
    // On their present layer the frame offset is given up instead.
    if (a > 0) --a;
    else if (a < 0) ++a;
    else b = 0;
    return false;
}

void EditLayerObjectControl::applyMove(int32_t& a, int32_t& b) {
    Edit::Scene& sc = scene();
    auto& selected = sc.selection.objects;
    if (selected.empty() || bounds_.spans.empty()) {
        a = b = 0;
        return;
    }
    const int32_t appliedLayer = dragLayer_ - pressLayer_, appliedFrame = dragFrame_ - pressFrame_;
    // Keeps the topmost object at layer 0 or below it and the lowest one inside the layer range.
    // With minLayer 2 and one layer already applied, a cannot go under -3.
    a = std::clamp(a, -(bounds_.minLayer + appliedLayer), owner_.layerRange() - 1 - bounds_.maxLayer - appliedLayer);
    if (a == 0 && b == 0) return;
    if (b < 0) b = std::max(b, -(bounds_.first + appliedFrame));
    const int32_t requested = b;
    // Each failure takes a one step toward 0 with the requested frame offset kept, and then drops
    // that offset, so the loop ends at the latest with both at 0.
    while (!findFreeOffset(a, b)) {
        if (a == 0 && b == 0) {
            owner_.setDisplayPosition(sc.displayLayer, sc.displayFrame);
            return;
        }
        if (a != 0) b = requested;
    }
    if (a == 0 && b == 0) {
        owner_.setDisplayPosition(sc.displayLayer, sc.displayFrame);
        return;
    }
    // Kept from before the edit so that refreshAfterStep can see whether the scene's end has
    // moved.
    const int32_t lastFrame = sc.lastFrame;
    Edit::UpdateSection section(edit());
    section.objectLists = 1;
    for (const auto& o : selected) {
        if (a != 0) sc.setObjectLayer(o, o->layer + a);
        // Both ends shift alike, so the length stays. Section points are offsets from the start
        // and need no change.
        o->start += b, o->end += b;
        sc.markObjectChanged(*o);
    }
    section.close();
    refreshAfterStep(false, lastFrame, a);
}

// Repaints the rows of the selection, before and after a move by layerShift layers, and on the
// other rows the columns between the scene's old and new end; the whole area when a control
// object's layer range may cover other rows.
void EditLayerObjectControl::refreshAfterStep(bool allRows, int32_t lastFrameBefore, int32_t layerShift) {
    const Edit::Scene& sc = scene();
    std::vector<int32_t> rows;
    if (!allRows && !sc.selection.controlsLayers) {
        for (const auto& o : sc.selection.objects) {
            rows.push_back(o->layer);
            // After a layer change, the row the object has left must be repainted as well.
            if (layerShift != 0) rows.push_back(o->layer - layerShift);
        }
        // The sorting serves both unique here and the binary_search below.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        // An empty list stands for the whole area, as it does when allRows is set.
        if (int32_t(rows.size()) > owner_.visibleLayers()) rows.clear();
    }
    Media::RenderTarget::Scope present(drawing());  // one present for the step
    if (!rows.empty() && sc.lastFrame != lastFrameBefore) {
        const int64_t a = std::min(sc.lastFrame, lastFrameBefore), b = std::max(sc.lastFrame, lastFrameBefore);
        DrawScope scope(*this);
        if (scope) {
            // The last frame is inclusive, so the scene's end is drawn at the frame after it. If
            // it moves from 99 to 119, the strip runs from the x of frame 100 to that of 120, with
            // 2 pixels more on each side.
            stripLeft_ = std::max(0, owner_.frameX(a + 1) - 2);
            stripRight_ = std::max(stripLeft_, owner_.frameX(b + 1) + 2);
            for (int32_t n = owner_.firstLayer(); n < owner_.firstLayer() + owner_.visibleLayers(); ++n)
                if (!std::binary_search(rows.begin(), rows.end(), n)) paintRow(n);
            // Row painting is limited to these columns, so they have to be opened again, or later
            // paints would stay inside the strip.
            stripLeft_ = 0, stripRight_ = INT32_MAX;
        }
    }
    owner_.refreshDisplayRows(rows);
}

// ---- Edge trims

void EditLayerObjectControl::prepareEdgeDrag(bool left) {
    Edit::Scene& sc = scene();
    // An existing selection is trimmed as it stands. Neighbours and group members are gathered
    // only when nothing was selected.
    if (!sc.selection.objects.empty()) return;
    const std::shared_ptr<Edit::Object> o = hover_.object;
    const bool related = edit().settings().moveStartEndWithRelatedObject != 0;
    adjacent_.clear();
    // The grabbed object goes in before the others because moveLeftEdge and moveRightEdge take the
    // front of the selection as their reference.
    addToSelection(o);
    auto touches = [&](const Edit::Object& other, const Edit::Object& grabbed) {
        // End frames are inclusive, so an object ending at 49 touches one starting at 50.
        return left ? other.end + 1 == grabbed.start : other.start == grabbed.end + 1;
    };
    // An object whose far edge touches the grabbed one follows it, as the grabbed object's
    // other side (unless its layer is locked).
    auto takeAdjacent = [&](const std::shared_ptr<Edit::Object>& other) {
        if (other->selected || sc.getLayerObjectList(other->layer).layer->lock) return;
        sc.selectObject(other);
        if (other->selected) adjacent_.push_back(other.get());
    };
    if (related)
        for (const auto& n : sc.getLayerObjectList(o->layer).objects)
            if (n != o && touches(*n, *o)) takeAdjacent(n);
    // Group members with the same edge trim with it; members touching the edge follow it.
    if (o->group) {
        for (int32_t layer = 0; layer <= sc.lastLayer; ++layer)
            for (const auto& member : sc.getLayerObjectList(layer).objects) {
                if (member == o || member->group != o->group || member->selected) continue;
                if (left ? member->start == o->start : member->end == o->end) addToSelection(member);
                else if (related && touches(*member, *o)) takeAdjacent(member);
            }
    }
    if (!sc.selection.objects.empty())
        if (Event::EventService* e = eventService()) e->selectionChanged.notify();
}

// Cuts a move of the start so that it stops at the previous object or frame 0 on the left, and on
// the right leaves one frame, or one frame before the first section point. For 100 to 149 with the
// previous end at 79, e stays within -20 to 49; with a first point at offset 10, the upper limit
// is 9.
int32_t EditLayerObjectControl::limitStartMove(const Edit::Object& o, int32_t e) const {
    if (e < 0) {
        const auto previous = scene().getLayerObjectList(o.layer).previousObject(o);
        return std::max(e, previous ? previous->end + 1 - o.start : -o.start);
    }
    return std::min(e, o.sections.empty() ? o.end - o.start : o.sections.front() - 1);
}

// The counterpart for the end: it stops before the next object and is unlimited without one.
// Inward it leaves one frame, or one frame after the last section point. For 100 to 149 with a
// last point at offset 25, e goes no lower than 100 + 25 + 1 - 149 = -23.
int32_t EditLayerObjectControl::limitEndMove(const Edit::Object& o, int32_t e) const {
    if (e > 0) {
        const Edit::Object* next = nextOnLayer(scene(), o);
        return next ? std::min(e, next->start - o.end - 1) : e;
    }
    return std::max(e, o.sections.empty() ? o.start - o.end : o.start + o.sections.back() + 1 - o.end);
}

void EditLayerObjectControl::moveLeftEdge(int32_t& d) {
    Edit::Scene& sc = scene();
    const auto& selected = sc.selection.objects;
    if (selected.empty()) {
        d = 0;
        return;
    }
    const std::shared_ptr<Edit::Object> ref = selected.front();
    // When the second selected object is on the same layer, it is the one that has to give way to
    // a move to the left, so its shrinking sets the limit and not the gap before the reference.
    if (d < 0 && selected.size() > 1 && selected[1]->layer == ref->layer) d = limitEndMove(*selected[1], d);
    else d = limitStartMove(*ref, d);
    if (d == 0) {
        showMoveTimeTip();
        return;
    }
    // Read before anything moves. The loop below changes the reference too, and each object aims
    // at the same frame R + d.
    const int32_t R = ref->start, lastFrame = sc.lastFrame;
    const bool shift = keyDown(VK_SHIFT);
    auto isAdjacent = [&](const Edit::Object* o) { return std::find(adjacent_.begin(), adjacent_.end(), o) != adjacent_.end(); };
    auto moveAdjacent = [&] {
        for (const auto& o : selected)
            if (isAdjacent(o.get())) {
                o->end += limitEndMove(*o, R - 1 + d - o->end);
                sc.markObjectChanged(*o);
            }
    };
    Edit::UpdateSection section(edit());
    section.objectLists = 1;
    // Going left, the neighbour shrinks first, because limitStartMove stops at its end. With 0 to
    // 49 beside 50 to 99 and d = -10, its end must be 39 before the start can reach 40. Going
    // right, it grows afterwards, into the room that was left.
    if (d < 0) moveAdjacent();
    int32_t refApplied = d;
    for (const auto& o : selected) {
        if (isAdjacent(o.get())) continue;
        int32_t e = R + d - o->start;
        if (shift) {
            // Shift moves the whole object instead of trimming it, so the limit comes from the
            // object's side in the direction of the move.
            e = e < 0 ? limitStartMove(*o, e) : limitEndMove(*o, e);
            o->start += e, o->end += e;
        } else {
            e = limitStartMove(*o, e);
            o->start += e;
            // Section points count from the start, so they are reduced by the same amount to stay
            // on their frames. A point at offset 10 of an object at 100 becomes offset 7 when the
            // start goes to 103, and is still at frame 110.
            for (int32_t& offset : o->sections) offset -= e;
        }
        if (o == ref) refApplied = e;
        sc.markObjectChanged(*o);
    }
    if (d > 0) moveAdjacent();
    section.close();
    // The caller adds this to dragFrame_, so it must be what the reference really moved and not
    // what was asked for.
    d = refApplied;
    refreshAfterStep(false, lastFrame);
    showMoveTimeTip();
}

void EditLayerObjectControl::moveRightEdge(int32_t& d) {
    Edit::Scene& sc = scene();
    const auto& selected = sc.selection.objects;
    if (selected.empty()) {
        d = 0;
        return;
    }
    const std::shared_ptr<Edit::Object> ref = selected.front();
    // Mirrors moveLeftEdge: to the right, it is the following neighbour's start that has to give
    // way.
    if (d > 0 && selected.size() > 1 && selected[1]->layer == ref->layer) d = limitStartMove(*selected[1], d);
    else d = limitEndMove(*ref, d);
    if (d == 0) {
        showMoveTimeTip();
        return;
    }
    const int32_t R = ref->end, lastFrame = sc.lastFrame;
    const bool shift = keyDown(VK_SHIFT);
    auto isAdjacent = [&](const Edit::Object* o) { return std::find(adjacent_.begin(), adjacent_.end(), o) != adjacent_.end(); };
    auto moveAdjacent = [&] {
        for (const auto& o : selected)
            if (isAdjacent(o.get())) {
                // The neighbour's start is to land just after the new edge. Its end stays, so its
                // section offsets are corrected to keep their frames.
                const int32_t e = limitStartMove(*o, R + 1 + d - o->start);
                o->start += e;
                for (int32_t& offset : o->sections) offset -= e;
                sc.markObjectChanged(*o);
            }
    };
    Edit::UpdateSection section(edit());
    section.objectLists = 1;
    // The order is the reverse of that for the left edge: going right the neighbour retreats
    // first, going left it follows afterwards.
    if (d > 0) moveAdjacent();
    int32_t refApplied = d;
    for (const auto& o : selected) {
        if (isAdjacent(o.get())) continue;
        int32_t e = R + d - o->end;
        if (shift) {
            e = e < 0 ? limitStartMove(*o, e) : limitEndMove(*o, e);
            o->start += e, o->end += e;
        } else {
            e = limitEndMove(*o, e);
            // Section points count from the start, so a trim of the end leaves them alone.
            o->end += e;
        }
        if (o == ref) refApplied = e;
        sc.markObjectChanged(*o);
    }
    if (d < 0) moveAdjacent();
    section.close();
    d = refApplied;
    refreshAfterStep(false, lastFrame);
    showMoveTimeTip();
}

void EditLayerObjectControl::notifyEdgeTrim() {
    if (mode_ != kLeft && mode_ != kRight) return;
    Edit::Scene& sc = scene();
    // A copy, so the loop does not depend on what the event handlers do to the selection.
    const auto selected = sc.selection.objects;
    // The recorded frames belong to the objects by index, so with different counts no event is
    // sent.
    if (selected.size() != recordedFrames_.size() || selected.empty()) return;
    // The inputs' changes join the drag's open undo step, which this section then commits: a
    // step of their own would drop the objects' states from before the drag.
    Edit::UpdateSection section(edit());
    if (Undo::UndoService* u = undo(); u && u->isStepOpen()) section.undoBegun = 1;
    for (size_t i = 0; i < selected.size(); ++i) {
        const auto& o = selected[i];
        if (o->effects.empty() || o->effects.front()->kind != Effect::kKindInput) continue;
        Effect::ItemEvent event;
        event.type = mode_ == kLeft ? Effect::ItemEvent::kStartMoved : Effect::ItemEvent::kEndMoved;
        event.section = &section;
        event.object = o;
        event.effect = o->effects.front();
        // The edge's frame from before the drag: the start for a left trim, the end for a right
        // one. The object itself already has the new one.
        event.frame = recordedFrames_[i];
        o->effects.front()->onItemEvent(event);
    }
    section.close();
}

// ---- Section points

void EditLayerObjectControl::prepareSectionDrag() {
    Edit::Scene& sc = scene();
    if (!sc.selection.objects.empty()) return;
    const std::shared_ptr<Edit::Object> o = hover_.object;
    recordedSections_.clear();
    addToSelection(o);
    if (!o->selected) return;
    // Entry i belongs to object i of the selection, so a number is added only after its object was
    // really selected. An object that could not be selected leaves no entry.
    recordedSections_.push_back(hover_.section);
    const int32_t c = pointFrame(*o, hover_.section);
    if (o->group)
        for (int32_t layer = 0; layer <= sc.lastLayer; ++layer)
            for (const auto& member : sc.getLayerObjectList(layer).objects) {
                if (member == o || member->group != o->group || member->selected) continue;
                // Looks for a group member's point on the same scene frame as the grabbed one. The
                // index found gets 1 added, since section numbers count from 1.
                const auto at = std::find(member->sections.begin(), member->sections.end(), c - member->start);
                if (at == member->sections.end()) continue;
                addToSelection(member);
                if (member->selected) recordedSections_.push_back(int32_t(at - member->sections.begin()) + 1);
            }
    if (Event::EventService* e = eventService()) e->selectionChanged.notify();
}

int32_t EditLayerObjectControl::limitSectionMove(const Edit::Object& o, bool shift, int32_t k, int32_t e) const {
    if (k < 1 || k > int32_t(o.sections.size())) {
        System::Log::warn("Component::EditLayerObjectControl::moveLayerObjectSectionFrame", "invalid section number.(move point)");
        return 0;
    }
    const auto& p = o.sections;
    const int32_t n = int32_t(p.size()), ok = p[size_t(k - 1)];
    // A point stays at least one frame away from its neighbours and from both ends of the object.
    // For 100 to 149 with sections {10, 25}, point 1 can move by -9 to 14 and point 2 by -14 to
    // 23.
    int64_t lower = (k == 1 ? 1 : p[size_t(k - 2)] + 1) - ok;
    int64_t upper = (k < n ? p[size_t(k)] - 1 : o.end - o.start - 1) - ok;
    // With Shift, one side of the object moves along with the point, so on that side the limit is
    // the neighbouring object, or frame 0. The other side keeps the limit set by the points.
    if (shift && pointRightHalf_) {
        const Edit::Object* next = nextOnLayer(scene(), o);
        upper = next ? next->start - o.end - 1 : 2000000000;
    } else if (shift) {
        const auto previous = scene().getLayerObjectList(o.layer).previousObject(o);
        lower = previous ? previous->end + 1 - o.start : -o.start;
    }
    // The inner max keeps clamp's bounds in order even if there is no room at all.
    return int32_t(std::clamp<int64_t>(e, lower, std::max(lower, upper)));
}

void EditLayerObjectControl::moveObjectSectionFrame(int32_t& d) {
    Edit::Scene& sc = scene();
    const auto& selected = sc.selection.objects;
    // Each selected object needs its own section number. Without a matching set nothing moves, and
    // d = 0 tells the caller so.
    if (recordedSections_.size() != selected.size() || selected.empty()) {
        System::Log::warn("Component::EditLayerObjectControl::moveObjectSectionFrame", "invalid section num.(move point)");
        d = 0;
        return;
    }
    const bool shift = keyDown(VK_SHIFT);
    const Edit::Object& ref = *selected.front();
    // Taken before the loop moves the reference, so that each object aims at the same scene frame
    // P + d.
    const int32_t P = pointFrame(ref, recordedSections_.front());
    d = limitSectionMove(ref, shift, recordedSections_.front(), d);
    if (d != 0) {
        const int32_t lastFrame = sc.lastFrame;
        Edit::UpdateSection section(edit());
        section.objectLists = 1;
        for (size_t i = 0; i < selected.size(); ++i) {
            Edit::Object& o = *selected[i];
            const int32_t k = recordedSections_[i];
            const int32_t e = limitSectionMove(o, shift, k, P + d - pointFrame(o, k));
            if (e == 0) continue;
            if (!shift) {
                o.sections[size_t(k - 1)] += e;
            } else if (pointRightHalf_) {
                // The point, the later points and the end shift together, so the object grows or
                // shrinks between the point and the one before it.
                for (size_t j = size_t(k - 1); j < o.sections.size(); ++j) o.sections[j] += e;
                o.end += e;
            } else {
                // The start moves and carries points 1 to k along, since their offsets stay. Later
                // points lose e to keep their frames. With start 100, sections {10, 25}, k = 1 and
                // e = 5, the start is 105 and the sections {10, 20}, at frames 115 and 125.
                o.start += e;
                for (size_t j = size_t(k); j < o.sections.size(); ++j) o.sections[j] -= e;
            }
            sc.markObjectChanged(o);
        }
        section.close();
        // A plain point move repaints only the rows of the selection where it can; with Shift the
        // object's extent changes and the whole area is repainted.
        refreshAfterStep(shift, lastFrame);
    }
    showMoveTimeTip();
}

}  // namespace Component
