/*
 * Offers the translate service's languages in a list box and, once the dialog is confirmed, hands
 * the choice back to the service and has it reload.
 */
#include "window/LanguageDialog.h"

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "window/DialogItems.h"

namespace Dialog {

// Cancelling returns before the service is changed. With three entries, indices 1 and 2 pass the
// range test and 0 does not.
bool LanguageDialog::exec() {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (!translate) return false;
    std::vector<std::wstring> languages = translate->getLanguageList();
    auto* list = addListBox(L"言語", 0);
    for (auto& language : languages) list->addItem(language);
    list->selectText(translate->language());
    buttonMode = 1;
    if (!create(0, nullptr)) return false;
    // "Default" and a choice outside the list stand for no language file.
    bool named = list->selected >= 1 && size_t(list->selected) < languages.size();
    translate->setLanguage(named ? languages[size_t(list->selected)] : std::wstring());
    translate->updateLanguage();
    return true;
}

}  // namespace Dialog
