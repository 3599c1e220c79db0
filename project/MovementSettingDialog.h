#pragma once
// The movement setting dialog: one real-number field per movement parameter, each labelled by
// the movement's parameter name. Until the dialog framework builds its window it is asked as a
// line of comma-separated values; unattended runs answer it through the recorded seam of Dialog.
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
