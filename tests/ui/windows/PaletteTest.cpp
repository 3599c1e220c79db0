// The palette panel of the colour window: edge cells, cell tooltips, clicks without a target,
// palettes created and renamed through their name dialog (answered by the unattended seam), with
// the overwrite question, read back from the palette files; the cell menu's items, and preset
// names moved between palettes.
#include <cstdio>
#include <string>

#include "WindowsFixture.h"
#include "core/FileName.h"
#include "core/LogCapture.h"
#include "core/Text.h"
#include "effect/Palette.h"
#include "media/RGB8.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/PaletteControl.h"
#include "window/DialogDriver.h"
#include "window/WindowMenu.h"
#include "window/WindowTitleControl.h"

using namespace WindowsTest;

namespace {

Component::EffectColorSettingComponent& colorWindow() {
    return *System::Singleton<Component::EffectColorSettingComponent>::instance();
}
Effect::PaletteManager& manager() { return Effect::EffectService::current().palettes(); }

std::string readFile(const std::wstring& path) {
    std::string bytes;
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        for (int c; (c = fgetc(f)) != EOF;) bytes += char(c);
        fclose(f);
    }
    return bytes;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Answers for the next dialogs ("name\tlabel" each, "|" between) and boxes ("1" OK, "2" Cancel).
void script(const wchar_t* texts, const char* answers) {
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", texts);
    _putenv_s("KELVRA2_MODAL_ANSWERS", answers);
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        sizeMainWindow(900, 700);
        resetScene();
        colorWindow().clearTarget();
        colorWindow().setVisible(true);
        pump();
        for (const wchar_t* stem : {L"ptest", L"grp.ptest", L"grp.Renamed", L"grp.renamed"})
            DeleteFileW(Effect::PaletteManager::palettePath(stem).c_str());
        manager().loadPalettes();
        colorWindow().palette().selectPalette(L"default");
    }
    void TearDown() override {
        script(L"", "");
        // The data folder is shared with the other test programs: the made palettes go again.
        for (const wchar_t* stem : {L"ptest", L"grp.ptest", L"grp.Renamed", L"grp.renamed"})
            DeleteFileW(Effect::PaletteManager::palettePath(stem).c_str());
        manager().loadPalettes();
        colorWindow().palette().selectPalette(L"default");
        colorWindow().setVisible(false);
    }
    Component::EffectColorPaletteControl& panel() { return colorWindow().palette(); }
};

