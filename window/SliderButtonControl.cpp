/*
 * Changes a value by vertical drag, each move starting from the value stored at the press.
 */
#include "window/SliderButtonControl.h"

#include "core/Singleton.h"
#include "core/WindowMouseService.h"

namespace Component {

using Window::WindowMouseService;

void SliderButtonControl::procLButtonDown(int32_t x, int32_t y) {
    System::Singleton<WindowMouseService>::instance()->beginCapture(x, y, WindowMouseService::Cursor::Program143);
    repaint();
    showToolTip(getValueText());
    startValue_ = getValue();
}

void SliderButtonControl::procMouseDrag(int32_t, int32_t dy) {
    // With dy = -10 the delta is +5; a single pixel gives 0.
    setValue(startValue_, -dy / 2);
    showToolTip(getValueText());
}

}  // namespace Component
