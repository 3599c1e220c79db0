// The five menus of the running editor: their order, labels and default keys, keys taken from
// keyboard.ini, greyed items whose keys do nothing, and a rebuild that gives the same menus.
#include <algorithm>
#include <fstream>

#include "MenuFixture.h"
#include "core/Text.h"
#include "plugin/CommonPluginService.h"
#include "ui/tools/MainMenu.h"

namespace {

using namespace MenuTest;
using Labels = std::vector<std::wstring>;

TEST_F(Fixture, TopLevelsInTheirOrder) {
    // A separator is listed as "-", and a submenu as its own caption without its items.
    EXPECT_EQ(labels(top(0)), (Labels{L"プロジェクトを新規作成", L"プロジェクトを開く", L"プロジェクトを閉じる",
                                      L"最近使ったプロジェクト", L"バックアップしたプロジェクト", L"-",
                                      L"プロジェクトを保存", L"プロジェクトを別名で保存", L"-", L"ファイル出力", L"-",
                                      L"プロジェクトを保存して終了", L"終了"}));
    EXPECT_EQ(labels(top(1)),
              (Labels{L"移動", L"-", L"オブジェクトを切り取り", L"オブジェクトをコピー", L"オブジェクトを貼り付け",
                      L"オブジェクトを削除", L"オブジェクトを複製", L"オブジェクトを分割", L"-",
                      L"オブジェクトを左側に詰める", L"オブジェクトを切り取りして詰める", L"オブジェクトを切り出し",
                      L"オブジェクトの長さを変更", L"オブジェクト名を変更", L"オブジェクトの表示・非表示", L"-",
                      L"選択範囲を切り取り", L"選択範囲を切り取りして詰める", L"-",
                      L"クリップボードにイメージをコピー", L"クリップボードにイメージをコピー(背景透過)", L"-",
                      L"オブジェクトの中間点を追加", L"オブジェクトの中間点を削除", L"-", L"オブジェクトのグループ化",
                      L"オブジェクトのグループ解除", L"-", L"フレーム範囲選択", L"オブジェクト複数選択",
                      L"オブジェクト整列", L"-", L"現在のフレームのオブジェクトを選択", L"次のオブジェクトを選択",
                      L"前のオブジェクトを選択", L"-", L"メディア操作", L"-", L"元に戻す", L"やり直し", L"-",
                      L"キャッシュを破棄"}));
    Labels display = labels(top(2));
    // Guards the iterators below: the last 14 entries are compared, and one more is needed in
    // front of them for the tool windows. How many of those there are is left open, which is why
    // the menu is compared from its end.
    ASSERT_GE(display.size(), 15u);
    EXPECT_EQ(display.front(), L"レイヤー編集");  // the first tool window registered
    EXPECT_EQ(Labels(display.end() - 14, display.end()),
              (Labels{L"メディアエクスプローラー", L"-", L"プレビュー編集の拡大表示", L"レイヤー編集の拡大表示", L"-",
                      L"グリッド(BPM)の表示", L"グリッド(XY軸)の表示", L"グリッド(カメラ制御)の表示", L"音声波形の表示",
                      L"編集視点(カメラ制御)表示", L"クリッピングオブジェクトの視覚化", L"音量レベルメーターの表示", L"-",
                      L"プレビュー再生"}));
    EXPECT_EQ(labels(top(3)).size(), 16u);
    EXPECT_EQ(labels(top(3)).back(), L"プラグイン設定");
    EXPECT_EQ(labels(top(4)), (Labels{L"プラグイン情報", L"スクリプト情報", L"パッケージ情報", L"-",
                                      L"アプリケーションデータ", L"ウェブサイト", L"-", L"バージョン情報"}));
}

TEST_F(Fixture, DefaultKeysGoToTheFirstHolderAndNumPadKeysStayWithTheMediaItems) {
    // The low byte is the virtual-key code and the high byte holds the modifiers: 0x404E is Ctrl
    // (0x40) with N (0x4E), and 0x6053 is Ctrl+Shift (0x60) with S (0x53). A code of 0 means that
    // the command has no key, as with the two zoom commands, while 0x6B and 0x6D of the number pad
    // belong to the media items.
    const struct {
        const wchar_t* name;
        int32_t code;
    } cases[] = {
        {L"ファイル:プロジェクトを新規作成", 0x404E}, {L"ファイル:プロジェクトを別名で保存", 0x6053},
        {L"編集:次のフレームに移動", 0x27},         {L"編集:カスタムフレーム次移動A", 0x22},
        {L"編集:オブジェクトを切り取りして詰める", 0x6058}, {L"編集:現在のフレームを選択開始フレームにする", 0xDB},
        {L"編集:メディアを拡大", 0x6B},             {L"編集:メディアを縮小", 0x6D},
        {L"表示:ズームイン", 0},                    {L"表示:ズームアウト", 0},
        {L"表示:ズームイン(レイヤー)", 0xDE},        {L"表示:レイヤーの縦幅を小さく", 0x40DC},
        {L"表示:プレビュー再生・停止", 0x20},        {L"設定:ショートカットキーの設定", 0},
    };
    for (const auto& c : cases) {
        const Window::Shortcut::Entry* entry = shortcut(c.name);
        // Stops the test for a name that is not registered, since the next line reads through the
        // pointer.
        ASSERT_NE(entry, nullptr) << System::toUtf8(c.name);
        EXPECT_EQ(entry->code, c.code) << System::toUtf8(c.name);
    }
    EXPECT_EQ(shortcut(L"その他:バージョン情報"), nullptr);  // the Etc menu registers no keys
}

// The key names come from the built-in table and the shipped system.conf: every menu item with a
// key shows its name after a tab.
TEST_F(Fixture, MenuItemsShowTheNamesOfTheirKeys) {
    const struct {
        int menu;
        const wchar_t* text;
    } cases[] = {
        {0, L"プロジェクトを新規作成\tCtrl+N"},
        {0, L"プロジェクトを別名で保存\tCtrl+Shift+S"},
        {1, L"次のフレームに移動\t\u2192"},
        {1, L"カスタムフレーム次移動A\tPageDown"},
        {1, L"オブジェクトを削除\tDelete"},
        {1, L"オブジェクトの中間点を追加\tP"},
        {1, L"現在のフレームを選択開始フレームにする\t["},
        {1, L"現在のフレームのオブジェクトを選択\tTab"},
        {1, L"メディアを拡大\t+ (NumPad)"},
        {1, L"元に戻す\tCtrl+Z"},
        {2, L"ズームイン(レイヤー)\t^"},
        {2, L"レイヤーの縦幅を小さく\tCtrl+\\"},
        {2, L"プレビュー再生・停止\tSpace"},
    };
    std::vector<std::wstring> all[5];
    // Collects the items of a menu and of its submenus at any depth, without the captions of the
    // submenus, so that an item such as the one for the next frame is found as well. The lambda is
    // handed itself as a parameter because it cannot call itself by name, and the written return
    // type is needed for that recursion.
    auto collect = [](auto& self, HMENU menu, std::vector<std::wstring>& into) -> void {
        for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
            if (HMENU sub = GetSubMenu(menu, i))
                self(self, sub, into);
            else
                into.push_back(itemText(menu, i));
        }
    };
    for (int i = 0; i < 5; ++i) collect(collect, top(i), all[i]);
    for (const auto& c : cases)
        EXPECT_NE(std::find(all[c.menu].begin(), all[c.menu].end(), c.text), all[c.menu].end()) << System::toUtf8(c.text);
    // Every registered key has a name: no item of the bar ends in a bare tab.
    for (const auto& entry : System::Singleton<Window::Shortcut>::instance()->entries())
        if (entry.code) EXPECT_FALSE(System::Singleton<Window::Shortcut>::instance()->getCodeName(entry.code).empty())
            << System::toUtf8(entry.name);
}

