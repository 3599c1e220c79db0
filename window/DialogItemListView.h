#pragma once
// The list-view dialog item: rows of the owner's type in a report view, edited in place with
// another dialog item per column, reordered by dragging, checked only by the program's click
// rule, sorted by a column click in the locale's order, with a context menu. After the dialog
// the owner reads the rows in the view's order.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <vector>

#include "window/DialogTemplate.h"
#include "window/WindowMenu.h"

namespace Dialog {

class DialogItemListViewBase : public DialogItem {
public:
    class Item {
    public:
        virtual ~Item() = default;
        virtual std::wstring getText(int column) = 0;
        virtual void beginEdit(int column, DialogItem& editor) {}
        virtual void endEdit(int column, DialogItem& editor) {}
        virtual void setChecked(bool checked) {}
        virtual bool isChecked() { return false; }
    };
    struct Column {
        const wchar_t* label;
        int width = 0;  // 0: the control's width
        std::unique_ptr<DialogItem> editor;
        bool ascending = true;
    };
    struct Cell {
        int row = -1, column = -1;
        bool stateIcon = false;
    };

    DialogItemListViewBase(int height, bool dragReorder, bool showHeader);

    void create(HWND parent, int x, int y, int width, int height) override;
    bool submit() override { return endEditItem(); }
    void update() override;
    bool notify(const NMHDR& header) override;

    void addColumn(const wchar_t* label, int width = 0, std::unique_ptr<DialogItem> editor = nullptr);
    void addRow(std::unique_ptr<Item> row) { items.push_back(std::move(row)); }
    // Replaces every row, in the view too when it exists.
    void replaceRows(std::vector<std::unique_ptr<Item>> rows);

    void moveItem(int from, int to);
    int getItemLine(Item* row) const;
    Item* getItem(int row) const;
    void updateItemViewList();
    bool endEditItem();
    void selectItem(int row);
    RECT cellRect(int row, int column) const;

    Cell editing;
    std::function<void()> beforeMenu;
    Window::PopupMenu contextMenu;
    bool showHeader;
    bool checkBoxes = false;
    bool dragReorder;
    bool dragging = false;
    Item* dragged = nullptr;
    Item* contextItem = nullptr;
    std::vector<Column> columns;
    std::vector<std::unique_ptr<Item>> items;
    std::vector<Item*> viewOrder;

private:
    void createListViewItem();
    bool procMessage(HWND window, UINT message, WPARAM w, LPARAM l);
    Cell hitTest(LPARAM point) const;
    void leftButtonDown(const Cell& cell);
    void setFocus(const Cell& cell);
    void setStateImage(int row, bool checked);
    void sortByColumn(int column);
    void setClickCursor();
    void setDragCursor();
};

template <class T>
class DialogItemListView : public DialogItemListViewBase {
public:
    using DialogItemListViewBase::DialogItemListViewBase;
    // The rows in the view's order after the dialog, as the owner's type.
    std::vector<T*> rows() const {
        std::vector<T*> result;
        for (Item* row : viewOrder) result.push_back(static_cast<T*>(row));
        return result;
    }
};

}  // namespace Dialog
