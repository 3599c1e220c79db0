// The list-view dialog item driven by the mouse: drag reorder, the check-mark click rule,
// column sorting, a refusing cell editor and the context menu outside the rows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "DialogDriver.h"
#include "WindowTestSupport.h"
#include "window/DialogItemListView.h"
#include "window/DialogItems.h"
#include "window/ToolTips.h"

namespace {

using namespace TestSupport;


using ListView = Dialog::DialogItemListView<Row>;

// Screen point at the middle of a cell.
POINT cellPoint(const Dialog::DialogItemListViewBase& list, int row, int column) {
    // The cell rectangle is in the list control's client coordinates, so its middle is converted
    // to the screen coordinates that the mouse helpers take. The control must exist, so this is
    // called from the driver while the dialog is open.
    RECT r = list.cellRect(row, column);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list.control, &p);
    return p;
}

// Reads the order from the item's own rows, not from the control, so it still works after the
// dialog has closed.
std::vector<std::wstring> texts(const ListView& list) {
    std::vector<std::wstring> result;
    for (Row* row : list.rows()) result.push_back(row->text);
    return result;
}

// Asks the control itself, so the result is the order on screen. The zeroed LVITEMW selects
// subitem 0, the first column, and a text longer than 63 characters would be cut.
std::vector<std::wstring> shownTexts(HWND list) {
    std::vector<std::wstring> result;
    int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        LVITEMW item{};
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(list, LVM_GETITEMTEXTW, i, LPARAM(&item));
        result.push_back(text);
    }
    return result;
}

// The tests keep using the returned pointer after the dialog has run, so it must not outlive
// `dialog`. Column 0 shows a row's text; a column added later shows its number, as Row::getText
// decides.
ListView* addList(Dialog::DialogTemplate& dialog, std::vector<std::wstring> rows, bool drag, int height = 128) {
    auto* list = dialog.add<ListView>(height, drag, true);
    list->addColumn(L"name", 150);
    for (auto& text : rows) list->addRow(std::make_unique<Row>(text));
    return list;
}

TEST(DialogListView, DraggingARowDownReordersTheRowsAndTheViewOrderFollows) {
    MainWindow main;
    Attended attended;
    Dialog::DialogTemplate dialog(L"drag");
    auto* list = addList(dialog, {L"r0", L"r1", L"r2", L"r3", L"r4"}, true);
    // The first lambda runs on this thread and the second on the driver thread. The driver is
    // joined before runDriven returns, so what it wrote can be read afterwards without a lock.
    runDriven(L"#32770", L"drag", [&] { return dialog.create(); }, [&](HWND window) {
        moveTo(cellPoint(*list, 0, 0));
        mouse(MOUSEEVENTF_LEFTDOWN);
        for (int row = 1; row <= 3; ++row) moveTo(cellPoint(*list, row, 0));
        mouse(MOUSEEVENTF_LEFTUP);
        settle();
        cancel(window);
    });
    // r0 was carried over rows 1, 2 and 3 and lands behind r3; r4 was never reached. The new order
    // outlasts cancelling the dialog.
    EXPECT_EQ(texts(*list), (std::vector<std::wstring>{L"r1", L"r2", L"r3", L"r0", L"r4"}));
}

TEST(DialogListView, DraggingAboveTheTopScrollsTheListUp) {
    MainWindow main;
    Attended attended;
    Dialog::DialogTemplate dialog(L"scroll");
    std::vector<std::wstring> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(L"row " + std::to_wstring(i));
    auto* list = addList(dialog, rows, true, 100);
    int before = 0, after = 0;
    runDriven(L"#32770", L"scroll", [&] { return dialog.create(); }, [&](HWND window) {
        SendMessageW(list->control, LVM_ENSUREVISIBLE, 39, FALSE);
        settle();
        before = int(SendMessageW(list->control, LVM_GETTOPINDEX, 0, 0));
        // The drag starts on the top visible row, because row 0 has been scrolled out of view and
        // has no point to press.
        moveTo(cellPoint(*list, before, 0));
        mouse(MOUSEEVENTF_LEFTDOWN);
        RECT r{};
        GetWindowRect(list->control, &r);
        moveTo(POINT{(r.left + r.right) / 2, r.top - 60});
        // One pixel further, so that the pointer really changes place and the drag sees a second
        // move above the list.
        moveTo(POINT{(r.left + r.right) / 2, r.top - 61});
        // Read while the button is still down, so it measures the scrolling done by the drag and
        // not by the drop.
        after = int(SendMessageW(list->control, LVM_GETTOPINDEX, 0, 0));
        mouse(MOUSEEVENTF_LEFTUP);
        cancel(window);
    });
    EXPECT_GT(before, 0);
    EXPECT_LT(after, before);
}

