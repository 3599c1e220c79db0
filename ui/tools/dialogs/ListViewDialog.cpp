/*
 * Collects columns and rows first and builds the list control only when the dialog runs.
 */
#include "ui/tools/dialogs/ListViewDialog.h"

namespace Dialog {

void ListViewDialog::addColumn(const wchar_t* text, int width) {
    columns_.push_back({text, width});
    totalWidth_ += width;
}

void ListViewDialog::addRow(std::vector<std::wstring> cells) {
    // Checked against the columns added so far, so add every column before the first row.
    if (cells.size() == columns_.size()) rows_.push_back(std::move(cells));
}

bool ListViewDialog::exec(const std::function<void(List&)>& fill) {
    List* list = add<List>(720, false, true);
    for (const Column& column : columns_) list->addColumn(column.text, column.width);
    // The cells are moved out, so a later run needs its rows added again.
    for (auto& cells : rows_) list->addRow(std::make_unique<ListViewItem>(std::move(cells)));
    rows_.clear();
    if (fill) fill(*list);
    message = note;
    return create(totalWidth_ + 24);  // the item area is the columns' width
}

}  // namespace Dialog
