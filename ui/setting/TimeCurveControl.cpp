/*
 * Edits the time curve of a number item as anchors in a unit square, where x is time within the
 * object and y is progress. The item stores a flat list of numbers; anchorsFromParams and
 * paramsFromAnchors convert between that and anchors_, the working copy that hit testing, dragging
 * and painting use. Edits change anchors_ and then go through writeControlParams, which stores the
 * curve and announces the change. Mouse movement sets the hovered part, and a press, a deletion or
 * the paint relies on that state. A drag opens one undo step at the press and commits it when the
 * capture ends.
 */
#include "ui/setting/TimeCurveControl.h"

#include <algorithm>
#include <cmath>

#include "core/Singleton.h"
#include "core/WindowMouseService.h"
#include "effect/CurveMath.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/EffectTimeSettingComponent.h"
#include "window/WindowMenu.h"

namespace Component {
namespace {

// The least gap in x kept between neighbouring anchors, so that their order stays definite.
constexpr double kStep = 1e-7;

Window::WindowMouseService& mouse() { return *System::Singleton<Window::WindowMouseService>::instance(); }
Undo::UndoService* undoService() { return System::Singleton<Undo::UndoService>::instance(); }
Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }

// The high bit of the key state tells that the key is down; the low bit is a toggle state and is
// masked out.
bool shiftHeld() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// One coordinate of a cubic Bezier curve: p0 at t = 0, p3 at t = 1, with p1 and p2 pulling in
// between.
double bezierAt(double p0, double p1, double p2, double p3, double t) {
    const double s = 1 - t;
    return s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
}

// The nearest candidate within the snap distance (pixels per unit given), or the value itself.
double snapTo(double v, const std::vector<double>& candidates, double pixels) {
    double best = v, distance = 1e300;
    for (double c : candidates) {
        const double d = std::fabs(c - v);
        if (d < distance) distance = d, best = c;
    }
    // The distance is in curve units and becomes pixels here: 0.01 on a graph 400 pixels wide is 4
    // pixels. Without candidates it stays huge and the value is returned unchanged.
    return distance * pixels < EffectTimeSettingControl::kSnapPixels ? best : v;
}

}  // namespace

EffectTimeSettingControl::EffectTimeSettingControl(Window::WindowControl& parent, EffectTimeSettingComponent& window)
    : WindowControlRenderTarget(parent, 0, 0, 0, 0), window_(window) {
    acceptsContextMenu = true;
}

EffectTimeSettingControl::~EffectTimeSettingControl() = default;

// ---- the curve as data

EffectTimeSettingControl::Anchors EffectTimeSettingControl::anchorsFromParams(const std::vector<double>& p) {
    // Four numbers are just the two handles of a curve from (0,0) to (1,1); eight or more, in
    // fours, are complete anchors. Any other count, including none, gives the straight line.
    const size_t n = p.size();
    if (n == 4) return {{0, 0, p[0], p[1]}, {1, 1, p[2], p[3]}};
    if (n < 8 || n % 4 != 0) return {{0, 0, 0.25, 0.25}, {1, 1, 0.25, 0.25}};
    Anchors anchors;
    for (size_t i = 0; i < n; i += 4) anchors.push_back({p[i], p[i + 1], p[i + 2], p[i + 3]});
    return anchors;
}

// The reverse conversion, choosing the shortest form: nothing for a straight line, four numbers if
// both ends sit in the corners, else four per anchor.
std::vector<double> EffectTimeSettingControl::paramsFromAnchors(const Anchors& a) {
    if (a.size() < 2) return {};
    if (a.size() == 2 && a[0].x == 0 && a[0].y == 0 && a[1].x == 1 && a[1].y == 1) {
        // With dx equal to dy at both ends, x and y follow the same Bezier curve, so y equals x
        // whatever the handle lengths. The lengths are lost: handles of 0.4 come back as 0.25.
        if (a[0].dx == a[0].dy && a[1].dx == a[1].dy) return {};
        return {a[0].dx, a[0].dy, a[1].dx, a[1].dy};
    }
    std::vector<double> params;
    for (const auto& p : a) params.insert(params.end(), {p.x, p.y, p.dx, p.dy});
    return params;
}

