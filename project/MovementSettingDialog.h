#pragma once
// The movement setting dialog: one real-number field per movement parameter, each labelled by
// the movement's parameter name. Declared here for the edit commands; built as a dialog of the
// window framework (ui/tools/dialogs/MovementSettingDialog.cpp).
#include <string>
#include <vector>

namespace Dialog {

class MovementSettingDialog {
public:
    // True when the user confirmed one value in range per field; values then hold them.
    bool exec(const std::wstring& caption);

    std::vector<double> values;
    std::vector<std::wstring> labels;  // one per value, else every field is "設定値"
};

}  // namespace Dialog
