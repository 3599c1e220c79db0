#pragma once
// The anchor effects that place a whole object in the scene (the picture outputs): their X/Y/Z
// position group, their zoom item and their Z rotation item, which the media move, zoom and
// rotate commands step. The items are members of the concrete effect and are not owned here.
// Each preview frame they publish the object's frame as its main anchor; dragging it moves the
// object through the unprojection of the drag, and the media keys nudge, zoom and rotate it.
#include <memory>

#include "effect/AnchorEffectBase.h"
#include "effect/AnchorList.h"

namespace Effect {

class EffectItemNumber;
struct OutputView;

class MoveEffect : public AnchorEffectBase {
public:
    struct MediaSteps {
        int32_t move = 1, zoom = 1, rotate = 1;
    };

    // The object's w x h frame in the image plane through the view (a point at the origin for a
    // fixed-size focus), id 100000000; dragged through the position-space matrix of the view.
    // Shown only on hover unless the object is the focus object and its position is static.
    void drawMainAnchor(Anchor::AnchorList& list, const Anchor::ObjectRef& object, const Anchor::EffectRef& effect,
                        const OutputView& view, float width, float height, bool focus, bool fixedSize) const;
    // A drag step: the position moves by the unprojected drag; X, Y and Z take the difference.
    // Keys: the media commands 98, 100, 102, 104 (move), 107, 109 (zoom), 106, 111 (rotate).
    bool moveAnchorEvent(Anchor::AnchorEvent& event, const MediaSteps& steps);
    // Whether any position item changes over the object's sections.
    bool positionMoves() const;

    bool showCenter = false;  // "DisplayObjectCenterAnchor", refreshed with the anchors
    EffectItemNumber* zoomItem = nullptr;
    EffectItemNumber* rotationZItem = nullptr;
};

}  // namespace Effect
