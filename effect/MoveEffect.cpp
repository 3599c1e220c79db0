/*
 * Draws the anchors by which an object is moved and resized in the preview, and turns drags and
 * keys into changes of its position, size, zoom and rotation items. Drawing starts in drawAnchors:
 * a main anchor first, then, for the focused object, handles, an anchor for each editable section
 * point and the path. The id, flags and geometry given to a handle come back in the AnchorEvent,
 * where dragAnchor, dragSizeHandle and keyAnchor use them to choose the item and the value to
 * change.
 */
#include "effect/MoveEffect.h"

#include <algorithm>
#include <cmath>

#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/Movement.h"
#include "effect/OutputView.h"
#include "media/LayerMatrix.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }

bool isFocus(const Render::RenderObject& context) {
    return context.scene && context.object && context.scene->focus == context.object;
}

bool selected(const Edit::Scene* scene, const Edit::Object* object) {
    if (!scene || !object) return false;
    const auto& list = scene->selection.objects;
    return std::any_of(list.begin(), list.end(), [&](const auto& o) { return o.get() == object; });
}

// Snapping needs a flat placement: no camera, and a group (if any) that only moves in X and Y.
bool canSnap(const OutputView& view) {
    if (view.cameraObject) return false;
    if (!view.groupObject || view.groupObject->effects.empty()) return true;
    const auto* group = dynamic_cast<const GroupMatrixSource*>(view.groupObject->effects.front().get());
    if (!group || !group->matricesSet) return true;
    const Matrix& m = group->groupMatrix;
    const Matrix id = identityMatrix();
    // Elements 0 to 11 must match the identity, and element 14, the Z shift, must be 0. The X and
    // Y shifts in 12 and 13 are free: a group moved by (100, 50, 0) allows snapping, one moved by
    // (0, 0, 10) does not.
    for (int i = 0; i < 12; ++i)
        if (std::fabs(m[size_t(i)] - id[size_t(i)]) > 1e-6f) return false;
    return std::fabs(m[14]) <= 1e-6f;
}

// The input effect's "サイズ" that stands still, for size handles that resize the input.
EffectItemNumber* inputSizeItem(const Edit::Object& object) {
    // Only an input effect at the front counts. A size that moves gives null, and getSizeItem
    // falls back to zoomItem.
    if (object.effects.empty() || object.effects.front()->kind != kKindInput) return nullptr;
    for (EffectItem* item : object.effects.front()->items)
        if (item->name == L"サイズ")
            if (auto* number = dynamic_cast<EffectItemNumber*>(item);
                number && number->movement && number->movement->name == L"移動無し")
                return number;
    return nullptr;
}

int32_t boundaries(const Anchor::AnchorEvent& event) {
    return event.object ? int32_t(event.object->sections.size()) : 0;
}

// The group or camera control heading an object, once it has computed its matrices.
template <class T>
const T* controlOf(const std::shared_ptr<Edit::Object>& object) {
    if (!object || object->effects.empty()) return nullptr;
    auto* source = dynamic_cast<const T*>(object->effects.front().get());
    // Until matricesSet is true the matrices are not computed, so the caller gets null, as if
    // there were no control.
    return source && source->matricesSet ? source : nullptr;
}

bool timeControlled(const EffectItemNumber* item) { return item && item->movement && item->movement->timeControl; }

}  // namespace

void MoveEffect::drawAnchors(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t width,
                             int32_t height) {
    Edit::EditService* edit = editService();
    // Set before anything is drawn, since canShowSizeHandles, drawSectionAnchor and
    // getAnchorPosition read this member.
    showCenter = edit && edit->settings().displayObjectCenterAnchor != 0;
    const OutputView view = context.getOutputView();
    const bool snap = canSnap(view);
    const uint32_t currentFlags = Anchor::kObjectAnchor | (snap ? Anchor::kSnap | Anchor::kSnapGuide : 0);
    const uint32_t sectionFlags = Anchor::kSectionPoint | (snap ? Anchor::kSnap : 0);
    const float w = float(width), h = float(height);
    if (context.clipped && context.object->clipping)
        context.anchorList->addImage(context.object, effect, Anchor::kClippingIconId, context.clippingVisible ? 3 : 4);
    // Comes first because later stages move the shared context to other times with setContextTime,
    // while this anchor belongs to the current one.
    drawMainAnchor(context, effect, view, w, h, currentFlags);
    if (!isFocus(context) || !edit) return;
    const Edit::EditService::SettingView shown = edit->settingView();
    if (shown.object != context.object) return;
    drawSectionHandles(context, effect, w, h, shown.section);
    if (!positionMoves()) return;
    // Point 0 is the start and the last point the end, with the section boundaries between: 2
    // boundaries give points 0 to 3.
    const int32_t last = int32_t(context.object->sections.size()) + 1;
    for (int32_t s = 0; s <= last; ++s) drawSectionAnchor(context, effect, w, h, s, sectionFlags);
    drawAnchorPath(context, effect);
}

