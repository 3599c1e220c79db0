// Menus built from callables and the shortcut table with the user's keyboard.ini.
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "WindowTestSupport.h"
#include "core/BaseMenu.h"
#include "core/Text.h"
#include "window/Shortcut.h"
#include "window/WindowMenu.h"

namespace {

using TestSupport::MainWindow;
using Window::Shortcut;

// The buffer starts zeroed, so a position without a string, such as a separator, gives an empty
// result. The raw menu string comes back: the & of a mnemonic and the tab before a shortcut are
// part of what the tests compare.
std::wstring text(HMENU menu, UINT position) {
    wchar_t buffer[256] = {};
    GetMenuStringW(menu, position, buffer, 256, MF_BYPOSITION);
    return buffer;
}

// Gives key codes 83 and 116 a name in the shared system configuration and deletes keyboard.ini on
// both sides of a test, so a binding one test wrote can't reach the next. Tests that need a file
// write it before they build their Shortcut.
class KeyNames : public ::testing::Test {
protected:
    void SetUp() override {
        auto& system = System::Singleton<Setting::SettingService>::instance()->systemConfig();
        system.getOrCreateValue("KeyCode", "83").text = "S";
        system.getOrCreateValue("KeyCode", "116").text = "F5";
        DeleteFileW(Shortcut::filePath().c_str());
    }
    void TearDown() override { DeleteFileW(Shortcut::filePath().c_str()); }
    static void writeIni(const char* content) {
        // Binary mode keeps the \r\n of the literals as written; text mode would add another \r.
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the caller goes on.
        std::ofstream(System::toUtf8(Shortcut::filePath()), std::ios::binary) << content;
    }
};

// The range 40000 to 65535 holds 25536 identifiers. Two go to insertItem, the loop takes the other
// 25534, and the next request has to throw.
TEST(Menu, IdentifiersCountFrom40000AndStopBefore65536) {
    Window::PopupMenu menu;
    EXPECT_EQ(menu.insertItem(L"a", [] {}).id, 40000u);
    EXPECT_EQ(menu.insertItem(L"b", [] {}).id, 40001u);
    for (UINT id = 40002; id <= 65535; ++id) menu.addCommand([] {});
    // WM_COMMAND carries 16 bits: a further identifier would run another command.
    EXPECT_THROW(menu.addCommand([] {}), std::exception);
    // 40001 is now the one free number in a full range, so the next command must get exactly that.
    menu.removeCommand(40001);
    EXPECT_EQ(menu.addCommand([] {}), 40001u);
}

// Describes a menu as data, turns it into a real one with appendData and reads that back through
// the Windows API. The top level ends up as choices, off, the separator and four, at positions 0
// to 3.
TEST(Menu, AMenuGivenAsDataKeepsItsSubmenusGreyedItemsAndRadioChecks) {
    Window::BaseMenu data;
    int ran = -1;
    Window::BaseMenu& choices = data.insertMenuPath(L"choices");
    choices.checkRadioItem(choices.insertItem(L"one", [&] { ran = 1; }), false);
    choices.checkRadioItem(choices.insertItem(L"two", [&] { ran = 2; }), true);
    data.insertMenuPath(L"off").insertItem(L"three", [&] { ran = 3; });
    // The item three went into the submenu that insertMenuPath returned, so the last item of data
    // is still the off entry; this greys the way into the submenu at position 1.
    data.enableItem(data.lastItem(), false);
    data.insertSeparator();
    data.enableItem(data.insertItem(L"four", [&] { ran = 4; }), false);

    Window::PopupMenu menu;
    menu.appendData(data);
    ASSERT_EQ(GetMenuItemCount(menu.handle()), 4);
    EXPECT_EQ(text(menu.handle(), 0), L"choices");
    // For an entry that opens a submenu, GetMenuState puts the submenu's item count in the high
    // byte, so the flag has to be masked out.
    EXPECT_EQ(GetMenuState(menu.handle(), 1, MF_BYPOSITION) & MF_GRAYED, UINT(MF_GRAYED));
    EXPECT_EQ(GetMenuState(menu.handle(), 2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(menu.handle(), 3, MF_BYPOSITION) & MF_GRAYED, UINT(MF_GRAYED));
    HMENU sub = GetSubMenu(menu.handle(), 0);
    ASSERT_EQ(GetMenuItemCount(sub), 2);
    for (UINT i = 0; i < 2; ++i) {
        // The structure must carry its size and the wanted fields before the call.
        MENUITEMINFOW info{sizeof info, MIIM_FTYPE | MIIM_STATE | MIIM_ID};
        ASSERT_TRUE(GetMenuItemInfoW(sub, i, TRUE, &info));
        EXPECT_TRUE(info.fType & MFT_RADIOCHECK);
        EXPECT_EQ((info.fState & MFS_CHECKED) != 0, i == 1);
        if (i == 1) {
            // The identifier is read from the submenu but run through the top menu, which
            // therefore knows the commands of its submenus too. Entry 1 sets ran to 2.
            EXPECT_TRUE(menu.runCommand(info.wID));
        }
    }
    EXPECT_EQ(ran, 2);
}

TEST(Menu, RebuildingTheBarReusesTheIdentifiersOfTheDroppedItems) {
    MainWindow w;
    Window::WindowMenuManager& bar = w->menu();
    bar.deleteMenuItems();
    Window::MenuItem first = bar.topMenu(0).insertItem(L"開く", [] {});
    bar.topMenu(1).insertItem(L"元に戻す", [] {});
    bar.deleteMenuItems();
    int runs = 0;
    Window::MenuItem again = bar.topMenu(0).insertItem(L"開く", [&runs] { ++runs; });
    // Without reuse, each rebuild of the bar would use up more of the limited identifier range.
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(GetMenuItemCount(bar.topMenu(1).handle()), 0);
    // The identifier now belongs to the new item, so the command must reach the second callback
    // and not the empty one inserted first.
    w.send(WM_COMMAND, again.id, 0);
    EXPECT_EQ(runs, 1);
    // The items go while runs still exists: locals are destroyed in reverse order, so it dies
    // before the window.
    bar.deleteMenuItems();
}

TEST(Menu, OpeningAMenuAppliesItsRulesAndListsNumberedOrGrouped) {
    MainWindow w;
    Window::WindowMenuManager& bar = w->menu();
    bar.deleteMenuItems();
    Window::WindowMenu& file = bar.topMenu(0);
    // Each rule starts opposite to its value in the second round, so both openings have to
    // evaluate the conditions afresh.
    bool enabled = false, checked = true;
    Window::MenuItem item = file.insertItem(L"保存", [] {});
    file.setEnabledCondition(item, [&enabled] { return enabled; });
    file.setCheckedCondition(item, [&checked] { return checked; });
    bar.setLabelProvider(item, [] { return std::wstring(L"上書き保存"); });
    Window::WindowMenu recent(file, L"最近使ったファイル");
    bar.itemLists.push_back(std::make_unique<Window::WindowMenu::ItemList>(
        recent, 3, [](int) {}, [] { return std::vector<std::wstring>{L"a.kvp2", L"b.kvp2", L"c.kvp2"}; }));
    // A grouped list registered for shortcuts is built once and then stays as it is.
    Window::WindowMenu effects(file, L"効果");
    auto grouped = std::make_unique<Window::WindowMenu::ItemList>(
        effects, 5, [](int) {}, [] { return std::vector<std::wstring>{L"A\\x", L"B\\y", L"z", L"\\w", L"v\\"}; });
    // Set before the registration, because the list isn't built again afterwards.
    grouped->grouped = true;
    grouped->registerItemShortcuts(file);
    bar.itemLists.push_back(std::move(grouped));

    // Only the opening of the file menu is announced, yet the recent submenu inside it is filled
    // as well.
    w.send(WM_INITMENUPOPUP, WPARAM(file.handle()), 0);
    EXPECT_TRUE(GetMenuState(file.handle(), item.id, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(file.handle(), item.id, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(text(file.handle(), 0), L"上書き保存");
    EXPECT_EQ(text(recent.handle(), 0), L"&1 a.kvp2");
    EXPECT_EQ(text(recent.handle(), 2), L"&3 c.kvp2");
    ASSERT_EQ(GetMenuItemCount(effects.handle()), 5);
    // The text before the backslash names a submenu and the text after it the entry. If either
    // side is empty, as in \w and v\, the name stays whole at the top level, so five names give
    // five entries here.
    EXPECT_EQ(text(effects.handle(), 0), L"A");
    EXPECT_EQ(text(GetSubMenu(effects.handle(), 0), 0), L"x");
    EXPECT_EQ(text(GetSubMenu(effects.handle(), 1), 0), L"y");
    EXPECT_EQ(text(effects.handle(), 2), L"z");
    EXPECT_EQ(text(effects.handle(), 3), L"\\w");
    EXPECT_EQ(text(effects.handle(), 4), L"v\\");

    enabled = true;
    checked = false;
    w.send(WM_INITMENUPOPUP, WPARAM(file.handle()), 0);
    EXPECT_FALSE(GetMenuState(file.handle(), item.id, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED));
    bar.deleteMenuItems();
}

// The hook sees messages while input is off and answers true for those it consumes. It declines
// WM_COMMAND and WM_CLOSE, so it's the disabled state itself that keeps these two from acting.
TEST(Menu, DisabledInputGreysTheBarAndSwallowsCommandsAndClose) {
    MainWindow w;
    Window::WindowMenuManager& bar = w->menu();
    bar.deleteMenuItems();
    int runs = 0, hooked = 0;
    Window::MenuItem item = bar.topMenu(0).insertItem(L"開く", [&runs] { ++runs; });
    w->setInputEnabled(false, [&hooked](HWND, UINT message, WPARAM, LPARAM) {
        // The comma expression counts the key and then returns true.
        if (message == WM_KEYDOWN) return ++hooked, true;
        return false;
    });
    for (int position = 0; position < 5; ++position)
        EXPECT_TRUE(GetMenuState(GetMenu(w.hwnd()), position, MF_BYPOSITION) & MF_GRAYED);
    w.send(WM_COMMAND, item.id, 0);
    w.send(WM_CLOSE);
    w.send(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(IsWindow(w.hwnd()));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(hooked, 1);
    w->setInputEnabled(true, nullptr);
    EXPECT_FALSE(GetMenuState(GetMenu(w.hwnd()), 0, MF_BYPOSITION) & MF_GRAYED);
    // The same command as before now runs, which shows that the earlier one was held back and not
    // lost with its item.
    w.send(WM_COMMAND, item.id, 0);
    EXPECT_EQ(runs, 1);
    bar.deleteMenuItems();
}

// Code 0 means no key. Of two equal defaults the first registered keeps the key. In the second
// half T:first asks for 16467 by default, but the file gives that code to T:second, so T:first
// ends with 0 although it registered earlier.
TEST_F(KeyNames, DefaultsGoToTheFirstEntryAndTheUserBindingTakesTheKey) {
    Shortcut defaults;
    defaults.registerShortcut(L"T:a", 116, nullptr);
    defaults.registerShortcut(L"T:b", 116, nullptr);
    EXPECT_EQ(defaults.entries()[0].code, 116);
    EXPECT_EQ(defaults.entries()[1].code, 0);

    writeIni("[shortcut.0]\r\nname=T:second\r\ncode=16467\r\n");
    Shortcut user;
    user.registerShortcut(L"T:first", 16467, nullptr);
    user.registerShortcut(L"T:second", 0, nullptr);
    EXPECT_EQ(user.entries()[0].code, 0);
    EXPECT_EQ(user.entries()[1].code, 16467);
}

// Sections are read by counting up from 0. With 0 and 2 present the count ends at the missing 1,
// so T:two keeps its default 0 and never gets the 83 from the file.
TEST_F(KeyNames, ReadingStopsAtAGapOrABrokenSectionAndKeepsWhatWasRead) {
    writeIni("[shortcut.0]\r\nname=T:zero\r\ncode=116\r\n[shortcut.2]\r\nname=T:two\r\ncode=83\r\n");
    Shortcut gap;
    gap.registerShortcut(L"T:zero", 0, nullptr);
    gap.registerShortcut(L"T:two", 0, nullptr);
    EXPECT_EQ(gap.entries()[0].code, 116);
    EXPECT_EQ(gap.entries()[1].code, 0);

    // Section 1 has a name but no code; the binding from section 0 must survive that.
    writeIni("[shortcut.0]\r\nname=T:zero\r\ncode=116\r\n[shortcut.1]\r\nname=T:one\r\n");
    Shortcut broken;
    broken.registerShortcut(L"T:zero", 0, nullptr);
    EXPECT_EQ(broken.entries()[0].code, 116);
}

TEST_F(KeyNames, SaveWritesOnlyChangedBindingsAndTheNextStartReadsThem) {
    Shortcut table;
    table.registerShortcut(L"T:kept", 83, nullptr);
    table.registerShortcut(L"T:moved", 116, nullptr);
    table.entries()[1].code = Shortcut::kCtrl | 83;
    table.saveFile();
    // A second object plays the next start. It's given the same defaults, so the moved code can
    // only come from the saved file.
    Shortcut next;
    next.registerShortcut(L"T:kept", 83, nullptr);
    next.registerShortcut(L"T:moved", 116, nullptr);
    EXPECT_EQ(next.entries()[0].code, 83);
    EXPECT_EQ(next.entries()[1].code, Shortcut::kCtrl | 83);
}

TEST_F(KeyNames, CodeNamesAndMenuTexts) {
    MainWindow w;
    Shortcut& table = *System::Singleton<Shortcut>::instance();
    Shortcut names;
    EXPECT_EQ(names.getCodeName(Shortcut::kCtrl | Shortcut::kShift | 83), L"Ctrl+Shift+S");
    EXPECT_EQ(names.getCodeName(Shortcut::kCtrl | VK_OEM_8), L"");  // a key with no name
    Window::WindowMenuManager& bar = w->menu();
    bar.deleteMenuItems();
    table.loadKeyNames();  // the names were set after the table was built
    Window::MenuItem item = bar.topMenu(0).insertItem(L"保存", [] {});
    // The key name follows the label after a tab, which Windows uses to align the shortcut column.
    // A later label change must replace only the part before the tab.
    bar.topMenu(0).setShortcutText(item, Shortcut::kCtrl | 83);
    EXPECT_EQ(text(bar.topMenu(0).handle(), 0), L"保存\tCtrl+S");
    Window::WindowMenu::setItemLabel(item.menu, item.id, L"上書き保存");
    EXPECT_EQ(text(bar.topMenu(0).handle(), 0), L"上書き保存\tCtrl+S");
    bar.deleteMenuItems();
}

TEST_F(KeyNames, ModifiersFallBackToThePlainKeyExceptAlt) {
    MainWindow w;
    Shortcut& table = *System::Singleton<Shortcut>::instance();
    // The table is a singleton, so entries from elsewhere could answer F5 with a modifier; an
    // empty table leaves only the fallback to test.
    table.removeEntries([](const Shortcut::Entry&) { return true; });
    int runs = 0;
    table.registerShortcut(L"T:f5", VK_F5, [&runs] { ++runs; });
    BYTE keys[256] = {};
    auto press = [&](std::initializer_list<int> held) {
        std::fill(std::begin(keys), std::end(keys), 0);
        // The high bit of a key's byte marks it as held. The whole state is cleared again after
        // the call, so no modifier stays down for later tests.
        for (int key : held) keys[key] = 0x80;
        SetKeyboardState(keys);
        bool result = table.processShortcut(VK_F5);
        std::fill(std::begin(keys), std::end(keys), 0);
        SetKeyboardState(keys);
        return result;
    };
    EXPECT_TRUE(press({VK_CONTROL, VK_SHIFT}));
    EXPECT_FALSE(press({VK_MENU}));
    EXPECT_EQ(runs, 1);
    // The callback refers to the local runs, while the table outlives this test.
    table.removeEntries([](const Shortcut::Entry&) { return true; });
}

// The drag distance is the move minus the press: 53 - 13 and 57 - 17 give (40,40). F5 is key 116;
// the receiver is offered it first, then the drag is cancelled, and only then does the command
// run. The later button release adds nothing to the log.
TEST_F(KeyNames, AShortcutCancelsARunningDragBeforeItsCommand) {
    MainWindow w;
    Shortcut& table = *System::Singleton<Shortcut>::instance();
    std::vector<std::string> log;
    table.registerShortcut(L"T:command", VK_F5, [&log] { log.push_back("command"); });
    TestSupport::Recorder r(log, "R", {0, 0, 100, 100}, 101);
    w.sendAt(WM_LBUTTONDOWN, 13, 17, MK_LBUTTON);
    w.sendAt(WM_MOUSEMOVE, 53, 57, MK_LBUTTON);
    w.send(WM_KEYDOWN, VK_F5, 1);
    w.sendAt(WM_LBUTTONUP, 53, 57);
    // Enter and leave lines depend on hovering, not on the order under test.
    std::erase_if(log, [](const std::string& line) { return line.ends_with(":enter") || line.ends_with(":leave"); });
    EXPECT_EQ(log, (std::vector<std::string>{"R:down(13,17)", "R:drag(40,40)", "R:dragkey(116,0)", "R:cancel",
                                             "command"}));
    table.removeEntries([](const Shortcut::Entry&) { return true; });
}

}  // namespace
