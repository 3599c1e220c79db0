/*
 * Edits shortcut keys on a working copy held in list rows. exec makes one row per table entry,
 * runs the dialog and, once it is accepted, copies changed codes back, refreshes their menu texts
 * and saves the table. Each row points at its entry but keeps its own code and key text, and the
 * column editor and the reset commands touch only those.
 */
#include "ui/tools/dialogs/ShortcutKeyDialog.h"

#include "ui/tools/dialogs/DialogServices.h"
#include "ui/tools/dialogs/SettingItems.h"
#include "window/WindowMenu.h"

namespace Dialog {
namespace {

Window::Shortcut& shortcuts() { return requireService<Window::Shortcut>("Dialog::ShortcutKeyDialog::exec"); }

std::wstring codeText(int32_t code) { return code ? shortcuts().getCodeName(code) : std::wstring(); }

}  // namespace

ShortcutKeyDialog::ShortcutItem::ShortcutItem(Window::Shortcut::Entry& entry) : entry(&entry) { setCode(entry.code); }

// Code and key text change together here, so the list column and the menu text written later match
// the code.
void ShortcutKeyDialog::ShortcutItem::setCode(int32_t value) {
    code = value;
    keyText = codeText(value);
}

std::wstring ShortcutKeyDialog::ShortcutItem::getText(int column) {
    if (column == 0) return entry->name;
    return column == 1 ? keyText : std::wstring();
}

void ShortcutKeyDialog::ShortcutItem::beginEdit(int column, DialogItem& editor) {
    // The cast holds because exec gives column 1, and no other, a DialogItemKeyCode as its editor.
    if (column == 1) static_cast<DialogItemKeyCode&>(editor).code = code;
}

void ShortcutKeyDialog::ShortcutItem::endEdit(int column, DialogItem& editor) {
    if (column == 1) setCode(static_cast<DialogItemKeyCode&>(editor).code);
}

bool ShortcutKeyDialog::exec() {
    Window::Shortcut& table = shortcuts();
    list = add<DialogItemListView<ShortcutItem>>(600, false, true);
    list->addColumn(L"操作", 400);
    list->addColumn(L"ショートカットキー", 200, std::make_unique<DialogItemKeyCode>(nullptr, 0));
    // Rows keep the address of their entry, so the table's entries must not move or disappear
    // before exec returns.
    for (Window::Shortcut::Entry& entry : table.entries()) list->addRow(std::make_unique<ShortcutItem>(entry));
    // Resets change only the rows; like every edit they take effect on OK.
    list->contextMenu.insertItem(L"ショートカットキーを標準に戻す", [this] {
        if (!list->contextItem) return;
        auto* row = static_cast<ShortcutItem*>(list->contextItem);
        row->setCode(row->entry->defaultCode);
        list->update();
    });
    list->contextMenu.insertSeparator();
    list->contextMenu.insertItem(L"全てのショートカットキーを標準に戻す", [this] {
        for (auto& row : list->items) {
            auto* item = static_cast<ShortcutItem*>(row.get());
            item->setCode(item->entry->defaultCode);
        }
        list->update();
    });
    if (!create(600)) return false;
    for (auto& row : list->items) {
        auto* item = static_cast<ShortcutItem*>(row.get());
        if (item->code == item->entry->code) continue;
        item->entry->code = item->code;
        // An entry without a menu still gets its new code; only the text update is skipped.
        if (item->entry->menu)
            Window::WindowMenu::setItemShortcutText(item->entry->menu, item->entry->commandId, item->keyText);
    }
    table.saveFile();
    return true;
}

}  // namespace Dialog
