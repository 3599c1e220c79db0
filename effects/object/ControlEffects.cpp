/*
 * Changes how other objects are placed, timed, mixed or filtered. The group controls store
 * matrices or gains in their control step, and a nested group multiplies in what its parent has
 * stored, so the enclosing group must run first for the same frame. The time control rewrites the
 * context's frame and time before the layers it governs are read. The filter object lets its
 * targets' filters work on copies of the frame and the mixed sound, then writes the results back.
 * Offscreen drawing swaps the object's picture for a frame-sized one and flags the context as
 * composed so that this happens once.
 */
#include "effects/object/ControlEffects.h"

#include <cmath>

#include "core/Log.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "effects/object/OutputEffects.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

float valueOf(const EffectItemNumber& item, const Render::RenderObject& context) {
    return float(item.getValue(context));
}

// The first effect of a control object as class T, or none.
template <class T>
T* controlOf(const std::shared_ptr<Edit::Object>& object) {
    // Only effects[0] decides what an object controls; a T further down the list is not found. The
    // callers treat null as having no parent.
    if (!object || object->effects.empty()) return nullptr;
    return dynamic_cast<T*>(object->effects[0].get());
}

}  // namespace

// ---- group control

Matrix GroupControl::getLocalMatrix(const Render::RenderObject& context) const {
    const float s = valueOf(zoom, context) * 0.01f;
    Matrix m = multiplyMatrix(rotationZMatrix(valueOf(rotationZ, context)), rotationYMatrix(valueOf(rotationY, context)));
    m = multiplyMatrix(m, rotationXMatrix(valueOf(rotationX, context)));
    m = multiplyMatrix(m, scalingMatrix(s, s, s));
    // The move comes last, so the group's own turn and zoom leave its position alone: with zoom
    // 200 and X 50, a member at 10 lands at 10 * 2 + 50 = 70.
    return multiplyMatrix(m, translationMatrix(valueOf(x, context), valueOf(y, context), valueOf(z, context)));
}

bool GroupControl::isFlatGroup(const Render::RenderObject& context) const {
    // Exact comparisons: a full turn of 360 already counts as not flat. X and Y are left out
    // because sliding within the plane keeps members flat.
    return zoom.getValue(context) == 100.0 && z.getValue(context) == 0.0 && rotationZ.getValue(context) == 0.0 &&
           rotationY.getValue(context) == 0.0 && rotationX.getValue(context) == 0.0;
}

void GroupControl::controlVideo(Render::RenderObject& context) {
    const Matrix local = getLocalMatrix(context);
    // The walk hands the enclosing group in the context; a group of its own does not count.
    const auto& enclosing = context.baseView.groupObject;
    GroupControl* parent = enclosing && enclosing != context.object ? controlOf<GroupControl>(enclosing) : nullptr;
    if (parent) {
        // Own placement first, then the parent's: an inner shift of 10 inside a parent with zoom
        // 200 and X 100 ends at 120. The parent's matrix already contains its own ancestors.
        groupMatrix = multiplyMatrix(local, parent->groupMatrix);
        // Taken over unchanged from the outermost group, so nested groups share one vanishing
        // point.
        groupViewMatrix = parent->groupViewMatrix;
        isFlat = parent->isFlat && isFlatGroup(context);
    } else {
        // The eye 1024 in front of the screen, the vanishing point at the group's own position.
        OutputView centre;
        centre.x = valueOf(x, context);
        centre.y = valueOf(y, context);
        // Without a scene the projection is built for a size of 0 by 0.
        const uint32_t w = context.scene ? uint32_t(context.scene->width) : 0;
        const uint32_t h = context.scene ? uint32_t(context.scene->height) : 0;
        groupMatrix = local;
        groupViewMatrix = centre.getProjectionMatrix(w, h);
        isFlat = isFlatGroup(context);
    }
    // Set once both matrices hold values.
    matricesSet = true;
}

