// The alias dialog as the name and label-folder dialog with the name captioned "エイリアス名".
#include "project/AliasDialog.h"

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "ui/tools/dialogs/InputDialogs.h"

namespace Dialog {

bool AliasDialog::show() {
    const wchar_t* title = L"エイリアスを作成";
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (Translate::active && translate) title = translate->dialog().translate(title);
    const std::wstring caption = std::wstring(title) + L" - " + subject_;
    InputNameLabelFolderDialog dialog(caption.c_str());
    std::wstring typedName = name, typedLabel = label;
    if (!dialog.show(L"エイリアス名", typedName, typedLabel, labels)) return false;
    name = typedName;
    label = typedLabel;
    return true;
}

}  // namespace Dialog
