/*
 * Cuts pixels off a picture's edges and lets those edges be dragged in the preview. filterVideo
 * crops into a smaller buffer, or paints over the cut strips on a filter object's frame.
 * drawAnchor publishes a point for each edge whose item can be changed, tagged with its Edge flag.
 * anchorEvent uses that flag to turn a drag into a change of the matching item, which filterVideo
 * reads when it next runs.
 */
#include <cmath>

#include "effect/AnchorList.h"
#include "effects/filter/ClipFilters.h"
#include "project/Object.h"
#include "project/Scene.h"

namespace Effect {

using namespace FilterPass;

EffectBase::Buffer ClipFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t T = rounded(top, context), B = rounded(bottom, context), L = rounded(left, context),
                  R = rounded(right, context);
    if (T == 0 && B == 0 && L == 0 && R == 0) return input;
    const int32_t W = int32_t(input->width), H = int32_t(input->height);
    const int32_t w = W - R - L, h = H - B - T;
    if (context.filterObjectMode) {
        // A filter object's frame keeps its size: the cut edges show the background.
        System::RGBA bg;
        if (context.scene) bg = context.scene->background;
        const float c[4] = {bg.r * bg.a, bg.g * bg.a, bg.b * bg.a, bg.a};
        if (w <= 0 || h <= 0) {
            input->clearRect(c[0], c[1], c[2], c[3], 0, 0, W, H);
            return input;
        }
        // The strips overlap at the corners, which changes nothing because they share one colour.
        // An amount of 0 gives an empty rectangle.
        input->clearRect(c[0], c[1], c[2], c[3], 0, 0, L, H);
        input->clearRect(c[0], c[1], c[2], c[3], 0, 0, W, T);
        input->clearRect(c[0], c[1], c[2], c[3], W - R, 0, W, H);
        input->clearRect(c[0], c[1], c[2], c[3], 0, H - B, W, H);
        return input;
    }
    // Leave before the casts below, which would turn a negative size into a huge one.
    if (w <= 0 || h <= 0) return nullptr;
    auto result = std::make_shared<Media::ResourceBuffer>(uint32_t(w), uint32_t(h));
    result->copyRect(*input, uint32_t(L), uint32_t(T), uint32_t(w), uint32_t(h));
    if (!recentre.value) {
        // Cropping moves the middle of the kept part by (L - R) / 2, so the view's centre shifts
        // the other way to hold the pixels in place. L = 100 and R = 0 lower cx by 50.
        context.baseView.cx -= float(L - R) / 2;
        context.baseView.cy -= float(T - B) / 2;
    }
    return result;
}

void ClipFilter::drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) {
    if (!context.anchorList || !context.object || !context.scene || displayLock) return;
    if (context.scene->focus != context.object) return;
    if (context.scene->getLayerObjectList(context.object->layer).layer->lock) return;
    // The anchor list is given a shared pointer, so the effect looks itself up in its object; if
    // it is not there, no anchors appear.
    std::shared_ptr<EffectBase> self;
    for (const auto& effect : context.object->effects)
        if (effect.get() == this) self = effect;
    if (!self) return;

    const OutputView view = context.getOutputView();
    const Matrix matrix = view.getWorldViewMatrix();
    const float hw = float(width) / 2, hh = float(height) / 2;
    float L = 0, T = 0, R = 0, B = 0;
    // Only a filter object's frame still contains the cut strips, so there the anchors move
    // inward: width 640 and left 100 give x = 100 - 320 = -220. Otherwise they sit on the outer
    // edges of the given size.
    if (context.filterObjectMode) {
        L = float(rounded(left, context)), T = float(rounded(top, context));
        R = float(rounded(right, context)), B = float(rounded(bottom, context));
    }
    const struct {
        EffectItemNumber& item;
        Edge edge;
        Vector4 position;
    } anchors[] = {{left, kLeft, {L - hw, 0, 0, 1}},
                   {top, kTop, {0, T - hh, 0, 1}},
                   {right, kRight, {hw - R, 0, 0, 1}},
                   {bottom, kBottom, {0, hh - B, 0, 1}}};
    // The section the drag changes: the last point on the last frame, the section's start at its
    // first instant, else every point.
    const Edit::Object& object = *context.object;
    int32_t section = Anchor::kCurrentValueId;
    if (context.frame == object.end) section = context.section.count;
    else if (context.section.offset == 0.0) section = context.section.index;
    for (const auto& a : anchors) {
        if (!a.item.isSectionValueAvailable(context)) continue;
        auto* item = context.anchorList->addSmallPoint(context.object, self, section, a.position, matrix, a.edge);
        item->matrix = matrix;
        item->start = item->current = a.position;
    }
}

bool ClipFilter::anchorEvent(Anchor::AnchorEvent& event) {
    if (event.kind != Anchor::AnchorEvent::kDrag) return false;
    const Vector4 target = Anchor::AnchorList::unprojectDelta(event, event.start, event.matrix, event.dragX, event.dragY);
    const double dx = double(target[0] - event.current[0]), dy = double(target[1] - event.current[1]);
    const int32_t midpoints = event.object ? int32_t(event.object->sections.size()) : 0;
    bool changed = false;
    // Moving right or down grows the left and top cuts but shrinks the right and bottom ones,
    // hence the minus signs: dragging the right edge 10 to the left adds 10.
    if (event.flags & kLeft) changed = left.addValueByAnchor(event.id, midpoints, dx);
    else if (event.flags & kRight) changed = right.addValueByAnchor(event.id, midpoints, -dx);
    else if (event.flags & kTop) changed = top.addValueByAnchor(event.id, midpoints, dy);
    else if (event.flags & kBottom) changed = bottom.addValueByAnchor(event.id, midpoints, -dy);
    // current advances only when the item took the change; otherwise the refused distance stays in
    // the next delta.
    if (changed) event.current = target;
    return true;
}

}  // namespace Effect