void GroupControl::getOutputView(OutputView& view, Render::RenderObject& context) {
    view = context.baseView;
    view.groupObject.reset();  // the group's own position is drawn in the enclosing group's place
    // Works on top of what the base view holds: positions and rotations add per axis, while scales
    // multiply, so an existing scale of 2 with zoom 150 becomes 3.
    view.x += valueOf(x, context);
    view.y += valueOf(y, context);
    view.z += valueOf(z, context);
    view.rx += valueOf(rotationX, context);
    view.ry += valueOf(rotationY, context);
    view.rz += valueOf(rotationZ, context);
    const float s = valueOf(zoom, context) * 0.01f;
    view.sx *= s, view.sy *= s, view.sz *= s;
}

void GroupControl::drawAnchor(Render::RenderObject& context, int32_t, int32_t) {
    publishAnchors(*this, context, 0, 0);  // the group has no picture: the worker marks it fixed-size
}

bool GroupControl::anchorEvent(Anchor::AnchorEvent& event) { return dispatchAnchorEvent(event); }

// ---- group audio control

void GroupAudioControl::controlAudio(Render::RenderObject& context) {
    const float v = valueOf(volume, context) * 0.01f;
    float left = v, right = v;
    const float p = valueOf(balance, context);
    // Balance only lowers the opposite side and never raises its own. Volume 200 with balance 25
    // gives left 1.5 and right 2; balance -100 silences the right.
    if (p > 0) left = left * (100 - p) * 0.01f;
    if (p < 0) right = right * (100 + p) * 0.01f;
    const auto& enclosing = context.groupAudioObject;
    if (auto* parent = enclosing && enclosing != context.object ? controlOf<GroupAudioControl>(enclosing) : nullptr) {
        // The parent's gains already include its own ancestors, so one multiplication covers the
        // whole chain.
        left *= parent->leftGain;
        right *= parent->rightGain;
    }
    leftGain = left;
    rightGain = right;
}

// ---- time control

void TimeControl::onRegister(EffectDefine&) {
    position.setMovement(EffectService::linearSpeed());
    // Made two values long before the writes, so that index 1 exists.
    position.resizeValues(2);
    position.setValue(0.0, 0);
    position.setValue(100.0, 1);
}

// Takes the frame's offset in the object, steps and repeats it, reads position there and maps that
// percentage onto the span. With start 100 and end 199, n is 99; where position reads 50, the
// result is 100 + 49.5 = 149.5.
double TimeControl::getSourceTime(const Render::RenderObject& context, int32_t repeatCount, int32_t dropCount) const {
    const int32_t f0 = context.object->start, n = context.object->end - context.object->start;
    int32_t t = context.frame - f0;
    // Holds the offset at multiples of dropCount: with 4, offsets 48 to 51 all become 48. A count
    // of 1 changes nothing.
    if (dropCount > 0) t -= t % dropCount;
    // The span counts both end frames, hence n + 1. With n = 99 and two repeats, offset 50 gives
    // 100 % 100 = 0 and the second pass begins. The 64-bit product cannot overflow.
    const int32_t k = int32_t((int64_t(t) * repeatCount) % (int64_t(n) + 1));
    const double p = position.getValueAtFrame(context, f0 + k);
    return f0 + p * 0.01 * n;
}

void TimeControl::preInputVideo(Render::RenderObject& context) {
    const double t = getSourceTime(context, repeat.value, frameSkip.value);
    // The frame loses the fraction that time keeps: 149.5 gives frame 149.
    context.frame = int32_t(t);
    context.time = t;
}

void TimeControl::preInputAudio(Render::RenderObject& context) {
    // A drop count of 1 keeps the sound from advancing in the picture's steps.
    const double t = getSourceTime(context, repeat.value, 1);
    context.frame = int32_t(t);
    context.time = t;
    if (const Edit::Scene* scene = context.scene; scene && scene->videoRate > 0)
        context.frameSamplePosition =
            std::llround(double(scene->audioRate) * t * double(scene->videoScale) / double(scene->videoRate));
}

// ---- filter object

void FilterObject::onRegister(EffectDefine& define) { define.hidden = 1; }

void FilterObject::preInputVideo(Render::RenderObject& context) {
    // Collecting comes first, since the pre-input step runs over the targets found here. The mode
    // flag is raised only around that step.
    context.collectTargetObjects(kMediaVideo);
    context.filterObjectMode = 1;
    context.preInputTargetObjects();
    context.filterObjectMode = 0;
}

