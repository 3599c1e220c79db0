#pragma once
// The anchor effects that place a whole object in the scene (the picture outputs, the group
// control): their X/Y/Z position group, their zoom item and their Z rotation item, which the
// media move, zoom and rotate commands step. The items are members of the concrete effect and
// are not owned here. Each preview frame they publish the object's frame as its main anchor
// with a cross at its rotation centre; for the focus object that the setting window shows, the
// size handles (axis handles under a camera) of the selected section point, an anchor per
// section point and the path of a moving position. Drags move the object, snapping to other
// objects' guide points, or resize it; the media keys nudge, zoom and rotate it.
#include <memory>
#include <vector>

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

    void drawAnchors(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t width,
                     int32_t height) override;
    // A drag step: a size handle resizes; an axis handle moves along its axis; any other anchor
    // moves X, Y and Z by the unprojected drag, snapped when the anchor allows it.
    void dragAnchor(Anchor::AnchorEvent& event) override;
    // The media commands 98, 100, 102, 104 (move), 107, 109 (zoom), 106, 111 (rotate).
    void keyAnchor(Anchor::AnchorEvent& event) override;
    // The view's origin in clip space at the time (the rotation centre unless "show centre").
    Vector4 getAnchorPosition(Render::RenderObject& context, double time) override;

    // The frame (a point for a fixed-size focus) through the view, and the rotation centre's cross.
    void drawMainAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, const OutputView& view,
                        float width, float height, uint32_t flags);
    void buildMainAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, const OutputView& view,
                         float width, float height, uint32_t f1, bool focus);
    // On the focus object: the cross at its group's origin, and its position for the camera.
    void markGroupAndCamera(Render::RenderObject& context, const Anchor::EffectRef& effect, const OutputView& view);
    void drawSectionHandles(Render::RenderObject& context, const Anchor::EffectRef& effect, float width,
                            float height, int32_t point);
    void drawSectionAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, float width,
                           float height, int32_t point, uint32_t flags);
    // The input's "サイズ" when it stands still and this is an output, else the own zoom item.
    EffectItemNumber* getSizeItem(const Render::RenderObject& context) const;
    bool canShowSizeHandles(const Render::RenderObject& context, const EffectItemNumber* sizeItem) const;
    // The target moved onto the nearest-in-order guide point within 8 pixels, in x and y apart.
    static void snapAnchorPosition(const Anchor::AnchorEvent& event, Vector4& target);
    void dragSizeHandle(Anchor::AnchorEvent& event);

    MediaSteps steps;  // the edit settings' media deltas, read when an event arrives
    bool showCenter = false;  // "DisplayObjectCenterAnchor", refreshed with the anchors
    EffectItemNumber* zoomItem = nullptr;
    EffectItemNumber* rotationZItem = nullptr;
};

}  // namespace Effect
