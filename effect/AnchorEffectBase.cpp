/*
 * Carries the shared behaviour of effects that show draggable anchors on the preview. On drawing,
 * publishAnchors checks whether the effect may show anchors and calls the virtual drawAnchors,
 * whose helpers add rectangles, points, crosses and the movement path to the context's anchor
 * list. User input arrives through dispatchAnchorEvent, which hands drags and keys to the concrete
 * effect and treats clicks and double clicks here. Sampling a position moves the context's time,
 * frame and section, so code calling the helpers outside publishAnchors has to restore them
 * itself. The position helpers read positionGroup, which the concrete effect must set and keep
 * alive.
 */
#include "effect/AnchorEffectBase.h"

#include <algorithm>
#include <cmath>

#include "core/Exception.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/Movement.h"
#include "project/EditCommand.h"
#include "project/EditService.h"
#include "project/LayerObjectList.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

// Callers test the result for null before using it.
Edit::EditService* editService() { return System::Singleton<Edit::EditService>::instance(); }

// A context without scene or object counts as unlocked; publishAnchors rejects a missing object
// itself.
bool layerLocked(const Render::RenderObject& context) {
    if (!context.scene || !context.object) return false;
    const auto& record = context.scene->getLayerObjectList(context.object->layer);
    return record.layer && record.layer->lock;
}

}  // namespace

// Nothing is published unless the context has an anchor list and an object. The context is shared
// with the rest of the drawing, so what drawAnchors may move is saved first and put back after it
// returns. Of baseView only x, y and z are restored; an override that changes other fields must
// undo that itself.
void AnchorEffectBase::publishAnchors(EffectBase& self, Render::RenderObject& context, int32_t width,
                                      int32_t height) {
    if (!context.anchorList || !context.object || self.displayLock || layerLocked(context)) return;
    // Anchors hold a shared reference to their effect, so the one owned by the object's list is
    // looked up instead of wrapping self anew. An effect that is not in the list publishes
    // nothing.
    Anchor::EffectRef shared;
    for (const auto& each : context.object->effects)
        if (each.get() == &self) shared = each;
    if (!shared) return;
    if (self.kind == kKindFilter && !(context.scene && context.scene->focus == context.object)) return;
    const double time = context.time;
    const float x = context.baseView.x, y = context.baseView.y, z = context.baseView.z;
    const int32_t frame = context.frame;
    const Render::SectionTime section = context.section;
    drawAnchors(context, shared, width, height);
    context.baseView.x = x, context.baseView.y = y, context.baseView.z = z;
    context.time = time;
    context.frame = frame;
    context.section = section;
}

// The result says whether the kind is known, not whether anything happened: a double click on an
// anchor that is no section point still returns true.
bool AnchorEffectBase::dispatchAnchorEvent(Anchor::AnchorEvent& event) {
    switch (event.kind) {
    case Anchor::AnchorEvent::kDrag: dragAnchor(event); return true;
    case Anchor::AnchorEvent::kClick: onAnchorClick(event); return true;
    case Anchor::AnchorEvent::kKey: keyAnchor(event); return true;
    case Anchor::AnchorEvent::kDoubleClick:
        // The unsigned cast turns negative ids into huge numbers, so one comparison limits the id
        // to 0..99999999.
        if (uint32_t(event.id) <= 99999999u && (event.flags & Anchor::kSectionPoint) && event.object)
            if (auto* edit = editService()) edit->setCursorFrame(sectionPointFrame(*event.object, event.id));
        return true;
    default: return false;
    }
}

// Needs a non-null positionGroup. A missing X or Y item counts as 0 and Z is always 0 here. The
// time is set first because getValue reads the items at the context's current time, and the
// context stays at that time afterwards.
Vector4 AnchorEffectBase::getAnchorPosition(Render::RenderObject& context, double time) {
    setContextTime(context, time);
    const auto& items = positionGroup->items;
    const float x = items.size() > 0 ? float(items[0]->getValue(context)) : 0.0f;
    const float y = items.size() > 1 ? float(items[1]->getValue(context)) : 0.0f;
    return transformPoint({x, y, 0, 1}, context.getOutputView().getWorldViewMatrix());
}

