// "部分フィルタ": the filters of the control object and of the filter objects below it run over a
// copy of the frame; the result goes back through the mask by dual-source blending.
#include <cmath>

#include "core/FileName.h"
#include "core/Singleton.h"
#include "effect/AnchorList.h"
#include "effects/filter/ClipFilters.h"
#include "effects/filter/MaskPlacement.h"
#include "effects/filter/PartialFilter.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ShaderSet.h"
#include "plugin/InputService.h"
#include "project/Scene.h"

namespace Effect {

using namespace FilterPass;

namespace {

constexpr int kOverByMask = 6;       // first output x mask + frame x (1 - mask)
constexpr int kOverOutsideMask = 5;  // first output x (1 - mask) + frame x mask

// The whole filtered picture over the frame, read at pixel + offset, without blending.
void copyWhole(Media::RenderBuffer& frame, Media::ResourceBuffer& picture, const int32_t offset[2]) {
    const int32_t block[2] = {offset[0], offset[1]};
    shaders().copyOffset.draw(frame, picture, shared16(block), nullptr);
}

}  // namespace

PartEffect::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderPartialFilter);
}

void PartEffect::preInputVideo(Render::RenderObject& context) { mask.preload(context); }

void PartEffect::getOutputView(OutputView& view, Render::RenderObject& context) {
    view = context.baseView;
    view.resetPlacement();
}

// Works on a copy of the frame: the copy runs through the filters of the collected objects and is
// then drawn back, whole or through the mask. The frame itself is written only by that last draw,
// so an early return without one leaves it as it was.
void PartEffect::controlVideo(Render::RenderObject& context) {
    Media::RenderBuffer* frame = context.baseView.target;
    if (!frame || !frame->texture) return;
    // The picture is the whole frame, already flat, so camera, group and placement must not act on
    // it again. The filters start from a neutral view, and what they change in it is picked up by
    // offset below.
    context.baseView.cameraObject.reset();
    context.baseView.groupObject.reset();
    context.baseView.resetPlacement();

    EffectBase::Buffer picture(frame->createResourceBuffer(true));
    context.collectTargetObjects(kMediaVideo);
    picture = context.filterTargetObjects(std::move(picture), nullptr);
    context.targets.reset();
    if (!picture) return;

    const float fw = float(frame->width), fh = float(frame->height);
    const OutputView& view = context.baseView;
    // Where frame pixel 0 falls in the filtered picture. If the filters grew a 1920 wide frame to
    // 1940, the offset is 10 and the margin stays outside; a view moved right by 5 lowers it to 5.
    const int32_t offset[2] = {int32_t(std::round((float(picture->width) - fw) * 0.5f + view.cx - view.x)),
                               int32_t(std::round((float(picture->height) - fh) * 0.5f + view.cy - view.y))};
    const float angle = float(rotation.getValue(context) * 3.141592653589793 / 180);
    const int32_t s = rounded(size, context);
    const float d = value(aspect, context) * 0.01f;
    const bool inverted = invert.value != 0;

    // With the whole frame as the mask, inverting leaves no area to change, so the frame stays as
    // it is.
    if (mask.scene < 0 && mask.key == 0) {  // "背景": the whole frame
        if (!inverted) copyWhole(*frame, *picture, offset);
        return;
    }
    // A mask without area covers nothing: the plain mode changes nothing and the inverted one
    // takes the whole picture. This also keeps the divisions by the placed width and height below
    // away from 0, since d = 1 or -1 would collapse one side.
    if (s < 1 || d <= -1 || d >= 1) {
        if (inverted) copyWhole(*frame, *picture, offset);
        return;
    }
    MaskPlacement placed = MaskPlacement::make(mask, context, s, d, rounded(blurSize, context));
    if (!placed.mask) return;
    // Kept in members because drawAnchors outlines the mask later without having its picture.
    drawnWidth = int32_t(std::round(placed.width)), drawnHeight = int32_t(std::round(placed.height));

    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    k.offset[0] = offset[0], k.offset[1] = offset[1];
    // Added to a frame pixel, this gives its position from the mask's centre: a 1920 wide frame
    // with x = 100 gives -1060, which is 0 at pixel 1060.
    k.offsetMask[0] = -fw / 2 - value(x, context), k.offsetMask[1] = -fh / 2 - value(y, context);
    k.inverseMaskSize[0] = 1 / placed.width, k.inverseMaskSize[1] = 1 / placed.height;
    k.angleS = std::sin(angle), k.angleC = std::cos(angle);
    auto& d3d = Media::Direct3DService::Get();
    d3d.context->PSSetConstantBuffers(0, 1, c.constants.upload());
    d3d.bindPixelSampler0(sampler(0));
    // Inverting changes only the blend mode; the shader and its constants are the same both ways.
    c.shader.draw(*frame, *picture, *placed.mask, blend(inverted ? kOverOutsideMask : kOverByMask));
}

