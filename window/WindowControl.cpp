/*
 * Places controls inside a tool window and binds each to a window's render target. A control
 * enlists itself in its container, computes a full rectangle from its layout spec and cuts it down
 * to a visible one. It holds references, not copies, to the rectangles it depends on, so a layout
 * pass has to refresh the container's origin first and then the children in creation order,
 * parents before their nested controls.
 */
#include "window/WindowControl.h"

#include <algorithm>

#include "core/UserInterface.h"
#include "window/ToolTips.h"
#include "window/WindowClient.h"
#include "window/WindowControlRenderTarget.h"
#include "window/WindowService.h"
#include "core/Singleton.h"
#include "core/WindowMouseService.h"

namespace Window {

namespace {
HWND windowOf(const ControlContainer& container) {
    return container.owner ? container.owner->window() : System::UserInterface::mainWindow();
}
}  // namespace

void ControlContainer::updateChildLayout() {
    updateOrigin();
    // The loop runs over a copy of the list, so a procMove that creates controls does not
    // invalidate it; controls added during the pass are not visited by it.
    for (WindowControl* child : std::vector<WindowControl*>(children)) {
        child->updateRect();
        child->procMove();
    }
}

WindowControl::WindowControl(ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowMouse(windowOf(container), visible_, container.priority + 1), container_(container), specX_(x),
      specY_(y), specW_(w), specH_(h), clip_(container.clip), parent_(container.origin) {
    container_.children.push_back(this);
    // The qualified call shows that an override of updateRect is not reached during construction;
    // a class with its own placement has to place itself afterwards.
    WindowControl::updateRect();
}

// A nested control is placed in the parent's full rectangle but clipped to its visible one, so it
// keeps its position when the parent is partly cut off. The parent must outlive it, since both are
// held by reference.
WindowControl::WindowControl(WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowMouse(parent.window(), visible_, parent.priority() + 1), container_(parent.container_), specX_(x),
      specY_(y), specW_(w), specH_(h), clip_(parent.visible_), parent_(parent.full_) {
    container_.children.push_back(this);
    WindowControl::updateRect();
}

WindowControl::~WindowControl() { std::erase(container_.children, this); }

// With a parent at x 100 and width 200, specX -30 and specW 0 give left 270 and right 300. The
// right edge never falls left of the left one, so a parent that is too small yields width 0, not a
// negative width.
void WindowControl::updateRect() {
    const Rect& p = parent_;
    int32_t left = specX_ + (specX_ < 0 ? p.x + p.w : p.x);
    int32_t top = specY_ + (specY_ < 0 ? p.y + p.h : p.y);
    int32_t right = std::max(left, specW_ > 0 ? left + specW_ : p.x + p.w + specW_);
    int32_t bottom = std::max(top, specH_ > 0 ? top + specH_ : p.y + p.h + specH_);
    setRect(left, top, right, bottom);
}

void WindowControl::setRect(int32_t x, int32_t y, int32_t right, int32_t bottom) {
    full_ = {x, y, right - x, bottom - y};
    const Rect& c = clip_;
    // Both edges are clamped separately: 90 to 150 in a clip of 100 to 140 leaves 100 to 140, and
    // a control wholly outside collapses to zero size at the clip's border.
    int32_t l = std::clamp(x, c.x, c.x + c.w), t = std::clamp(y, c.y, c.y + c.h);
    int32_t r = std::clamp(right, c.x, c.x + c.w), b = std::clamp(bottom, c.y, c.y + c.h);
    visible_ = {l, t, r - l, b - t};
}

void WindowControl::showToolTip(const std::wstring& text) {
    POINT p{full_.x + full_.w + 2, full_.y};
    ClientToScreen(window(), &p);
    ToolTips::show(p, text, 0);
}

void WindowControl::trackMouseEvent() {
    auto* mouse = System::Singleton<WindowMouseService>::instance();
    if (!mouse || mouse->hovered() != this) return;
    // Windows drops a tracking request once its message has been delivered, so a control that
    // wants another hover or leave must ask again.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_HOVER, window(), HOVER_DEFAULT};
    TrackMouseEvent(&track);
}

Media::RenderTargetWindow& WindowControlRenderTarget::targetOf(const ControlContainer& container) {
    if (container.owner) return container.owner->renderTarget();
    return System::Singleton<WindowService>::instance()->renderTarget();
}

void WindowControlRenderTarget::repaint() {
    Media::RenderTarget::Scope scope(drawing());
    if (scope) procPaint();
}

}  // namespace Window
