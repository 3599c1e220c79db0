#pragma once
// The tab strip above a shown, grouped client: the members of its area's group side by side in
// group order. A click on a hidden member's tab shows that member in the group's place, and
// dragging the shown member's tab over another tab exchanges their order.
#include <cstdint>
#include <memory>
#include <vector>

#include "window/WindowControlRenderTarget.h"

namespace Window {

class WindowClient;
class WindowService;

class WindowGroupTab {
public:
    class Control;

    explicit WindowGroupTab(WindowClient& client);
    ~WindowGroupTab();

    // Takes the strip off the top of the client rectangle: min(height / 2, "GroupTabHeight").
    void place(Rect& clientRect);
    int32_t stripHeight() const { return strip_; }
    Control& control() { return *control_; }
    ControlContainer& container() { return container_; }

private:
    ControlContainer container_;
    std::unique_ptr<Control> control_;
    int32_t strip_ = 0;
};

class WindowGroupTab::Control : public WindowControlRenderTarget {
public:
    Control(ControlContainer& container, WindowClient& client);

    // The grouped, docked members of the client's area, renumbered 1, 2, 3 in group order.
    std::vector<WindowClient*> sortGroup();
    void setStrip(const Rect& strip);
    void updateRect() override;
    void procPaint() override;
    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseLeave() override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procCaptureEnd() override;
    void procContextMenu(int32_t x, int32_t y) override;

    WindowClient* hoveredMember() const { return hovered_; }

private:
    WindowClient* memberAt(int32_t x);

    WindowClient& client_;
    WindowService& service_;
    Rect strip_;
    WindowClient* hovered_ = nullptr;
    int32_t lastX_ = 0;
};

}  // namespace Window
