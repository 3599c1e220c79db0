/*
 * Turns time and percentage settings into gains for the sound block passing down an object's
 * filter chain. Settings are read through the render context, and the block that came in is also
 * the one returned. Gains multiply what is already there, so several of these filters on one
 * object combine.
 */
#include "effects/object/AudioEffects.h"

#include <algorithm>

#include "media/AudioBuffer.h"
#include "project/Scene.h"
#include "render/RenderObject.h"

namespace Effect {

void applyVolume(Render::RenderObject& context, float volume, float balance) {
    const float v = volume * 0.01f;
    context.leftGain *= v;
    context.rightGain *= v;
    const float b = balance * 0.01f;
    // Balance only lowers the opposite side: 50 halves the left gain and leaves the right as it
    // was.
    if (b > 0) context.leftGain *= 1.0f - b;
    if (b < 0) context.rightGain *= 1.0f + b;
}

EffectBase::Audio AudioVolume::filterAudio(Render::RenderObject& context, Audio input) {
    applyVolume(context, float(volume.getValue(context)), float(balance.getValue(context)));
    return input;
}

EffectBase::Audio AudioFadeFilter::filterAudio(Render::RenderObject& context, Audio input) {
    if (!input || !context.scene || !context.object) return input;
    const float in = float(fadeIn.getValue(context)), out = float(fadeOut.getValue(context));
    const float f = float(context.scene->videoScale) / float(context.scene->videoRate);
    const float first = float(context.object->start), last = float(context.object->end);
    const float t = (float(context.time) - first) * f;
    const float r = (last - first) * f - t;
    float g0 = 1.0f, g1 = 1.0f;
    // g0 is the gain at the block's start and g1 one frame later, where the next block begins, so
    // the ramp has no steps. With a 0.5 s fade at 30 frames per second, frame 3 has t = 0.1 and
    // runs from 0.2 to about 0.267.
    if (in > 0 && t < in) g0 = std::clamp(t / in, 0.0f, 1.0f), g1 = std::clamp((t + f) / in, 0.0f, 1.0f);
    if (out > 0 && r < out) {
        // The smaller gain wins where both fades overlap on a short object.
        g0 = std::min(g0, std::clamp(r / out, 0.0f, 1.0f));
        g1 = std::min(g1, std::clamp((r - f) / out, 0.0f, 1.0f));
    }
    if (g0 == 1.0f && g1 == 1.0f) return input;
    const int32_t n = input->sampleNum;
    const float slope = (g1 - g0) / float(n);
    for (int c = 0; c < std::min(input->channels, 2); ++c) {
        float* row = input->getChannelData(c);
        for (int32_t i = 0; i < n; ++i) row[i] *= g0 + float(i) * slope;
    }
    return input;
}

EffectBase::Audio AudioMonoFilter::filterAudio(Render::RenderObject& context, Audio input) {
    if (!input) return input;
    const float k = float(ratio.getValue(context)) * 0.01f;
    // Only one side is weakened: ratio 100 gives wl = 0 and wr = 1, while 0 adds both channels in
    // full.
    const float wl = k > 0 ? 1.0f - k : 1.0f, wr = k < 0 ? 1.0f + k : 1.0f;
    float* l = input->getChannelData(0);
    float* r = input->getChannelData(1);  // channel 0 again for a mono block
    for (int32_t i = 0; i < input->sampleNum; ++i) {
        const float mixed = wl * l[i] + wr * r[i];
        l[i] = mixed;
        r[i] = mixed;
    }
    return input;
}

}  // namespace Effect