TEST_F(Fixture, AGreyedItemsKeyDoesNothingAndAKeyFromKeyboardIniReplacesTheDefault) {
    // Two objects, because grouping needs more than one: with only the first selected the item is
    // grey and Ctrl+G must leave it ungrouped, and with both selected the same key groups them.
    auto a = place(0, 0, 9), b = place(1, 0, 9);
    edit().selectObject(a, true);
    EXPECT_TRUE(greyed(1, L"オブジェクトのグループ化"));
    press('G', {VK_CONTROL});
    EXPECT_FALSE(a->group);
    edit().selectObject(b, true);
    EXPECT_FALSE(greyed(1, L"オブジェクトのグループ化"));
    press('G', {VK_CONTROL});
    // Both must be in a group before they are compared, as two empty groups would be equal too.
    ASSERT_TRUE(a->group);
    EXPECT_EQ(a->group, b->group);

    // F9 for the next frame; the arrow key then belongs to nobody.
    auto& table = *System::Singleton<Window::Shortcut>::instance();
    // The stream is a temporary that is closed at the end of this statement, so the whole file is
    // on the disk before loadFile reads it. Code 120 is 0x78, the F9 key without modifiers.
    std::ofstream(System::toUtf8(Window::Shortcut::filePath()), std::ios::binary)
        << "[shortcut.0]\r\nname=" << System::toUtf8(L"編集:次のフレームに移動") << "\r\ncode=120\r\n";
    table.loadFile();
    auto* menu = System::Singleton<Menu::MainMenu>::instance();
    // The rebuild comes after the load, so that the menus are made from the table with the new
    // key.
    menu->rebuild();
    EXPECT_EQ(shortcut(L"編集:次のフレームに移動")->code, 120);
    press(VK_F9);
    // F9 moves the cursor from frame 0 to 1. The right arrow then leaves it at 1, which shows that
    // the default key was replaced and not kept beside the new one.
    EXPECT_EQ(scene().cursorFrame, 1);
    press(VK_RIGHT);
    EXPECT_EQ(scene().cursorFrame, 1);
    // With the file gone, loading again brings back the default 0x27, the right arrow, so that
    // later tests find the usual keys.
    DeleteFileW(Window::Shortcut::filePath().c_str());
    table.loadFile();
    menu->rebuild();
    EXPECT_EQ(shortcut(L"編集:次のフレームに移動")->code, 0x27);
}

TEST_F(Fixture, ARebuildGivesTheSameMenus) {
    std::wstring before;
    for (int i = 0; i < 5; ++i) before += dump(top(i));
    // The menus register their keys while they are built, so the number of entries is compared as
    // well: a rebuild that registered them a second time could still give menus that look the
    // same.
    size_t entries = System::Singleton<Window::Shortcut>::instance()->entries().size();
    System::Singleton<Menu::MainMenu>::instance()->rebuild();
    std::wstring after;
    for (int i = 0; i < 5; ++i) after += dump(top(i));
    EXPECT_EQ(System::toUtf8(after), System::toUtf8(before));
    EXPECT_EQ(System::Singleton<Window::Shortcut>::instance()->entries().size(), entries);
}

}  // namespace