void MoveEffect::drawMainAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect,
                                const OutputView& view, float width, float height, uint32_t flags) {
    const bool focus = isFocus(context);
    // The focused object's anchor is shown without hovering only while its position stands still;
    // when it moves, the section anchors are drawn as well.
    const uint32_t f1 = flags | (focus && !positionMoves() ? 0 : Anchor::kHoverOnly);
    buildMainAnchor(context, effect, view, width, height, f1, focus);
    if (focus) markGroupAndCamera(context, effect, view);
}

void MoveEffect::buildMainAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect,
                                 const OutputView& view, float width, float height, uint32_t f1, bool focus) {
    const Matrix worldView = view.getWorldViewMatrix();
    Anchor::AnchorItem* item;
    if (context.fixedSizeAnchor) {
        item = context.anchorList->addLargePoint(context.object, effect, Anchor::kCurrentValueId, {0, 0, 0, 1},
                                                 worldView, f1);
        if (item) item->matrix = view.getGroupCameraMatrix(), item->start = item->current = {view.x, view.y, view.z, 1};
    } else if (context.drawnInPieces) {
        drawAnchorRectUpright(context, effect, Anchor::kCurrentValueId, f1, width, height, view);
    } else {
        drawAnchorRect(context, effect, Anchor::kCurrentValueId, f1, width, height, view, worldView,
                       view.getGroupCameraMatrix());
    }
    // Depends on focus alone, unlike f1, so the focused object's centre stays visible even when
    // its rectangle appears only on hover.
    const uint32_t crossFlags = (f1 & (Anchor::kSnap | Anchor::kSnapGuide)) | (focus ? 0 : Anchor::kHoverOnly);
    context.anchorList->addProjectedCross(context.object, effect, {view.cx, view.cy, view.cz, 1}, worldView,
                                          crossFlags);
}

void MoveEffect::markGroupAndCamera(Render::RenderObject& context, const Anchor::EffectRef& effect,
                                    const OutputView& view) {
    const auto* group = controlOf<GroupMatrixSource>(view.groupObject);
    if (group) {
        Vector4 origin = transformPoint({0, 0, 0, 1}, multiplyMatrix(group->groupMatrix, view.getViewMatrix()));
        // The inverse carries the point back through the layer matrix, into the space that lies
        // before it.
        if (view.layerMatrix) origin = transformPoint(origin, inverseMatrix(view.layerMatrix->matrix));
        const uint32_t color = styleColor("CenterGroup", 0xffff00);
        context.anchorList->addCross(effect, origin, &color);
    }
    if (view.cameraObject && !view.cameraObject->effects.empty())
        if (auto* camera = dynamic_cast<CameraMatrixSource*>(view.cameraObject->effects.front().get())) {
            const Vector4 position{view.x, view.y, view.z, 1};
            // A side effect of drawing: the camera effect receives the focused object's position,
            // after the group's transform if there is one. matricesSet is not asked because the
            // camera is written to, not read.
            camera->focusObjectPosition = group ? transformPoint(position, group->groupMatrix) : position;
        }
}

EffectItemNumber* MoveEffect::getSizeItem(const Render::RenderObject& context) const {
    // A cast across to EffectBase, null if this object is not one. An output effect prefers the
    // input's still size, so its handles resize the input instead of changing the zoom.
    const auto* self = dynamic_cast<const EffectBase*>(this);
    if (self && self->kind == kKindOutput && context.object)
        if (EffectItemNumber* size = inputSizeItem(*context.object)) return size;
    return zoomItem;
}

bool MoveEffect::canShowSizeHandles(const Render::RenderObject& context, const EffectItemNumber* sizeItem) const {
    if (showCenter || context.fixedSizeAnchor || context.drawnInPieces || !context.object) return false;
    // One time-controlled item among size and position is enough to limit the handles to the
    // object's first and last frame.
    bool timed = timeControlled(sizeItem);
    if (positionGroup)
        for (const EffectItemNumber* item : positionGroup->items) timed = timed || timeControlled(item);
    return !timed || context.frame == context.object->start || context.frame == context.object->end;
}

