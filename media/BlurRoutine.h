#pragma once
// The blurs that the blur effects own, as the graphics resources below the effects reach them
// (transition masks): the effect area installs its implementation while the registry starts.
#include <cstdint>
#include <memory>

namespace Media {

class ResourceBuffer;

// How a blur treats the picture's border: grow by the radius (transparent outside), keep the size
// reading transparency outside, or keep the size repeating the edge pixels.
enum BlurMode : int32_t { Expand = 0, Fixed = 1, FixedClamp = 2 };

class BlurRoutine {
public:
    using Buffer = std::shared_ptr<ResourceBuffer>;
    virtual ~BlurRoutine() = default;

    // The separable box blur; takes the source and gives the blurred buffer (the source itself for size 0).
    virtual Buffer blur(Buffer source, int32_t size, float aspect, BlurMode mode) = 0;
    // The zoom blur towards a centre; the source stays the caller's. centreX/Y are lowered when the
    // picture grows unevenly.
    virtual Buffer radialBlur(ResourceBuffer& source, float& centreX, float& centreY, float range, float x,
                              float y, bool fixed) = 0;

    static void install(BlurRoutine* routine) { installed_ = routine; }
    // The installed routine, or null before the effects are registered.
    static BlurRoutine* installed() { return installed_; }

private:
    static inline BlurRoutine* installed_ = nullptr;
};

}  // namespace Media
