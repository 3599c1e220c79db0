// The placed mask that the displacement map and the partial filter take from their mask items:
// the picture at the item's size, blurred, and the size it is drawn at; and the scene time of a
// scene used as a mask.
#pragma once
#include <cstdint>

#include "effect/EffectItemFile.h"
#include "effects/filter/FilterPass.h"

namespace Effect {

struct MaskPlacement {
    EffectBase::Buffer mask;  // none: the item gave no picture
    float width = 0, height = 0;  // the drawn size in pixels

    // The mask of `item` for size s > 0 blurred by b; drawn at the blurred picture's size scaled
    // to s, narrowed by the aspect d (-1 < d < 1), or at fitWidth x fitHeight when those are given.
    static MaskPlacement make(const EffectItemMaskSelect& item, Render::RenderObject& context, int32_t s, float d,
                              int32_t b, float fitWidth = 0, float fitHeight = 0);
};

// The time in a scene used as a mask: stretched over the object's length (`time` on entry) when
// the length check is on, else at the scene's own pace.
bool maskSceneTime(const Edit::Scene* scene, bool fitLength, int32_t frame, double& time);

}  // namespace Effect
