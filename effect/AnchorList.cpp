/*
 * Builds the anchor items that the preview draws and hits. The builders project positions through
 * a matrix or take clip-space points as given, leave out what fails the depth test in inFront, and
 * append the finished item to `items`. Hidden points from addPointItem go to `scratch_` instead,
 * so the caller still has an item to write to. A returned pointer into `items` holds only until
 * the next append or clear, because growth may move the elements. For a drag,
 * AnchorEvent::fromItem copies an item's data and unprojectDelta turns a pixel offset back into a
 * position.
 */
#include "effect/AnchorList.h"

#include <algorithm>
#include <cmath>

namespace Anchor {
namespace {

// How far a transformed point lies inside the visible depth range: positive inside, zero on
// its limit. Points outside (behind the viewer or beyond the far limit) are never shown.
float depthMargin(const Vector4& p) { return p[3] / p[2] - 1.0f; }

// The test is strict, so a point exactly on the limit counts as outside. A point with w = 0 fails
// too, since its margin is -1 or not a number; code that tests first can therefore divide by w.
bool inFront(const Vector4& p) { return depthMargin(p) > 0; }

std::array<float, 2> normalised(const Vector4& p) { return {p[0] / p[3], p[1] / p[3]}; }

// The polygon's part inside the depth range, edge by edge; a crossing point is added after the
// edge's start wherever exactly one end lies inside.
std::vector<Vector4> clipDepth(const std::vector<Vector4>& polygon) {
    std::vector<Vector4> kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vector4& a = polygon[i];
        const Vector4& b = polygon[(i + 1) % polygon.size()];
        const float da = depthMargin(a), db = depthMargin(b);
        if (da > 0) kept.push_back(a);
        if ((da > 0) != (db > 0)) {
            // Margins of 1 and -1 give t = 0.5, the middle of the edge. A start with z = 0 and w =
            // 1 has an infinite margin, so t is not a number and no crossing point is added.
            const float t = da / (da - db);
            if (!std::isfinite(t)) continue;
            Vector4 cut;
            for (size_t k = 0; k < 4; ++k) cut[k] = a[k] - t * (a[k] - b[k]);
            kept.push_back(cut);
        }
    }
    return kept;
}

// Snap points: the projections of the points whose depth equals that of the matrix's origin,
// so only an object parallel to the screen offers its corners.
void recordSnapPoints(AnchorItem& item, const std::vector<Vector4>& points, const Matrix& matrix) {
    if (!(item.flags & (kSnap | kSnapGuide))) return;
    // This is z before the division by w, and the comparison below is exact: a corner that differs
    // by a single rounding step gives no snap point.
    const float depth = Effect::transformPoint({0, 0, 0, 1}, matrix)[2];
    for (const Vector4& p : points)
        if (p[2] == depth && inFront(p)) item.snapPoints.push_back(normalised(p));
}

bool finite(const Vector4& v) {
    return std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); });
}

// A display-only mark of the key's owner.
AnchorItem makeMark(int32_t type, const KeyRef& key) {
    AnchorItem item(type, 0, nullptr, nullptr, 0);
    // Only the address is kept, for comparison; the item does not keep the key's target alive.
    item.ownerKey = key.get();
    return item;
}

}  // namespace

// The owner key is read from this->effect because the parameter has already been moved from. That
// relies on ownerKey being declared after effect in the struct, as members are initialised in
// declaration order.
AnchorItem::AnchorItem(int32_t type, uint32_t flags, ObjectRef object, EffectRef effect, int32_t id)
    : type(type), flags(flags), id(id), object(std::move(object)), effect(std::move(effect)),
      ownerKey(this->effect.get()) {}

// The shared pointers are copied, so the event keeps the object and effect alive even after the
// list is cleared. The drag offsets, key, preview size and frame lists stay at their defaults and
// must be set separately.
AnchorEvent AnchorEvent::fromItem(const AnchorItem& item, int32_t kind) {
    AnchorEvent event;
    event.object = item.object;
    event.effect = item.effect;
    event.id = item.id;
    event.flags = item.flags;
    event.kind = kind;
    event.matrix = item.matrix;
    event.start = item.start;
    event.current = item.current;
    event.fixedCorner = item.fixedCorner;
    event.offset = item.offset;
    event.base = item.base;
    event.factor = item.factor;
    event.source = item.source;
    event.valueCount = item.valueCount;
    event.imageKind = item.imageKind;
    return event;
}

