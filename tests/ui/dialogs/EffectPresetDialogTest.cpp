// The create-preset dialog driven by clicks and keys: switching the scope refills the rows and
// keeps the checks, which edit the caller's targets; an empty name is refused in place.
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "project/EffectPresetDialog.h"
#include "window/ToolTips.h"

namespace {

using namespace TestSupport;

// Drives one create-preset dialog through a real window, from a cleared check and three scope
// changes to a refused and then an accepted OK. The rows come from dialog.targets, and the checks
// are expected back in the same structure after show returns. The steps build on each other, so
// their order matters. The caption ends in the effect name given to the dialog, and runDriven is
// given it to find the window.
constexpr const wchar_t* kCaption = L"プリセットを作成 - ぼかし";

// The state image index sits in bits 12 to 15, where 1 is an empty box and 2 a checked one: 0x2000
// >> 12 is 2.
bool rowChecked(HWND list, int row) {
    return (SendMessageW(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void clickCheckBox(HWND list, int row) {
    // The left member tells the message which rectangle is wanted and is overwritten by the
    // answer.
    RECT bounds{LVIR_BOUNDS};
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), LPARAM(&bounds));
    POINT box{bounds.left + 8, (bounds.top + bounds.bottom) / 2};
    ClientToScreen(list, &box);
    click(box);
}

void chooseScope(HWND dialog, WORD direction) {
    HWND scope = nullptr;
    // The low two style bits hold the combo box type, so an editable combo box is passed over.
    for (HWND c : children(dialog, L"ComboBox"))
        if ((GetWindowLongW(c, GWL_STYLE) & 3) == CBS_DROPDOWNLIST) scope = c;
    click(centreOf(scope));
    key(direction);
    key(VK_RETURN);
}

TEST(EffectPresetDialog, SwitchingTheScopeRefillsTheRowsKeepingTheirChecks) {
    MainWindow main{1600, 1000};  // room for the tall list dialogs centred on it
    Attended attended;
    Dialog::EffectPresetDialog dialog(L"ぼかし");
    dialog.name = L"";
    dialog.targets.targets = {{L"ぼかし", true, {{L"範囲", true}, {L"強さ", true}}},
                              {L"発光", false, {{L"拡散", true}}},
                              {L"空", false, {}}};
    std::vector<std::wstring> self, all, back;
    bool clearedKept = false;
    std::wstring tip;
    bool confirmed = runDriven(L"#32770", kCaption, [&] { return dialog.show(); }, [&](HWND window) {
        HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
        self = listRows(list);
        // Clears 強さ while only the first effect is listed; the refills below must not check it
        // again.
        clickCheckBox(list, 1);
        chooseScope(window, VK_DOWN);
        all = listRows(list);
        chooseScope(window, VK_UP);
        chooseScope(window, VK_DOWN);
        clearedKept = !rowChecked(list, 1) && rowChecked(list, 0) && rowChecked(list, 2);
        // The name is still empty, so this OK is refused and the window stays open for the second
        // try.
        click(centreOf(GetDlgItem(window, 6)));
        tip = Window::ToolTips::text();
        click(centreOf(FindWindowExW(window, nullptr, L"Edit", nullptr)));
        typeText(L"強め");
        click(centreOf(GetDlgItem(window, 6)));
    });
    EXPECT_EQ(self, (std::vector<std::wstring>{L"範囲", L"強さ"}));
    EXPECT_EQ(all, (std::vector<std::wstring>{L"範囲", L"強さ", L"拡散"})) << "an effect without items adds no rows";
    EXPECT_TRUE(clearedKept);
    EXPECT_EQ(tip, L"必須項目です");
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.name, L"強め");
    EXPECT_TRUE(dialog.all);
    EXPECT_FALSE(dialog.targets.targets[0].items[1].include);
    EXPECT_TRUE(dialog.targets.targets[1].items[0].include);
}

}  // namespace
