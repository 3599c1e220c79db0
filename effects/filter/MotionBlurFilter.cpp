/*
 * Builds motion blur by blending sub-frames into a trail buffer that stays in the video memory
 * cache from frame to frame. preInputVideo has to run first: it settles the decay and the
 * sub-frame times and queues the sub-renders. In a sub-render, filterVideo hands its picture to
 * execute, which blends it into the trail and passes nothing on; the frame's own filterVideo then
 * returns a copy of the trail. For a filter object, whole frames are rendered instead and a
 * callback blends them. The skip flag, decay and the previous time and frame are members shared by
 * these steps.
 */
#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "effects/filter/BlurFilters.h"
#include "media/RenderBuffer.h"
#include "media/ShaderSet.h"
#include "project/Scene.h"
#include "render/CameraBatch.h"
#include "render/RenderVideoWorker.h"

namespace Effect {

using namespace FilterPass;

namespace {

constexpr double kPi = 3.141592653589793;

// The weight the trail keeps per sub-frame for an exposure of e sub-frames.
float keptWeight(double e) { return 1 - 1 / float(e / kPi + 1); }

uint32_t sceneWidth(const Render::RenderObject& context) { return uint32_t(context.scene->width); }
uint32_t sceneHeight(const Render::RenderObject& context) { return uint32_t(context.scene->height); }

// The object the filter blurs: the first target (the object above a filter object), else the current one.
std::shared_ptr<Edit::Object> blurredObject(const Render::RenderObject& context) {
    if (context.targets && !context.targets->empty()) return context.targets->front();
    return context.object;
}

}  // namespace

std::shared_ptr<Media::ResourceBuffer> MotionBlurFilter::motionFrame(const Render::RenderObject& context) {
    return caches().vramCache().getRenderBuffer(uint64_t(id), sceneWidth(context), sceneHeight(context));
}

void MotionBlurFilter::blendIntoTrail(Media::ResourceBuffer& trail, ID3D11ShaderResourceView* view) {
    const float factor[4] = {decay, decay, decay, decay};
    shaders().copy.draw(trail, view, factor, blend(21));
}

void MotionBlurFilter::preInputVideo(Render::RenderObject& context) {
    // A sub-render must not queue sub-renders of its own, nor overwrite decay and the previous
    // time that belong to the real frame.
    if (context.subRender || !context.scene) return;
    // Stored before the other early returns because filterVideo reads it too and then passes the
    // picture through unchanged.
    skip = context.baseView.cameraObject && context.videoWorker && context.videoWorker->cameraFreeView;
    if (skip || interval.getValue(context) <= 0) return;
    auto object = blurredObject(context);
    if (!object || !context.videoWorker) return;

    int32_t n = rounded(resolution, context);
    // The exposure counted in sub-frames: an interval of 2 with n = 4 gives e = 8, and
    // keptWeight(8) is about 0.72. An exposure of 0 keeps nothing.
    const double e = interval.getValue(context) * n;
    const double t = context.time, first = object->start, last = object->end;
    float f = keptWeight(e);
    // The trail shortens near the object's start and end.
    if (e > (t - first) * n) f = std::min(f, keptWeight((t - first) * n));
    if (e > (last - t) * n) f = std::min(f, keptWeight((last - t) * n));
    f = std::clamp(f, 0.0f, 1.0f);
    double step = 0;
    if (context.frame < previousFrame) {
        f = 0;  // a step back or the first frame starts a new trail
        n = 1;
    } else {
        // The sub-frames fill the time since the previous call: going from 10 to 12 with n = 4
        // makes the step 0.5, and the loop below renders 10.5, 11, 11.5 and 12.
        step = (t - previousTime) / n;
    }
    decay = f;
    previousTime = t;
    previousFrame = context.frame;

    const uint32_t w = sceneWidth(context), h = sceneHeight(context);
    // Must be set before the context is copied below, since execute finds this buffer through the
    // sub-render's copy of the pointer.
    context.preInputBuffer = std::make_shared<Render::RenderVideoWorker::RenderingResourceBuffer>(w, h);
    Render::RenderVideoWorker& worker = *context.videoWorker;
    const uint64_t key = uint64_t(id);
    // Queued ahead of the sub-frames that blend into the trail. It puts a buffer in the cache if
    // there is none of this size, and wipes an existing one when f is 0 so that nothing of the old
    // trail shows. The values are captured by copy, so the task does not depend on members that a
    // later frame changes.
    worker.objectWorker.addTask(0, [key, w, h, f] {
        auto& vram = caches().vramCache();
        auto trail = vram.getRenderBuffer(key, w, h);
        if (!trail) vram.putRenderBuffer(key, w, h);
        else if (f <= 0) trail->clear(0, 0, 0, 0);
    });

    const bool frameFilter = context.filterObjectMode != 0;
    // Counts down so that the oldest sub-frame is blended first and the one at t last, where no
    // later blend fades it.
    for (int32_t i = n - 1; i >= 0; --i) {
        const double s = std::clamp(t - i * step, first, last);
        // Only the sub-frame at the frame's own time may receive the anchor list; the others get
        // null, so anchors are not published once per sub-frame.
        if (frameFilter) {
            Anchor::AnchorList* anchors =
                i == 0 && context.baseView.cameraObject && !afterimage.value ? context.anchorList : nullptr;
            worker.renderTargetObject(*context.scene, s, context.layer - 1, anchors,
                                      [this, w, h](Media::RenderBuffer* frame) {
                                          auto trail = caches().vramCache().getRenderBuffer(uint64_t(id), w, h);
                                          if (!trail || !frame) {
                                              System::Log::warn("Effect::MotionBlurFilter::preInputVideo",
                                                                "no motion frame buffer");
                                              return;
                                          }
                                          blendIntoTrail(*trail, frame->createShaderResourceView());
                                      });
            continue;
        }
        // A copy, so the changed time and flags stay out of the frame's own context. With targets
        // dropped, blurredObject falls back to the context's object, and subRender sends
        // filterVideo down the execute path.
        Render::RenderObject sub = context;
        sub.frame = int32_t(s);
        sub.time = s;
        sub.anchorList = nullptr;
        sub.targets.reset();
        sub.subRender = 1;
        worker.queueObjectTask(sub, object);
    }
    // The last sub-frame drew the camera's objects waiting for their depth sort: the frame's own
    // pass must not draw (and publish the anchors of) them a second time.
    if (frameFilter && context.baseView.cameraObject && !afterimage.value && context.cameraBatch)
        context.cameraBatch->entries.clear();
}

void MotionBlurFilter::execute(Render::RenderObject& context, Media::ResourceBuffer& image,
                               Media::ResourceBuffer& trail) {
    auto* offscreen = dynamic_cast<Media::ResourceBuffer*>(context.preInputBuffer.get());
    if (!offscreen) {
        System::Log::warn("Effect::MotionBlurFilter::execute", "no motion offscreen buffer");
        return;
    }
    offscreen->clear(0, 0, 0, 0);
    // setObject may switch the section along with the object, so both are saved here and put back
    // for whatever runs next on this context.
    auto saved = context.object;
    auto section = context.section;
    context.setObject(blurredObject(context));
    drawObjectToBuffer(context, *offscreen, image);
    context.object = saved;
    context.section = section;
    if (!offscreen->shaderResourceView) offscreen->createShaderResourceView();
    blendIntoTrail(trail, offscreen->shaderResourceView.Get());
}

EffectBase::Buffer MotionBlurFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input || skip || !context.scene || interval.getValue(context) <= 0) return input;
    auto trail = motionFrame(context);
    if (!trail) {
        System::Log::warn("Effect::MotionBlurFilter::filterVideo", "no motion frame buffer");
        return input;
    }
    if (context.subRender) {
        execute(context, *input, *trail);
        return nullptr;  // the sub-render draws nothing itself
    }
    if (context.filterObjectMode) return Buffer(trail->clone());
    if (!context.composed) context.drawOutputAnchor(int32_t(input->width), int32_t(input->height));
    // Draws the current picture onto the cached trail itself, not onto the copy, so it is also
    // part of what the next frames fade.
    if (afterimage.value) {
        auto saved = context.object;
        auto section = context.section;
        context.setObject(blurredObject(context));
        drawObjectToBuffer(context, *trail, *input);
        context.object = saved;
        context.section = section;
    }
    // The trail is as large as the scene and already holds the object at its place. The view is
    // made neutral so that position, rotation and scale are not applied a second time.
    context.composed = 1;
    context.notRectangle = 1;
    auto& v = context.baseView;
    v.x = v.y = v.z = 0;
    v.rx = v.ry = v.rz = 0;
    v.sx = v.sy = v.sz = 1;
    v.cx = v.cy = v.cz = 0;
    // A copy, because later filters may write into their input while the cached trail must survive
    // for the next frame.
    return Buffer(trail->clone());
}

}  // namespace Effect
