// The movement setting dialog as a dialog of the framework: one number field per parameter,
// which refuses a value that is no number in range with the field's own message.
#include "project/MovementSettingDialog.h"

#include "window/DialogTemplate.h"

namespace Dialog {

bool MovementSettingDialog::exec(const std::wstring& caption) {
    constexpr double kMinimum = -2147483648.0, kMaximum = 2147483647.0;
    std::vector<double> entered = values;
    DialogTemplate dialog(caption.c_str());
    for (size_t i = 0; i < entered.size(); ++i) {
        const wchar_t* label = labels.size() == entered.size() ? labels[i].c_str() : L"設定値";
        dialog.addNumber(label, kMinimum, kMaximum, &entered[i]);
    }
    if (!dialog.create()) return false;
    values = std::move(entered);
    return true;
}

}  // namespace Dialog
