#include "effect/MoveEffect.h"

#include <cmath>

#include "effect/EffectItemNumber.h"
#include "effect/Movement.h"
#include "effect/OutputView.h"

namespace Effect {

bool MoveEffect::positionMoves() const {
    if (!positionGroup) return false;
    for (const EffectItemNumber* item : positionGroup->items)
        if (item->movement && !dynamic_cast<const NoMove*>(item->movement)) return true;
    return false;
}

void MoveEffect::drawMainAnchor(Anchor::AnchorList& list, const Anchor::ObjectRef& object,
                                const Anchor::EffectRef& effect, const OutputView& view, float width, float height,
                                bool focus, bool fixedSize) const {
    const Matrix worldView = view.getWorldViewMatrix(), unproject = view.getGroupCameraMatrix();
    uint32_t flags = Anchor::kObjectAnchor;
    if (!(focus && !positionMoves())) flags |= Anchor::kHoverOnly;
    const Vector4 position{view.x, view.y, view.z, 1};
    Anchor::AnchorItem* item;
    if (fixedSize) {
        item = list.addLargePoint(object, effect, Anchor::kCurrentValueId, {0, 0, 0, 1}, worldView, flags);
    } else {
        const float w = width / 2, h = height / 2;
        item = list.addPolygon(object, effect, Anchor::kCurrentValueId, {{{-w, -h, 0, 1}, {w, -h, 0, 1}, {w, h, 0, 1}, {-w, h, 0, 1}}},
                               worldView, flags);
    }
    if (!item) return;
    item->matrix = unproject;
    item->start = item->current = position;
}

bool MoveEffect::moveAnchorEvent(Anchor::AnchorEvent& event, const MediaSteps& steps) {
    if (!positionGroup || positionGroup->items.empty()) return false;
    auto& items = positionGroup->items;
    const int32_t section = event.id;
    if (event.kind == Anchor::AnchorEvent::kKey) {
        auto add = [&](EffectItemNumber* item, double delta) {
            if (item) item->addValueByAnchor(section, 0, delta);
        };
        switch (event.key) {
        case 98: if (items.size() >= 2) add(items[1], steps.move); break;
        case 100: if (items.size() >= 2) add(items[0], -steps.move); break;
        case 102: if (items.size() >= 2) add(items[0], steps.move); break;
        case 104: if (items.size() >= 2) add(items[1], -steps.move); break;
        case 106: add(rotationZItem, steps.rotate); break;
        case 107: add(zoomItem, steps.zoom); break;
        case 109: add(zoomItem, -steps.zoom); break;
        case 111: add(rotationZItem, -steps.rotate); break;
        default: break;
        }
        return false;
    }
    if (event.kind != Anchor::AnchorEvent::kDrag) return false;
    // A matrix without an inverse gives the start back: the step changes nothing.
    const Vector4 target = Anchor::AnchorList::unprojectDelta(event, event.start, event.matrix, event.dragX, event.dragY);
    const float d[3] = {target[0] - event.current[0], target[1] - event.current[1], target[2] - event.current[2]};
    event.current = target;
    for (size_t i = 0; i < items.size() && i < 3; ++i)
        if (d[i] != 0.0f && std::isfinite(d[i])) items[i]->addValueByAnchor(section, 0, double(d[i]));
    return false;
}

}  // namespace Effect