AnchorItem* AnchorList::addPolygon(const ObjectRef& object, const EffectRef& effect, int32_t id,
                                   const std::array<Vector4, 4>& corners, const Matrix& matrix, uint32_t flags) {
    std::vector<Vector4> projected;
    for (const Vector4& c : corners) projected.push_back(Effect::transformPoint(c, matrix));
    std::vector<Vector4> kept = clipDepth(projected);
    if (kept.size() > 8) kept.resize(8);
    // Fewer than three points enclose no area, so callers must expect null for a hidden polygon.
    if (kept.size() < 3) return nullptr;
    AnchorItem item(kPolygon, flags | kTip, object, effect, id);
    item.points = std::move(kept);
    // Takes the projected corners, not the clipped outline, so a crossing point on a cut edge
    // never becomes a snap point.
    recordSnapPoints(item, projected, matrix);
    items.push_back(std::move(item));
    return &items.back();
}

// The three point sizes share this and differ only in type and hit radius. The result is never
// null, unlike that of addPolygon and addHandle.
AnchorItem* AnchorList::addPointItem(int32_t type, float radius, const ObjectRef& object, const EffectRef& effect,
                                     int32_t id, const Vector4& position, const Matrix& matrix, uint32_t flags) {
    AnchorItem item(type, flags | kTip, object, effect, id);
    item.hitRadius = radius;
    item.points = {Effect::transformPoint(position, matrix)};
    if (!inFront(item.points[0])) {
        // The next hidden point overwrites this item, so the pointer must not be kept. Returning
        // here also means that a hidden point records no snap points.
        scratch_ = std::move(item);
        return &scratch_;
    }
    recordSnapPoints(item, item.points, matrix);
    items.push_back(std::move(item));
    return &items.back();
}

AnchorItem* AnchorList::addLargePoint(const ObjectRef& object, const EffectRef& effect, int32_t id,
                                      const Vector4& position, const Matrix& matrix, uint32_t flags) {
    return addPointItem(kLargePoint, 36, object, effect, id, position, matrix, flags);
}

AnchorItem* AnchorList::addPoint(const ObjectRef& object, const EffectRef& effect, int32_t id,
                                 const Vector4& position, const Matrix& matrix, uint32_t flags) {
    return addPointItem(kPoint, 20, object, effect, id, position, matrix, flags);
}

AnchorItem* AnchorList::addSmallPoint(const ObjectRef& object, const EffectRef& effect, int32_t id,
                                      const Vector4& position, const Matrix& matrix, uint32_t flags) {
    return addPointItem(kSmallPoint, 10, object, effect, id, position, matrix, flags);
}

AnchorItem* AnchorList::addHandle(const Vector4& startClip, const Vector4& endClip, const ObjectRef& object,
                                  const EffectRef& effect, int32_t id, const Vector4& startPosition,
                                  const Matrix& matrix, uint32_t flags) {
    // Both ends must pass before normalised divides by their w.
    if (!inFront(startClip) || !inFront(endClip)) return nullptr;
    if (startClip[0] == endClip[0] && startClip[1] == endClip[1]) return nullptr;
    const auto s = normalised(startClip), e = normalised(endClip);
    AnchorItem item(kHandle, flags, object, effect, id);
    // The third point lies one clip unit to the right of the start at the start's depth, so its
    // distance gives the scale there: with w = 4 it is 0.25.
    item.points = {{s[0], s[1], 0, 1}, {e[0], e[1], 0, 1}, {s[0] + 1.0f / startClip[3], s[1], 0, 1}};
    item.matrix = matrix;
    item.start = item.current = startPosition;
    items.push_back(std::move(item));
    return &items.back();
}

void AnchorList::addCornerHandles(const ObjectRef& object, const EffectRef& effect, int32_t id, float width,
                                  float height, const Vector4& offset, const Matrix& local, const Matrix& view,
                                  const Matrix& unproject, const Vector4& base, uint32_t flags) {
    // Corners clockwise from the top-left, with the flag bits that tell the preview which one it is.
    constexpr float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Entry i belongs to corner i of `signs`, so both tables must keep the same order. Corners 0
    // and 1 share 0x80, 2 and 3 share 0x100; 0x20 and 0x40 each mark one diagonal pair.
    constexpr uint32_t bits[4] = {0xa0, 0xc0, 0x120, 0x140};
    // All corners are computed before any item is built, because each handle needs its two
    // neighbours and the opposite corner. Width 200 and height 100 put corner 0 at (-100, -50).
    std::array<Vector4, 4> shown, placed;
    for (size_t i = 0; i < 4; ++i) {
        const Vector4 corner{signs[i][0] * width / 2, signs[i][1] * height / 2, 0, 1};
        shown[i] = Effect::transformPoint(corner, view);
        placed[i] = Effect::transformPoint(corner, local);
    }
    for (size_t i = 0; i < 4; ++i) {
        const Vector4& c = shown[i];
        const Vector4& previous = shown[(i + 3) % 4];
        const Vector4& next = shown[(i + 1) % 4];
        // One hidden corner also removes the handles beside it: if corner 0 is hidden, 1 and 3 go
        // as well and only 2 remains.
        if (!inFront(c) || !inFront(previous) || !inFront(next)) continue;
        auto same = [&](const Vector4& other) { return c[0] == other[0] && c[1] == other[1]; };
        if (same(previous) || same(next)) continue;  // a collapsed rectangle has nothing to grab
        AnchorItem item(kCorner, flags | kSizeHandle | kTip | bits[i], object, effect, id);
        item.points = {c, previous, next};
        item.matrix = unproject;
        item.start = item.current = placed[i];
        // The corner diagonally across: 0 pairs with 2, and 1 with 3.
        item.fixedCorner = placed[(i + 2) % 4];
        item.offset = offset;
        item.base = base;
        items.push_back(std::move(item));
    }
}