void MoveEffect::drawSectionHandles(Render::RenderObject& context, const Anchor::EffectRef& effect, float width,
                                    float height, int32_t point) {
    const Edit::Object& object = *context.object;
    int32_t indexes[3] = {0, 0, 0};
    if (!sectionIndexes(object, point, indexes) || !anyEditable(point)) return;
    OutputView view = context.getOutputView();
    if (positionMoves()) {
        // Moves the context to the point's time, so the view fetched above is stale and must be
        // read again.
        setContextTime(context, sectionPointFrame(object, point));
        view = context.getOutputView();
        const auto& items = positionGroup->items;
        float* position[3] = {&view.x, &view.y, &view.z};
        const float base[3] = {context.baseView.x, context.baseView.y, context.baseView.z};
        // position points into view, so this overwrites its coordinates: an item value of 100 on a
        // base of 20 gives 120.
        for (size_t i = 0; i < items.size() && i < 3; ++i) *position[i] = float(items[i]->valueAt(indexes[i])) + base[i];
    }
    const Matrix worldView = view.getWorldViewMatrix(), unproject = view.getGroupCameraMatrix();
    // The id tells a later drag which value to change. With 2 boundaries the end frame gives 3,
    // the exact start of section 1 gives 1, and a frame inside a section keeps the current-value
    // id.
    int32_t id = Anchor::kCurrentValueId;
    if (context.frame == object.end) id = int32_t(object.sections.size()) + 1;
    else if (context.section.offset == 0.0) id = context.section.index;
    // With a camera each axis gets its own handle, reaching 40 units down that axis: X runs from
    // (100, 50, 0) to (60, 50, 0).
    if (view.cameraObject) {
        const Vector4 p{view.x, view.y, view.z, 1};
        const Vector4 p0 = transformPoint(p, unproject);
        const uint32_t axes[3] = {Anchor::kAxisHandle | Anchor::kAxisX, Anchor::kAxisHandle | Anchor::kAxisY,
                                  Anchor::kAxisHandle | Anchor::kAxisZ};
        for (int a = 0; a < 3; ++a) {
            Vector4 end = p;
            end[size_t(a)] -= 40;
            context.anchorList->addHandle(p0, transformPoint(end, unproject), context.object, effect, id, p, unproject,
                                          axes[a]);
        }
    }
    EffectItemNumber* size = getSizeItem(context);
    if (!size || !canShowSizeHandles(context, size) || !size->isSectionValueAvailable(context)) return;
    const Vector4 center = transformPoint({view.cx, view.cy, view.cz, 1}, view.getRotationMatrix());
    // The fourth component carries the scale: a size of 150 is stored as 1.5, and dragSizeHandle
    // multiplies by 100 to get back.
    const Vector4 offset{center[0], center[1], center[2], float(size->getValue(context) / 100.0)};
    // Tells dragSizeHandle to look up the input's size item again instead of using zoomItem.
    const uint32_t flags = size != zoomItem ? Anchor::kInputSize : 0;
    context.anchorList->addCornerHandles(context.object, effect, id, width, height, offset, view.getLocalMatrix(),
                                         worldView, unproject,
                                         {context.baseView.x, context.baseView.y, context.baseView.z, 1}, flags);
}

void MoveEffect::drawSectionAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, float width,
                                   float height, int32_t point, uint32_t flags) {
    const Edit::Object& object = *context.object;
    int32_t indexes[3] = {0, 0, 0};
    if (!sectionIndexes(object, point, indexes) || !anyEditable(point)) return;
    setContextTime(context, sectionPointFrame(object, point));
    OutputView view = context.getOutputView();
    if (showCenter) view.cx = view.cy = view.cz = 0;
    // positionGroup is not tested here, so the caller must make sure there is one; drawAnchors
    // asks positionMoves() first.
    const auto& items = positionGroup->items;
    float* position[3] = {&view.x, &view.y, &view.z};
    const float base[3] = {context.baseView.x, context.baseView.y, context.baseView.z};
    for (size_t i = 0; i < items.size() && i < 3; ++i) *position[i] = float(items[i]->valueAt(indexes[i])) + base[i];
    // A point that allows size handles gets the full rectangle. Others get a large point, or the
    // upright rectangle if the object is drawn in pieces.
    if (canShowSizeHandles(context, getSizeItem(context))) {
        drawAnchorRect(context, effect, point, flags, width, height, view);
    } else if (!context.drawnInPieces) {
        if (Anchor::AnchorItem* item = context.anchorList->addLargePoint(context.object, effect, point, {0, 0, 0, 1},
                                                                         view.getWorldViewMatrix(), flags)) {
            item->matrix = view.getGroupCameraMatrix();
            item->start = item->current = {view.x, view.y, view.z, 1};
        }
    } else {
        drawAnchorRectUpright(context, effect, point, flags, width, height, view);
    }
}