void FilterObject::preInputAudio(Render::RenderObject& context) {
    context.collectTargetObjects(kMediaAudio);
    context.filterObjectMode = 1;
    context.preInputTargetAudio();
    context.filterObjectMode = 0;
}

void FilterObject::controlVideo(Render::RenderObject& context) {
    context.filterObjectMode = 1;
    // The composed frame already contains camera and group placement, so neither may act on it
    // again.
    context.baseView.cameraObject.reset();
    context.baseView.groupObject.reset();
    context.checkExpandedColor();
    Media::RenderBuffer* frame = context.baseView.target;
    if (!frame || !frame->texture) return;
    Buffer image = context.filterTargetObjects(frame->createResourceBuffer(true), nullptr);
    // Only a picture of exactly the frame's size can go back one-to-one under the neutral view.
    if (image && image->width == frame->width && image->height == frame->height) {
        OutputView neutral;
        drawToRenderBuffer(neutral, *frame, *image, false);
        return;
    }
    System::Log::warn("Effect::FilterObject::controlVideo", image ? "different frame buffer size" : "no filter frame buffer");
    const System::RGBA bg = context.scene ? context.scene->background : System::RGBA{};
    // The colour is multiplied by alpha first: red 1 at alpha 0.5 is written as 0.5.
    frame->clear(bg.r * bg.a, bg.g * bg.a, bg.b * bg.a, bg.a);
}

void FilterObject::controlAudio(Render::RenderObject& context) {
    context.filterObjectMode = 1;
    context.groupAudioObject.reset();
    Media::AudioBuffer* mixed = context.audioOutput;
    if (!mixed) return;
    // The filters work on a clone, so a missing result or one of another size returns with the
    // original mix still in place, unlike the video side, which clears.
    Audio audio = context.filterTargetAudio(mixed->clone());
    if (!audio || audio->sampleNum != mixed->sampleNum || audio->channels != mixed->channels) {
        System::Log::warn("Effect::FilterObject::controlAudio",
                          audio ? "different audio buffer size" : "no filter audio buffer");
        return;
    }
    // Without clearing, the filtered sound would be heard on top of the unfiltered one.
    mixed->clear();
    mixed->mixFrom(*audio, context.leftGain, context.rightGain);
}

void FilterObject::drawAnchor(Render::RenderObject& context, int32_t, int32_t) {
    const Media::RenderBuffer* frame = context.baseView.target;
    // Uses the frame's own size and ignores the passed width and height, as this object has no
    // picture.
    if (frame) context.drawFilterAnchors(kMediaVideo, int32_t(frame->width), int32_t(frame->height));
}

void FilterObject::getOutputView(OutputView& view, Render::RenderObject& context) {
    // Drops the whole base view and keeps only the target.
    view = OutputView{};
    view.target = context.baseView.target;
}

// ---- offscreen drawing

EffectBase::Buffer TempDraw::filterVideo(Render::RenderObject& context, Buffer input) {
    // A picture that is already composed passes through, so a second offscreen drawing has no
    // effect.
    if (context.composed || !input) return input;
    Media::RenderBuffer* frame = context.baseView.target;
    if (!frame || !context.targets || context.targets->empty()) return input;
    // What is drawn is a frame-sized picture: the object's anchor is its point, not a frame.
    context.fixedSizeAnchor = 1;
    // Done while the input still has the object's own size, before the frame-sized image replaces
    // it.
    context.drawOutputAnchor(int32_t(input->width), int32_t(input->height));

    auto image = std::make_shared<Media::ResourceBuffer>(frame->width, frame->height);
    image->clear(0, 0, 0, 0);
    // Drawn as the object itself: its own output and section time give the placement.
    const std::shared_ptr<Edit::Object> kept = context.object;
    const Render::SectionTime keptSection = context.section;
    context.setObject(context.targets->front());
    drawObjectToBuffer(context, *image, *input);
    // Both are put back directly, not through setObject, so that the following filters get exactly
    // the section time they had before.
    context.object = kept;
    context.section = keptSection;

    context.composed = 1;
    context.notRectangle = 1;
    // The placement is now in the pixels; left in the view it would apply twice, and an X of 100
    // would show at 200.
    context.baseView.resetPlacement();  // opacity and blend stay for the output's copy
    return image;
}

}  // namespace Effect
