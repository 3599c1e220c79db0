#include "effects/object/TransitionEffects.h"

#include <algorithm>

#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"

namespace Effect {
namespace {

// The wipe shapes the resource service offers; filled once the patterns are registered there.
const std::shared_ptr<EffectItemSelect::SharedList>& wipePatternList() {
    static const auto list = EffectItemSelect::SharedList::createSharedList();
    return list;
}

}  // namespace

TransitionPhase TransitionPhase::of(const Render::RenderObject& context) {
    TransitionPhase phase;
    if (!context.object || !context.scene || context.scene->videoRate <= 0) return phase;
    const double secondsPerFrame = double(context.scene->videoScale) / double(context.scene->videoRate);
    phase.elapsed = float((context.time - context.object->start - context.frameOffset) * secondsPerFrame);
    phase.remaining = float((context.object->end - context.time) * secondsPerFrame);
    return phase;
}

EffectBase::Buffer FadeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    const TransitionPhase phase = TransitionPhase::of(context);
    const float in = float(fadeIn.getValue(context)), out = float(fadeOut.getValue(context));
    float f = 1;
    if (in > 0 && phase.elapsed < in) f = std::clamp(phase.elapsed / in, 0.0f, 1.0f);
    if (out > 0 && phase.remaining < out) f = std::min(f, std::clamp(phase.remaining / out, 0.0f, 1.0f));
    context.baseView.alpha *= f;
    return input;
}

WipeFilter::WipeFilter()
    : BuiltinEffect(kKindFilter, kMediaVideo, L"切り替え効果"), pattern(items, L"ワイプの種類", 0, wipePatternList()) {}

WipeFilter::Progress WipeFilter::getProgress(const Render::RenderObject& context) const {
    const TransitionPhase phase = TransitionPhase::of(context);
    const float in = float(wipeIn.getValue(context)), out = float(wipeOut.getValue(context));
    Progress progress;
    if (in > 0 && phase.elapsed < in) {
        const float x = phase.elapsed / in;
        progress.value = x < 0 ? 0 : x;
        progress.inverted = invertIn.value != 0;
    }
    if (out > 0 && phase.remaining < out) {
        const float y = std::clamp(phase.remaining / out, 0.0f, 1.0f);
        if (y < progress.value) {
            progress.value = y;
            progress.inverted = invertOut.value != 0;
        }
    }
    return progress;
}

EffectBase::Buffer WipeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    Progress progress = getProgress(context);
    if (progress.value == 1 || !input) return input;
    // Without the pattern the index names, the object stays as it is.
    if (!pattern.list || !pattern.list->hasKey(pattern.value)) return input;
    return input;
}

}  // namespace Effect
