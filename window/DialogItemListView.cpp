/*
 * Runs a report list view whose rows are objects of the owner. create builds the columns, their
 * hidden editors and the list items; each list item carries its row's pointer as lParam, and the
 * cell text is fetched from that row through LVN_GETDISPINFOW. Mouse and focus messages reach
 * procMessage through the subclass, while the control's own notifications arrive at notify. items
 * owns the rows in the order they were added; dragging and sorting change only the order inside
 * the control, which updateItemViewList copies to viewOrder when the window is destroyed. editing
 * names the cell with an open editor, and endEditItem is called before a sort, a drag or a
 * replacement of rows.
 */
#include "window/DialogItemListView.h"

#include <utility>

#include "core/Exception.h"
#include "core/Text.h"

namespace Dialog {
namespace {

// LVS_SHOWSELALWAYS matters here because the list hands its focus to the parent; without it the
// selected row would lose its highlight.
constexpr DWORD kListStyle = WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOLABELWRAP;

// The one comparison of the running sort (sorts never nest).
std::function<int(LPARAM, LPARAM)> sortSlot;

// The control takes a plain function pointer, so the comparison with its captured column and
// direction is reached through sortSlot. The two values are the items' lParams, that is row
// pointers, not line numbers.
int CALLBACK compareStatic(LPARAM first, LPARAM second, LPARAM) {
    if (!sortSlot)
        throw System::makeException("System::StaticCallback<int,__int64,__int64,__int64>::callbackStatic",
                                    "no callback.");
    return sortSlot(first, second);
}

// Fills the caller's cache on first use. A failed load leaves the cache null, so the next call
// tries again. These are shared system cursors and are not destroyed.
HCURSOR loadCursor(HCURSOR& cache, LPCWSTR id, const char* place) {
    if (!cache) cache = LoadCursorW(nullptr, id);
    if (!cache) throw System::makeLastErrorException("LoadCursor", place);
    return cache;
}

}  // namespace

DialogItemListViewBase::DialogItemListViewBase(int height, bool dragReorder, bool showHeader)
    : showHeader(showHeader), dragReorder(dragReorder) {
    // height is a member of the base class, so it cannot stand in the initializer list.
    this->height = height;
}

// Must be called before create, which is where the columns are inserted and their editors get
// windows. A null editor makes the column read-only.
void DialogItemListViewBase::addColumn(const wchar_t* label, int width, std::unique_ptr<DialogItem> editor) {
    columns.push_back(Column{label, width, std::move(editor), true});
}

void DialogItemListViewBase::create(HWND parent, int x, int y, int width, int height) {
    control = createControl(parent, WC_LISTVIEWW, kListStyle | (showHeader ? 0 : LVS_NOCOLUMNHEADER), L"", 0, x, y,
                            width, height);
    // checkBoxes is read here for the style, so the owner has to set it before create.
    DWORD extended = LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER |
                     LVS_EX_AUTOSIZECOLUMNS | (checkBoxes ? LVS_EX_CHECKBOXES : 0);
    SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    SendMessageW(control, LVM_SETHOVERTIME, 0, 0x7FFFFFFF);  // hovering never selects by itself
    // A true result from procMessage means the message is finished and answers 0; false passes it
    // on to the control's default handling.
    subclass.registerProc(control, [this](Window::Subclass&, HWND window, UINT message, WPARAM w, LPARAM l) {
        return procMessage(window, message, w, l) ? LRESULT(0) : DefSubclassProc(window, message, w, l);
    });
    RECT client{};
    GetClientRect(control, &client);
    for (size_t i = 0; i < columns.size(); ++i) {
        auto& column = columns[i];
        std::wstring label = Window::dialogText(column.label ? column.label : L"");
        LVCOLUMNW info{LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM};
        info.pszText = label.data();
        // The client rectangle starts at 0, so its right edge is the full inner width, used for a
        // column of width 0.
        info.cx = column.width ? column.width : client.right;
        info.iSubItem = int(i);
        if (SendMessageW(control, LVM_INSERTCOLUMNW, i, LPARAM(&info)) < 0)
            throw System::makeException("Dialog::DialogItemListViewBase::create", "ListView_InsertColumn failed.");
        if (column.editor) {
            // The editor is a child of the list, so its focus-loss WM_COMMAND arrives in
            // procMessage. It has no size yet; setFocus lays it over a cell when an edit starts.
            column.editor->create(control, 0, 0, 0, 0);
            ShowWindow(column.editor->control, SW_HIDE);
        }
    }
    // Rows come after the columns, because the sub-item texts need their columns to exist.
    createListViewItem();
}

void DialogItemListViewBase::createListViewItem() {
    for (size_t row = 0; row < items.size(); ++row) {
        for (size_t column = 0; column < columns.size(); ++column) {
            LVITEMW info{LVIF_TEXT};
            info.iItem = int(row);
            info.iSubItem = int(column);
            // The control stores no text and asks for it whenever it draws, so swapping two
            // lParams is enough to swap two rows on screen.
            info.pszText = LPSTR_TEXTCALLBACKW;
            if (column == 0) {
                info.mask |= LVIF_PARAM;
                // The pointer is the row's identity in the view. It stays with the row through
                // sorts and moves, while line numbers change.
                info.lParam = LPARAM(items[row].get());
                if (SendMessageW(control, LVM_INSERTITEMW, 0, LPARAM(&info)) < 0)
                    throw System::makeException("Dialog::DialogItemListViewBase::createListViewItem",
                                                "ListView_InsertItem failed.");
            } else if (!SendMessageW(control, LVM_SETITEMW, 0, LPARAM(&info))) {
                throw System::makeException("Dialog::DialogItemListViewBase::createListViewItem",
                                            "ListView_SetItem failed.");
            }
        }
        if (checkBoxes) setStateImage(int(row), items[row]->isChecked());
    }
}

void DialogItemListViewBase::replaceRows(std::vector<std::unique_ptr<Item>> rows) {
    endEditItem();
    if (control) SendMessageW(control, LVM_DELETEALLITEMS, 0, 0);  // before the rows it points at go
    items = std::move(rows);
    if (control) createListViewItem();
}

void DialogItemListViewBase::update() { SendMessageW(control, LVM_UPDATE, WPARAM(-1), 0); }

// The state image index sits in bits 12 to 15 of the item state: 1 is the empty box (0x1000), 2
// the ticked one (0x2000). This changes only the picture; the row object holds the real value.
void DialogItemListViewBase::setStateImage(int row, bool checked) {
    LVITEMW state{};
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SendMessageW(control, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&state));
}

