#pragma once
// A read-only table in a dialog (the Etc menu's information lists): columns with their header
// texts and widths, rows of cell texts and an optional note below the list. A row with another
// number of cells than there are columns is dropped.
#include <functional>
#include <string>
#include <vector>

#include "window/DialogItemListView.h"

namespace Dialog {

class ListViewDialog : public DialogTemplate {
public:
    class ListViewItem : public DialogItemListViewBase::Item {
    public:
        explicit ListViewItem(std::vector<std::wstring> cells, std::wstring key = {})
            : cells(std::move(cells)), key(std::move(key)) {}
        std::wstring getText(int column) override {
            return size_t(column) < cells.size() ? cells[size_t(column)] : std::wstring();
        }
        std::vector<std::wstring> cells;
        std::wstring key;
    };
    using List = DialogItemListView<ListViewItem>;

    using DialogTemplate::DialogTemplate;

    void addColumn(const wchar_t* text, int width);
    void addRow(std::vector<std::wstring> cells);
    // True when closed with OK; fill may add rows with keys and entries of the row menu.
    bool exec(const std::function<void(List&)>& fill = nullptr);

    const wchar_t* note = nullptr;

private:
    struct Column {
        const wchar_t* text;
        int width;
    };
    std::vector<Column> columns_;
    int totalWidth_ = 0;
    std::vector<std::vector<std::wstring>> rows_;
};

}  // namespace Dialog