Vector4 MoveEffect::getAnchorPosition(Render::RenderObject& context, double time) {
    // The context stays at this time on return, so a caller that needs the earlier time must set
    // it again.
    setContextTime(context, time);
    OutputView view = context.getOutputView();
    if (showCenter) view.cx = view.cy = view.cz = 0;
    return transformPoint({0, 0, 0, 1}, view.getWorldViewMatrix());
}

void MoveEffect::dragAnchor(Anchor::AnchorEvent& event) {
    if (!positionGroup) return;
    // A matrix without an inverse gives the start back: the step changes nothing.
    Vector4 target = Anchor::AnchorList::unprojectDelta(event, event.start, event.matrix, event.dragX, event.dragY);
    // target is worked out from the drag's start, so only the difference from the last step may be
    // added: targets 10 and then 15 from a start of 0 add 10 and then 5.
    const Vector4 previous = event.current;
    // Stored before the branch because dragSizeHandle reads the current point from the event.
    event.current = target;
    if (event.flags & Anchor::kSizeHandle) {
        dragSizeHandle(event);
        return;
    }
    const auto& items = positionGroup->items;
    const int32_t k = boundaries(event);
    auto add = [&](size_t i, float delta) {
        // Skips axes the group lacks and deltas that are not finite, which would otherwise reach
        // the stored values.
        if (i < items.size() && delta != 0.0f && std::isfinite(delta)) items[i]->addValueByAnchor(event.id, k, delta);
    };
    if (event.flags & Anchor::kAxisHandle) {
        const float f = event.factor;
        if (event.flags & Anchor::kAxisX) add(0, f * (target[0] - previous[0]));
        else if (event.flags & Anchor::kAxisY) add(1, f * (target[1] - previous[1]));
        else if (event.flags & Anchor::kAxisZ) add(2, f * (target[2] - previous[2]));
        return;
    }
    Edit::EditService* edit = editService();
    if (edit && edit->settings().anchorObjectMoveSnap && (event.flags & Anchor::kSnap)) {
        snapAnchorPosition(event, target);
        // Keeps the snapped point as the last position: if 98 snaps to 100 and the next target is
        // 103, that step adds 3.
        event.current = target;
    }
    add(0, target[0] - previous[0]);
    add(1, target[1] - previous[1]);
    add(2, target[2] - previous[2]);
}

void MoveEffect::snapAnchorPosition(const Anchor::AnchorEvent& event, Vector4& target) {
    if (!event.frameAnchors || !event.snapGuides) return;
    const Anchor::AnchorItem* dragged = nullptr;
    for (const Anchor::AnchorItem& item : *event.frameAnchors)
        if (item.object == event.object && item.effect == event.effect && item.id == event.id &&
            item.flags == event.flags) {
            dragged = &item;
            break;
        }
    Edit::EditService* edit = editService();
    const Edit::Scene* scene = edit ? edit->currentScene.get() : nullptr;
    if (!dragged || !scene) return;
    std::vector<std::array<float, 2>> sources;
    // With the guide flag, the guides of all selected objects are tried as sources; otherwise only
    // the dragged anchor's own points.
    if (event.flags & Anchor::kSnapGuide) {
        for (const Anchor::SnapGuide& g : *event.snapGuides)
            if (selected(scene, g.object)) sources.push_back({g.x, g.y});
    } else {
        sources = dragged->snapPoints;
    }
    // A reach of 8 preview pixels, in coordinates where half the preview is 1: at 800 pixels wide,
    // 8 / 400 = 0.02. The max prevents a division by zero.
    const float tx = 8.0f / (float(std::max(1, event.previewWidth)) * 0.5f);
    const float ty = 8.0f / (float(std::max(1, event.previewHeight)) * 0.5f);
    // Scene units for one unit of those coordinates: 960 for a scene 1920 wide. Y is negative
    // because the two axes run in opposite directions.
    const float sx = float(scene->width) * 0.5f, sy = -(float(scene->height) * 0.5f);
    float cx = 0, cy = 0;
    for (const auto& s : sources)
        for (const Anchor::SnapGuide& g : *event.snapGuides) {
            // Guides of the dragged and selected objects travel with the drag, so they are no
            // targets; a guide without an object is one.
            if (g.object == event.object.get() || (g.object && selected(scene, g.object))) continue;
            // Compares the source, shifted by the whole drag so far, with the guide. X and Y are
            // settled separately, and a later guide within reach replaces an earlier one.
            const float ex = g.x - (s[0] + (target[0] - event.start[0]) / sx);
            if (std::fabs(ex) < tx) cx = ex;
            const float ey = g.y - (s[1] + (target[1] - event.start[1]) / sy);
            if (std::fabs(ey) < ty) cy = ey;
        }
    // Turns the correction back into scene units: 0.01 with sx 960 shifts X by 9.6. With no guide
    // in reach it is 0.
    target[0] += sx * cx;
    target[1] += sy * cy;
}

