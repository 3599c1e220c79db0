// The menu order dialogs over a menu of test entries, driven by clicks and the row menu: OK
// renumbers in the shown order, the same-label moves and the grouping by label, the check boxes
// and the label drop-down.
#include <gtest/gtest.h>

#include "DialogsTestSupport.h"
#include "core/SettingService.h"
#include "ui/tools/dialogs/MenuDefineDialog.h"
#include "window/ToolTips.h"

namespace {

using namespace TestSupport;

constexpr const wchar_t* kCaption = L"テストメニューの設定";

class TestDefine : public Menu::MenuDefineBase {
public:
    TestDefine(const wchar_t* name, int32_t order, const wchar_t* label)
        : MenuDefineBase("TestMenu", name, order, label, true), name_(name) {}
    std::wstring getName() const override { return name_; }

private:
    std::wstring name_;
};

class TestMenuDialog : public Dialog::MenuDefineDialogBase {
public:
    explicit TestMenuDialog(std::vector<TestDefine*> defines)
        : MenuDefineDialogBase(kCaption), defines_(std::move(defines)) {}

protected:
    void loadDefineList() override { addRows(defines_, true); }

private:
    std::vector<TestDefine*> defines_;
};

// Row menu commands by their position among the menu's commands (separators skipped).
enum Command { kTop = 1, kEnd, kSameTop, kSameEnd, kGroup, kShowAll, kHideAll };

struct MenuDialog : ::testing::Test {
    MainWindow main{1600, 1000};  // room for the tall list dialogs centred on it
    Attended attended;
    struct Forget {  // each test starts from the entries' defaults, not from what the last one stored
        Forget() {
            auto& user = System::Singleton<Setting::SettingService>::instance()->userSetting();
            for (const char* name : {"a", "b", "c", "d", "e"}) user.removeSection(std::string("TestMenu.") + name);
        }
    } forget;
    // Orders out of step with the list: equal and gapped values.
    TestDefine a{L"a", 5, L"B"}, b{L"b", 5, L"A"}, c{L"c", 9, L"B"}, d{L"d", 20, L""}, e{L"e", 30, L"A"};
    std::vector<TestDefine*> all{&a, &b, &c, &d, &e};

    static void command(HWND list, int row, Command which) {
        click(cellCentre(list, row, 0), true);
        for (int i = 0; i < int(which); ++i) key(VK_DOWN);
        key(VK_RETURN);
    }
    std::wstring shown() const {
        std::vector<TestDefine*> sorted = all;
        std::sort(sorted.begin(), sorted.end(), [](auto* x, auto* y) { return x->order < y->order; });
        std::wstring names;
        for (auto* define : sorted) names += define->getName();
        return names;
    }
    template <class Drive>
    bool run(Drive drive) {
        TestMenuDialog dialog(all);
        return runDriven(L"#32770", kCaption, [&] { return dialog.exec(); }, [&](HWND window) {
            drive(FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr));
            click(centreOf(GetDlgItem(window, 6)));
        });
    }
};

TEST_F(MenuDialog, OkRenumbersConsecutivelyInTheShownOrder) {
    EXPECT_TRUE(run([](HWND) {}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(all[size_t(i)]->order, i) << i;
}

TEST_F(MenuDialog, GroupingByLabelKeepsTheOrderOfFirstAppearance) {
    EXPECT_TRUE(run([](HWND list) { command(list, 0, kGroup); }));
    EXPECT_EQ(shown(), L"acbed") << "B, B, A, A, then the unlabelled";
}

TEST_F(MenuDialog, SameLabelMovesGatherTheMatchingRows) {
    EXPECT_TRUE(run([](HWND list) { command(list, 3, kSameTop); }));  // the unlabelled row
    EXPECT_EQ(shown(), L"dabce");
    EXPECT_TRUE(run([](HWND list) { command(list, 1, kSameEnd); }));  // "a": label B
    EXPECT_EQ(shown(), L"dbeac");
}

TEST_F(MenuDialog, UncheckedRowsAreHiddenAndShowAllBringsThemBack) {
    EXPECT_TRUE(run([](HWND list) {
        RECT bounds{LVIR_BOUNDS};
        SendMessageW(list, LVM_GETITEMRECT, 1, LPARAM(&bounds));
        POINT box{bounds.left + 8, (bounds.top + bounds.bottom) / 2};
        ClientToScreen(list, &box);
        click(box);
    }));
    EXPECT_EQ(b.hide, 1);
    EXPECT_EQ(a.hide + c.hide + d.hide + e.hide, 0);
    EXPECT_TRUE(run([](HWND list) { command(list, 0, kShowAll); }));
    EXPECT_EQ(b.hide, 0);
    EXPECT_TRUE(run([](HWND list) { command(list, 0, kHideAll); }));
    EXPECT_EQ(a.hide + b.hide + c.hide + d.hide + e.hide, 5);
}

TEST_F(MenuDialog, TheLabelDropDownOffersEachLabelOnceAndARefusedLabelKeepsTheRow) {
    std::vector<std::wstring> offered;
    std::wstring tip;
    EXPECT_TRUE(run([&](HWND list) {
        click(cellCentre(list, 3, 1));
        HWND combo = FindWindowExW(list, nullptr, L"ComboBox", nullptr);
        int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[64] = {};
            SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            offered.push_back(text);
        }
        typeText(L"X\\Y");
        click(cellCentre(list, 0, 0));  // ends the edit
        click(cellCentre(list, 4, 1));
        SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        typeText(L"Z\\");
        click(cellCentre(list, 0, 0));  // refused: the edit stays
        tip = Window::ToolTips::text();
        HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        typeText(L"Z");
        click(cellCentre(list, 0, 0));
    }));
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"B", L"A"}));
    EXPECT_EQ(tip, L"フォーマットが正しくありません");
    EXPECT_EQ(d.label, L"X\\Y");
    EXPECT_EQ(e.label, L"Z");
}

}  // namespace
