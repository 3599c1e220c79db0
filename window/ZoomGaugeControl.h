#pragma once
// The timeline's zoom gauge: one cell per step of the zoom table, lit up to the current
// level. A click or drag picks a zoom between two steps, the wheel moves one step; the owner
// is asked through the change function and stores the zoom and level itself.
#include <functional>

#include "project/FrameZoom.h"
#include "window/WindowControlRenderTarget.h"

namespace Control {

class ZoomGaugeControl : public Window::WindowControlRenderTarget {
public:
    ZoomGaugeControl(Window::ControlContainer& container, int32_t x, int32_t y, int32_t w, int32_t h);
    ZoomGaugeControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h);
    ~ZoomGaugeControl() override { changeFunction = nullptr; }

    void setZoomFromX(int32_t x);
    void applyZoom(Edit::FrameZoom zoom);

    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseMove(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procMouseHover() override;
    void procMouseEnter() override { repaint(); }
    void procMouseLeave() override { repaint(); }
    void procCaptureEnd() override { repaint(); }
    void procMove() override;
    void procPaint() override;

    Edit::FrameZoom zoom;
    int32_t level = 0;
    int32_t cellWidth() const { return cell_; }
    int32_t leftMargin() const { return margin_; }

    std::function<void(ZoomGaugeControl&, Edit::FrameZoom&)> changeFunction = [](ZoomGaugeControl&,
                                                                                  Edit::FrameZoom&) {};

private:
    int32_t cell_ = 1, margin_ = 0, pressX_ = 0;
};

}  // namespace Control