// Adds an anchor strictly between the ends, at an x no other anchor has, and keeps the list
// sorted. If x is taken it steps upwards, then downwards from the start, and settles for the start
// if neither finds room.
void EffectTimeSettingControl::insertAnchor(Anchors& anchors, double x, double y) {
    const double start = std::clamp(x, kStep, 1 - kStep);
    y = std::clamp(y, 0.0, 1.0);
    auto taken = [&](double v) {
        return std::any_of(anchors.begin(), anchors.end(), [v](const ControlAnchor& a) { return a.x == v; });
    };
    x = start;
    while (taken(x) && x > 0 && x < 1) x += kStep;
    if (!(x > 0 && x < 1)) {
        x = start;
        while (taken(x) && x > 0 && x < 1) x -= kStep;
        if (!(x > 0 && x < 1)) x = start;
    }
    const double n = double(anchors.size());
    // The flat handle gets shorter as anchors are added: 1/5 with two anchors present, 1/6 with
    // three.
    anchors.push_back({x, y, 1.0 / (n + 3), 0});
    std::stable_sort(anchors.begin(), anchors.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
}

// Brings one anchor back within the rules: the ends stay at x = 0 and x = 1, inner anchors stay
// between their neighbours, y stays within 0 to 1, and dx is not negative, so the outgoing handle
// never points back in time.
void EffectTimeSettingControl::limitAnchor(Anchors& anchors, size_t i) {
    const size_t n = anchors.size();
    if (i >= n) return;
    ControlAnchor& p = anchors[i];
    if (i == 0) {
        p.x = 0;
    } else if (i + 1 == n) {
        p.x = 1;
    } else {
        double lo = anchors[i - 1].x + kStep, hi = anchors[i + 1].x - kStep;
        // Neighbours closer than two steps leave no room, so the anchor goes midway between the
        // limits.
        if (lo > hi) lo = hi = (lo + hi) / 2;
        p.x = std::clamp(p.x, lo, hi);
    }
    p.y = std::clamp(p.y, 0.0, 1.0);
    if (p.dx < 0) p.dx = 0;
    if (i == 0) {
        p.dx = std::clamp(p.dx, 0.0, 1.0);
        // The first anchor has just an outgoing handle, at y + dy; the last just an incoming one,
        // at y - dy. Hence the mirrored ranges.
        p.dy = std::clamp(p.dy, -p.y, 1 - p.y);
    } else if (i + 1 == n) {
        p.dx = std::clamp(p.dx, 0.0, 1.0);
        p.dy = std::clamp(p.dy, p.y - 1, p.y);
    } else {
        // The handle that reaches further keeps its length; the other may leave the square.
        auto pick = [](double v, double d) {
            // r is the offset left after clamping the outgoing end, l the same for the incoming
            // end. For v = 0.8 and d = 0.5, r is 0.2 and l is 0.5, so 0.5 is kept and the outgoing
            // end lies at 1.3.
            const double r = std::clamp(v + d, 0.0, 1.0) - v, l = v - std::clamp(v - d, 0.0, 1.0);
            return std::fabs(l) < std::fabs(r) ? r : l;
        };
        p.dx = pick(p.x, p.dx);
        p.dy = pick(p.y, p.dy);
    }
}

// Finds the first segment ending at or after x, or the last one, solves its x curve for the
// parameter t and evaluates the y curve there. Without anchors the result is x itself; a single
// anchor gives its y.
double EffectTimeSettingControl::valueAt(const Anchors& a, double x) {
    for (size_t k = 1; k < a.size(); ++k) {
        if (a[k].x < x && k + 1 < a.size()) continue;
        const ControlAnchor &p = a[k - 1], &q = a[k];
        const double t = Effect::solveCubicBezier(p.x, p.x + p.dx, q.x - q.dx, q.x, x, 1e-6);
        return bezierAt(p.y, p.y + p.dy, q.y - q.dy, q.y, t);
    }
    return a.empty() ? x : a.front().y;
}

// ---- target

bool EffectTimeSettingControl::setTarget(const TimeTarget& next) {
    // The result tells whether the target changed, so the same target neither reloads the curve
    // nor repaints.
    if (next == target_) return false;
    target_ = next;
    setControlAnchors(target_ ? target_.item->curve : std::vector<double>{});
    setFrame(window_.currentFrame());
    repaint();
    return true;
}

// Returns true just if there was a target to drop. The hover state goes with the anchors it
// indexes.
bool EffectTimeSettingControl::clearTarget() {
    if (!target_) return false;
    target_ = {};
    hoverKind_ = kNone, hoverIndex_ = -1;
    anchors_.clear();
    repaint();
    return true;
}

// The item is a plain pointer, so it is read last, after the effect has been found in the chain of
// an object that is still on a layer.
bool EffectTimeSettingControl::targetValid() const {
    if (!target_ || !target_.object || target_.object->layer < 0) return false;
    const auto& chain = target_.object->effects;
    if (std::find(chain.begin(), chain.end(), target_.effect) == chain.end()) return false;
    return target_.item->movement && target_.item->movement->timeControl;
}

// Reloads the curve from the item, or drops a target that no longer qualifies. The title is left
// alone if there was nothing to drop.
void EffectTimeSettingControl::refresh() {
    if (!targetValid()) {
        if (clearTarget()) window_.updateTitle();
        return;
    }
    setControlAnchors(target_.item->curve);
    repaint();
    window_.updateTitle();
}

void EffectTimeSettingControl::setControlAnchors(const std::vector<double>& params) {
    anchors_ = target_ ? anchorsFromParams(params) : Anchors{};
}

// Writes the given numbers as they are instead of converting the anchors back, which could shorten
// them.
void EffectTimeSettingControl::applyControlAnchors(const std::vector<double>& params) {
    if (!target_) return;
    anchors_ = anchorsFromParams(params);
    writeControlParams(&params);
}

// Stores the curve, from the given numbers or else from anchors_, in the item and its linked group
// members, inside an update section that marks the object and the time control window as changed.
void EffectTimeSettingControl::writeControlParams(const std::vector<double>* given) {
    Edit::EditService* edit = editService();
    if (!target_ || !edit) return;
    Edit::UpdateSection section(*edit);
    section.objectChanged = section.timeControlWindow = 1;
    section.target = target_.object;
    Undo::UndoService* undo = undoService();
    // During a drag the step opened by the press is still collecting, so a new one would split the
    // drag into many undo steps. Otherwise the effect is recorded here, before its curve is
    // overwritten.
    if (undo && dragKind_ == kNone) {
        undo->begin(section);
        undo->pushEffectUpdate(target_.effect);
    }
    const std::vector<double> params = given ? *given : paramsFromAnchors(anchors_);
    Effect::EffectItemNumber& item = *target_.item;
    item.curve = params;
    if (item.group && item.group->linked)
        for (Effect::EffectItemNumber* member : item.group->items) member->curve = params;
    repaint();
    section.close();
}

// Places the cursor line as a fraction of the object's length: with start 100 and end 300, frame
// 150 gives 0.25. Outside the object it is -1, which hides the line and repaints once.
void EffectTimeSettingControl::setFrame(int32_t frame) {
    if (!target_) return;
    const Edit::Object& o = *target_.object;
    if (frame >= o.start && frame <= o.end) {
        cursor_ = double(frame - o.start) / double(std::max(o.end - o.start, 1));
        repaint();
    } else if (cursor_ >= 0) {
        cursor_ = -1;
        repaint();
    }
}

// ---- points

void EffectTimeSettingControl::addControlAnchor(double x, double y) {
    if (!target_) return;
    insertAnchor(anchors_, x, y);
    writeControlParams(nullptr);
}

void EffectTimeSettingControl::deleteControlAnchor() {
    // Deletes the hovered anchor, and just an inner one, since the curve needs both ends.
    if (!target_ || hoverKind_ != kInnerPoint) return;
    const int32_t n = int32_t(anchors_.size());
    if (hoverIndex_ <= 0 || hoverIndex_ >= n - 1) return;
    anchors_.erase(anchors_.begin() + hoverIndex_);
    hoverKind_ = kNone, hoverIndex_ = -1;
    writeControlParams(nullptr);
}

void EffectTimeSettingControl::copyParams() {
    // A straight line is copied as an empty list, and pasting an empty list gives the straight
    // line again.
    if (target_) copied_ = paramsFromAnchors(anchors_);
}

void EffectTimeSettingControl::pasteParams() {
    if (target_) applyControlAnchors(copied_);
}

std::vector<double> EffectTimeSettingControl::sectionTimes() const {
    std::vector<double> times;
    if (!target_) return times;
    const Edit::Object& o = *target_.object;
    const double duration = double(std::max(o.end - o.start, 1));
    // Section offsets already count from the object's start, so dividing by the length is enough.
    for (int32_t b : o.sections) times.push_back(double(b) / duration);
    return times;
}

std::vector<double> EffectTimeSettingControl::sectionPositions() const {
    if (!target_ || !target_.item->movement) return {};
    return target_.item->movement->getSectionTimes(*target_.object, *target_.item);
}

// ---- mouse

void EffectTimeSettingControl::hitTest(int32_t x, int32_t y) {
    int32_t kind = kNone, index = -1;
    const size_t n = anchors_.size();
    if (target_ && n >= 2) {
        const double w = graphWidth(), h = graphHeight();
        int32_t best = kHitPixels;
        auto consider = [&](double px, double py, int32_t k, size_t i) {
            // Measured in pixels, with y turned over because the curve grows upwards and the
            // screen downwards.
            const int32_t d = int32_t(std::hypot(w * px + kMargin - x, (1 - py) * h + kMargin - y));
            // A tie keeps the earlier candidate, so a handle lying exactly on its own anchor is
            // picked before the anchor.
            if (d < best) best = d, kind = k, index = int32_t(i);
        };
        for (size_t i = 0; i < n; ++i) {
            const ControlAnchor& p = anchors_[i];
            if (i + 1 < n) consider(p.x + p.dx, p.y + p.dy, kOutHandle, i);
            if (i > 0) consider(p.x - p.dx, p.y - p.dy, kInHandle, i);
            consider(p.x, p.y, i == 0 || i + 1 == n ? kEndPoint : kInnerPoint, i);
        }
    }
    if (kind == hoverKind_ && index == hoverIndex_) return;
    hoverKind_ = kind, hoverIndex_ = index;
    repaint();
}

void EffectTimeSettingControl::procMouseMove(int32_t x, int32_t y) {
    lastX_ = x, lastY_ = y;
    // The hovered part stays fixed during a drag, even if the pointer passes over others.
    if (dragKind_ == kNone && !cursorDrag_) hitTest(x, y);
}

// Turns a pixel into a frame and keeps it within the object. With start 100, end 300 and a width
// of 400, 101 pixels give 50.5, rounded to 51, so frame 151.
void EffectTimeSettingControl::moveCursorTo(int32_t px) {
    Edit::EditService* edit = editService();
    if (!target_ || !edit) return;
    const Edit::Object& o = *target_.object;
    const double w = graphWidth() < 2 ? 1.0 : double(graphWidth());
    const int32_t frame = o.start + int32_t(std::lround(double(px - kMargin) * double(o.end - o.start) / w));
    edit->setCursorFrame(std::clamp(frame, o.start, o.end));
}

// Grabs the part that the last mouse move found, or moves the frame cursor if there was none.
// There is no hit test here.
void EffectTimeSettingControl::procLButtonDown(int32_t x, int32_t y) {
    if (dragKind_ != kNone || !target_) return;
    pressX_ = x, pressY_ = y;
    if (hoverKind_ != kNone && hoverIndex_ >= 0) {
        dragKind_ = hoverKind_, dragIndex_ = hoverIndex_;
        // The drag is computed from this copy, so snapping and limiting do not build up from one
        // move to the next.
        dragStart_ = anchors_[size_t(dragIndex_)];
        mouse().beginDrag(x, y, Window::WindowMouseService::Cursor::SizeAll);
        if (Undo::UndoService* undo = undoService()) {
            // Opened once for the whole drag; procCaptureEnd commits it.
            undo->openStep();
            undo->pushEffectUpdate(target_.effect);
        }
        return;
    }
    cursorDrag_ = true;
    mouse().beginDrag(x, y, mouse().currentCursor());
    moveCursorTo(x);
}

void EffectTimeSettingControl::procMouseDrag(int32_t dx, int32_t dy) {
    lastX_ = pressX_ + dx, lastY_ = pressY_ + dy;
    if (cursorDrag_) {
        moveCursorTo(lastX_);
        return;
    }
    // The index is checked again because the anchors may have been reloaded since the press.
    if (dragKind_ == kNone || size_t(dragIndex_) >= anchors_.size()) return;
    dragAnchor(dx, dy, shiftHeld());
    writeControlParams(nullptr);
}

// Applies the whole movement since the press to the grabbed part. Up is negative on screen, so on
// a graph 200 pixels high a drag of -50 raises y by 0.25.
void EffectTimeSettingControl::dragAnchor(int32_t a, int32_t b, bool shift) {
    const double w = std::max(graphWidth(), 1), h = std::max(graphHeight(), 1);
    ControlAnchor& p = anchors_[size_t(dragIndex_)];
    const ControlAnchor& s = dragStart_;
    switch (dragKind_) {
        case kEndPoint:
            p.y = s.y - b / h;
            break;
        case kInnerPoint:
            // Shift keeps the larger movement and zeroes the other, holding the point on one axis.
            if (shift) (std::abs(a) >= std::abs(b) ? b : a) = 0;
            p.x = s.x + a / w;
            p.y = s.y - b / h;
            break;
        case kInHandle:
            // The incoming end lies at (x - dx, y - dy), so the signs are reversed. Both handles
            // share dx and dy, and dragging one mirrors the other.
            p.dx = s.dx - a / w;
            p.dy = s.dy + b / h;
            break;
        case kOutHandle:
            p.dx = s.dx + a / w;
            p.dy = s.dy - b / h;
            break;
    }
    if ((dragKind_ == kInHandle || dragKind_ == kOutHandle) && shift) {
        // Compared in pixels, so the axis kept is the one that looks longer on screen.
        if (std::fabs(h * p.dy) > std::fabs(w * p.dx)) p.dx = 0;
        else p.dy = 0;
    }
    if (dragKind_ == kEndPoint || dragKind_ == kInnerPoint) {
        snapAnchorX(p);
        snapAnchorY(p, size_t(dragIndex_));
    }
    // Comes after snapping, which may have moved an end off x = 0 or 1 or an inner point past its
    // neighbour.
    limitAnchor(anchors_, size_t(dragIndex_));
}

void EffectTimeSettingControl::snapAnchorX(ControlAnchor& point) const {
    std::vector<double> candidates;
    if (cursor_ >= 0) candidates.push_back(cursor_);
    if (window_.settings.displaySectionTime)
        for (double t : sectionTimes()) candidates.push_back(t);
    point.x = snapTo(point.x, candidates, double(graphWidth()));
}

void EffectTimeSettingControl::snapAnchorY(ControlAnchor& point, size_t index) const {
    // The nearer edge is listed first, though snapTo decides by distance and the order matters
    // just for ties.
    std::vector<double> candidates{point.y < 0.5 ? 0.0 : 1.0, point.y < 0.5 ? 1.0 : 0.0};
    if (window_.settings.displaySectionPosition)
        for (double t : sectionPositions()) candidates.push_back(t);
    for (size_t i = 0; i < anchors_.size(); ++i)
        if (i != index) candidates.push_back(anchors_[i].y);
    point.y = snapTo(point.y, candidates, double(graphHeight()));
}

void EffectTimeSettingControl::procLButtonUp(int32_t x, int32_t y) {
    lastX_ = x, lastY_ = y;
    procCaptureEnd();
}

// Ends either kind of drag. A second call after the button release finds no drag and stops.
void EffectTimeSettingControl::procCaptureEnd() {
    cursorDrag_ = false;
    if (dragKind_ == kNone) return;
    dragKind_ = kNone, dragIndex_ = -1;
    if (Undo::UndoService* undo = undoService(); undo && undo->isStepOpen()) undo->commit();
    // Makes the hit test see a difference from the state before the drag, so it repaints even if
    // the same part is still under the pointer.
    hoverKind_ = -1;
    hitTest(lastX_, lastY_);
}

void EffectTimeSettingControl::procContextMenu(int32_t x, int32_t y) {
    const double w = std::max(graphWidth(), 1), h = std::max(graphHeight(), 1);
    // Taken at the click, as the pointer has moved on by the time the item is chosen. On a 200 by
    // 200 graph, 50 pixels right of and below the margin give (0.25, 0.75).
    const double px = (x - kMargin) / w, py = 1 - (y - kMargin) / h;
    Window::PopupMenu menu;
    auto grey = [](const Window::MenuItem& item, bool enabled) {
        if (!enabled) EnableMenuItem(item.menu, item.id, MF_BYCOMMAND | MF_GRAYED);
    };
    grey(menu.insertItem(L"制御点を追加", [this, px, py] { addControlAnchor(px, py); }), bool(target_));
    grey(menu.insertItem(L"制御点を削除", [this] { deleteControlAnchor(); }), hoverKind_ == kInnerPoint);
    menu.insertSeparator();
    grey(menu.insertItem(L"コピー", [this] { copyParams(); }), bool(target_));
    grey(menu.insertItem(L"貼り付け", [this] { pasteParams(); }), bool(target_));
    menu.insertSeparator();
    window_.buildContextMenu(menu);
    menu.show();
}

// ---- paint

void EffectTimeSettingControl::procMove() {}

// Draws the frame and middle lines first, then section marks, frame cursor, curve and anchors, so
// that the parts one can grab lie on top. Without a target the empty grid remains.
void EffectTimeSettingControl::procPaint() {
    DrawScope scope(*this);
    if (!scope) return;
    const float fw = float(fullRect().w), fh = float(fullRect().h);
    const float w = float(graphWidth()), h = float(graphHeight()), m = float(kMargin);
    Media::RenderTarget& d = drawing();
    ID2D1RenderTarget* t = d.target();
    d.fillRect(brush("Background"), 0, 0, fw, fh);
    d.fillRect(brush("Grouping"), m, m, w + 1, h + 1);
    t->DrawRectangle(D2D1::RectF(m - 0.5f, m - 0.5f, w + m + 1.5f, h + m + 1.5f), brush("Border"), 1.0f);
    ID2D1StrokeStyle* dashed = strokeStyleList->get(Resource::StrokeStyleList::kDashed);
    t->DrawLine({m, m + h / 2}, {m + w, m + h / 2}, brush("AnchorLine"), 1.0f, dashed);
    t->DrawLine({m + w / 2, m}, {m + w / 2, m + h}, brush("AnchorLine"), 1.0f, dashed);
    // Maps curve units to pixels, with y turned over and the margin added.
    auto at = [&](double x, double y) { return D2D1::Point2F(float(w * x) + m, float((1 - y) * h) + m); };
    const size_t n = anchors_.size();
    if (!target_ || n < 2) return;
    const std::vector<double> times = sectionTimes(), positions = sectionPositions();
    const auto& settings = window_.settings;
    if (settings.displaySectionTime)
        for (double x : times) t->DrawLine(at(x, 0), at(x, 1), brush("Border"), 1.0f);
    if (settings.displaySectionPosition)
        for (double y : positions) t->DrawLine(at(0, y), at(1, y), brush("Border"), 1.0f);
    // The dots pair times and positions by index, so they need lists of equal length.
    if (settings.displaySectionTime && settings.displaySectionPosition && times.size() == positions.size())
        for (size_t i = 0; i < times.size(); ++i) t->FillEllipse(D2D1::Ellipse(at(times[i], positions[i]), 3, 3), brush("AnchorLine"));
    if (cursor_ >= 0) t->DrawLine({float(w * cursor_) + m, 0}, {float(w * cursor_) + m, fh}, brush("BorderSelect"), 1.0f);
    // The curve, one sample every 3 pixels, as one path.
    const int32_t samples = std::max(int32_t(w) / 3, 1);
    std::vector<D2D1_POINT_2F> line;
    line.reserve(size_t(samples) + 1);
    for (int32_t i = 0; i <= samples; ++i) {
        const double x = double(i) / samples;
        line.push_back(at(x, valueAt(anchors_, x)));
    }
    d.drawPolyline(brush("Anchor"), line, 1.0f);
    auto drawPoint = [&](size_t i, ID2D1Brush* lineBrush, bool highlight) {
        const ControlAnchor& p = anchors_[i];
        const D2D1_POINT_2F c = at(p.x, p.y);
        t->FillEllipse(D2D1::Ellipse(c, 4, 4), highlight ? lineBrush : brush("Anchor"));
        for (int side = 0; side < 2; ++side) {
            const bool incoming = side == 0;
            // The first anchor has no incoming handle and the last no outgoing one.
            if ((incoming && i == 0) || (!incoming && i + 1 == n)) continue;
            const double sign = incoming ? -1 : 1;
            const D2D1_POINT_2F e = at(p.x + sign * p.dx, p.y + sign * p.dy);
            ID2D1Brush* handle = highlight ? lineBrush : brush(incoming ? "AnchorIn" : "AnchorOut");
            const float lx = e.x - c.x, ly = e.y - c.y, length = std::hypot(lx, ly);
            // The line stops 4 pixels short of the handle's centre, near its ring. Shorter handles
            // get no line, which also avoids dividing by a length of 0.
            if (length >= 4) t->DrawLine(c, {e.x - lx / length * 4, e.y - ly / length * 4}, handle, 2.0f);
            t->DrawEllipse(D2D1::Ellipse(e, 3.5f, 3.5f), handle, 2.0f);
        }
    };
    // The null brush is not used, as highlight is false; the hovered anchor is drawn once more
    // afterwards, over its neighbours.
    for (size_t i = 0; i < n; ++i) drawPoint(i, nullptr, false);
    if (hoverIndex_ >= 0 && size_t(hoverIndex_) < n) {
        drawPoint(size_t(hoverIndex_), brush("AnchorHover"), true);
        const ControlAnchor& p = anchors_[size_t(hoverIndex_)];
        if (hoverKind_ == kEndPoint || hoverKind_ == kInnerPoint) {
            t->FillEllipse(D2D1::Ellipse(at(p.x, p.y), 5, 5), brush("AnchorHover"));
        } else if (hoverKind_ == kInHandle || hoverKind_ == kOutHandle) {
            const double sign = hoverKind_ == kInHandle ? -1 : 1;
            t->FillEllipse(D2D1::Ellipse(at(p.x + sign * p.dx, p.y + sign * p.dy), 4.5f, 4.5f),
                           brush(hoverKind_ == kInHandle ? "AnchorIn" : "AnchorOut"));
        }
    }
}

}  // namespace Component
