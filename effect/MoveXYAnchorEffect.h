#pragma once
// The anchor effects whose position is an X/Y pair in the object's own image plane (the centre of
// a ripple, a mask, a gradation, a clipping line, a composited picture). For each preview frame
// they publish a point at the current X/Y; on the focus object with a moving position also one
// point per section point, the path and a cross on it at the current position. Dragging a point
// adds the unprojected movement to X and Y (all editable values, or the one section point's).
#include "effect/AnchorEffectBase.h"

namespace Effect {

struct OutputView;

class MoveXYAnchorEffect : public AnchorEffectBase {
public:
    void drawAnchors(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t width,
                     int32_t height) override;
    void setCurrentAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t id,
                          uint32_t flags) override;
    void setSectionAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t point,
                          uint32_t flags) override;
    void dragAnchor(Anchor::AnchorEvent& event) override;
};

}  // namespace Effect
