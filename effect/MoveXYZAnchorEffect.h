#pragma once
// The anchor of a filter that moves its object in 3-D by an X/Y/Z amount ("座標"). Its point is
// the object's position before the filter, moved by the current X, Y and Z, in the scene's
// position space; on the focus object with a moving amount also one point per section point and
// the path. Dragging a point adds the unprojected 3-D movement to X, Y and Z (all editable
// values, or the one section point's). The media keys do nothing here.
#include "effect/AnchorEffectBase.h"

namespace Effect {

class MoveXYZAnchorEffect : public AnchorEffectBase {
public:
    void drawAnchors(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t width,
                     int32_t height) override;
    void setCurrentAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t id,
                          uint32_t flags) override;
    void setSectionAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t point,
                          uint32_t flags) override;
    Vector4 getAnchorPosition(Render::RenderObject& context, double time) override;
    void dragAnchor(Anchor::AnchorEvent& event) override;

private:
    // The point of the amount (x, y, z) added to the object's position at the context's time,
    // with the matrix that shows it and takes drags back.
    void placePoint(Render::RenderObject& context, const float (&amount)[3], Vector4& point, Matrix& matrix) const;
};

}  // namespace Effect
