#pragma once
// The anchor effects that place a whole object in the scene (the picture outputs): their X/Y/Z
// position group, their zoom item and their Z rotation item, which the media move, zoom and
// rotate commands step. The items are members of the concrete effect and are not owned here.
#include "effect/AnchorEffectBase.h"

namespace Effect {

class EffectItemNumber;

class MoveEffect : public AnchorEffectBase {
public:
    bool showCenter = false;  // "DisplayObjectCenterAnchor", refreshed with the anchors
    EffectItemNumber* zoomItem = nullptr;
    EffectItemNumber* rotationZItem = nullptr;
};

}  // namespace Effect