bool AnchorEffectBase::positionMoves() const {
    if (!positionGroup) return false;
    return std::any_of(positionGroup->items.begin(), positionGroup->items.end(),
                       [](const EffectItemNumber* item) { return item->values.size() > 1; });
}

// An empty group yields true, since no item objects.
bool AnchorEffectBase::isSectionAnchorAvailable(const EffectItemNumberGroup& group, const Render::RenderObject& context) {
    return std::all_of(group.items.begin(), group.items.end(),
                       [&](const EffectItemNumber* item) { return item->isSectionValueAvailable(context); });
}

// An item without a movement does not block the path; one whose movement has no anchor path hides
// it for the whole group.
bool AnchorEffectBase::pathVisible() const {
    if (!positionMoves()) return false;
    return std::all_of(positionGroup->items.begin(), positionGroup->items.end(), [](const EffectItemNumber* item) {
        return !item->movement || item->movement->hasAnchorPath();
    });
}

// The caller's array needs one slot per position item. When the result is false, some slots may
// already have been written.
bool AnchorEffectBase::sectionIndexes(const Edit::Object& object, int32_t point, int32_t* indexes) const {
    if (!positionGroup) return false;
    const int32_t k = int32_t(object.sections.size());
    size_t largest = 0;
    for (const EffectItemNumber* item : positionGroup->items) largest = std::max(largest, item->values.size());
    // Moving items hold one value for the start, one for each boundary and one for the end. With
    // two boundaries the longest list must therefore have 4 values, or points 1 and 2 are refused;
    // the end points skip this test, as does a group whose items hold at most one value.
    if (point >= 1 && point <= k && largest > 1 && largest != size_t(k + 2)) return false;
    for (size_t i = 0; i < positionGroup->items.size(); ++i) {
        indexes[i] = positionGroup->items[i]->anchorIndex(point, k);
        if (indexes[i] < 0) return false;
    }
    return true;
}

// Items without a movement never count as editable.
bool AnchorEffectBase::anyEditable(int32_t index) const {
    if (!positionGroup) return false;
    return std::any_of(positionGroup->items.begin(), positionGroup->items.end(), [&](const EffectItemNumber* item) {
        return item->movement && item->movement->isValueEditable(*item, index);
    });
}

// Boundaries are stored relative to the object's start. With start 100, sections {30, 60} and end
// 199, points 0 to 3 give frames 100, 130, 160 and 199; any higher point also gives 199.
int32_t AnchorEffectBase::sectionPointFrame(const Edit::Object& object, int32_t point) {
    const int32_t k = int32_t(object.sections.size());
    if (point <= 0) return object.start;
    if (point <= k) return object.start + object.sections[size_t(point - 1)];
    return object.end;
}

// The frame is the time cut to an integer, so 12.7 gives frame 12, while the section is computed
// from both values. Without an object the section keeps its former state.
void AnchorEffectBase::setContextTime(Render::RenderObject& context, double time) {
    context.time = time;
    context.frame = int32_t(time);
    if (context.object) Render::RenderObject::setSectionTime(context.section, *context.object, context.frame, time);
}

Anchor::AnchorItem* AnchorEffectBase::drawAnchorRect(Render::RenderObject& context, const Anchor::EffectRef& effect,
                                                     int32_t id, uint32_t flags, float width, float height,
                                                     const OutputView& view) {
    return drawAnchorRect(context, effect, id, flags, width, height, view, view.getWorldViewMatrix(),
                          view.getGroupCameraMatrix());
}

