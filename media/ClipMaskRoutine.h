#pragma once
// The mask drawings of the line and fan clippings, as the graphics resources below the effects
// reach them (wipe masks): the effect area installs its implementation while the registry starts.
#include <cstdint>

namespace Media {

class ResourceBuffer;

class ClipMaskRoutine {
public:
    virtual ~ClipMaskRoutine() = default;

    // Multiplies `buffer` by the line mask (width 0) or the band mask; angles in degrees, the
    // centre relative to the buffer's middle.
    virtual void lineMask(ResourceBuffer& buffer, float angle, int32_t width, float cx, float cy, int32_t blur) = 0;
    // Removes the fan sector of `range` degrees from `base` around the centre.
    virtual void angleMask(ResourceBuffer& buffer, float base, float range, float cx, float cy, int32_t blur,
                           bool centred) = 0;

    static void install(ClipMaskRoutine* routine) { installed_ = routine; }
    // The installed routine, or null before the effects are registered.
    static ClipMaskRoutine* installed() { return installed_; }

private:
    static inline ClipMaskRoutine* installed_ = nullptr;
};

}  // namespace Media
