// The media explorers' shared bookmarks: only the first explorer reads and writes
// "%AppData%\explorer.ini" (read back as a file), replacement by name and natural name order;
// and the first explorer docked in the main window, driven as a user drives it: paths typed into
// its path box, its context menu answered by real keys, its bookmark list chosen by the mouse.
#include <fstream>
#include <memory>
#include <sstream>

#include "../../core/ModalRecord.h"
#include "ToolsFixture.h"
#include "common/LanguageFile.h"
#include "core/FileName.h"
#include "core/Text.h"
#include "tests/window/DialogDriver.h"
#include "ui/tools/ExplorerComponent.h"
#include "window/ListBox.h"
#include "window/ToolTips.h"

namespace {

using Component::ExplorerComponent;

std::wstring bookmarkPath() { return System::FileName::expanded(ExplorerComponent::kBookmarkFile); }

void writeFile(const std::string& text) {
    std::ofstream out(bookmarkPath().c_str(), std::ios::binary);
    out << text;
}

std::string readFile() {
    std::ifstream in(bookmarkPath().c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Explorer : ::testing::Test {
    Explorer() {
        for (const char* s : {"Window.explorer:1", "Window.explorer:2"}) ToolsTest::forgetSection(s);
    }
    std::vector<std::wstring> names() {
        std::vector<std::wstring> list;
        for (const auto& b : ExplorerComponent::bookmarks()) list.push_back(b.name);
        return list;
    }
};

TEST_F(Explorer, OnlyTheFirstExplorerReadsAndWritesTheBookmarks) {
    const std::string halfRead = "[bookmark.0]\r\nname=data\r\npath=%AppData%\\\r\n[bookmark.1]\r\nname=broken\r\n";
    writeFile(halfRead);
    ExplorerComponent::bookmarks().clear();
    {
        ExplorerComponent second(1);
        EXPECT_TRUE(ExplorerComponent::bookmarks().empty());
        EXPECT_EQ(second.title(), L"メディアエクスプローラー:2");
        // Without a folder the window is named by its own title, whose name a language file
        // translates and whose number it keeps.
        EXPECT_EQ(second.getTitle(), L"メディアエクスプローラー:2");
        TestSupport::LanguageFile language(L"[Dialog]\r\nメディアエクスプローラー=Media explorer\r\n");
        EXPECT_EQ(second.getTitle(), L"Media explorer:2");
        EXPECT_EQ(second.getShortTitle(), L"Media explorer:2");
    }
    EXPECT_EQ(readFile(), halfRead);
    {
        ExplorerComponent first(0);
        EXPECT_EQ(names(), std::vector<std::wstring>{L"data"});
    }
    // The first explorer's exit rewrites the file with the bookmark it could read.
    EXPECT_EQ(readFile(), "[bookmark.0]\r\nname=data\r\npath=%AppData%\\\r\n");
    {
        ExplorerComponent first(0);
        ExplorerComponent second(1);
        ExplorerComponent::addBookmark(L"logs", L"%Log%\\");
    }
    EXPECT_EQ(readFile(),
              "[bookmark.0]\r\nname=data\r\npath=%AppData%\\\r\n[bookmark.1]\r\nname=logs\r\npath=%Log%\\\r\n");
}

TEST_F(Explorer, ASameNameReplacesAndTheListSortsNaturally) {
    ExplorerComponent::bookmarks().clear();
    ExplorerComponent::addBookmark(L"a10", L"C:\\a10");
    ExplorerComponent::addBookmark(L"a2", L"C:\\old");
    ExplorerComponent::addBookmark(L"B1", L"C:\\b1");
    ExplorerComponent::addBookmark(L"a2", L"C:\\a2");
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"a10", L"B1", L"a2"}));
    EXPECT_EQ(ExplorerComponent::bookmarks().back().path, L"C:\\a2");
    ExplorerComponent::sortBookmarks();
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"a2", L"a10", L"B1"}));
    ExplorerComponent::removeBookmarksOf(L"C:\\a10");
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"a2", L"B1"}));
    ExplorerComponent::bookmarks().clear();
}

