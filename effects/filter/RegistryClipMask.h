#pragma once
// The mask drawings of the registry's templates of "斜めクリッピング" and "扇クリッピング",
// offered to the graphics resources below the effects.
#include "media/ClipMaskRoutine.h"

namespace Effect {

class RegistryClipMask : public Media::ClipMaskRoutine {
public:
    void lineMask(Media::ResourceBuffer& buffer, float angle, int32_t width, float cx, float cy,
                  int32_t blur) override;
    void angleMask(Media::ResourceBuffer& buffer, float base, float range, float cx, float cy, int32_t blur,
                   bool centred) override;

    // Installs the one instance as the program's clipping-mask routine.
    static void install();
};

}  // namespace Effect
