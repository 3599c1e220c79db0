#pragma once
// A picture button that changes a value by a vertical drag (two pixels up per unit), showing
// the value as a tooltip beside it while dragged; what the value is comes from the subclass.
#include <string>

#include "window/ButtonControl.h"

namespace Component {

class SliderButtonControl : public Control::BitmapButtonControl {
public:
    using BitmapButtonControl::BitmapButtonControl;

    virtual int32_t getValue() = 0;
    virtual std::wstring getValueText() = 0;
    // The value at the start of the drag moved by delta units; the subclass clamps and applies it.
    virtual void setValue(int32_t start, int32_t delta) = 0;

    // The press only takes the capture: nothing changes until the pointer moves.
    void procLButtonDown(int32_t x, int32_t y) override;
    void procMouseDrag(int32_t dx, int32_t dy) override;

    int32_t startValue() const { return startValue_; }

private:
    int32_t startValue_ = 0;
};

}  // namespace Component
