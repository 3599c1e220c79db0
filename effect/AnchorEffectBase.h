#pragma once
// The part every effect with anchors on the preview shares: the number group of its position
// items (X, Y and, where it places in 3-D, Z), owned by the concrete effect, and what all such
// effects do alike: the checks before an effect publishes anchors for a frame, the frame of a
// picture as a rectangle anchor, the path of a moving position, and the event dispatch with
// its clicks and double clicks. Effects take it on beside their effect base, and the editing
// side finds it by a cast of the effect.
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/AnchorList.h"

namespace Render {
class RenderObject;
}

namespace Effect {

class EffectBase;
class EffectItemNumber;
class EffectItemNumberGroup;

class AnchorEffectBase {
public:
    virtual ~AnchorEffectBase() = default;

    // The hook's checks (display lock, locked layer, the effect in its object's chain, filters
    // only on the focus object), then drawAnchors with the context's time and base position
    // put back afterwards.
    void publishAnchors(EffectBase& self, Render::RenderObject& context, int32_t width, int32_t height);
    // Kind 1 drags, 2 clicks, 3 double clicks (a section anchor moves the edit cursor to its
    // frame), 5 keys; every other kind is not handled.
    bool dispatchAnchorEvent(Anchor::AnchorEvent& event);

    virtual void drawAnchors(Render::RenderObject&, const Anchor::EffectRef&, int32_t, int32_t) {}
    virtual void dragAnchor(Anchor::AnchorEvent&) {}
    virtual void keyAnchor(Anchor::AnchorEvent&) {}
    // The anchor of the current value and of one section point; the families that draw their
    // anchors otherwise keep these failing defaults.
    virtual void setCurrentAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t id,
                                  uint32_t flags);
    virtual void setSectionAnchor(Render::RenderObject& context, const Anchor::EffectRef& effect, int32_t point,
                                  uint32_t flags);
    // The clip-space position of the anchor point at a fractional frame (moves the context's time).
    virtual Vector4 getAnchorPosition(Render::RenderObject& context, double time);

    // Whether any position item holds more than one value.
    bool positionMoves() const;
    // Whether every item of the group has a value of its own at the context's frame, so that an
    // anchor there edits that section point.
    static bool isSectionAnchorAvailable(const EffectItemNumberGroup& group, const Render::RenderObject& context);
    // Whether the position has a path worth drawing: it moves and every movement draws one.
    bool pathVisible() const;
    // The section's value index of every position item (value index rule); false when one
    // item has none for that point, or the counts do not fit the object's sections.
    bool sectionIndexes(const Edit::Object& object, int32_t point, int32_t* indexes) const;
    // Whether some position item's movement lets the user edit its value at `index`.
    bool anyEditable(int32_t index) const;

    // The frame of section point s: 0 the first frame, 1..k the boundaries, past them the last.
    static int32_t sectionPointFrame(const Edit::Object& object, int32_t point);
    // Moves the context to a fractional frame of its object: integer frame, time, section.
    static void setContextTime(Render::RenderObject& context, double time);
    // A w x h rectangle anchor in the image plane through WV, dragged through G from the view's
    // position; the upright form ignores the view's rotation and scale.
    static Anchor::AnchorItem* drawAnchorRect(Render::RenderObject& context, const Anchor::EffectRef& effect,
                                              int32_t id, uint32_t flags, float width, float height,
                                              const OutputView& view);
    // The same with the view's WV and G already at hand.
    static Anchor::AnchorItem* drawAnchorRect(Render::RenderObject& context, const Anchor::EffectRef& effect,
                                              int32_t id, uint32_t flags, float width, float height,
                                              const OutputView& view, const Matrix& worldView,
                                              const Matrix& groupCamera);
    static Anchor::AnchorItem* drawAnchorRectUpright(Render::RenderObject& context, const Anchor::EffectRef& effect,
                                                     int32_t id, uint32_t flags, float width, float height,
                                                     const OutputView& view);
    // The polyline of the position over the whole object, 32 samples a section (dots on every
    // fourth when "DisplayObjectMovePoint" is on) and one at each boundary.
    void drawAnchorPath(Render::RenderObject& context, const Anchor::EffectRef& effect);
    // The path's clip-space samples and the samples that carry dots.
    void samplePath(Render::RenderObject& context, bool dots, std::vector<Vector4>& points,
                    std::vector<Vector4>& dotPoints);
    // A point anchor (hit radius 20) for a filter, a large point (36) for any other kind.
    static Anchor::AnchorItem* createAnchor(Anchor::AnchorList& list, const Anchor::ObjectRef& object,
                                            const Anchor::EffectRef& effect, int32_t id, const Vector4& position,
                                            const Matrix& matrix, uint32_t flags);
    // A cross at the position through the matrix; a filter's takes the style colour "Anchor".
    static void addAnchorCross(Anchor::AnchorList& list, const Anchor::EffectRef& effect, const Vector4& position,
                               const Matrix& matrix);
    // 0xRRGGBB of a colour of the style file's "Color" section, or the fallback.
    static uint32_t styleColor(const char* key, uint32_t fallback);
    // The clipping icon toggles the clipping-object view; a section anchor selects its section
    // in the object setting window without moving the cursor.
    static void onAnchorClick(const Anchor::AnchorEvent& event);

    EffectItemNumberGroup* positionGroup = nullptr;  // not owned
};

}  // namespace Effect
