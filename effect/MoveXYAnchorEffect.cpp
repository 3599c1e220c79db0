/*
 * Publishes an X/Y item pair as points at z 0 under the output view's world matrix, and turns
 * drags back into value changes. drawAnchors places the current point first, because
 * setSectionAnchor moves the context to another time and leaves it there. Both placing methods
 * store the matrix and position with the point, and dragAnchor works from the same fields of its
 * event.
 */
#include "effect/MoveXYAnchorEffect.h"

#include <cmath>

#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

bool isFocus(const Render::RenderObject& context) {
    return context.scene && context.object && context.scene->focus == context.object;
}

}  // namespace

void MoveXYAnchorEffect::drawAnchors(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t,
                                     int32_t) {
    // The placing methods index items 0 and 1 directly, so a missing or short group has to stop
    // here.
    if (!positionGroup || positionGroup->items.size() < 2) return;
    setCurrentAnchor(context, effect, Anchor::kCurrentValueId, 0);
    if (!isFocus(context) || !positionMoves()) return;
    // The sections list holds boundaries: two of them make three sections and four points, 0 to 3.
    const int32_t last = int32_t(context.object->sections.size()) + 1;
    for (int32_t s = 0; s <= last; ++s) setSectionAnchor(context, effect, s, Anchor::kSectionPoint);
    drawAnchorPath(context, effect);
}

void MoveXYAnchorEffect::setCurrentAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t id,
                                          uint32_t flags) {
    const auto& items = positionGroup->items;
    const float x = float(items[0]->getValue(context)), y = float(items[1]->getValue(context));
    const Matrix worldView = context.getOutputView().getWorldViewMatrix();
    const bool focus = isFocus(context), moves = positionMoves();
    // Only a still position on the focus object goes without the hover-only flag; a moving one has
    // section points as well.
    if (!(focus && !moves)) flags |= Anchor::kHoverOnly;
    if (effect->kind != kKindFilter) flags |= Anchor::kObjectAnchor;
    const Vector4 p{x, y, 0, 1};
    Anchor::AnchorItem* item = createAnchor(*context.anchorList, context.object, effect, id, p, worldView, flags);
    item->matrix = worldView;
    item->start = item->current = p;
    if (focus && moves) addAnchorCross(*context.anchorList, effect, p, worldView);
}

void MoveXYAnchorEffect::setSectionAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t point,
                                          uint32_t flags) {
    const Edit::Object& object = *context.object;
    int32_t indexes[2] = {0, 0};
    if (!sectionIndexes(object, point, indexes) || !anyEditable(point)) return;
    const auto& items = positionGroup->items;
    const Vector4 p{float(items[0]->valueAt(indexes[0])), float(items[1]->valueAt(indexes[1])), 0, 1};
    // The values are read by index, but the view depends on the time, so the context must reach
    // the point's frame before the matrix is taken.
    setContextTime(context, sectionPointFrame(object, point));
    const Matrix worldView = context.getOutputView().getWorldViewMatrix();
    Anchor::AnchorItem* item = createAnchor(*context.anchorList, context.object, effect, point, p, worldView, flags);
    item->matrix = worldView;
    item->start = item->current = p;
}

void MoveXYAnchorEffect::dragAnchor(Anchor::AnchorEvent& event) {
    if (!positionGroup || positionGroup->items.size() < 2) return;
    // A matrix without an inverse gives the start back: the step changes nothing.
    const Vector4 target = Anchor::AnchorList::unprojectDelta(event, event.start, event.matrix, event.dragX, event.dragY);
    // The target counts from the start of the drag, so subtracting the current position leaves the
    // part not yet applied: targets of 110 and then 125 from a start of 100 add 10 and 15.
    const float dx = target[0] - event.current[0], dy = target[1] - event.current[1];
    event.current = {target[0], target[1], event.current[2], target[3]};
    const int32_t k = event.object ? int32_t(event.object->sections.size()) : 0;
    const auto& items = positionGroup->items;
    if (dx != 0 && std::isfinite(dx)) items[0]->addValueByAnchor(event.id, k, dx);
    if (dy != 0 && std::isfinite(dy)) items[1]->addValueByAnchor(event.id, k, dy);
}

}  // namespace Effect
