#include "effects/filter/RegistryBlur.h"

#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"

namespace Effect {

// Each call looks the template up again, so a registry without "ぼかし" gives "default effect not found".
RegistryBlur::Buffer RegistryBlur::blur(Buffer source, int32_t size, float aspect, Media::BlurMode mode) {
    return EffectService::current().getDefaultEffect<BokashiFilter>().blur(std::move(source), size, aspect, mode);
}

RegistryBlur::Buffer RegistryBlur::radialBlur(Media::ResourceBuffer& source, float& centreX, float& centreY,
                                              float range, float x, float y, bool fixed) {
    Buffer result;
    EffectService::current().getDefaultEffect<BlurFilter>().radialBlur(result, source, centreX, centreY, range, x, y,
                                                                       fixed);
    return result;
}

void RegistryBlur::install() {
    static RegistryBlur routine;
    Media::BlurRoutine::install(&routine);
}

}  // namespace Effect
