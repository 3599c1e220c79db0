/*
 * Turns a mask item into a blurred picture plus the size to draw it at, and works out which moment
 * of a scene to show when that scene serves as the mask.
 */
#include "effects/filter/MaskPlacement.h"

#include <algorithm>

#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"
#include "project/Scene.h"

namespace Effect {

MaskPlacement MaskPlacement::make(const EffectItemMaskSelect& item, Render::RenderObject& context, int32_t s, float d,
                                  int32_t b, float fitWidth, float fitHeight) {
    MaskPlacement placed;
    placed.mask = item.getMaskImage(context, s, s);
    if (!placed.mask) return placed;
    // k comes from the size before the blur, so a margin the blur adds is scaled with the rest:
    // 200 x 100 with s = 100 gives k = 0.5, and a blurred 220 x 120 is drawn at 110 x 60.
    const float k = float(s) / float(std::max(placed.mask->width, placed.mask->height));
    if (b > 0)
        placed.mask =
            EffectService::current().getDefaultEffect<BokashiFilter>().blur(std::move(placed.mask), b, 0, Media::Expand);
    if (fitWidth > 0 && fitHeight > 0) {
        placed.width = fitWidth, placed.height = fitHeight;
        return placed;
    }
    placed.width = float(placed.mask->width) * k, placed.height = float(placed.mask->height) * k;
    if (d > 0) placed.width *= 1 - d;
    if (d < 0) placed.height *= 1 + d;
    return placed;
}

bool maskSceneTime(const Edit::Scene* scene, bool fitLength, int32_t frame, double& time) {
    if (!scene) return true;
    // lastFrame + 1 is the frame count: frame 50 of a scene ending at 99 with time = 4 gives 2.
    if (fitLength) time = double(frame) / double(scene->lastFrame + 1) * time;
    else if (scene->videoRate > 0) time = double(frame) * scene->videoScale / scene->videoRate;
    return true;
}

}  // namespace Effect
