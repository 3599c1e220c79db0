/*
 * Passes mask requests on to the default LineClipFilter and AngleClipFilter, which draw into the
 * caller's buffer. The effect is fetched anew on each call, so nothing is cached here.
 */
#include "effects/filter/RegistryClipMask.h"

#include "effect/EffectService.h"
#include "effects/filter/ClipFilters.h"

namespace Effect {

void RegistryClipMask::lineMask(Media::ResourceBuffer& buffer, float angle, int32_t width, float cx, float cy,
                                int32_t blur) {
    EffectService::current().getDefaultEffect<LineClipFilter>().drawMask(buffer, angle, width, cx, cy, blur);
}

void RegistryClipMask::angleMask(Media::ResourceBuffer& buffer, float base, float range, float cx, float cy,
                                 int32_t blur, bool centred) {
    EffectService::current().getDefaultEffect<AngleClipFilter>().drawMask(buffer, base, range, cx, cy, blur,
                                                                          centred);
}

void RegistryClipMask::install() {
    // Static because install receives its address; repeated calls pass the same object.
    static RegistryClipMask routine;
    Media::ClipMaskRoutine::install(&routine);
}

}  // namespace Effect
