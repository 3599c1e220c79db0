#pragma once
// The alias dialog: the name of a new alias and its menu label (folders joined by single
// backslashes), captioned "エイリアスを作成 - " and the subject. Declared here for the edit
// commands; built on the name and label-folder dialog (ui/tools/dialogs/AliasDialog.cpp).
#include <string>
#include <vector>

namespace Dialog {

class AliasDialog {
public:
    explicit AliasDialog(std::wstring subject) : subject_(std::move(subject)) {}

    // True when the user confirmed a name; name and label then hold it. Shown again, it starts
    // from what was entered before.
    bool show();

    std::wstring name;
    std::wstring label;
    std::vector<std::wstring> labels;  // choices of the label field

private:
    std::wstring subject_;
};

}  // namespace Dialog
