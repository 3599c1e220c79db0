// The shortcut key dialog driven by keys, clicks and its row menu: keys captured in the cell,
// OK updating the table, the menu text and "keyboard.ini", Cancel changing nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DialogsTestSupport.h"
#include "core/SettingService.h"
#include "ui/tools/dialogs/ShortcutKeyDialog.h"
#include "window/Shortcut.h"
#include "window/WindowMenu.h"

namespace {

using namespace TestSupport;
using Window::Shortcut;

// Drives a real shortcut key dialog over a main window and checks what its key column shows and
// what it leaves behind. Each test starts from two known rows: row 0 is a menu item with Ctrl+S,
// row 1 a plain registered shortcut with F5. The callback works on the open dialog and copies
// texts into locals, which are checked once exec has returned. The table and its file are shared,
// so the fixture clears both before and after a test.
constexpr const wchar_t* kCaption = L"ショートカットキーの設定";

// Gives the file's bytes for a failure message; a missing file gives an empty string.
std::string keyboardIni() {
    std::ifstream in(Shortcut::filePath().c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ShortcutDialog : ::testing::Test {
    MainWindow main{1600, 1000};  // room for the tall list dialogs centred on it
    Attended attended;
    Shortcut& table = *System::Singleton<Shortcut>::instance();
    Window::WindowMenuManager& bar = main->menu();
    Window::MenuItem save;

    // Key names are stored under decimal key codes, 115 being VK_F4, and must be there before
    // loadKeyNames. Old entries and the old file go before the two rows are made, as the tests
    // address rows by index.
    ShortcutDialog() {
        auto& system = System::Singleton<Setting::SettingService>::instance()->systemConfig();
        for (auto [code, name] : {std::pair{"83", "S"}, {"115", "F4"}, {"116", "F5"}, {"27", "Escape"}})
            system.getOrCreateValue("KeyCode", code).text = name;
        table.loadKeyNames();
        DeleteFileW(Shortcut::filePath().c_str());
        table.removeEntries([](const Shortcut::Entry&) { return true; });
        bar.deleteMenuItems();
        save = bar.topMenu(0).insertItem(L"保存", [] {});
        bar.topMenu(0).setShortcutText(save, Shortcut::kCtrl | 83);
        table.registerShortcut(L"テスト:更新", VK_F5, [] {});
    }
    // The table is a singleton and outlives the test, so these rows must not stay in it.
    ~ShortcutDialog() override {
        bar.deleteMenuItems();
        table.removeEntries([](const Shortcut::Entry&) { return true; });
        DeleteFileW(Shortcut::filePath().c_str());
    }
    HWND listOf(HWND dialog) { return FindWindowExW(dialog, nullptr, WC_LISTVIEWW, nullptr); }
};

// Escape and Alt+F4 normally close a dialog; in the key cell both are captured as keys, so the
// window must still be visible after each.
TEST_F(ShortcutDialog, CapturedKeysAreStoredAfterOkInTheTableTheMenuAndKeyboardIni) {
    std::wstring chordText, afterCtrl, afterEscape, afterAltF4, afterUnnamed;
    bool openAfterEscape = false, openAfterAltF4 = false;
    Dialog::ShortcutKeyDialog dialog;
    bool confirmed = runDriven(L"#32770", kCaption, [&] { return dialog.exec(); }, [&](HWND window) {
        HWND list = listOf(window);
        click(cellCentre(list, 0, 1));
        HWND editor = FindWindowExW(list, nullptr, L"Edit", nullptr);
        chord({VK_CONTROL, VK_SHIFT, 'S'});
        chordText = windowText(editor);
        key(VK_CONTROL);
        afterCtrl = windowText(editor);
        key(VK_ESCAPE);
        afterEscape = windowText(editor);
        openAfterEscape = IsWindowVisible(window);
        chord({VK_MENU, VK_F4});
        afterAltF4 = windowText(editor);
        openAfterAltF4 = IsWindowVisible(window);
        click(cellCentre(list, 1, 1));
        chord({VK_OEM_8});  // no name in the key table: the row loses its key
        afterUnnamed = windowText(editor);
        click(cellCentre(list, 0, 0));
        // Control 6 is the button that makes exec return true.
        click(centreOf(GetDlgItem(window, 6)));
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(chordText, L"Ctrl+Shift+S");
    EXPECT_EQ(afterCtrl, L"Ctrl+Shift+S") << "a modifier alone changes nothing";
    EXPECT_EQ(afterEscape, L"Escape");
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(afterAltF4, L"Alt+F4");
    EXPECT_TRUE(openAfterAltF4);
    EXPECT_EQ(afterUnnamed, L"");
    // A code combines the modifier flags with the virtual key in one number; 0 stands for no key.
    EXPECT_EQ(table.entries()[0].code, Shortcut::kAlt | VK_F4);
    EXPECT_EQ(table.entries()[1].code, 0);
    EXPECT_EQ(Window::WindowMenu::itemText(save.menu, save.id), L"保存\tAlt+F4");

    // Read back by a fresh table, as the next start does.
    Shortcut fresh;
    // The file is loaded before anything registers, and its keys win over the defaults passed
    // below: Alt+F4 over Ctrl+S. The cleared row must be stored too, or F5 would come back.
    fresh.loadFile();
    fresh.registerShortcut(table.entries()[0].name, Shortcut::kCtrl | 83, [] {});
    fresh.registerShortcut(L"テスト:更新", VK_F5, [] {});
    EXPECT_EQ(fresh.entries()[0].code, Shortcut::kAlt | VK_F4);
    EXPECT_EQ(fresh.entries()[1].code, 0) << keyboardIni();
}

// The key column names every kind of key from the built-in table and the shipped configuration.
TEST_F(ShortcutDialog, TheKeyColumnNamesEveryKindOfKey) {
    const std::pair<int32_t, const wchar_t*> keys[] = {
        {Shortcut::kCtrl | 'Z', L"Ctrl+Z"}, {VK_DELETE, L"Delete"},   {VK_RIGHT, L"\u2192"},
        {VK_NUMPAD5, L"5 (NumPad)"},        {VK_F12, L"F12"},         {Shortcut::kShift | VK_OEM_4, L"Shift+["},
        {VK_RETURN, L"Enter"},              {VK_BACK, L"BackSpace"},
    };
    for (const auto& [code, name] : keys) table.registerShortcut(L"テスト:" + std::wstring(name), code, [] {});
    std::vector<std::wstring> shown;
    Dialog::ShortcutKeyDialog dialog;
    runDriven(L"#32770", kCaption, [&] { return dialog.exec(); }, [&](HWND window) {
        HWND list = listOf(window);
        // Rows 0 and 1 belong to the fixture, so the eight keys sit in rows 2 to 9.
        for (int row = 2; row < 2 + int(std::size(keys)); ++row) shown.push_back(cellText(list, row, 1));
        click(centreOf(GetDlgItem(window, IDCANCEL)));
    });
    // The loop below runs over shown, so with nothing collected it would pass without checking a
    // key.
    ASSERT_EQ(shown.size(), std::size(keys));
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], keys[i].second) << i;
}

TEST_F(ShortcutDialog, ResetAllFromTheRowMenuThenCancelChangesNothing) {
    table.entries()[0].code = Shortcut::kCtrl | Shortcut::kShift | 83;
    table.entries()[1].code = 0;
    std::wstring before, after;
    Dialog::ShortcutKeyDialog dialog;
    bool confirmed = runDriven(L"#32770", kCaption, [&] { return dialog.exec(); }, [&](HWND window) {
        HWND list = listOf(window);
        before = cellText(list, 0, 1) + L"|" + cellText(list, 1, 1);
        // A right click on row 1 opens the menu; two Downs reach its second item, which resets row
        // 0 as well.
        click(cellCentre(list, 1, 0), true);
        key(VK_DOWN);
        key(VK_DOWN);
        key(VK_RETURN);
        after = cellText(list, 0, 1) + L"|" + cellText(list, 1, 1);
        click(centreOf(GetDlgItem(window, IDCANCEL)));
    });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(before, L"Ctrl+Shift+S|");
    EXPECT_EQ(after, L"Ctrl+S|F5") << "every row shows its default at once";
    // The reset changed only what the dialog showed; the table keeps the codes set at the start of
    // the test.
    EXPECT_EQ(table.entries()[0].code, Shortcut::kCtrl | Shortcut::kShift | 83);
    EXPECT_EQ(table.entries()[1].code, 0);
    // The constructor deleted the file, so if it exists now the dialog wrote it.
    EXPECT_EQ(GetFileAttributesW(Shortcut::filePath().c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";
}

}  // namespace
