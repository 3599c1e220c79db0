#pragma once
// What a plug-in's edit call needs of the timeline window: the layer and frame under its mouse or
// under a screen point, its shown counts, and scrolling and the frame range selection with an
// immediate repaint. The timeline implements it and the start-up wiring registers it; without one
// the queries answer false or 0 and the edits change only the scene.
#include <cstdint>

namespace Plugin {

class TimelineView {
public:
    virtual ~TimelineView() = default;
    // The layer and frame under the timeline's last mouse position; true when that point lay
    // inside the object area.
    virtual bool mouseLayerFrame(int32_t& layer, int32_t& frame) = 0;
    // The same for a point in screen coordinates.
    virtual bool screenLayerFrame(int32_t x, int32_t y, int32_t& layer, int32_t& frame) = 0;
    // How many frames and layers the timeline shows now.
    virtual int32_t shownFrameCount() const = 0;
    virtual int32_t shownLayerCount() const = 0;
    // Scrolls to a first layer and first frame (each clamped to the scroll ranges) and repaints.
    virtual void scrollTo(int32_t layer, int32_t frame) = 0;
    // Sets the frame range selection as Edit::Scene::setFrameRange completes it (both −1 for
    // none) and repaints the gauge.
    virtual void selectFrameRange(int32_t start, int32_t end) = 0;
    // Repaints everything it shows (the tempo grid changed).
    virtual void repaintAll() = 0;
};

// The timeline registers itself while it exists (null removes).
void setTimelineView(TimelineView* view);
TimelineView* timelineView();

}  // namespace Plugin
