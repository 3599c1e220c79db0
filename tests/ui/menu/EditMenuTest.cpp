// The Edit menu on a scene of the running editor: moves, target rule, ranges, focus, undo and
// redo, and the plug-ins' commands in their groups.
#include "MenuFixture.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "plugin/CommonPluginService.h"
#include "script/ScriptEffect.h"
#include "project/EditCommand.h"
#include "ui/setting/EffectTextSettingComponent.h"
#include "ui/tools/MainMenu.h"

namespace {

using namespace MenuTest;

TEST_F(Fixture, CursorMovesStopAtTheEndsAndCustomMovesReadFramesOrSeconds) {
    place(0, 0, 299);  // 30 fps: the scene ends at frame 299
    choose(1, L"前のフレームに移動");
    EXPECT_EQ(scene().cursorFrame, 0);
    choose(1, L"最後のフレームに移動");
    EXPECT_EQ(scene().cursorFrame, 299);
    choose(1, L"次のフレームに移動");
    EXPECT_EQ(scene().cursorFrame, 299);
    choose(1, L"選択開始フレームに移動");  // no range: the first frame
    EXPECT_EQ(scene().cursorFrame, 0);
    choose(1, L"選択終了フレームに移動");  // no range: the last frame
    EXPECT_EQ(scene().cursorFrame, 299);

    const struct {
        const wchar_t* text;
        int32_t moved;
    } cases[] = {{L"5f", 5}, {L"1", 30}, {L"2.5", 75}, {L"30", 299}, {L"1.5f", 0}, {L"3x", 0}, {L"f", 0}};
    for (const auto& c : cases) {
        edit().setCursorFrame(0);
        edit().settings().customMoveFrameB = c.text;
        choose(1, L"カスタムフレーム次移動B");
        EXPECT_EQ(scene().cursorFrame, c.moved) << System::toUtf8(c.text);
    }
    edit().settings().customMoveFrameB = L"1";
    edit().setCursorFrame(10);
    press(VK_PRIOR);  // custom move A back, "5f" by default
    EXPECT_EQ(scene().cursorFrame, 5);
}

TEST_F(Fixture, ObjectCommandsTargetTheSelectionElseAFocusOnALayer) {
    auto a = place(0, 0, 9), b = place(1, 0, 9);
    EXPECT_TRUE(greyed(1, L"オブジェクトを削除"));
    edit().setFocusObject(a);
    EXPECT_FALSE(greyed(1, L"オブジェクトを削除"));
    EXPECT_TRUE(greyed(1, L"オブジェクトを貼り付け"));

    // Show or hide: every target takes the opposite of the first one's state.
    b->effects[0]->disable = 1;
    edit().selectObject(a, true);
    edit().selectObject(b, true);
    choose(1, L"オブジェクトの表示・非表示");
    EXPECT_EQ(a->effects[0]->disable, 1);
    EXPECT_EQ(b->effects[0]->disable, 1);

    // Rename is offered for two objects but does nothing (no box is asked).
    EXPECT_FALSE(greyed(1, L"オブジェクト名を変更"));
    choose(1, L"オブジェクト名を変更");

    edit().clearSelection(true);
    press(VK_DELETE);  // the focus object goes
    EXPECT_EQ(a->layer, -1);
    EXPECT_TRUE(greyed(1, L"オブジェクトを削除"));  // a removed focus is no target
    press(VK_DELETE);
    EXPECT_EQ(b->layer, 1);
}

// "テキストを編集" is offered for one text object only (selected, else the focus); the menu item
// and its key Ctrl+E show the hidden text window on it, with its text taking the keys. Closed
// again, the window gives the keyboard back: the shortcut works once more.
TEST_F(Fixture, EditTextIsOfferedForOneTextObjectAndOpensTheTextWindow) {
    auto& window = *System::Singleton<Component::EffectTextSettingComponent>::instance();
    auto text = place(0, 0, 9, L"テキスト"), other = place(1, 0, 9, L"テキスト"), figure = place(2, 0, 9);
    const std::wstring label = L"テキストを編集";
    EXPECT_TRUE(greyed(1, label)) << "no object";
    edit().setFocusObject(figure);
    EXPECT_TRUE(greyed(1, label)) << "a figure has no text";
    edit().selectObject(text, true);
    edit().selectObject(other, true);
    EXPECT_TRUE(greyed(1, label)) << "two objects";
    edit().clearSelection(true);
    edit().setFocusObject(text);
    EXPECT_FALSE(greyed(1, label));

    for (bool byKey : {false, true}) {
        // Closed as its close button closes it.
        if (!window.isHidden()) System::Singleton<Window::WindowService>::instance()->showClient(window);
        pump();
        ASSERT_TRUE(window.isHidden());
        if (byKey) press('E', {VK_CONTROL});
        else choose(1, label);
        EXPECT_FALSE(window.isHidden()) << byKey;
        EXPECT_EQ(scene().focus, text) << byKey;
        EXPECT_TRUE(window.editor().target()) << byKey;
    }
    window.setVisible(false);
    pump();
}

TEST_F(Fixture, FrameRangeItemsFollowTheCursor) {
    place(0, 0, 99);
    const struct {
        const wchar_t* item;
        int32_t cursor, start, end;
    } cases[] = {
        {L"現在のフレームを選択開始フレームにする", 25, 25, 99},
        {L"現在のフレームを選択開始フレームにする", 15, 15, 20},
        {L"現在のフレームを選択終了フレームにする", 5, 0, 5},
        {L"現在のフレームを選択終了フレームにする", 15, 10, 15},
    };
    for (const auto& c : cases) {
        scene().frameRangeStart = 10, scene().frameRangeEnd = 20;
        edit().setCursorFrame(c.cursor);
        choose(1, c.item);
        EXPECT_EQ(scene().frameRangeStart, c.start) << c.cursor;
        EXPECT_EQ(scene().frameRangeEnd, c.end) << c.cursor;
    }
    EXPECT_FALSE(greyed(1, L"フレーム範囲選択を解除"));
    choose(1, L"フレーム範囲選択を解除");
    EXPECT_EQ(scene().frameRangeStart, -1);
    EXPECT_TRUE(greyed(1, L"フレーム範囲選択を解除"));
    EXPECT_TRUE(greyed(1, L"オブジェクトを切り出し"));
}

TEST_F(Fixture, TabCyclesTheObjectsUnderTheCursorAndTheSiblingsStepOnTheLayer) {
    auto a = place(0, 0, 20), b = place(2, 5, 30), c = place(5, 10, 40), d = place(2, 31, 50);
    int32_t& follow = edit().settings().moveFrameFollowFocusObject;  // the cursor would take the focus along
    const int32_t followed = follow;
    follow = 0;
    edit().setCursorFrame(15);
    std::vector<Edit::Object*> focused;
    for (int i = 0; i < 4; ++i) {
        press(VK_TAB);
        focused.push_back(scene().focus.get());
    }
    EXPECT_EQ(focused, (std::vector<Edit::Object*>{a.get(), b.get(), c.get(), a.get()}));
    edit().setFocusObject(b);
    press(VK_OEM_PERIOD);
    EXPECT_EQ(scene().focus, d);
    EXPECT_EQ(scene().cursorFrame, 31);
    press(VK_OEM_COMMA);
    EXPECT_EQ(scene().focus, b);
    EXPECT_EQ(scene().cursorFrame, 5);
    press(VK_OEM_COMMA);  // nothing before it
    EXPECT_EQ(scene().focus, b);
    follow = followed;
}

TEST_F(Fixture, UndoAndRedoMoveThePositionAndANewEditDropsTheUndoneStep) {
    auto a = place(0, 0, 9), b = place(1, 0, 9), c = place(2, 0, 9);
    for (const auto& object : {a, b, c}) {
        edit().clearSelection(false);
        edit().setFocusObject(object);
        press(VK_DELETE);
    }
    auto position = [] { return undo().history()->position; };
    EXPECT_TRUE(greyed(1, L"やり直し"));
    press('Z', {VK_CONTROL});
    EXPECT_EQ(position(), 1u);
    press('Z', {VK_CONTROL});
    EXPECT_EQ(position(), 2u);
    EXPECT_EQ(b->layer, 1);
    press('Z', {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(position(), 1u);
    EXPECT_EQ(b->layer, -1);
    const size_t steps = undo().history()->steps.size();
    edit().clearSelection(false);
    edit().setFocusObject(c);  // restored by the first undo
    choose(1, L"オブジェクトを削除");
    EXPECT_EQ(position(), 0u);
    EXPECT_EQ(undo().history()->steps.size(), steps);  // one undone step dropped, one new step
    EXPECT_TRUE(greyed(1, L"やり直し"));
}

TEST_F(Fixture, PluginEntriesAreGroupedAtTheirFirstBackslash) {
    EXPECT_EQ(find(top(1), L"プラグイン"), 0u);
    auto& plugins = *System::Singleton<Plugin::CommonPluginService>::instance();
    std::vector<std::wstring> ran;
    for (const wchar_t* name : {L"A", L"G\\x", L"B", L"H\\y", L"\\edge", L"tail\\"})
        plugins.registerEditMenu(name, [&ran, name] { ran.push_back(name); });
    System::Singleton<Menu::MainMenu>::instance()->rebuild();
    int position = -1;
    for (int i = 0, n = GetMenuItemCount(top(1)); i < n; ++i)
        if (itemText(top(1), i) == L"プラグイン") position = i;
    ASSERT_GE(position, 0);
    HMENU menu = GetSubMenu(top(1), position);
    EXPECT_EQ(labels(menu), (std::vector<std::wstring>{L"A", L"G", L"H", L"B", L"\\edge", L"tail\\"}));
    EXPECT_EQ(labels(GetSubMenu(menu, 1)), std::vector<std::wstring>{L"x"});
    EXPECT_EQ(labels(GetSubMenu(menu, 2)), std::vector<std::wstring>{L"y"});
    EXPECT_NE(shortcut(L"編集:H\\y"), nullptr);
    SendMessageW(hwnd(), WM_COMMAND, GetMenuItemID(GetSubMenu(menu, 2), 0), 0);
    EXPECT_EQ(ran, std::vector<std::wstring>{L"H\\y"});
    EXPECT_THROW(plugins.editMenuCallback(6), std::exception);
    // A fresh service without entries for the other tests.
    System::Singleton<Plugin::CommonPluginService>::release();
    System::Singleton<Plugin::CommonPluginService>::acquire();
    System::Singleton<Menu::MainMenu>::instance()->rebuild();
}

}  // namespace

namespace {

// Clearing the cache reads the script files again: a script's text returns to its file's.
TEST_F(Fixture, ClearingTheCacheReadsTheScriptFilesAgain) {
    auto& define = System::Singleton<Effect::EffectService>::instance()->findEffect(L"ゆらゆら");
    auto* script = dynamic_cast<Effect::ScriptEffect*>(define.templateEffect.get());
    ASSERT_NE(script, nullptr);
    const std::string text = script->script()->text;
    ASSERT_FALSE(text.empty());
    script->setScriptText({L"ゆらゆら", "-- stale\n"});
    choose(1, L"キャッシュを破棄");
    EXPECT_EQ(script->script()->text, text);
}

}  // namespace