TEST_F(PaletteTest, EdgesBelongToTheLastCellsAndClicksChangeOnlyTheWindowWithoutATarget) {
    const Window::Rect& r = panel().fullRect();
    ASSERT_GT(r.w, 16);
    EXPECT_EQ(panel().cellAt(r.w - 1, r.h - 1), 63);
    EXPECT_EQ(panel().cellAt(r.w, 0), 7);
    EXPECT_EQ(panel().cellAt(0, r.h + 3), 56);
    EXPECT_EQ(panel().cellAt(0, 0), 0);
    auto palette = panel().palette();
    ASSERT_TRUE(palette);
    click({r.x + r.w - 1, r.y + r.h - 1});
    const System::RGBA& c = palette->colors[63].color;
    EXPECT_EQ(Media::RGB8::fromFloat(colorWindow().color.r, colorWindow().color.g, colorWindow().color.b),
              Media::RGB8::fromFloat(c.r, c.g, c.b));
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(PaletteTest, TooltipsNameThePresetThePaletteAndTheBytes) {
    auto palette = panel().palette();
    ASSERT_TRUE(palette);
    const std::wstring named = panel().cellToolTip(0);  // the first entry of a row of the default palette is named
    EXPECT_EQ(named.rfind(L"プリセット名 : ", 0), 0u) << System::toUtf8(named);
    EXPECT_NE(named.find(L"\nパレット : default\nR : "), std::wstring::npos) << System::toUtf8(named);
    const std::wstring plain = panel().cellToolTip(1);
    EXPECT_EQ(plain.rfind(L"パレット : default\nR : ", 0), 0u) << System::toUtf8(plain);
    EXPECT_TRUE(panel().cellToolTip(64).empty());
}

TEST_F(PaletteTest, CreateAsksBeforeOverwritingAndRenameChangesOnlyTheCase) {
    // A new palette "grp.ptest": its file holds the shown colours without preset names.
    script(L"ptest\tgrp", "");
    panel().createPalette();
    const std::wstring path = Effect::PaletteManager::palettePath(L"grp.ptest");
    ASSERT_TRUE(exists(path));
    EXPECT_EQ(colorWindow().selectPalette, L"grp.ptest");
    EXPECT_EQ(readFile(path).find('|'), std::string::npos);  // no names

    // The same name again: the question; Cancel opens the dialog again, whose second answer is new.
    script(L"ptest\tgrp|ptest\t", "2");
    panel().createPalette();
    EXPECT_TRUE(exists(Effect::PaletteManager::palettePath(L"ptest")));
    EXPECT_EQ(colorWindow().selectPalette, L"ptest");

    // A rename that only changes the letter case moves the file without asking.
    panel().selectPalette(L"grp.ptest");
    script(L"Renamed\tgrp", "");
    panel().renamePalette();
    EXPECT_EQ(colorWindow().selectPalette, L"grp.Renamed");
    script(L"renamed\tgrp", "2");  // a Cancel would reopen the dialog: none is asked
    panel().renamePalette();
    EXPECT_EQ(colorWindow().selectPalette, L"grp.renamed");
    EXPECT_FALSE(exists(path));
}

TEST_F(PaletteTest, DeviceNamesNeverBecomePaletteFiles) {
    script(L"NUL\t|", "");
    panel().createPalette();  // refused, then the empty answer cancels
    EXPECT_NE(colorWindow().selectPalette, L"NUL");
}

// The palette of a stem as its file holds it now.
std::shared_ptr<Effect::Palette> reread(const wchar_t* stem) {
    manager().loadPalettes();
    Effect::PaletteDefine* define = manager().findPalette(stem);
    return define ? define->palette : nullptr;
}

// Runs the item of a cell's context menu by its label, as a click on it does; false when the
// item is greyed.
bool runCellItem(Component::EffectColorPaletteControl& panel, int32_t cell, const std::wstring& label) {
    Window::PopupMenu menu;
    panel.buildCellMenu(menu, cell);
    for (int i = 0, n = GetMenuItemCount(menu.handle()); i < n; ++i) {
        const UINT id = GetMenuItemID(menu.handle(), i);
        if (Window::WindowMenu::itemText(menu.handle(), id) != label) continue;
        if (GetMenuState(menu.handle(), id, MF_BYCOMMAND) & MF_GRAYED) return false;
        return menu.runCommand(id);
    }
    ADD_FAILURE() << "no item";
    return false;
}

// The menu of "パレットを切替": each palette under its label's submenu as a radio item, the shown
// one checked (its first-level submenu too); choosing one shows it and logs the change; creating
// and renaming follow.
TEST_F(PaletteTest, ThePaletteMenuSwitchesPalettesUnderTheirLabels) {
    script(L"ptest\tgrp", "");
    panel().createPalette();
    script(L"ptest\t", "");
    panel().createPalette();
    script(L"", "");
    ASSERT_EQ(colorWindow().selectPalette, L"ptest");
    struct Item {
        HMENU menu;
        UINT id;
    };
    auto textAt = [](HMENU menu, int position) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, UINT(position), text, 128, MF_BYPOSITION);
        return std::wstring(text);
    };
    auto find = [&](HMENU top, const std::wstring& submenu, const std::wstring& label) -> Item {
        HMENU menu = top;
        if (!submenu.empty()) {
            menu = nullptr;
            for (int i = 0, n = GetMenuItemCount(top); i < n; ++i)
                if (HMENU sub = GetSubMenu(top, i); sub && textAt(top, i) == submenu)
                    menu = sub;
            if (!menu) return {nullptr, 0};
        }
        for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
            if (!GetSubMenu(menu, i) && Window::WindowMenu::itemText(menu, GetMenuItemID(menu, i)) == label)
                return {menu, GetMenuItemID(menu, i)};
        return {nullptr, 0};
    };
    auto checkedRadio = [](HMENU menu, UINT item, bool byPosition) {
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        GetMenuItemInfoW(menu, item, byPosition, &info);
        return (info.fType & MFT_RADIOCHECK) && (info.fState & MFS_CHECKED);
    };
    auto submenuPosition = [&](HMENU top, const std::wstring& label) {
        for (int i = 0, n = GetMenuItemCount(top); i < n; ++i)
            if (GetSubMenu(top, i) && textAt(top, i) == label) return UINT(i);
        return UINT(-1);
    };
    LogCapture log;
    {
        Window::PopupMenu menu;
        panel().buildPaletteMenu(menu);
        const Item top = find(menu.handle(), L"", L"ptest"), grouped = find(menu.handle(), L"grp", L"ptest");
        ASSERT_TRUE(top.id && grouped.id);
        EXPECT_TRUE(checkedRadio(top.menu, top.id, false));
        EXPECT_FALSE(checkedRadio(grouped.menu, grouped.id, false));
        EXPECT_FALSE(checkedRadio(menu.handle(), submenuPosition(menu.handle(), L"grp"), true));
        EXPECT_TRUE(find(menu.handle(), L"", L"新しいパレットを作成").id);
        EXPECT_TRUE(find(menu.handle(), L"", L"パレット名を変更").id);
        menu.runCommand(grouped.id);
    }
    EXPECT_EQ(colorWindow().selectPalette, L"grp.ptest");
    EXPECT_EQ(panel().palette()->name, L"grp.ptest");
    EXPECT_TRUE(log.contains("change palette : grp.ptest"));
    Window::PopupMenu menu;
    panel().buildPaletteMenu(menu);
    const Item grouped = find(menu.handle(), L"grp", L"ptest");
    EXPECT_TRUE(checkedRadio(grouped.menu, grouped.id, false));
    EXPECT_TRUE(checkedRadio(menu.handle(), submenuPosition(menu.handle(), L"grp"), true)) << "its submenu too";
    EXPECT_FALSE(checkedRadio(find(menu.handle(), L"", L"ptest").menu, find(menu.handle(), L"", L"ptest").id, false));
}

