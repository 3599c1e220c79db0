#include "effect/AnchorList.h"

#include <algorithm>
#include <cmath>

namespace Anchor {
namespace {

constexpr float kNearW = 1e-5f;  // a clip w at or below this lies behind the eye

bool inFront(const Vector4& p) { return p[3] > kNearW; }

std::array<float, 2> normalised(const Vector4& p) { return {p[0] / p[3], p[1] / p[3]}; }

// The polygon's part in front of the eye (Sutherland-Hodgman against w = kNearW).
std::vector<Vector4> clipNear(const std::vector<Vector4>& polygon) {
    std::vector<Vector4> kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vector4& a = polygon[i];
        const Vector4& b = polygon[(i + 1) % polygon.size()];
        if (inFront(a)) kept.push_back(a);
        if (inFront(a) != inFront(b)) {
            const float t = (kNearW - a[3]) / (b[3] - a[3]);
            Vector4 cut;
            for (int k = 0; k < 4; ++k) cut[size_t(k)] = a[size_t(k)] + t * (b[size_t(k)] - a[size_t(k)]);
            cut[3] = kNearW;  // exactly on the plane, whatever the rounding of large w
            kept.push_back(cut);
        }
    }
    return kept;
}

// Snap points: the normalised positions of the points at the depth of the matrix's origin.
void recordSnapPoints(AnchorItem& item, const std::vector<Vector4>& points, const Matrix& matrix) {
    if (!(item.flags & (kSnap | kSnapGuide))) return;
    const Vector4 origin = Effect::transformPoint({0, 0, 0, 1}, matrix);
    if (!inFront(origin)) return;
    const float depth = origin[2] / origin[3];
    for (const Vector4& p : points)
        if (inFront(p) && std::fabs(p[2] / p[3] - depth) <= 1e-4f * std::max(1.0f, std::fabs(depth)))
            item.snapPoints.push_back(normalised(p));
}

bool finite(const Vector4& v) {
    return std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); });
}

AnchorItem makeItem(int32_t type, const ObjectRef& object, const EffectRef& effect, int32_t id, uint32_t flags) {
    AnchorItem item;
    item.type = type;
    item.object = object;
    item.effect = effect;
    item.id = id;
    item.flags = flags;
    return item;
}

}  // namespace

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
    std::vector<Vector4> kept = clipNear(projected);
    if (kept.size() < 3) return nullptr;
    AnchorItem item = makeItem(kPolygon, object, effect, id, flags | kTip);
    item.points = std::move(kept);
    recordSnapPoints(item, projected, matrix);
    items.push_back(std::move(item));
    return &items.back();
}