// Splits the path at hidden points, so one call can add several items or none. Visible, visible,
// hidden, visible gives one item of two points; the lone last point is dropped. Unlike clipDepth,
// it adds no crossing points, so a line ends at its last visible point.
void AnchorList::addPolyline(const KeyRef& key, const std::vector<Vector4>& points, const uint32_t* color) {
    std::vector<Vector4> run;
    auto flush = [&] {
        if (run.size() >= 2) {
            AnchorItem item = makeMark(color ? kColorPolyline : kPolyline, key);
            item.points = std::move(run);
            item.hasColor = color != nullptr;
            item.color = color ? *color : 0;
            items.push_back(std::move(item));
        }
        // Drops a lone point, and puts the vector into a known empty state after the move above.
        run.clear();
    };
    for (const Vector4& p : points) {
        if (inFront(p)) run.push_back(p);
        else flush();
    }
    // The last run has no hidden point after it to end it.
    flush();
}

// Unlike addCross, this keeps the object and effect, so the effect becomes the owner key, and it
// can record a snap point if the flags ask for one.
void AnchorList::addProjectedCross(const ObjectRef& object, const EffectRef& effect, const Vector4& position,
                                   const Matrix& matrix, uint32_t flags) {
    const Vector4 clip = Effect::transformPoint(position, matrix);
    if (!inFront(clip)) return;
    AnchorItem item(kCross, flags, object, effect, 0);
    item.points = {clip};
    recordSnapPoints(item, item.points, matrix);
    items.push_back(std::move(item));
}

void AnchorList::addCross(const KeyRef& key, const Vector4& clip, const uint32_t* color) {
    if (!inFront(clip)) return;
    AnchorItem item = makeMark(color ? kColorCross : kCross, key);
    item.points = {clip};
    // The colour is copied, so the pointer need not outlive the call.
    item.hasColor = color != nullptr;
    item.color = color ? *color : 0;
    items.push_back(std::move(item));
}

void AnchorList::addDots(const KeyRef& key, const Vector4& clip) {
    if (!inFront(clip)) return;
    AnchorItem item = makeMark(kDots, key);
    item.points = {clip};
    items.push_back(std::move(item));
}

AnchorItem* AnchorList::addImage(const ObjectRef& object, const EffectRef& effect, int32_t id, int32_t kind) {
    // The flags are kTip, kScreenFixed and kClickOnly combined.
    AnchorItem item(kImage, 0x68000, object, effect, id);
    item.imageKind = kind;
    item.hitRadius = 16;
    item.points = {{0, 0, 0, 1}, {32, 32, 0, 1}};  // the picture's size; its place is fixed at layout
    items.push_back(std::move(item));
    return &items.back();
}

Vector4 AnchorList::unprojectDelta(const AnchorEvent& event, const Vector4& start, const Matrix& matrix,
                                   int32_t offsetX, int32_t offsetY) {
    Vector4 clip = Effect::transformPoint(start, matrix);
    // The preview spans 2 units after the division by w, hence 2 * w in clip space. With w = 1024
    // and a width of 800, a 100-pixel drag adds 256 to x. The lower bound of 1 keeps a drag
    // effective when w is close to zero.
    const float scale = 2.0f * std::max(std::fabs(clip[3]), 1.0f);
    clip[0] += scale * float(offsetX) / float(std::max(1, event.previewWidth));
    // Subtracted because pixel rows count downwards while clip y points up.
    clip[1] -= scale * float(offsetY) / float(std::max(1, event.previewHeight));
    const Matrix inverse = Effect::inverseMatrix(matrix);
    // An all-zero result is taken as the sign that the matrix has no inverse.
    if (std::all_of(inverse.begin(), inverse.end(), [](float f) { return f == 0.0f; })) return start;
    Vector4 back = Effect::transformPoint(clip, inverse);
    if (!finite(back) || back[3] == 0.0f) return start;
    for (float& f : back) f /= back[3];
    // Checked again because dividing by a tiny w can overflow to infinity.
    return finite(back) ? back : start;
}

}  // namespace Anchor