TEST_F(PaletteTest, TheCellMenuRegistersCopiesPastesAndNamesIntoThePaletteFile) {
    script(L"ptest\t", "");
    panel().createPalette();  // a palette of the test's own, named entries cleared
    ASSERT_EQ(colorWindow().selectPalette, L"ptest");
    pump();
    const System::RGBA unusual{0.2f, 0.4f, 0.6f, 1.0f};
    colorWindow().setColor(unusual);
    EXPECT_FALSE(runCellItem(panel(), 12, L"プリセット名を解除"));  // greyed: the cell has no name
    EXPECT_TRUE(runCellItem(panel(), 11, L"現在の色を登録"));
    EXPECT_TRUE(runCellItem(panel(), 11, L"コピー"));
    EXPECT_TRUE(runCellItem(panel(), 10, L"貼り付け"));
    script(L"メニュー名\t", "");
    EXPECT_TRUE(runCellItem(panel(), 12, L"プリセット名を設定"));
    script(L"", "");
    auto saved = reread(L"ptest");
    ASSERT_TRUE(saved);
    const Media::RGB8 expected = Media::RGB8::fromFloat(unusual.r, unusual.g, unusual.b);
    for (size_t cell : {11u, 10u}) {
        const System::RGBA& c = saved->colors[cell].color;
        EXPECT_EQ(Media::RGB8::fromFloat(c.r, c.g, c.b), expected) << cell;
    }
    EXPECT_EQ(saved->colors[12].name, L"メニュー名");
    EXPECT_NE(manager().findPresetColor(L"メニュー名"), nullptr);
    // "プリセット名を解除" takes the name away again, in the file and from the preset colours.
    panel().selectPalette(L"ptest");
    EXPECT_TRUE(runCellItem(panel(), 12, L"プリセット名を解除"));
    saved = reread(L"ptest");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->colors[12].name, L"");
    EXPECT_EQ(manager().findPresetColor(L"メニュー名"), nullptr);
}

