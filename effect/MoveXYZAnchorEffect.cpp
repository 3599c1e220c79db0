/*
 * Places an X/Y/Z amount as a point by adding it to a copy of the output view and taking the
 * matrix from that moved view. drawAnchors first takes the current amount out of the base view;
 * the current point and the section points then add their own amounts. Drags go the other way,
 * from a screen movement to changes of the three items.
 */
#include "effect/MoveXYZAnchorEffect.h"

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

bool hasThreeItems(const EffectItemNumberGroup* group) { return group && group->items.size() >= 3; }

}  // namespace

void MoveXYZAnchorEffect::placePoint(Render::RenderObject& context, const float (&amount)[3], Vector4& point,
                                     Matrix& matrix) const {
    // The view moved by the amount, through its own matrices: the point lies where the picture
    // is drawn at any depth.
    OutputView view = context.getOutputView();
    // The view is a copy, so the context keeps its position. The matrix has to be taken after the
    // addition, as it belongs to the moved view.
    view.x += amount[0], view.y += amount[1], view.z += amount[2];
    point = {view.x, view.y, view.z, 1};
    matrix = view.getGroupCameraMatrix();
}

void MoveXYZAnchorEffect::drawAnchors(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t,
                                      int32_t) {
    if (!hasThreeItems(positionGroup)) return;
    // The context's position already holds this filter's amount: the point starts from the
    // position before it. The hook puts the position back afterwards.
    const auto& items = positionGroup->items;
    // With a base x of 150 that includes an amount of 50, this leaves 100 and placePoint adds the
    // 50 once; otherwise the point would land at 200. It must come before setSectionAnchor changes
    // the context's time, which getValue depends on.
    context.baseView.x -= float(items[0]->getValue(context));
    context.baseView.y -= float(items[1]->getValue(context));
    context.baseView.z -= float(items[2]->getValue(context));
    setCurrentAnchor(context, effect, Anchor::kCurrentValueId, 0);
    if (!isFocus(context) || !positionMoves()) return;
    const int32_t last = int32_t(context.object->sections.size()) + 1;
    for (int32_t s = 0; s <= last; ++s) setSectionAnchor(context, effect, s, Anchor::kSectionPoint);
    drawAnchorPath(context, effect);
}

void MoveXYZAnchorEffect::setCurrentAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t id,
                                           uint32_t flags) {
    const auto& items = positionGroup->items;
    const float amount[3] = {float(items[0]->getValue(context)), float(items[1]->getValue(context)),
                             float(items[2]->getValue(context))};
    Vector4 p;
    Matrix matrix;
    placePoint(context, amount, p, matrix);
    const bool focus = isFocus(context), moves = positionMoves();
    // The flag is left out just for a still amount on the focus object; a moving one gets a cross
    // below instead.
    if (!(focus && !moves)) flags |= Anchor::kHoverOnly;
    if (effect->kind != kKindFilter) flags |= Anchor::kObjectAnchor;
    Anchor::AnchorItem* item = createAnchor(*context.anchorList, context.object, effect, id, p, matrix, flags);
    item->matrix = matrix;
    item->start = item->current = p;
    if (focus && moves) addAnchorCross(*context.anchorList, effect, p, matrix);
}

void MoveXYZAnchorEffect::setSectionAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect,
                                           int32_t point, uint32_t flags) {
    const Edit::Object& object = *context.object;
    int32_t indexes[3] = {0, 0, 0};
    if (!sectionIndexes(object, point, indexes) || !anyEditable(point)) return;
    const auto& items = positionGroup->items;
    const float amount[3] = {float(items[0]->valueAt(indexes[0])), float(items[1]->valueAt(indexes[1])),
                             float(items[2]->valueAt(indexes[2]))};
    // placePoint takes the view from the context, so the time has to be set first.
    setContextTime(context, sectionPointFrame(object, point));
    Vector4 p;
    Matrix matrix;
    placePoint(context, amount, p, matrix);
    Anchor::AnchorItem* item = createAnchor(*context.anchorList, context.object, effect, point, p, matrix, flags);
    item->matrix = matrix;
    item->start = item->current = p;
}

// Returns the point already sent through its matrix, not in position space. The context stays at
// the given time afterwards, and the group must hold three items, as they are indexed directly.
Vector4 MoveXYZAnchorEffect::getAnchorPosition(Render::RenderObject& context, double time) {
    setContextTime(context, time);
    const auto& items = positionGroup->items;
    const float amount[3] = {float(items[0]->getValueAtTime(context, time)),
                             float(items[1]->getValueAtTime(context, time)),
                             float(items[2]->getValueAtTime(context, time))};
    Vector4 p;
    Matrix matrix;
    placePoint(context, amount, p, matrix);
    return transformPoint(p, matrix);
}

void MoveXYZAnchorEffect::dragAnchor(Anchor::AnchorEvent& event) {
    if (!hasThreeItems(positionGroup)) return;
    // A matrix without an inverse gives the start back: the step changes nothing.
    const Vector4 target = Anchor::AnchorList::unprojectDelta(event, event.start, event.matrix, event.dragX, event.dragY);
    // Under a turned view a drag can change the depth too, so z is compared and stored along with
    // x and y. Storing the whole target makes the next event add just the remainder.
    const float d[3] = {target[0] - event.current[0], target[1] - event.current[1], target[2] - event.current[2]};
    event.current = target;
    const int32_t k = event.object ? int32_t(event.object->sections.size()) : 0;
    // A NaN also differs from 0, so the finite test is what keeps it out of the items.
    for (size_t i = 0; i < 3; ++i)
        if (d[i] != 0 && std::isfinite(d[i])) positionGroup->items[i]->addValueByAnchor(event.id, k, d[i]);
}

}  // namespace Effect