TEST(DialogListView, AClickOnTheTextChecksOnlyWithoutDragAndEditor) {
    MainWindow main;
    Attended attended;
    for (bool drag : {false, true}) {
        Dialog::DialogTemplate dialog(L"checks");
        auto* list = addList(dialog, {L"a", L"b"}, drag);
        list->checkBoxes = true;
        bool shownChecked = false;
        runDriven(L"#32770", L"checks", [&] { return dialog.create(); }, [&](HWND window) {
            click(cellPoint(*list, 0, 0));
            key(VK_SPACE);  // the control's own toggle is put back
            // The state image index sits from bit 12 up, where 1 is an empty box and 2 a checked
            // one. Item 1 is the row that was never clicked.
            shownChecked = (SendMessageW(list->control, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK) >> 12) == 2;
            cancel(window);
        });
        // Without drag the click sets the mark, and a space key that reached the row would clear
        // it again; with drag neither may set it.
        EXPECT_EQ(list->rows().front()->checked, !drag) << "drag " << drag;
        EXPECT_FALSE(shownChecked);
        EXPECT_FALSE(list->rows().back()->checked);
    }
}

TEST(DialogListView, ColumnClicksSortBothWaysWithNumbersByValue) {
    MainWindow main;
    Attended attended;
    Dialog::DialogTemplate dialog(L"sort");
    auto* list = addList(dialog, {L"item 10", L"ITEM 2", L"item 1"}, false);
    std::vector<std::wstring> first, second;
    runDriven(L"#32770", L"sort", [&] { return dialog.create(); }, [&](HWND window) {
        HWND header = HWND(SendMessageW(list->control, LVM_GETHEADER, 0, 0));
        RECT r{};
        GetWindowRect(header, &r);
        POINT p{r.left + 40, (r.top + r.bottom) / 2};
        click(p);
        first = shownTexts(list->control);
        click(p);  // the driver's second click at a place is never a double click
        second = shownTexts(list->control);
        cancel(window);
    });
    // Plain text order would put "item 10" before "item 2", and a case-sensitive one would put
    // "ITEM 2" first.
    EXPECT_EQ(first, (std::vector<std::wstring>{L"item 1", L"ITEM 2", L"item 10"}));
    EXPECT_EQ(second, (std::vector<std::wstring>{L"item 10", L"ITEM 2", L"item 1"}));
}

TEST(DialogListView, ARefusingEditorKeepsItsCellOpenAndAValidValueIsTaken) {
    MainWindow main;
    Attended attended;
    Dialog::DialogTemplate dialog(L"edit");
    auto* list = addList(dialog, {L"a", L"b"}, false);
    // Row casts its editor to DialogItemInteger unchecked, so this column's editor must be of that
    // type.
    list->addColumn(L"value", 80, std::make_unique<Dialog::DialogItemInteger>(nullptr, 0, 0, 100));
    HWND editor = nullptr;
    bool openAfterBadValue = false;
    std::wstring tip;
    bool confirmed = runDriven(L"#32770", L"edit", [&] { return dialog.create(); }, [&](HWND window) {
        click(cellPoint(*list, 0, 1));
        editor = list->columns[1].editor->control;
        SetWindowTextW(editor, L"150");
        // Leaving the cell makes the editor check 150 against its range of 0 to 100; the refusal
        // shows as an editor still visible and a tip.
        click(cellPoint(*list, 1, 0));
        openAfterBadValue = IsWindowVisible(editor);
        tip = Window::ToolTips::text();
        SetWindowTextW(editor, L"42");
        // The cell is still being edited here, so 42 reaches the row only if ending the dialog
        // takes the open editor's value.
        click(centreOf(GetDlgItem(window, 6)));
    });
    EXPECT_TRUE(openAfterBadValue);
    EXPECT_EQ(tip, L"値が不正です (0 - 100)");
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(list->rows().front()->value, 42);
}

TEST(DialogListView, ARightClickOutsideTheRowsOpensTheMenuWithoutAContextRow) {
    MainWindow main;
    Attended attended;
    Dialog::DialogTemplate dialog(L"menu");
    auto* list = addList(dialog, {L"a"}, false);
    list->contextMenu.insertItem(L"command", [] {});
    int opened = 0;
    // Starts as a real row, so the null expected at the end can only come from the callback.
    Dialog::DialogItemListViewBase::Item* context = list->items.front().get();
    list->beforeMenu = [&] {
        ++opened;
        context = list->contextItem;
        // A timer without a window belongs to the thread that sets it, here the one opening the
        // menu, and the menu's own message loop runs its callback. It kills itself first, so it
        // fires once.
        SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            EndMenu();
        });
    };
    runDriven(L"#32770", L"menu", [&] { return dialog.create(); }, [&](HWND window) {
        RECT r{};
        GetWindowRect(list->control, &r);
        click(POINT{(r.left + r.right) / 2, r.bottom - 10}, true);
        // the menu's timer ends it
        GUITHREADINFO info{sizeof info};
        // The click returns with the menu still open, since the queue probe leaves timers out.
        // This polls until the thread has left menu mode, for 5 s at most, so that the close is
        // not posted into an open menu.
        for (ULONGLONG end = GetTickCount64() + 5000; GetTickCount64() < end; Sleep(10))
            if (GetGUIThreadInfo(drivenThread().id, &info) && !(info.flags & GUI_INMENUMODE)) break;
        cancel(window);
    });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(context, nullptr);
}

}  // namespace