// By the mouse: "パレットを切替" opens the palette menu, whose choice shows that palette; a right
// click on a cell opens the cell's menu and keeps the cell lit while it is open, also when the
// pointer's leave notice comes meanwhile, and its choice acts on that cell; a right click beside
// the cells opens the window's own menu.
TEST_F(PaletteTest, ThePaletteButtonAndARightClickOnACellOpenTheirMenus) {
    script(L"ptest\t", "");
    panel().createPalette();
    script(L"", "");
    panel().selectPalette(L"default");
    pump();
    const Window::Rect& area = colorWindow().titleBar().buttonArea().visibleRect();
    const POINT paletteButton{area.x + area.h / 2, area.y + area.h / 2};  // the first button placed
    {
        // The menu lists "default" and "ptest" first, then the two commands: the second item.
        TestSupport::MenuAnswer answer(mainWindow(), -1);
        click(paletteButton);
        ASSERT_TRUE(answer.join()) << "no palette menu";
        EXPECT_EQ(answer.greyed(L"ptest"), 0);
        EXPECT_EQ(answer.greyed(L"新しいパレットを作成"), 0);
    }
    EXPECT_EQ(colorWindow().selectPalette, L"default") << "a cancelled menu changes nothing";

    const Window::Rect& r = panel().fullRect();
    POINT cell{-1, -1};
    for (int32_t y = 0; y < r.h && cell.x < 0; ++y)
        for (int32_t x = 0; x < r.w && cell.x < 0; ++x)
            if (panel().cellAt(x, y) == 12) cell = {r.x + x + 2, r.y + y + 2};
    ASSERT_GE(cell.x, 0);
    auto rightClick = [](POINT p) {
        sendAt(WM_MOUSEMOVE, p.x, p.y);
        sendAt(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
        sendAt(WM_RBUTTONUP, p.x, p.y);
        pump();
    };
    std::atomic<int32_t> litWhileOpen{-2};
    const System::RGBA unusual{0.2f, 0.4f, 0.6f, 1.0f};
    colorWindow().setColor(unusual);
    panel().selectPalette(L"ptest");
    pump();
    {
        // "現在の色を登録" is the first item. The pointer leaves the panel for the menu while it is
        // open: the cell stays lit all the same.
        TestSupport::MenuAnswer answer(mainWindow(), 1, [&] {
            SendMessageW(mainWindow(), WM_MOUSELEAVE, 0, 0);
            litWhileOpen = panel().hoverIndex();
        });
        rightClick(cell);
        ASSERT_TRUE(answer.join()) << "no cell menu";
        EXPECT_EQ(answer.greyed(L"プリセット名を解除"), 1) << "the cell has no name";
        EXPECT_EQ(answer.greyed(L"オプション"), -1) << "not the window's menu";
    }
    EXPECT_EQ(litWhileOpen.load(), 12);
    auto saved = reread(L"ptest");
    ASSERT_TRUE(saved);
    const System::RGBA& c = saved->colors[12].color;
    EXPECT_EQ(Media::RGB8::fromFloat(c.r, c.g, c.b), Media::RGB8::fromFloat(unusual.r, unusual.g, unusual.b));

    // Beside the cells (in the window but under no cell) the window's own menu opens.
    sendAt(WM_MOUSEMOVE, r.x + r.w / 2, r.y - 3);
    pump();
    TestSupport::MenuAnswer answer(mainWindow(), -1);
    rightClick({r.x + r.w / 2, r.y - 3});
    ASSERT_TRUE(answer.join()) << "no window menu";
    EXPECT_EQ(answer.greyed(L"オプション"), 0);
    EXPECT_EQ(answer.greyed(L"現在の色を登録"), -1);
}

TEST_F(PaletteTest, APresetNameCarriedElsewhereMovesAfterTheQuestion) {
    script(L"ptest\tgrp", "");
    panel().createPalette();
    script(L"ptest\t", "");
    panel().createPalette();
    panel().selectPalette(L"grp.ptest");
    script(L"移る名\t", "");
    panel().setPresetName(2);  // a new name: nothing asked
    panel().selectPalette(L"ptest");
    // Asked; Cancel opens the dialog again, whose empty answer gives up: nothing moves.
    script(L"移る名\t|", "2");
    panel().setPresetName(5);
    EXPECT_EQ(reread(L"grp.ptest")->colors[2].name, L"移る名");
    EXPECT_EQ(reread(L"ptest")->colors[5].name, L"");
    // Asked again, OK: the name leaves the other palette's entry, in both files.
    panel().selectPalette(L"ptest");
    script(L"移る名\t", "1");
    panel().setPresetName(5);
    script(L"", "");
    EXPECT_EQ(reread(L"grp.ptest")->colors[2].name, L"");
    EXPECT_EQ(reread(L"ptest")->colors[5].name, L"移る名");
}

}  // namespace
