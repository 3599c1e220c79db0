#include "effects/object/OutputEffects.h"

#include "effect/EffectService.h"
#include "effects/object/InputEffects.h"

namespace Effect {

const EffectDefine* ParticleOutput::getDefaultInputEffect() const {
    return EffectService::current().tryFindEffect(FigureLoad::kName);
}

}  // namespace Effect
