#pragma once
// The shortcut key dialog: every entry of the shortcut table with its key, a new key captured
// in place, one or all entries reset to their default keys from the row menu. OK updates the
// table and the menu texts and writes "%AppData%\keyboard.ini"; Cancel changes nothing.
#include <string>

#include "window/DialogItemListView.h"
#include "window/Shortcut.h"

namespace Dialog {

class ShortcutKeyDialog : public DialogTemplate {
public:
    class ShortcutItem : public DialogItemListViewBase::Item {
    public:
        explicit ShortcutItem(Window::Shortcut::Entry& entry);
        std::wstring getText(int column) override;
        void beginEdit(int column, DialogItem& editor) override;
        void endEdit(int column, DialogItem& editor) override;
        void setCode(int32_t code);

        Window::Shortcut::Entry* entry;
        std::wstring keyText;
        int32_t code;
    };

    ShortcutKeyDialog(const wchar_t* caption = L"ショートカットキーの設定") : DialogTemplate(caption) {}
    bool exec();

    DialogItemListView<ShortcutItem>* list = nullptr;
};

}  // namespace Dialog