// Answers messages until `done` holds or the deadline passes (the shell view navigates on its own).
template <class Done>
bool pumpUntil(Done done, DWORD timeoutMs = 10000) {
    for (ULONGLONG end = GetTickCount64() + timeoutMs; !done();) {
        if (GetTickCount64() >= end) return false;
        ToolsTest::pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

std::wstring makeFolder(const wchar_t* name) {
    const std::wstring path = System::FileName::expanded(std::wstring(L"%AppData%\\explorer-test\\") + name);
    CreateDirectoryW(System::FileName::expanded(L"%AppData%\\explorer-test").c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

// The first explorer over the whole dock of the main window, its shell view showing the desktop;
// the bookmark file holds one bookmark, "a10", of a second folder.
struct ExplorerWindow : ::testing::Test {
    ExplorerWindow() {
        ToolsTest::forgetSection("Window.explorer:1");
        ToolsTest::windows().setInputEnabled(true, nullptr);
        ShowWindow(ToolsTest::hwnd(), SW_RESTORE);
        if (const wchar_t* v = _wgetenv(L"KELVRA2_UNATTENDED")) savedRecord = v;
        documents = makeFolder(L"書類.2026");
        music = makeFolder(L"music");
        writeFile("[bookmark.0]\r\nname=a10\r\npath=" + System::toUtf8(music) + "\r\n");
        explorer = std::make_unique<ExplorerComponent>(0);
        explorer->layout = {0, 0, 1, 1, 4};
        {
            // The shell view is made and first sized while this thread's windows are hidden: made
            // while the device presents the shown main window, it never returned here.
            TestSupport::HiddenThreadWindows hidden;
            explorer->setVisible(true);
            ToolsTest::windows().updateLayout();
            explorer->updateLayout(true);
        }
        EXPECT_TRUE(pumpUntil([&] { return view().initialized() && !view().folderPath.empty(); }));
    }
    ~ExplorerWindow() override {
        explorer.reset();
        ToolsTest::pump();
        // The settings file is shared with the other programs of the data folder: one that starts
        // its main window with this explorer shown would make its shell view there.
        ToolsTest::forgetSection("Window.explorer:1");
        _wputenv_s(L"KELVRA2_UNATTENDED", savedRecord.c_str());
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
    }
    Control::ExplorerControl& view() { return explorer->explorer(); }

    static void send(UINT message, POINT p, WPARAM keys = 0) {
        SendMessageW(ToolsTest::hwnd(), message, keys, MAKELPARAM(p.x, p.y));
    }
    static POINT centre(const Window::WindowControl& c) {
        const Window::Rect& r = c.visibleRect();
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    static void click(POINT p) {
        send(WM_MOUSEMOVE, p);
        send(WM_LBUTTONDOWN, p, MK_LBUTTON);
        send(WM_LBUTTONUP, p);
        ToolsTest::pump();
    }
    // Clicks into the path box, selects its text, types the path and presses Enter; waits until
    // the view shows the folder (`shown`, when not the typed one).
    bool enterPath(const std::wstring& path, const std::wstring* shown = nullptr) {
        click(centre(explorer->pathBox()));
        SendMessageW(ToolsTest::hwnd(), WM_CHAR, 1, 0);  // Ctrl+A
        for (wchar_t c : path) SendMessageW(ToolsTest::hwnd(), WM_CHAR, c, 0);
        SendMessageW(ToolsTest::hwnd(), WM_KEYDOWN, VK_RETURN, 0);
        return pumpUntil([&] { return view().folderPath == (shown ? *shown : path); });
    }
    // Asks for the context menu over the tool bar (outside the shell view), as a right click
    // there does, and answers it with `downs` down arrows and Enter (Escape when negative).
    std::unique_ptr<TestSupport::MenuAnswer> contextMenu(int downs) {
        auto answer = std::make_unique<TestSupport::MenuAnswer>(ToolsTest::hwnd(), downs);
        const POINT p = centre(explorer->backButton());
        send(WM_MOUSEMOVE, p);
        POINT screen = p;
        ClientToScreen(ToolsTest::hwnd(), &screen);
        SendMessageW(ToolsTest::hwnd(), WM_CONTEXTMENU, WPARAM(ToolsTest::hwnd()), MAKELPARAM(screen.x, screen.y));
        EXPECT_TRUE(answer->join()) << "no context menu";
        ToolsTest::pump();
        return answer;
    }
    std::wstring text() { return explorer->pathBox().text; }

    std::unique_ptr<ExplorerComponent> explorer;
    std::wstring documents, music, savedRecord;
};

TEST_F(ExplorerWindow, BookmarksAreAddedChosenAndRemovedThroughTheWindow) {
    // A typed path is shown, and names the window while it is no bookmark.
    ASSERT_TRUE(enterPath(documents));
    EXPECT_EQ(text(), documents);
    EXPECT_EQ(explorer->getTitle(), documents);
    EXPECT_EQ(explorer->getShortTitle(), L"書類.2026");

    // Added from the context menu under the name typed into the dialog, which proposed the
    // folder's name without its extension.
    ModalRecord record(L"explorer-modal.txt");
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"a2");
    {
        auto menu = contextMenu(1);
        EXPECT_EQ(menu->greyed(L"ブックマークに追加"), 0);
        EXPECT_EQ(menu->greyed(L"ブックマークから削除"), 1);
    }
    EXPECT_NE(record.boxes().find(System::toUtf8(L"ブックマークの追加\t書類")), std::string::npos) << record.boxes();
    EXPECT_EQ(record.boxes().find("2026"), std::string::npos) << record.boxes();
    ASSERT_NE(ExplorerComponent::findBookmarkByPath(documents), nullptr);
    EXPECT_EQ(text(), L"a2");
    EXPECT_EQ(explorer->getTitle(), L"a2");
    EXPECT_EQ(explorer->getShortTitle(), L"a2");
    {
        auto menu = contextMenu(-1);
        EXPECT_EQ(menu->greyed(L"ブックマークに追加"), 1);
        EXPECT_EQ(menu->greyed(L"ブックマークから削除"), 0);
    }

    // The bookmark button drops the list at the path box, names in natural order, the shown
    // folder's name chosen; a click on "a10" goes to its folder.
    click(centre(explorer->bookmarkButton()));
    ASSERT_TRUE(Window::ListBox::shown());
    HWND list = Window::ListBox::window();
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    wchar_t first[64] = {}, second[64] = {};
    SendMessageW(list, LB_GETTEXT, 0, LPARAM(first));
    SendMessageW(list, LB_GETTEXT, 1, LPARAM(second));
    EXPECT_EQ(std::wstring(first) + L"," + second, L"a2,a10");
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    RECT listRect{}, pathRect{};
    GetWindowRect(list, &listRect);
    const Window::Rect& area = explorer->pathBox().visibleRect();
    pathRect = {area.x, area.y, area.x + area.w, area.y + area.h};
    MapWindowPoints(ToolsTest::hwnd(), nullptr, reinterpret_cast<POINT*>(&pathRect), 2);
    EXPECT_EQ(listRect.left, pathRect.left);
    EXPECT_GE(listRect.top, pathRect.bottom - 1);
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, 1, LPARAM(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(list, WM_MOUSEMOVE, 0, at);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(Window::ListBox::shown());
    ASSERT_TRUE(pumpUntil([&] { return view().folderPath == music; }));
    EXPECT_EQ(text(), L"a10");
    EXPECT_EQ(explorer->getTitle(), L"a10");

    // Removed from the context menu: the path and the folder name come back.
    contextMenu(2);
    EXPECT_EQ(ExplorerComponent::findBookmarkByPath(music), nullptr);
    EXPECT_EQ(text(), music);
    EXPECT_EQ(explorer->getShortTitle(), L"music");

    // Written at the end, in the order the list was shown, the path as it was added.
    explorer.reset();
    EXPECT_EQ(readFile(), "[bookmark.0]\r\nname=a2\r\npath=" + System::toUtf8(documents) + "\r\n");
}

// A folder that no longer exists is refused with the error box; with no bookmark the button
// shows the hint below the pointer; Enter on an empty path box shows the desktop.
TEST_F(ExplorerWindow, AMissingFolderIsRefusedAndAnEmptyListShowsTheHint) {
    const std::wstring desktop = view().folderPath;
    const std::wstring gone = makeFolder(L"gone");
    ASSERT_TRUE(enterPath(gone));
    ASSERT_TRUE(RemoveDirectoryW(gone.c_str())) << GetLastError();
    ModalRecord record(L"explorer-refused.txt");
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"never");
    contextMenu(1);
    EXPECT_NE(record.boxes().find(System::toUtf8(L"このフォルダはブックマークに追加できません")), std::string::npos)
        << record.boxes();
    EXPECT_EQ(record.boxes().find(System::toUtf8(L"ブックマークの追加")), std::string::npos) << record.boxes();
    EXPECT_EQ(ExplorerComponent::findBookmarkByPath(gone), nullptr);

    ExplorerComponent::removeBookmarksOf(music);
    click(centre(explorer->bookmarkButton()));
    EXPECT_FALSE(Window::ListBox::shown());
    EXPECT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::text(), L"ブックマークを追加すると表示されます");
    Window::ToolTips::hide();

    EXPECT_TRUE(enterPath(L"", &desktop));
}

}  // namespace