DialogItemListViewBase::Cell DialogItemListViewBase::hitTest(LPARAM point) const {
    LVHITTESTINFO info{};
    // The halves are read as signed, since during a captured drag the pointer can be left of or
    // above the control: 0xFFFF must be -1, not 65535.
    info.pt = POINT{short(LOWORD(point)), short(HIWORD(point))};
    if (SendMessageW(control, LVM_SUBITEMHITTEST, 0, LPARAM(&info)) < 0 || info.iItem < 0) return Cell{};
    return Cell{info.iItem, info.iSubItem, (info.flags & LVHT_ONITEMSTATEICON) != 0};
}

bool DialogItemListViewBase::procMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_DESTROY:
        // The last moment at which the control still knows its order. Clearing the handle
        // afterwards makes later calls of updateItemViewList return early and keep this snapshot.
        updateItemViewList();
        control = nullptr;
        return false;
    // The list never keeps the keyboard focus; it passes it straight to the parent.
    case WM_SETFOCUS: SetFocus(GetParent(window)); return true;
    case WM_COMMAND:
        // Leaving an editor, by Tab or by a click elsewhere, tries to store its value.
        if (HIWORD(w) == EN_KILLFOCUS || HIWORD(w) == CBN_KILLFOCUS) endEditItem();
        return false;
    case WM_MOUSEMOVE: {
        Cell cell = hitTest(l);
        if (dragging) {
            RECT client{};
            GetClientRect(window, &client);
            int y = short(HIWORD(l));
            // Scrolls by the distance the pointer is outside: with the top at 0, y = -12 asks for
            // 12 pixels upwards.
            if (y < client.top) SendMessageW(window, LVM_SCROLL, 0, y - client.top);
            else if (y > client.bottom) SendMessageW(window, LVM_SCROLL, 0, y - client.bottom);
            if (cell.row >= 0 && cell.column >= 0) {
                // The line is looked up again on each move, because the previous move may already
                // have shifted the dragged row.
                int from = getItemLine(dragged);
                if (from != cell.row) {
                    moveItem(from, cell.row);
                    selectItem(cell.row);
                }
            }
            setDragCursor();
        } else if (cell.row >= 0 && cell.column >= 0) {
            if (dragReorder || columns[size_t(cell.column)].editor) setClickCursor();
            // Outside a drag the selection simply follows the pointer.
            selectItem(cell.row);
        }
        return true;
    }
    case WM_LBUTTONDOWN: leftButtonDown(hitTest(l)); return true;
    case WM_LBUTTONUP: {
        Cell cell = hitTest(l);
        // A click on the box always toggles. A click elsewhere in the row does so only where it
        // has no other meaning: not when rows can be dragged, and not in a column with an editor.
        if (checkBoxes && cell.row >= 0 && cell.column >= 0 &&
            (cell.stateIcon || (!dragReorder && !columns[size_t(cell.column)].editor))) {
            Item* row = getItem(cell.row);
            row->setChecked(!row->isChecked());
            setStateImage(cell.row, row->isChecked());
        }
        // Releasing the capture brings WM_CAPTURECHANGED, which ends the drag. A capture taken
        // away by another window ends it the same way.
        ReleaseCapture();
        return true;
    }
    case WM_RBUTTONDOWN: endEditItem(); return true;
    case WM_RBUTTONUP: {
        endEditItem();
        if (GetMenuItemCount(contextMenu.handle()) <= 0) return true;
        Cell cell = hitTest(l);
        // Set before beforeMenu runs, so that the callback can prepare the menu for this row; null
        // means the click missed the rows.
        contextItem = cell.row >= 0 && cell.column >= 0 ? getItem(cell.row) : nullptr;
        if (beforeMenu) beforeMenu();
        contextMenu.show();
        return true;
    }
    case WM_CAPTURECHANGED: dragging = false; return true;
    default: return false;
    }
}