void PartEffect::drawAnchor(Render::RenderObject& context, int32_t width, int32_t height) {
    publishAnchors(*this, context, width, height);
}

bool PartEffect::anchorEvent(Anchor::AnchorEvent& event) { return dispatchAnchorEvent(event); }

void PartEffect::drawAnchors(Render::RenderObject& context, const Anchor::EffectRef& self, int32_t, int32_t) {
    // A whole-frame mask has no outline to show or drag.
    if (mask.scene < 0 && mask.key == 0) return;
    const bool focused = context.scene && context.scene->focus == context.object;
    const bool moving = positionMoves();
    // The mask's outline and a cross at its centre, read at the context's time.
    auto outline = [&](int32_t id, uint32_t flags) {
        OutputView view = context.baseView;
        view.resetPlacement();
        view.x = value(x, context), view.y = value(y, context), view.rz = value(rotation, context);
        drawAnchorRect(context, self, id, flags, float(drawnWidth), float(drawnHeight), view);
        context.anchorList->addProjectedCross(context.object, self, {0, 0, 0, 1}, view.getWorldViewMatrix(), flags);
    };
    // The outline of the current value is shown without hovering only while the object has the
    // focus and the position is fixed. A moving position gets an outline at each section point
    // below, and this one then appears on hover only.
    outline(Anchor::kCurrentValueId, Anchor::kObjectAnchor | (focused && !moving ? 0 : Anchor::kHoverOnly));
    if (!moving) return;
    // Two entries in sections give points 0 to 3.
    const int32_t last = int32_t(context.object->sections.size()) + 1;
    for (int32_t s = 0; s <= last; ++s) {
        // Has to come before outline, which reads position and rotation at the context's time.
        setContextTime(context, sectionPointFrame(*context.object, s));
        outline(s, Anchor::kSectionPoint);
    }
    drawAnchorPath(context, self);
}

// Adds only the movement since the last event: the difference to event.current is taken first,
// then current is replaced by the new point. Swapping those steps would make each difference 0.
// The stored z is kept, as the mask moves in x and y only.
void PartEffect::dragAnchor(Anchor::AnchorEvent& event) {
    const Vector4 target = Anchor::AnchorList::unprojectDelta(event, event.start, event.matrix, event.dragX, event.dragY);
    const float dx = target[0] - event.current[0], dy = target[1] - event.current[1];
    event.current = {target[0], target[1], event.current[2], target[3]};
    const int32_t k = event.object ? int32_t(event.object->sections.size()) : 0;
    // Unprojecting can yield infinity or NaN, which must not get into the item's values.
    if (dx != 0 && std::isfinite(dx)) x.addValueByAnchor(event.id, k, dx);
    if (dy != 0 && std::isfinite(dy)) y.addValueByAnchor(event.id, k, dy);
}

bool PartEffect::hasReferenceScene(const Edit::Scene* scene) const {
    return scene && mask.scene >= 0 && mask.scene == scene->id;
}

bool PartEffect::getReferenceSceneTime(const Edit::Scene* scene, int32_t frame, double& time) {
    return maskSceneTime(scene, fitSceneLength.value, frame, time);
}

// An index of 0 means that no entry of the image filter matches the path.
bool PartEffect::isSupportedFile(const std::wstring& path) const {
    auto* input = System::Singleton<Plugin::InputService>::instance();
    return input && System::FileName::findFilterIndex(input->imageFilter(), path) != 0;
}

}  // namespace Effect