// The corners lie around the origin of the image plane and reach the screen through worldView. The
// item also gets groupCamera and the view's position, which serve as the start of a drag. Null
// from the list is passed on, so callers must test the result.
Anchor::AnchorItem* AnchorEffectBase::drawAnchorRect(Render::RenderObject& context, const Anchor::EffectRef& effect,
                                                     int32_t id, uint32_t flags, float width, float height,
                                                     const OutputView& view, const Matrix& worldView,
                                                     const Matrix& groupCamera) {
    const float w = width / 2, h = height / 2;
    Anchor::AnchorItem* item = context.anchorList->addPolygon(
        context.object, effect, id, {{{-w, h, 0, 1}, {-w, -h, 0, 1}, {w, -h, 0, 1}, {w, h, 0, 1}}}, worldView, flags);
    if (!item) return nullptr;
    item->matrix = groupCamera;
    item->start = item->current = {view.x, view.y, view.z, 1};
    return item;
}

// The centre goes through the local matrix first and the half sizes are added afterwards, so the
// view's rotation and scale move the centre but do not turn or stretch the rectangle.
Anchor::AnchorItem* AnchorEffectBase::drawAnchorRectUpright(Render::RenderObject& context,
                                                            const Anchor::EffectRef& effect, int32_t id,
                                                            uint32_t flags, float width, float height,
                                                            const OutputView& view) {
    const Matrix local = view.getLocalMatrix();
    const Vector4 c = transformPoint({0, 0, 0, 1}, local);
    const float w = width / 2, h = height / 2;
    // The corners already include the local step, so its inverse is placed in front of the
    // world-view matrix to keep it from being applied twice. This needs an invertible local
    // matrix.
    const Matrix through = multiplyMatrix(inverseMatrix(local), view.getWorldViewMatrix());
    Anchor::AnchorItem* item = context.anchorList->addPolygon(
        context.object, effect, id,
        {{{c[0] - w, c[1] + h, c[2], c[3]}, {c[0] - w, c[1] - h, c[2], c[3]}, {c[0] + w, c[1] - h, c[2], c[3]},
          {c[0] + w, c[1] + h, c[2], c[3]}}},
        through, flags);
    if (!item) return nullptr;
    item->matrix = view.getGroupCameraMatrix();
    item->start = item->current = {view.x, view.y, view.z, 1};
    return item;
}

// pathVisible also guarantees a non-null positionGroup for the sampling. Without an edit service
// the path is drawn without dots.
void AnchorEffectBase::drawAnchorPath(Render::RenderObject& context, const Anchor::EffectRef& effect) {
    if (!context.object || !pathVisible()) return;
    const bool dots = editService() && editService()->settings().displayObjectMovePoint != 0;
    std::vector<Vector4> points, dotPoints;
    samplePath(context, dots, points, dotPoints);
    for (const Vector4& dot : dotPoints) context.anchorList->addDots(effect, dot);
    context.anchorList->addPolyline(effect, points, nullptr);
}

// Walks from the object's first to its last frame in even steps and adds a sample at section
// boundaries, so that the polyline bends where the movement does. It leaves the context at the
// last sampled time.
void AnchorEffectBase::samplePath(Render::RenderObject& context, bool dots, std::vector<Vector4>& points,
                                  std::vector<Vector4>& dotPoints) {
    const Edit::Object& object = *context.object;
    const auto& bounds = object.sections;
    // Items whose time runs over the whole object have one section whatever the boundaries.
    const bool wholeObject = positionGroup && !positionGroup->items.empty() &&
                             std::all_of(positionGroup->items.begin(), positionGroup->items.end(),
                                         [](const EffectItemNumber* item) { return item->flags & EffectItemNumber::kIgnoreMidpoints; });
    // Two boundaries make three sections and 96 steps, hence 97 even samples. When every item
    // ignores midpoints the count stays at 64 steps.
    const int32_t n = 32 * (wholeObject ? 2 : int32_t(bounds.size() + 1));
    const int32_t first = object.start, last = object.end;
    const double dt = double(last - first) / n;
    points.clear();
    dotPoints.clear();
    points.reserve(bounds.size() + 1 + size_t(n) + 1);
    double t = first;
    size_t i = 1;
    // Once the boundaries are used up, next is set past the last frame; the test on i keeps it
    // from being sampled.
    double next = bounds.empty() ? last + 1 : first + bounds[0];
    for (int32_t j = 0; j <= n; ++j) {
        points.push_back(getAnchorPosition(context, t));
        // Dots follow the even samples 0, 4, 8 and so on; boundary samples carry none.
        if (dots && j % 4 == 0) dotPoints.push_back(points.back());
        t += dt;
        // Tested after t has advanced, so the boundary is added before the next even sample. If
        // that sample falls on the boundary itself, the same position appears twice in the
        // polyline.
        if (next <= t && i <= bounds.size()) {
            points.push_back(getAnchorPosition(context, next));
            ++i;
            next = i <= bounds.size() ? first + bounds[i - 1] : last + 1;
        }
    }
}