// First closes the open edit; if its editor refuses the value, the click does nothing and that
// editor stays. Otherwise a column with an editor starts an edit, and a column without one starts
// a drag where reordering is on.
void DialogItemListViewBase::leftButtonDown(const Cell& cell) {
    if (!endEditItem() || cell.row < 0 || cell.column < 0) return;
    if (checkBoxes && cell.stateIcon) return;  // the release toggles
    if (auto& editor = columns[size_t(cell.column)].editor) {
        if (editing.row == cell.row && editing.column == cell.column) return;
        if (!endEditItem()) return;
        editing = cell;
        getItem(cell.row)->beginEdit(cell.column, *editor);
        // Follows beginEdit, so that whatever the row put into the editor item is written to its
        // window before it is shown.
        editor->update();
        setFocus(cell);
    } else if (dragReorder) {
        // Kept as a pointer, because the row's line number changes while it is dragged.
        dragged = getItem(cell.row);
        dragging = true;
        SetCapture(control);
        setDragCursor();
    }
}

// The label rectangle of a cell; where the control lacks the index form of the request, the
// sub-item form gives the same rectangle.
RECT DialogItemListViewBase::cellRect(int row, int column) const {
    // The rectangle also carries the request: left holds the wanted part and top the sub-item. It
    // is filled afresh before the second attempt for that reason.
    RECT r{LVIR_LABEL, column, 0, 0};
    LVITEMINDEX index{row, 0};
    if (SendMessageW(control, LVM_GETITEMINDEXRECT, WPARAM(&index), LPARAM(&r))) return r;
    r = RECT{LVIR_LABEL, column, 0, 0};
    if (SendMessageW(control, LVM_GETSUBITEMRECT, WPARAM(row), LPARAM(&r))) return r;
    throw System::makeException("Dialog::DialogItemListViewBase::setFocus", "ListView_GetItemIndexRect failed.");
}

