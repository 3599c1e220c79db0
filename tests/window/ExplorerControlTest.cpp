// The explorer pane: start folder, stored view settings and following its control.
#include <shlobj.h>
#include <shlwapi.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "ControlTestSupport.h"
#include "common/InputMarker.h"
#include "core/Text.h"
#include "window/ExplorerControl.h"

namespace {

using TestSupport::ControlPanel;

constexpr char kSection[] = "Window.explorer:9";

std::wstring desktopPath() {
    PWSTR path = nullptr;
    SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path);
    std::wstring result = path ? path : L"";
    CoTaskMemFree(path);
    return result;
}

// Answers messages until `done` holds or the deadline passes.
template <class Done>
void pumpUntil(Done done, DWORD timeoutMs = 5000) {
    for (ULONGLONG end = GetTickCount64() + timeoutMs; !done() && GetTickCount64() < end;) {
        TestSupport::MainWindow::pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The storage property keys of the name, size and date-modified columns.
const std::wstring kName = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 10", kSize = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 12",
                   kModified = L"{B725F130-47EF-101A-A5F1-02608C9EEBAC} 14";

// A folder of three files whose name order and size order differ.
std::wstring folderOfThree() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"kelvra2-explorer-view";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (auto [name, bytes] : {std::pair{L"a.txt", 5000}, std::pair{L"b.txt", 10}, std::pair{L"c.txt", 500}})
        std::ofstream(std::filesystem::path(folder + L"\\" + name), std::ios::binary) << std::string(size_t(bytes), 'x');
    return folder;
}

// What the pane's list shows: its rows, and its columns in the order shown with their widths and
// sort marks.
struct ShownView {
    HWND list = nullptr;
    std::vector<std::wstring> rows;
    std::vector<int> order, widths;
    std::vector<int> marks;  // 1 ascending, -1 descending, 0 none, by column

    explicit ShownView(const Control::ExplorerControl& explorer) {
        Microsoft::WRL::ComPtr<IShellView> view;
        HWND window = nullptr;
        if (FAILED(explorer.browser()->GetCurrentView(IID_PPV_ARGS(&view))) || FAILED(view->GetWindow(&window))) return;
        list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
        for (int i = 0, n = ListView_GetItemCount(list); i < n; ++i) {
            wchar_t text[260] = {};
            ListView_GetItemText(list, i, 0, text, 260);
            rows.push_back(text);
        }
        HWND header = ListView_GetHeader(list);
        const int columns = Header_GetItemCount(header);
        order.resize(size_t(columns));
        ListView_GetColumnOrderArray(list, columns, order.data());
        for (int i = 0; i < columns; ++i) {
            widths.push_back(ListView_GetColumnWidth(list, i));
            HDITEMW item{};
            item.mask = HDI_FORMAT;
            Header_GetItem(header, i, &item);
            marks.push_back(item.fmt & HDF_SORTUP ? 1 : item.fmt & HDF_SORTDOWN ? -1 : 0);
        }
    }
    // The shown columns' indexes, left to right.
    std::vector<int> visible() const {
        std::vector<int> shown;
        for (int column : order)
            if (widths[size_t(column)] > 0) shown.push_back(column);
        return shown;
    }
    // A real click on a column's header.
    void clickHeader(HWND main, int column) const {
        RECT r{};
        Header_GetItemRect(ListView_GetHeader(list), column, &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(ListView_GetHeader(list), &p);
        TestSupport::realClickAt(main, p);
    }
};

TEST(ExplorerControl, MissingFolderOpensDesktopAndSettingsAreWrittenBack) {
    TestSupport::forgetSection(kSection);
    ControlPanel panel;
    int navigations = 0;
    {
        Control::ExplorerControl explorer(panel.container, 10, 20, 400, 300, kSection);
        EXPECT_FALSE(explorer.initialized());
        explorer.folderPath = L"C:\\no\\such\\folder";
        explorer.columnNum = 2;
        explorer.columnList = kModified + L"," + kSize;
        explorer.columnWidth = L"100,80,60";  // one width too many
        explorer.navigationFunction = [&](Control::ExplorerControl&) { ++navigations; };
        // The pane is created and browses without a layout: resizing it does not return under
        // the test program's Wine, so the layout's part is not driven here.
        explorer.initialize();
        ASSERT_TRUE(explorer.initialized());
        pumpUntil([&] { return navigations >= 1 && explorer.folderPath == desktopPath(); });
        EXPECT_GE(navigations, 1);
        EXPECT_EQ(explorer.folderPath, desktopPath());
        // The mismatched lists fell back to the three default columns at the view's own widths,
        // none of the stored ones.
        EXPECT_EQ(explorer.columnNum, 3);
        ShownView shown(explorer);
        ASSERT_NE(shown.list, nullptr);
        EXPECT_EQ(shown.visible(), (std::vector<int>{0, 1, 3}));
        for (int column : shown.visible()) {
            EXPECT_GT(shown.widths[size_t(column)], 0) << column;
            for (int stored : {100, 80, 60}) EXPECT_NE(shown.widths[size_t(column)], stored) << column;
        }
    }
    Control::ExplorerControl again(panel.container, 10, 20, 400, 300, kSection);
    EXPECT_EQ(again.folderPath, desktopPath());
    EXPECT_EQ(again.columnNum, 3);
    EXPECT_EQ(again.columnList, kName + L"," + kSize + L"," + kModified);
    TestSupport::forgetSection(kSection);
}

// A folder outside the file system is stored by its display name, which the next pane cannot
// browse to: it opens the Desktop.
TEST(ExplorerControl, AVirtualFolderIsStoredByItsDisplayName) {
    TestSupport::forgetSection(kSection);
    ControlPanel panel;
    PIDLIST_ABSOLUTE computer = nullptr, desktop = nullptr;
    ASSERT_EQ(SHGetKnownFolderIDList(FOLDERID_ComputerFolder, 0, nullptr, &computer), S_OK);
    ASSERT_EQ(SHGetKnownFolderIDList(FOLDERID_Desktop, 0, nullptr, &desktop), S_OK);
    PWSTR name = nullptr;
    ASSERT_EQ(SHGetNameFromIDList(computer, SIGDN_NORMALDISPLAY, &name), S_OK);
    const std::wstring displayName = name;
    CoTaskMemFree(name);
    {
        Control::ExplorerControl explorer(panel.container, 10, 20, 400, 300, kSection);
        int navigations = 0;
        explorer.navigationFunction = [&](Control::ExplorerControl&) { ++navigations; };
        explorer.initialize();
        pumpUntil([&] { return navigations >= 1; });
        ASSERT_EQ(explorer.browser()->BrowseToIDList(computer, SBSP_ABSOLUTE), S_OK);
        pumpUntil([&] { return explorer.folderPath == displayName; });
        EXPECT_EQ(explorer.folderPath, displayName);
        // Back on the Desktop before the pane goes: the drives' view is not left to other tests.
        explorer.browser()->BrowseToIDList(desktop, SBSP_ABSOLUTE);
        pumpUntil([&] { return explorer.folderPath == desktopPath(); });
    }
    CoTaskMemFree(computer);
    CoTaskMemFree(desktop);
    Control::ExplorerControl again(panel.container, 10, 20, 400, 300, kSection);
    again.folderPath = displayName;
    int navigations = 0;
    again.navigationFunction = [&](Control::ExplorerControl&) { ++navigations; };
    again.initialize();
    pumpUntil([&] { return navigations >= 1 && again.folderPath == desktopPath(); });
    EXPECT_EQ(again.folderPath, desktopPath());
    TestSupport::forgetSection(kSection);
}

// Each folder's view comes back as it was left: view mode, the sorted column and its direction,
// the shown columns in their order and widths. A width of 0 leaves the column at the view's own
// width, and a column the user sorts by is stored as the one sorted by.
TEST(ExplorerControl, ViewSettingsComeBackAsTheyWereLeft) {
    TestSupport::forgetSection(kSection);
    const std::wstring folder = folderOfThree();
    ControlPanel panel;
    // The list's columns are the folder's: name, size, type, date modified, attributes.
    {
        Control::ExplorerControl explorer(panel.container, 10, 20, 600, 300, kSection);
        explorer.folderPath = folder;
        explorer.viewMode = 4;
        explorer.sortColumn = kSize;
        explorer.sortDirection = -1;
        explorer.columnNum = 3;
        explorer.columnList = kName + L"," + kModified + L"," + kSize;
        explorer.columnWidth = L"150,0,90";
        int navigations = 0;
        explorer.navigationFunction = [&](Control::ExplorerControl&) { ++navigations; };
        explorer.initialize();
        pumpUntil([&] { return navigations >= 1; });
        ASSERT_EQ(explorer.folderPath, folder);

        ShownView shown(explorer);
        ASSERT_NE(shown.list, nullptr);
        EXPECT_EQ(shown.rows, (std::vector<std::wstring>{L"a.txt", L"c.txt", L"b.txt"}));  // largest first
        EXPECT_EQ(shown.visible(), (std::vector<int>{0, 3, 1}));
        EXPECT_EQ(shown.widths[0], 150);
        EXPECT_GT(shown.widths[3], 0);
        EXPECT_EQ(shown.widths[1], 90);
        EXPECT_EQ(shown.widths[2], 0) << "the type column is not listed";
        EXPECT_EQ(shown.marks[1], -1);

        // The user sorts by name, then reverses it (the second click apart from the first, so it
        // is no double click).
        shown.clickHeader(panel.window.hwnd(), 0);
        ShownView once(explorer);
        EXPECT_EQ(once.rows, (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
        EXPECT_EQ(once.marks[0], 1);
        EXPECT_EQ(once.marks[1], 0);
        Sleep(GetDoubleClickTime() + 50);
        shown.clickHeader(panel.window.hwnd(), 0);
        EXPECT_EQ(ShownView(explorer).rows, (std::vector<std::wstring>{L"c.txt", L"b.txt", L"a.txt"}));
        // As a drag of the size column's divider leaves it (changed out of sight: a list that
        // changes its columns on screen does not return under the test display).
        HWND pane = GetParent(GetParent(shown.list));
        ShowWindow(pane, SW_HIDE);
        ListView_SetColumnWidth(shown.list, 1, 70);
        ShowWindow(pane, SW_SHOWNA);
    }
    // Written back when the pane goes, and shown again so by the next one.
    Control::ExplorerControl again(panel.container, 10, 20, 600, 300, kSection);
    EXPECT_EQ(again.sortColumn, kName);
    EXPECT_EQ(again.sortDirection, -1);
    EXPECT_EQ(again.viewMode, 4);
    EXPECT_EQ(again.columnNum, 3);
    EXPECT_EQ(again.columnList, kName + L"," + kModified + L"," + kSize);
    EXPECT_EQ(again.columnWidth.substr(0, 4), L"150,");
    EXPECT_TRUE(again.columnWidth.ends_with(L",70")) << System::toUtf8(again.columnWidth);
    int navigations = 0;
    again.navigationFunction = [&](Control::ExplorerControl&) { ++navigations; };
    again.initialize();
    pumpUntil([&] { return navigations >= 1; });
    ShownView shown(again);
    EXPECT_EQ(shown.rows, (std::vector<std::wstring>{L"c.txt", L"b.txt", L"a.txt"}));
    EXPECT_EQ(shown.visible(), (std::vector<int>{0, 3, 1}));
    EXPECT_EQ(shown.widths[1], 70);
    TestSupport::forgetSection(kSection);
}

}  // namespace
