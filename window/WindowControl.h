#pragma once
// Controls: rectangles drawn inside a tool window that receive input through the mouse
// service. A control container is the child list of a client or composite control; each child
// is placed by a layout spec relative to the container's origin rectangle and clipped to it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/WindowMouse.h"

namespace Window {

class WindowClient;
class WindowControl;

class ControlContainer {
public:
    ControlContainer(WindowClient* owner, int32_t priority, const Rect& clip, const Rect& parent)
        : owner(owner), priority(priority), clip(clip), parent(parent) {
        updateOrigin();
    }
    ControlContainer(const ControlContainer&) = delete;
    ControlContainer& operator=(const ControlContainer&) = delete;

    void updateOrigin() { origin = {parent.x - scrollX, parent.y - scrollY, parent.w, parent.h}; }
    // Recomputes the origin and re-places every child in creation order.
    void updateChildLayout();

    WindowClient* owner;
    int32_t scrollX = 0, scrollY = 0;
    int32_t priority;
    const Rect& clip;
    const Rect& parent;
    Rect origin;
    std::vector<WindowControl*> children;
};

class WindowControl : public WindowMouse {
public:
    // Placed in the container: a negative x (y) counts from the parent's right (bottom) edge; a
    // w (h) of 0 or less puts the right (bottom) edge at the parent's edge plus w (h).
    WindowControl(ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h);
    // A child of another control: same container, clipped to the parent control.
    WindowControl(WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~WindowControl() override;

    virtual void procPaint() {}
    virtual void procMove() {}
    virtual void updateRect();
    void setRect(int32_t x, int32_t y, int32_t right, int32_t bottom);
    // A new layout spec (the constructor's rules), applied at once.
    void setLayoutSpec(int32_t x, int32_t y, int32_t w, int32_t h) {
        specX_ = x, specY_ = y, specW_ = w, specH_ = h;
        updateRect();
    }
    // The shared tooltip right of the control, until it is hidden.
    void showToolTip(const std::wstring& text);
    // Asks the system for the leave and hover messages while this control is the hovered one.
    void trackMouseEvent();

    const Rect& visibleRect() const { return visible_; }
    const Rect& fullRect() const { return full_; }
    ControlContainer& container() const { return container_; }

protected:
    // Places the control with its visible rectangle equal to the full one (not clipped).
    void placeUnclipped(const Rect& rect) { full_ = visible_ = rect; }

private:
    ControlContainer& container_;
    Rect visible_;
    Rect full_;
    int32_t specX_, specY_, specW_, specH_;
    const Rect& clip_;
    const Rect& parent_;
};

}  // namespace Window