void DialogItemListViewBase::setFocus(const Cell& cell) {
    RECT r = cellRect(cell.row, cell.column);
    HWND editor = columns[size_t(cell.column)].editor->control;
    SetWindowPos(editor, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
    ::SetFocus(editor);
}

// Stores and closes the open edit. True means no edit is open any more; false means the editor
// refused its value and stays open, and submit passes that answer on to the dialog.
bool DialogItemListViewBase::endEditItem() {
    if (editing.row < 0) return true;
    auto& editor = columns[size_t(editing.column)].editor;
    if (!editor) {
        editing = Cell{};
        return true;
    }
    if (!editor->submit()) return false;
    getItem(editing.row)->endEdit(editing.column, *editor);
    LVITEMW text{};
    text.iSubItem = editing.column;
    // Setting the callback text again makes the control ask the row for its new text.
    text.pszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(control, LVM_SETITEMTEXTW, WPARAM(editing.row), LPARAM(&text));
    // Must come before the editor is hidden: hiding it or moving the focus sends a focus-loss
    // message that calls endEditItem again, and the cleared cell makes that call return at once.
    editing = Cell{};
    ShowWindow(editor->control, SW_HIDE);
    ::SetFocus(GetParent(control));
    return true;
}

bool DialogItemListViewBase::notify(const NMHDR& header) {
    switch (header.code) {
    // The editor is placed at a fixed spot over its cell and would not travel with the scrolled
    // rows.
    case LVN_BEGINSCROLL: endEditItem(); break;
    case LVN_GETDISPINFOW: {
        auto& info = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header));
        if (info.item.mask & LVIF_TEXT) {
            std::wstring text = reinterpret_cast<Item*>(info.item.lParam ? info.item.lParam : LPARAM(getItem(info.item.iItem)))
                       ->getText(info.item.iSubItem);
            // The control's buffer is its own: a longer text (a deep path) says what it leaves out.
            if (info.item.cchTextMax > 0) {
                // The buffer size counts the terminator: a buffer of 260 leaves 259 characters for
                // the text.
                text = System::fitText(text, size_t(info.item.cchTextMax - 1));
                lstrcpynW(info.item.pszText, text.c_str(), info.item.cchTextMax);
            }
        }
        break;
    }
    case LVN_COLUMNCLICK: {
        // The editor belongs to a line number, and sorting puts another row on that line.
        endEditItem();
        int column = reinterpret_cast<const NMLISTVIEW&>(header).iSubItem;
        if (column >= 0 && size_t(column) < columns.size()) sortByColumn(column);
        break;
    }
    // Undoes box changes the control makes by itself, such as its own toggling, by restoring the
    // row's value. The correction raises this notification again, but then image and row agree and
    // it stops.
    case LVN_ITEMCHANGED: {
        auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (!checkBoxes || change.iItem < 0 || size_t(change.iItem) >= items.size() ||
            !(change.uChanged & LVIF_STATE))
            break;
        UINT image = (UINT(SendMessageW(control, LVM_GETITEMSTATE, change.iItem, LVIS_STATEIMAGEMASK)) >> 12);
        Item* row = getItem(change.iItem);
        if ((image != 1) != row->isChecked()) setStateImage(change.iItem, row->isChecked());
        break;
    }
    }
    return false;
}

// Sorts in the column's current direction and then flips it, so the first click sorts ascending
// and the next one descending. Each column remembers its own direction.
void DialogItemListViewBase::sortByColumn(int column) {
    bool ascending = columns[size_t(column)].ascending;
    sortSlot = [column, ascending](LPARAM a, LPARAM b) {
        int order = System::compareNatural(reinterpret_cast<Item*>(a)->getText(column), reinterpret_cast<Item*>(b)->getText(column));
        return ascending ? order : -order;
    };
    // Empties the slot when the function is left, so no comparison outlives its sort.
    struct Clear {
        ~Clear() { sortSlot = nullptr; }
    } clear;
    SendMessageW(control, LVM_SORTITEMS, WPARAM(column), LPARAM(compareStatic));
    columns[size_t(column)].ascending = !ascending;
}

