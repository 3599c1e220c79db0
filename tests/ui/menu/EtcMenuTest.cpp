// The Etc menu's information lists as the list-view dialog receives them, and the web address.
#include "MenuFixture.h"
#include "core/FileName.h"
#include "core/Text.h"
#include "plugin/OutputService.h"
#include "ui/tools/menus/EtcMenu.h"

namespace {

using namespace MenuTest;
using Menu::EtcMenu;
using Menu::InformationList;

TEST_F(Fixture, InformationListsGoToTheListViewWithTheirColumnsAndKinds) {
    std::vector<InformationList> shown;
    auto& viewer = EtcMenu::listViewer();
    const auto registered = viewer;
    viewer = [&shown](const InformationList& list) { shown.push_back(list); };
    choose(4, L"プラグイン情報");
    choose(4, L"スクリプト情報");
    choose(4, L"パッケージ情報");
    viewer = registered;
    ASSERT_EQ(shown.size(), 3u);
    using Columns = std::vector<std::pair<std::wstring, int>>;
    EXPECT_EQ(shown[0].caption, L"プラグイン情報");
    EXPECT_EQ(shown[0].columns, (Columns{{L"名前", 300}, {L"プラグイン情報", 450}, {L"種別", 150}}));
    // Every writer that gives an information text is listed as an output plug-in, three texts a row.
    size_t writers = 0;
    for (const auto& row : shown[0].rows) {
        ASSERT_EQ(row.texts.size(), 3u);
        if (row.texts[2] == L"出力プラグイン") ++writers;
    }
    EXPECT_EQ(writers, System::Singleton<Plugin::OutputService>::instance()->getInformationList().size());
    EXPECT_EQ(shown[1].columns[1].first, L"スクリプト情報");
    EXPECT_EQ(shown[2].columns, (Columns{{L"名前", 300}, {L"ファイル", 300}, {L"日付", 150}}));
    EXPECT_EQ(shown[2].note, L"パッケージ項目の右クリックメニューからアンインストールが出来ます");
    EXPECT_EQ(EtcMenu::kindName(0), L"");
    EXPECT_EQ(EtcMenu::kindName(9), L"汎用プラグイン");
    EXPECT_EQ(EtcMenu::webSiteAddress().rfind(L"https://", 0), 0u);
}

// A folder shortcut starts the file browser on its folder: a window of another process comes up
// named by that folder.
TEST_F(Fixture, AFolderShortcutOpensTheBrowserOnItsFolder) {
    const std::wstring folder = System::FileName::expanded(L"%Language%");
    const std::wstring name = folder.substr(folder.find_last_of(L'\\') + 1);
    choose(4, L"言語ファイルフォルダ");
    struct Search {
        std::wstring name;
        HWND found = nullptr;
        std::wstring title;
    } search{name};
    for (ULONGLONG end = GetTickCount64() + 30000; !search.found && GetTickCount64() < end; Sleep(200)) {
        pump();
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(param);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                wchar_t title[512] = {};
                GetWindowTextW(window, title, 512);
                if (process == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
                if (std::wstring(title).find(s.name) == std::wstring::npos) return TRUE;
                s.found = window;
                s.title = title;
                return FALSE;
            },
            LPARAM(&search));
    }
    ASSERT_NE(search.found, nullptr) << "no browser window named " << System::toUtf8(name);
    // Closed again before the next test reads the screen back.
    PostMessageW(search.found, WM_CLOSE, 0, 0);
    for (ULONGLONG end = GetTickCount64() + 10000; IsWindow(search.found) && GetTickCount64() < end; Sleep(50)) pump();
    EXPECT_FALSE(IsWindow(search.found)) << System::toUtf8(search.title);
}

}  // namespace
