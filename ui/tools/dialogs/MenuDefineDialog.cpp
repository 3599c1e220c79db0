/*
 * Runs the editor shared by the menu order dialogs. A derived class supplies the entries through
 * loadDefineList, and each entry becomes a row with its own copy of label and visibility plus a
 * pointer to the definition. The row menu, the label editor and the check boxes change only rows,
 * and the definitions are written after OK. The definitions must therefore outlive the dialog.
 */
#include "ui/tools/dialogs/MenuDefineDialog.h"

#include "ui/tools/dialogs/DialogServices.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "effect/MovementParams.h"
#include "effect/Palette.h"
#include "media/FontManager.h"
#include "window/DialogItems.h"

namespace Dialog {
namespace {

Effect::EffectService& effects() {
    return requireService<Effect::EffectService>("Dialog::MenuDefineDialog::loadDefineList");
}

}  // namespace

std::wstring MenuDefineDialogBase::MenuDefineItem::getText(int column) {
    if (column == 0) return name;
    return column == 1 ? label : std::wstring();
}

void MenuDefineDialogBase::MenuDefineItem::beginEdit(int column, DialogItem& editor) {
    // The cast relies on exec having given column 1 a combo box editor; the name column has no
    // editor and stays read-only.
    if (column == 1) static_cast<DialogItemComboBox&>(editor).text = label;
}

void MenuDefineDialogBase::MenuDefineItem::endEdit(int column, DialogItem& editor) {
    if (column == 1) label = static_cast<DialogItemComboBox&>(editor).text;
}

// Moves all rows that share the target's label and keeps their relative order. With A1 B1 A2 and
// label A, the top gives A1 A2 B1 and the bottom gives B1 A1 A2.
void MenuDefineDialogBase::moveSameLabel(MenuDefineItem& target, bool toTop) {
    list->updateItemViewList();
    std::vector<MenuDefineItem*> rows = list->rows();
    const std::wstring label = target.label;
    int n = int(rows.size()), k = 0;
    if (toTop) {
        // The line is looked up again for each row, since every move shifts the lines of others; k
        // is the next free place at the top.
        for (MenuDefineItem* row : rows)
            if (row->label == label) list->moveItem(list->getItemLine(row), k++);
    } else {
        // Walks backwards so that the last match takes the last line, n - 1, and earlier ones
        // stack above it. Walking forwards would reverse their order.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            if ((*row)->label == label) list->moveItem(list->getItemLine(*row), n - 1 - k++);
    }
}

// Groups follow the first appearance of each label, and rows keep their order within a group: A1
// B1 A2 C1 B2 becomes A1 A2 B1 B2 C1. Rows without a label form one group too.
void MenuDefineDialogBase::groupByLabel() {
    list->updateItemViewList();
    std::vector<MenuDefineItem*> rows = list->rows();
    std::vector<std::wstring> labels;
    for (MenuDefineItem* row : rows)
        if (std::find(labels.begin(), labels.end(), row->label) == labels.end()) labels.push_back(row->label);
    int k = 0;
    for (const std::wstring& label : labels)
        for (MenuDefineItem* row : rows)
            if (row->label == label) list->moveItem(list->getItemLine(row), k++);
}

// Sets the rows' own flags and the control's check images together; exec reads the flags after OK,
// while the user sees the images. State image 1 is the unchecked box and 2 the checked one.
void MenuDefineDialogBase::setAllVisible(bool visible) {
    for (auto& row : list->items) row->setChecked(visible);
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(visible ? 2 : 1);
    SendMessageW(list->control, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&state));  // every row
}

bool MenuDefineDialogBase::exec() {
    list = add<List>(640, true, true);
    list->checkBoxes = true;
    list->addColumn(L"項目(表示順)", 400);
    auto editor = std::make_unique<DialogItemNameFolderComboBox>(nullptr, L"");
    // The drop-down offers every label in use, once each, in the rows' order.
    editor->choicesProvider = [this](std::vector<std::wstring>& choices) {
        choices.clear();
        for (auto& row : list->items) {
            const std::wstring& label = static_cast<MenuDefineItem&>(*row).label;
            if (!label.empty() && std::find(choices.begin(), choices.end(), label) == choices.end())
                choices.push_back(label);
        }
    };
    list->addColumn(L"ラベル", 240, std::move(editor));
    // Must come after the list is created, because addRows appends to it.
    loadDefineList();

    // Null when the menu was opened without a row; the entries that need one then do nothing.
    auto target = [this]() { return dynamic_cast<MenuDefineItem*>(list->contextItem); };
    auto& menu = list->contextMenu;
    menu.insertItem(L"先頭に移動", [this, target] {
        if (auto* row = target()) list->moveItem(list->getItemLine(row), 0);
    });
    menu.insertItem(L"最後に移動", [this, target] {
        if (auto* row = target()) list->moveItem(list->getItemLine(row), int(list->items.size()) - 1);
    });
    menu.insertSeparator();
    menu.insertItem(L"同じラベルの項目を全て先頭に移動", [this, target] {
        if (auto* row = target()) moveSameLabel(*row, true);
    });
    menu.insertItem(L"同じラベルの項目を全て最後に移動", [this, target] {
        if (auto* row = target()) moveSameLabel(*row, false);
    });
    menu.insertSeparator();
    menu.insertItem(L"全ての項目をラベルのグループで纏める", [this] { groupByLabel(); });
    menu.insertSeparator();
    menu.insertItem(L"全ての項目の表示を有効にする", [this] { setAllVisible(true); });
    menu.insertItem(L"全ての項目の表示を無効にする", [this] { setAllVisible(false); });
    if (!create(600)) return false;

    std::vector<MenuDefineItem*> rows = list->rows();
    // Orders are renumbered from 0 without gaps. The check box means shown while the definition
    // stores hide, so the value is inverted.
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i]->define->order = int32_t(i);
        rows[i]->define->label = rows[i]->label;
        rows[i]->define->hide = rows[i]->visible ? 0 : 1;
    }
    return true;
}

void EffectMenuDialog::loadDefineList() {
    std::vector<Effect::EffectMenuDefine*> defines;
    for (Effect::EffectDefine* define : effects().getEffectDefineList())
        if (!define->isHidden()) defines.push_back(define);
    // Aliases are appended before the sort. As the sort is stable, an effect comes before an alias
    // of equal order, but an alias with a lower order still moves ahead.
    for (const auto& alias : effects().aliases()) defines.push_back(alias.get());
    addRows(defines, true);
}

// Not sorted here: the rows keep the order in which the service returns the movements.
void MovementMenuDialog::loadDefineList() { addRows(effects().getMovementMenuList(), false); }

void MovementParamsMenuDialog::loadDefineList() { addRows(effects().movementParams().getParamsList(), true); }

void PresetColorMenuDialog::loadDefineList() { addRows(effects().palettes().getPresetColorDefineList(), true); }

void FontMenuDialog::loadDefineList() { addRows(Media::FontManager::Get().getFontMenuList(), true); }

}  // namespace Dialog