void DialogItemListViewBase::moveItem(int from, int to) {
    int step = to > from ? 1 : -1;
    for (int row = from; row != to; row += step) {
        LVITEMW a{LVIF_PARAM}, b{LVIF_PARAM};
        a.iItem = row;
        b.iItem = row + step;
        if (!SendMessageW(control, LVM_GETITEMW, 0, LPARAM(&a)) || !SendMessageW(control, LVM_GETITEMW, 0, LPARAM(&b)))
            throw System::makeException("Dialog::DialogItemListViewBase::moveItem", "ListView_GetItem failed.");
        std::swap(a.lParam, b.lParam);
        if (!SendMessageW(control, LVM_SETITEMW, 0, LPARAM(&a)) || !SendMessageW(control, LVM_SETITEMW, 0, LPARAM(&b)))
            throw System::makeException("Dialog::DialogItemListViewBase::moveItem", "ListView_SetItem failed.");
        if (checkBoxes) {
            // After the swap a holds the row now on this line. Box pictures belong to the line,
            // not to lParam, so both are set again.
            setStateImage(row, reinterpret_cast<Item*>(a.lParam)->isChecked());
            setStateImage(row + step, reinterpret_cast<Item*>(b.lParam)->isChecked());
        }
    }
    SendMessageW(control, LVM_REDRAWITEMS, std::min(from, to), std::max(from, to));
}

int DialogItemListViewBase::getItemLine(Item* row) const {
    LVFINDINFOW find{LVFI_PARAM};
    find.lParam = LPARAM(row);
    int line = int(SendMessageW(control, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find)));
    if (line < 0) throw System::makeException("Dialog::DialogItemListViewBase::getItemLine", "ListView_FindItem not found.");
    return line;
}

// Asks the control and not items, because items keeps the order of adding and no longer matches
// the lines after a sort or a move.
DialogItemListViewBase::Item* DialogItemListViewBase::getItem(int row) const {
    LVITEMW info{LVIF_PARAM};
    info.iItem = row;
    if (!SendMessageW(control, LVM_GETITEMW, 0, LPARAM(&info)))
        throw System::makeException("Dialog::DialogItemListViewBase::getItem", "ListView_GetItem failed.");
    return reinterpret_cast<Item*>(info.lParam);
}

// Rebuilds viewOrder from the top line down. The pointers do not own the rows and last only as
// long as items holds them.
void DialogItemListViewBase::updateItemViewList() {
    if (!control) return;
    int count = int(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0));
    viewOrder.clear();
    for (int row = 0; row < count; ++row) {
        LVITEMW info{LVIF_PARAM};
        info.iItem = row;
        if (!SendMessageW(control, LVM_GETITEMW, 0, LPARAM(&info)))
            throw System::makeException("Dialog::DialogItemListViewBase::updateItemViewList", "ListView_GetItem failed.");
        viewOrder.push_back(reinterpret_cast<Item*>(info.lParam));
    }
}

void DialogItemListViewBase::selectItem(int row) {
    // Called on every mouse move, so a row already selected is left alone.
    if (SendMessageW(control, LVM_GETITEMSTATE, WPARAM(row), LVIS_SELECTED) & LVIS_SELECTED) return;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessageW(control, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&state));
}

void DialogItemListViewBase::setClickCursor() {
    static HCURSOR cursor = nullptr;
    SetCursor(loadCursor(cursor, IDC_HAND, "Dialog::DialogItemListViewBase::setClickCursor"));
}

void DialogItemListViewBase::setDragCursor() {
    static HCURSOR cursor = nullptr;
    SetCursor(loadCursor(cursor, MAKEINTRESOURCEW(32652), "Dialog::DialogItemListViewBase::setDragCursor"));
}

}  // namespace Dialog