// Throws on purpose: an effect that calls this or setSectionAnchor through the base must override
// it.
void AnchorEffectBase::setCurrentAnchor(Render::RenderObject&, const Anchor::EffectRef&, int32_t, uint32_t) {
    throw System::makeException("Effect::AnchorEffectBase::setCurrentAnchor", "not implement.");
}

void AnchorEffectBase::setSectionAnchor(Render::RenderObject&, const Anchor::EffectRef&, int32_t, uint32_t) {
    throw System::makeException("Effect::AnchorEffectBase::setSectionAnchor", "not implement.");
}

// A null effect counts as any other kind and gets the large point.
Anchor::AnchorItem* AnchorEffectBase::createAnchor(Anchor::AnchorList& list, const Anchor::ObjectRef& object,
                                                   const Anchor::EffectRef& effect, int32_t id,
                                                   const Vector4& position, const Matrix& matrix, uint32_t flags) {
    if (effect && effect->kind == kKindFilter) return list.addPoint(object, effect, id, position, matrix, flags);
    return list.addLargePoint(object, effect, id, position, matrix, flags);
}

// The position is transformed here, so the list receives the finished point. Null as colour leaves
// the choice to the list.
void AnchorEffectBase::addAnchorCross(Anchor::AnchorList& list, const Anchor::EffectRef& effect,
                                      const Vector4& position, const Matrix& matrix) {
    const Vector4 clip = transformPoint(position, matrix);
    if (!effect || effect->kind != kKindFilter) {
        list.addCross(effect, clip, nullptr);
        return;
    }
    const uint32_t color = styleColor("Anchor", 0xffffff);
    list.addCross(effect, clip, &color);
}

// Without a settings service the fallback is returned as it is. Otherwise it is split into
// channels from 0 to 1 to stand in for a missing colour: 0x3366cc becomes 0.2, 0.4, 0.8 with alpha
// 1.
uint32_t AnchorEffectBase::styleColor(const char* key, uint32_t fallback) {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!settings) return fallback;
    const auto& value = settings->color().findValue(key);
    return System::colorToRGB(value.toRGBAOr({float((fallback >> 16) & 255) / 255, float((fallback >> 8) & 255) / 255,
                                               float(fallback & 255) / 255, 1}));
}

// The clipping icon is handled first because it needs neither an object nor a section.
void AnchorEffectBase::onAnchorClick(const Anchor::AnchorEvent& event) {
    if (event.id == Anchor::kClippingIconId) {
        // The icon shows the option as it was when the frame was drawn: 3 on, 4 off.
        Edit::EditCommand::setVisibleClippingObjectView(event.imageKind != 3);
        return;
    }
    if (uint32_t(event.id) > 99999999u || !event.object) return;
    auto* edit = editService();
    // Only a click on the object now shown in the setting window selects a section; for any other
    // object it has no effect.
    if (!edit || edit->settingView().object != event.object) return;
    // The window may not have installed its hook, hence the test before the call.
    if (const auto& select = Edit::UpdateSection::windowHooks().selectSection)
        select(sectionPointFrame(*event.object, event.id));
}

}  // namespace Effect
