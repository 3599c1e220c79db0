#pragma once
// The alias dialog: the name of a new alias and its menu label, captioned "エイリアスを作成 - "
// and the subject. Until the dialog framework builds its window the name is asked as a line of
// text; unattended runs answer "name" or "name<TAB>label" through the recorded seam of Dialog.
#include <string>

namespace Dialog {

class AliasDialog {
public:
    explicit AliasDialog(std::wstring subject) : subject_(std::move(subject)) {}

    // True when the user confirmed a name; name and label then hold it. Shown again, it starts
    // from what was entered before.
    bool show();

    std::wstring name;
    std::wstring label;

private:
    std::wstring subject_;
};

}  // namespace Dialog
