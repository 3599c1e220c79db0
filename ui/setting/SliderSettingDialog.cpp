/*
 * Edits two caller-owned integers through references, which must outlive the dialog, and writes
 * them back after confirmation.
 */
#include "ui/setting/SliderSettingDialog.h"

#include <algorithm>

#include "window/DialogItems.h"

namespace Dialog {

SliderSettingDialog::SliderSettingDialog(int32_t& moveMode, int32_t& moveRatio)
    : DialogTemplate(L"スライダーの移動量の設定"), moveMode_(moveMode), moveRatio_(moveRatio) {}

bool SliderSettingDialog::exec() {
    // The mode is the index of the entry, so the order below is part of the stored setting;
    // clamping keeps an out-of-range value selectable.
    DialogItemListBox* mode = addListBox(L"スライダーの移動量の基準", std::clamp(moveMode_, 0, 2));
    mode->addItem(L"固定の移動量");
    mode->addItem(L"数値の範囲とスクリーンの幅");
    mode->addItem(L"数値の範囲とスライダーの幅");
    DialogItemInteger* ratio = addItemInteger(L"スライダーの移動量の感度", moveRatio_, 1, 1000);
    if (!create()) return false;
    moveMode_ = mode->selected;
    moveRatio_ = ratio->value;
    return true;
}

}  // namespace Dialog
