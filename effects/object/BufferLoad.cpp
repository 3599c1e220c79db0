// The inputs that take their picture or sound from the render in progress.
#include "effects/object/InputEffects.h"

#include "media/AudioBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderObject.h"
#include "render/RenderVideoWorker.h"

namespace Effect {

EffectBase::Buffer FrameLoad::inputVideo(Render::RenderObject& context) {
    Media::RenderBuffer* frame = context.baseView.target;
    if (!frame || !frame->texture) return nullptr;
    Buffer copy = frame->createResourceBuffer(keepAlpha.value != 0);
    if (clearFrame.value) frame->clear(0, 0, 0, 0);
    return copy;
}

EffectBase::Audio AudioBufferLoad::inputAudio(Render::RenderObject& context) {
    if (!context.audioOutput) return nullptr;
    Audio copy = context.audioOutput->clone();
    if (clearBuffer.value) context.audioOutput->clear();
    return copy;
}

EffectBase::Buffer BeforeObjectLoad::inputVideo(Render::RenderObject& context) {
    if (!context.videoWorker) return nullptr;
    Buffer previous = std::move(context.videoWorker->previousObjectBuffer);
    // A still picture is shared with the caches: the filters below may draw into their input.
    if (previous && previous.use_count() > 1) return Buffer(previous->clone());
    return previous;
}

}  // namespace Effect
