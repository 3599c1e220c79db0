#pragma once
// The time ruler above the timeline's object area: ticks and time labels of the visible frames,
// the frame range selection and the edit cursor. Presses and wheel turns over it go on to the
// object area; its menu clears the frame range selection.
#include <cstdint>
#include <string>

#include "window/WindowControlRenderTarget.h"

namespace Window {
class PopupMenu;
}

namespace Component {

class EditComponent;

class TimeGaugeControl : public Window::WindowControlRenderTarget {
public:
    TimeGaugeControl(EditComponent& owner, Window::WindowControl& parent, int32_t left);

    // Frames between ticks at a zoom and DPI scale; labels fall on every tenth tick.
    static int32_t tickStep(int32_t zoom, float dpiScale);
    // "hh:mm:ss.cc" of a frame at the rate.
    static std::wstring label(int64_t frame, int32_t rate, int32_t scale);

    void procPaint() override;
    void procLButtonDown(int32_t x, int32_t y) override;
    void procRButtonDown(int32_t x, int32_t y) override;
    void procMouseWheel(int32_t x, int32_t y, int32_t delta) override;
    void procContextMenu(int32_t x, int32_t y) override;
    void buildMenu(Window::PopupMenu& menu);

private:
    EditComponent& owner_;
};

}  // namespace Component
