#pragma once
// The dialog "スライダーの移動量の設定": the basis and the sensitivity of slider movement.
#include <cstdint>

#include "window/DialogTemplate.h"

namespace Dialog {

class SliderSettingDialog : public DialogTemplate {
public:
    SliderSettingDialog(int32_t& moveMode, int32_t& moveRatio);
    // True after OK, which alone stores both values.
    bool exec();

private:
    int32_t& moveMode_;
    int32_t& moveRatio_;
};

}  // namespace Dialog