AnchorItem* AnchorList::addPointItem(int32_t type, float radius, const ObjectRef& object, const EffectRef& effect,
                                     int32_t id, const Vector4& position, const Matrix& matrix, uint32_t flags) {
    AnchorItem item = makeItem(type, object, effect, id, flags | kTip);
    item.hitRadius = radius;
    item.points = {Effect::transformPoint(position, matrix)};
    if (!inFront(item.points[0])) {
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

AnchorItem* AnchorList::addHandle(const Vector4& startClip, const Vector4& endClip, const ObjectRef& object,
                                  const EffectRef& effect, int32_t id, const Vector4& startPosition,
                                  const Matrix& matrix, uint32_t flags) {
    if (!inFront(startClip) || !inFront(endClip)) return nullptr;
    const auto s = normalised(startClip), e = normalised(endClip);
    if (s == e) return nullptr;
    AnchorItem item = makeItem(kHandle, object, effect, id, flags);
    item.points = {{s[0], s[1], 0, 1}, {e[0], e[1], 0, 1}, {s[0] + 1.0f / startClip[3], s[1], 0, 1}};
    item.matrix = matrix;
    item.start = item.current = startPosition;
    items.push_back(std::move(item));
    return &items.back();
}

void AnchorList::addCornerHandles(const ObjectRef& object, const EffectRef& effect, int32_t id, float width,
                                  float height, const Vector4& offset, const Matrix& local, const Matrix& view,
                                  const Matrix& unproject, const Vector4& base, uint32_t flags) {
    struct Corner {
        float sx, sy;
        uint32_t bits;
    };
    constexpr Corner corners[] = {{-1, -1, 0xa0}, {1, -1, 0xc0}, {-1, 1, 0x120}, {1, 1, 0x140}};
    for (const Corner& c : corners) {
        const Vector4 at{c.sx * width / 2, c.sy * height / 2, 0, 1};
        const Vector4 opposite{-c.sx * width / 2, -c.sy * height / 2, 0, 1};
        AnchorItem item = makeItem(kCorner, object, effect, id, flags | kSizeHandle | kTip | c.bits);
        item.points = {Effect::transformPoint(at, view)};
        if (!inFront(item.points[0])) continue;
        item.matrix = unproject;
        item.start = item.current = Effect::transformPoint(at, local);
        item.fixedCorner = Effect::transformPoint(opposite, local);
        item.offset = offset;
        item.base = base;
        items.push_back(std::move(item));
    }
}

void AnchorList::addPolyline(const EffectRef& effect, const std::vector<Vector4>& points, const uint32_t* color) {
    std::vector<Vector4> run;
    auto flush = [&] {
        if (run.size() >= 2) {
            AnchorItem item = makeItem(color ? kColorPolyline : kPolyline, nullptr, effect, 0, 0);
            item.points = std::move(run);
            item.hasColor = color != nullptr;
            item.color = color ? *color : 0;
            items.push_back(std::move(item));
        }
        run.clear();
    };
    for (const Vector4& p : points) {
        if (inFront(p)) run.push_back(p);
        else flush();
    }
    flush();
}

void AnchorList::addProjectedCross(const ObjectRef& object, const EffectRef& effect, const Vector4& position,
                                   const Matrix& matrix, uint32_t flags) {
    const Vector4 clip = Effect::transformPoint(position, matrix);
    if (!inFront(clip)) return;
    AnchorItem item = makeItem(kCross, object, effect, 0, flags);
    item.points = {clip};
    recordSnapPoints(item, item.points, matrix);
    items.push_back(std::move(item));
}

void AnchorList::addCross(const EffectRef& effect, const Vector4& clip, const uint32_t* color) {
    if (!inFront(clip)) return;
    AnchorItem item = makeItem(color ? kColorCross : kCross, nullptr, effect, 0, 0);
    item.points = {clip};
    item.hasColor = color != nullptr;
    item.color = color ? *color : 0;
    items.push_back(std::move(item));
}

void AnchorList::addDots(const EffectRef& effect, const Vector4& clip) {
    if (!inFront(clip)) return;
    AnchorItem item = makeItem(kDots, nullptr, effect, 0, 0);
    item.points = {clip};
    items.push_back(std::move(item));
}

AnchorItem* AnchorList::addImage(const ObjectRef& object, const EffectRef& effect, int32_t id, int32_t kind) {
    AnchorItem item = makeItem(kImage, object, effect, id, 0x68000);
    item.imageKind = kind;
    item.hitRadius = 16;
    items.push_back(std::move(item));
    return &items.back();
}

Vector4 AnchorList::unprojectDelta(const AnchorEvent& event, const Vector4& start, const Matrix& matrix,
                                   int32_t offsetX, int32_t offsetY) {
    Vector4 clip = Effect::transformPoint(start, matrix);
    const float scale = 2.0f * std::max(std::fabs(clip[3]), 1.0f);
    clip[0] += scale * float(offsetX) / float(std::max(1, event.previewWidth));
    clip[1] -= scale * float(offsetY) / float(std::max(1, event.previewHeight));
    const Matrix inverse = Effect::inverseMatrix(matrix);
    if (std::all_of(inverse.begin(), inverse.end(), [](float f) { return f == 0.0f; })) return start;
    Vector4 back = Effect::transformPoint(clip, inverse);
    if (!finite(back) || back[3] == 0.0f) return start;
    for (float& f : back) f /= back[3];
    return finite(back) ? back : start;
}

}  // namespace Anchor
