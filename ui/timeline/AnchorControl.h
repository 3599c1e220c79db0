#pragma once
// The anchors of the frame on display in a preview picture: their layout in control pixels, their
// drawing over the picture, the item under the pointer and its ranking, and the drags, clicks and
// keys that reach the owning effects as anchor events, one undo step per drag.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "effect/AnchorList.h"
#include "window/WindowControlRenderTarget.h"

namespace Edit {
class EditService;
class Object;
}  // namespace Edit

namespace Anchor {

class AnchorControl : public Window::WindowControlRenderTarget {
public:
    using SnapTarget = SnapGuide;
    struct ViewRect {
        float left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const ViewRect&) const = default;
    };
    enum DragMode : int32_t { kNoDrag = 0, kLeftDrag = 1, kRightDrag = 2 };

    using WindowControlRenderTarget::WindowControlRenderTarget;
    ~AnchorControl() override;

    void layoutAnchors();
    void drawAnchors();
    void drawAnchorItem(const AnchorItem& item, ID2D1Brush* brush, float width, ID2D1StrokeStyle* stroke,
                        bool highlighted);
    ID2D1Brush* getAnchorBrush(const AnchorItem& item);
    AnchorItem* findAnchorAt(int32_t x, int32_t y);
    AnchorItem* findViewAnchor();
    std::vector<AnchorItem*> filterAnchors(const std::function<bool(const AnchorItem&)>& predicate);
    AnchorItem* findAnchor(const std::function<bool(const AnchorItem&)>& predicate);

    bool setHoverAnchor(AnchorItem* item);
    void clearHoverAnchor();
    void beginDrag(int32_t x, int32_t y, int32_t button, AnchorItem* item);
    void dragMove(int32_t x, int32_t y);
    void dragKey(int32_t code);
    void endDrag();
    void showAnchorToolTip();

    // The pointer and key handling the picture control wires to its mouse operations.
    void anchorMouseMove(int32_t x, int32_t y);
    void anchorMouseLeave();
    void anchorLButtonDown(int32_t x, int32_t y);
    void anchorRButtonDown(int32_t x, int32_t y);
    bool anchorDragKey(UINT key);
    void anchorCaptureEnd();

    ViewRect view;
    // The object setting window's shown section and its section view mode, set by the owner.
    int32_t currentSection = -1, sectionViewMode = 2;
    std::vector<AnchorItem> items;
    std::vector<SnapTarget> snapTargets;
    AnchorItem* hovered() const { return hovered_; }
    int32_t dragMode() const { return dragMode_; }
    const std::vector<AnchorEvent>& dragEvents() const { return dragEvents_; }

private:
    // Strokes the figures (each closed or open) in the style; a dashed style whose dashes the
    // platform draws solid gets its dashes cut as geometry (one for all figures) and stroked solid.
    void strokeFigures(const std::vector<std::vector<D2D1_POINT_2F>>& figures, bool closed, ID2D1Brush* brush,
                       float width, ID2D1StrokeStyle* stroke);
    Edit::EditService* edit() const;
    bool sendEvent(AnchorEvent& event);
    void openDragStep(const AnchorItem& item);
    AnchorEvent eventFor(const AnchorItem& item, int32_t kind) const;

    std::vector<AnchorItem*> interactive_;
    std::vector<std::vector<D2D1_POINT_2F>> figures_;  // the sides or segments of a shape being drawn
    AnchorItem* hovered_ = nullptr;
    Effect::EffectBase* hoveredEffect_ = nullptr;
    int32_t hoveredId_ = 0;
    uint32_t hoveredFlags_ = 0;
    int32_t dragMode_ = kNoDrag;
    int32_t lastX_ = 0, lastY_ = 0;
    std::vector<AnchorEvent> dragEvents_;
};

}  // namespace Anchor
