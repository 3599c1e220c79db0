#pragma once
// The blur routines of the registry's templates of "ぼかし" and "放射ブラー", offered to the
// graphics resources below the effects.
#include "media/BlurRoutine.h"

namespace Effect {

class RegistryBlur : public Media::BlurRoutine {
public:
    Buffer blur(Buffer source, int32_t size, float aspect, Media::BlurMode mode) override;
    Buffer radialBlur(Media::ResourceBuffer& source, float& centreX, float& centreY, float range, float x, float y,
                      bool fixed) override;

    // Installs the one instance as the program's blur routine.
    static void install();
};

}  // namespace Effect