void MoveEffect::dragSizeHandle(Anchor::AnchorEvent& event) {
    if (!event.object || !positionGroup) return;
    EffectItemNumber* size = (event.flags & Anchor::kInputSize) ? inputSizeItem(*event.object) : zoomItem;
    if (!size) return;
    const Vector4& c = event.fixedCorner;
    const float ax = event.start[0] - c[0], ay = event.start[1] - c[1];
    const float bx = event.current[0] - c[0], by = event.current[1] - c[1];
    // The pointer's distance from the fixed corner, at least 16. A pointer dragged past the
    // corner, where the dot product is not positive, also counts as 16, so the object cannot flip.
    const float r = bx * ax + by * ay > 0 ? std::max(std::hypot(bx, by), 16.0f) : 16.0f;
    // Growth since the drag began: a distance going from 500 to 1000 gives 2.
    const float f = r / std::max(std::hypot(ax, ay), 16.0f);
    const Vector4& o = event.offset;
    Vector4 p;
    // Half the scaled diagonal from the fixed corner plus the scaled centre offset, so that corner
    // stays put. Corner 0, start 200, f 2 and offset 0 give 2 * 0.5 * 200 = 200.
    for (size_t i = 0; i < 3; ++i) p[i] = c[i] + f * 0.5f * (event.start[i] - c[i]) + f * o[i];
    const int32_t k = boundaries(event);
    const double value = double(f) * o[3] * 100.0;
    // Leaves before anything is written, so the position is not changed without the size.
    if (!std::isfinite(value)) return;
    size->setValueByAnchor(event.id, k, value);
    const auto& items = positionGroup->items;
    // Sets values instead of adding, since p is computed from the drag's start. The base is taken
    // off because the items store the position without it.
    for (size_t i = 0; i < items.size() && i < 3; ++i)
        if (std::isfinite(p[i] - event.base[i])) items[i]->setValueByAnchor(event.id, k, p[i] - event.base[i]);
}

void MoveEffect::keyAnchor(Anchor::AnchorEvent& event) {
    if (!positionGroup) return;
    // The effect's own steps serve only without an edit service; otherwise the settings replace
    // all three.
    MediaSteps step = steps;
    if (Edit::EditService* edit = editService()) {
        const auto& s = edit->settings();
        step = {s.mediaMoveDelta, s.mediaZoomDelta, s.mediaRotateDelta};
    }
    const auto& items = positionGroup->items;
    const int32_t k = boundaries(event);
    auto add = [&](EffectItemNumber* item, double delta) {
        if (item) item->addValueByAnchor(event.id, k, delta);
    };
    // The move keys use the first and second position items, so both must exist. 102 and 100
    // change the first by plus and minus one step, 98 and 104 the second.
    const bool movable = items.size() >= 2;
    switch (event.key) {
    case 98: if (movable) add(items[1], step.move); break;
    case 100: if (movable) add(items[0], -step.move); break;
    case 102: if (movable) add(items[0], step.move); break;
    case 104: if (movable) add(items[1], -step.move); break;
    case 106: add(rotationZItem, step.rotate); break;
    case 107: add(zoomItem, step.zoom); break;
    case 109: add(zoomItem, -step.zoom); break;
    case 111: add(rotationZItem, -step.rotate); break;
    default: break;
    }
}

}  // namespace Effect
