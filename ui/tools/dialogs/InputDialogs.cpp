#include "ui/tools/dialogs/InputDialogs.h"

namespace Dialog {

bool InputNameLabelDialog::show(std::wstring& name, std::wstring& label, const std::vector<std::wstring>& labelChoices) {
    items.clear();  // a run after a refusal starts from the texts typed
    auto* nameItem = addItemNameText(L"パレット名", name);
    auto* labelItem = addItemNameComboBox(label);
    labelItem->choices = labelChoices;
    if (!create()) return false;
    name = nameItem->text;
    label = labelItem->text;
    return true;
}

bool InputNameLabelFolderDialog::show(const wchar_t* nameCaption, std::wstring& name, std::wstring& label,
                                      const std::vector<std::wstring>& labelChoices) {
    items.clear();  // a run after a refusal starts from the texts typed
    auto* nameItem = addItemNameText(nameCaption, name);
    auto* labelItem = add<DialogItemNameFolderComboBox>(L"ラベル", label);
    labelItem->choices = labelChoices;
    if (!create()) return false;
    name = nameItem->text;
    label = labelItem->text;
    return true;
}

}  // namespace Dialog
