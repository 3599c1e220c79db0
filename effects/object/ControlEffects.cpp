#include "effects/object/ControlEffects.h"

#include "effect/EffectDefine.h"
#include "effect/EffectService.h"

namespace Effect {

void TimeControl::onRegister(EffectDefine&) {
    position.setMovement(EffectService::linearSpeed());
    position.resizeValues(2);
    position.setValue(0.0, 0);
    position.setValue(100.0, 1);
}

void FilterObject::onRegister(EffectDefine& define) { define.hidden = 1; }

}  // namespace Effect
