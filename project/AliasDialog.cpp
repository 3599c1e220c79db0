/*
 * Asks for the alias in a single line of text, where a tab parts the name from the label.
 */
#include "project/AliasDialog.h"

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "project/SceneDialog.h"
#include "core/Dialog.h"

namespace Dialog {

bool AliasDialog::show() {
    const wchar_t* title = L"エイリアスを作成";
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (Translate::active && translate) title = translate->dialog().translate(title);
    const std::wstring caption = std::wstring(title) + L" - " + subject_;
    std::wstring answer;
    if (!askLine(caption.c_str(), name, answer) || answer.empty()) return false;
    const size_t tab = answer.find(L'\t');
    name = answer.substr(0, tab);
    // Without a tab the whole answer is the name and the label keeps its earlier value.
    if (tab != std::wstring::npos) label = answer.substr(tab + 1);
    return true;
}

}  // namespace Dialog
