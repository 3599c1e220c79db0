// The object setting window driven by mouse and key messages: section state, panels and rows,
// number drags and typed values, discrete rows, reordering, keys and the clipboard.
#include <algorithm>
#include <cstdio>

#include "ObjectSettingFixture.h"
#include "core/FileName.h"
#include "core/SettingValue.h"
#include "core/Text.h"
#include "core/WindowMouseService.h"
#include "ui/setting/items/EffectItemCheckControl.h"
#include "ui/setting/items/EffectItemGroupLabelControl.h"
#include "ui/setting/items/EffectItemIntegerControl.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/items/EffectItemSelectControl.h"
#include "ui/setting/panel/EffectSettingHeader.h"
#include "window/WindowMenu.h"

using namespace SettingTest;

namespace {

struct ObjectSetting : ::testing::Test {
    void SetUp() override {
        resetScene();
        window().settings = {};
        showWindow();
    }
    void TearDown() override {
        setKey(VK_CONTROL, false);
        resetScene();
    }

    static Component::EffectSetting& panel(size_t index) { return *window().panels.at(index); }
    template <class T>
    static T& row(size_t panelIndex, const wchar_t* itemName, size_t nth = 0) {
        return rowOf<T>(panelIndex, itemName, nth);
    }
    static void setKey(int key, bool down) {
        BYTE state[256];
        GetKeyboardState(state);
        state[key] = down ? 0x80 : 0;
        SetKeyboardState(state);
    }
    // A key while the panel holds the mouse: pressed on its header's free area.
    static void keyOnPanel(size_t index, UINT key, bool ctrl) {
        const Window::Rect& r = panel(index).header().visibleRect();
        POINT p{r.x + r.w / 2, r.y + r.h / 2};
        sendAt(WM_MOUSEMOVE, p.x, p.y);
        sendAt(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        setKey(VK_CONTROL, ctrl);
        send(WM_KEYDOWN, key);
        setKey(VK_CONTROL, false);
        sendAt(WM_LBUTTONUP, p.x, p.y);
    }
    // Runs an item of the window's context menu as a choice in the shown menu would.
    static bool chooseFromWindowMenu(const std::wstring& text) {
        Window::PopupMenu menu;
        window().buildContextMenu(menu);
        for (int i = 0; i < GetMenuItemCount(menu.handle()); ++i) {
            wchar_t buffer[64] = {};
            GetMenuStringW(menu.handle(), UINT(i), buffer, 64, MF_BYPOSITION);
            if (text == buffer) return menu.runCommand(GetMenuItemID(menu.handle(), i));
        }
        return false;
    }
    static std::vector<std::wstring> chainNames(const Edit::Object& object) {
        std::vector<std::wstring> names;
        for (const auto& e : object.effects) names.emplace_back(e->name);
        return names;
    }
};

TEST_F(ObjectSetting, SectionStateByViewMode) {
    struct Case {
        int32_t end;
        std::vector<int32_t> sections;
        int32_t mode, frame, count, section, point;
    } cases[] = {
        {99, {30, 60}, 2, 10, 3, 0, 0},  // first half of section 0
        {99, {30, 60}, 2, 20, 3, 0, 1},  // second half: the nearest point moves, the section stays
        {99, {30, 60}, 0, 20, 3, 1, 1},  // modes 0 and 1 name the nearest point
        {99, {30, 60}, 1, 70, 3, 2, 2},  // last section, length 39: 70 is not past 79
        {99, {30, 60}, 0, 95, 3, 3, 3},  // the end point
        {10, {}, 0, 6, 1, 1, 1},         // no midpoints: the length is end - start
        {10, {}, 2, 6, 1, 0, 1},
    };
    for (const Case& c : cases) {
        resetScene();
        auto object = addObject(0, 0, c.end, {}, c.sections);
        window().settings.sectionViewMode = c.mode;
        focus(object);
        window().updateSection(c.frame);
        EXPECT_EQ(window().sectionCount, c.count) << c.frame;
        EXPECT_EQ(window().sectionIndex, c.section) << c.mode << " " << c.frame;
        EXPECT_EQ(window().pointIndex, c.point) << c.mode << " " << c.frame;
    }
}

TEST_F(ObjectSetting, PanelsListRowsWithAndWithoutGroupLabels) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    auto rowNames = [](size_t index) {
        std::vector<std::wstring> names;
        for (const auto& control : panel(index).controls()) {
            Effect::EffectItem* item = control->getItem();
            names.push_back(item ? item->name : L"<" + std::wstring(control->effect()->name) + L">");
        }
        return names;
    };
    focus(object);
    ASSERT_EQ(window().panels.size(), 2u);  // the input and its output share one panel
    const std::wstring in = L"<" + std::wstring(kSettingInput) + L">";
    // The output's rows come first under its label, then the input's label and rows.
    const auto inputRows = rowNames(0);
    const std::vector<std::wstring> inputTail{in, L"X", L"反転", L"形状", L"詳細", L"Y", L"回数", L"対象レイヤー数"};
    EXPECT_NE(std::find(inputRows.begin(), inputRows.end(), in), inputRows.begin());  // the output's rows first
    ASSERT_GT(inputRows.size(), inputTail.size());
    EXPECT_TRUE(std::equal(inputTail.begin(), inputTail.end(), inputRows.end() - ptrdiff_t(inputTail.size())));
    // A filter panel has no label of its own; the empty group label only ends the group.
    EXPECT_EQ(rowNames(1), (std::vector<std::wstring>{L"X", L"反転", L"形状", L"詳細", L"Y", L"回数", L"対象レイヤー数"}));

    // A click on the group's label row folds the group; the fold is the item's own and survives a rebuild.
    window().scrollTo(100000);
    click(centre(row<Component::EffectItemGroupLabelControl>(1, L"詳細")));
    EXPECT_EQ(effectAt(*object, 2).detail.hide, 1);
    window().rebuild();
    EXPECT_EQ(rowNames(1), (std::vector<std::wstring>{L"X", L"反転", L"形状", L"詳細", L"回数", L"対象レイヤー数"}));

    window().settings.visibleSubGroupLabel = 0;
    window().rebuild();
    const auto plainInput = rowNames(0);
    EXPECT_EQ(std::count(plainInput.begin(), plainInput.end(), L"詳細"), 0);
    EXPECT_EQ(plainInput.back(), L"対象レイヤー数");
    // Every item, folded group or not.
    EXPECT_EQ(rowNames(1), (std::vector<std::wstring>{L"X", L"反転", L"形状", L"Y", L"回数", L"対象レイヤー数"}));

    // The fold button folds the whole effect: no rows, and the flag is saved with the project.
    click(centre(panel(1).header().foldButton()));
    EXPECT_TRUE(panel(1).controls().empty());
    EXPECT_EQ(object->effects[2]->displayHide, 1);
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"kelvra2-setting-fold.kvp2";
    ASSERT_TRUE(edit().saveProject(path, true));
    std::string text;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        fclose(file);
    }
    EXPECT_NE(text.find("display.hide=1"), std::string::npos);
    DeleteFileW(path.c_str());
}

TEST_F(ObjectSetting, NumberDragIsOneUndoStepOverTwinsWithTheSameMovement) {
    auto shown = addObject(0, 0, 99, {kSettingFilter});
    auto twin = addObject(1, 0, 99, {kSettingFilter});
    auto otherMove = addObject(2, 0, 99, {kSettingFilter});
    auto otherEffect = addObject(3, 0, 99, {kSettingFilter2});
    effectAt(*otherMove, 2).x.setMovement(movementNamed(L"瞬間移動"));
    select({shown, twin, otherMove, otherEffect});
    focus(shown);
    auto& number = row<Component::EffectItemNumberControl>(1, L"X");
    ASSERT_TRUE(number.slider(1).visible);  // mode 2 with two values: start and end
    POINT p = centre(number.slider(0).valueButton());
    drag(p, {{p.x + 20, p.y}, {p.x + 40, p.y}, {p.x + 60, p.y}, {p.x + 80, p.y}});
    const int32_t moved = effectAt(*shown, 2).x.values[0];
    EXPECT_GT(moved, 0);
    EXPECT_EQ(effectAt(*shown, 2).x.values[1], 0);  // slider 1 shows the section's start
    EXPECT_EQ(effectAt(*twin, 2).x.values[0], moved);
    EXPECT_EQ(effectAt(*otherMove, 2).x.values[0], 0);
    EXPECT_EQ(effectAt(*otherEffect, 2).x.values[0], 0);
    EXPECT_EQ(undoSteps(), 1u);
    undo().undo();
    EXPECT_EQ(effectAt(*shown, 2).x.values[0], 0);
    EXPECT_EQ(effectAt(*twin, 2).x.values[0], 0);
}

TEST_F(ObjectSetting, SlidersPerSectionViewMode) {
    struct Case {
        int32_t mode;
        std::vector<int32_t> sections;
        int32_t frame;
        bool two;
        int32_t first;  // the value index slider 1 shows
    } cases[] = {
        {2, {50}, 70, true, 1},       // three values, section 1: start and end
        {2, {}, 5, true, 0},
        {1, {50}, 80, false, 2},      // three values: one slider at the nearest point
        {1, {}, 80, true, 0},         // exactly two values: both
        {0, {20, 40}, 45, false, 2},
    };
    for (const Case& c : cases) {
        resetScene();
        auto object = addObject(0, 0, 99, {kSettingFilter}, c.sections);
        auto& x = effectAt(*object, 2).x;
        for (size_t i = 0; i < x.values.size(); ++i) x.values[i] = int32_t(10 * (i + 1));
        window().settings.sectionViewMode = c.mode;
        scene().cursorFrame = c.frame;
        focus(object);
        auto& number = row<Component::EffectItemNumberControl>(1, L"X");
        EXPECT_EQ(number.slider(1).visible, c.two) << c.mode << " " << c.frame;
        EXPECT_EQ(number.getSectionIndex(), c.first) << c.mode << " " << c.frame;
        EXPECT_EQ(number.slider(0).value, 10 * (c.first + 1)) << c.mode << " " << c.frame;
    }
    scene().cursorFrame = 0;
}

TEST_F(ObjectSetting, TypedValuesAcceptListedCharactersAndSkipResultsThatAreNotFinite) {
    auto shown = addObject(0, 0, 99, {kSettingFilter});
    focus(shown);
    auto& x = effectAt(*shown, 2).x;
    auto type = [&](const std::wstring& text) {
        auto& number = row<Component::EffectItemNumberControl>(1, L"X");
        click(centre(number.slider(0).valueButton()));
        EXPECT_TRUE(number.slider(0).edit().visible);
        for (wchar_t c : text) send(WM_CHAR, c);
        send(WM_KEYDOWN, VK_RETURN);
        return x.values[0];
    };
    EXPECT_EQ(type(L"10*2"), 200);   // the calculator; scale 10
    EXPECT_EQ(type(L"2,5"), 250);    // the comma is not taken
    EXPECT_EQ(type(L"1/0"), 10);     // "1" stays: the division gives no value
    EXPECT_EQ(type(L"999"), 1000);   // clamped to the maximum
    EXPECT_EQ(undoSteps(), 4u);      // one step per run of typing
}

TEST_F(ObjectSetting, DiscreteRowsCommitOnceToTwins) {
    auto shown = addObject(0, 0, 99, {kSettingFilter});
    auto twin = addObject(1, 0, 99, {kSettingFilter});
    auto other = addObject(2, 0, 99, {kSettingFilter2});
    select({shown, twin, other});
    focus(shown);
    panel(0).toggleFold();  // the filter's rows in sight
    click(centre(row<Component::EffectItemCheckControl>(1, L"反転")));
    EXPECT_EQ(effectAt(*shown, 2).flip.value, 1);
    EXPECT_EQ(effectAt(*twin, 2).flip.value, 1);
    EXPECT_EQ(effectAt(*other, 2).flip.value, 0);
    EXPECT_EQ(undoSteps(), 1u);

    auto& choice = row<Component::EffectItemSelectControl>(1, L"形状");
    Window::PopupMenu menu;
    choice.buildChoiceMenu(menu);
    UINT id = 0;
    for (int i = 0; i < GetMenuItemCount(menu.handle()); ++i) {
        wchar_t text[32] = {};
        GetMenuStringW(menu.handle(), UINT(i), text, 32, MF_BYPOSITION);
        if (std::wstring(text) == L"星") id = GetMenuItemID(menu.handle(), i);
    }
    ASSERT_TRUE(menu.runCommand(id));
    EXPECT_EQ(effectAt(*shown, 2).shape.value, 5);
    EXPECT_EQ(effectAt(*twin, 2).shape.value, 5);
    EXPECT_EQ(choice.button().text, L"星");
    EXPECT_EQ(undoSteps(), 2u);
    choice.choose(5);  // the same value: no step
    EXPECT_EQ(undoSteps(), 2u);
    choice.choose(4);  // no such choice: the smallest
    EXPECT_EQ(effectAt(*shown, 2).shape.value, 1);
    EXPECT_EQ(effectAt(*twin, 2).shape.value, 1);
    undo().undo();
    EXPECT_EQ(effectAt(*shown, 2).shape.value, 5);
    EXPECT_EQ(effectAt(*twin, 2).shape.value, 5);
}

TEST_F(ObjectSetting, IntegerAndLayerRangeRowsChangeOnlyTheShownObject) {
    auto shown = addObject(0, 0, 99, {kSettingFilter});
    auto twin = addObject(1, 0, 99, {kSettingFilter});
    select({shown, twin});
    focus(shown);
    // The layer range of the object's first effect: the one the object's layer range is.
    Component::EffectSetting::toggleFoldAll();
    panel(0).toggleFold();
    auto& range = row<Component::EffectItemLayerRangeControl>(0, L"対象レイヤー数");
    EXPECT_EQ(range.slider().zeroText, L"---");  // 0: every layer below
    click(centre(range.slider().valueButton()));
    for (wchar_t c : std::wstring(L"3")) send(WM_CHAR, c);
    send(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(effectAt(*shown, 0).range.value, 3);
    EXPECT_EQ(effectAt(*twin, 0).range.value, 0);
    EXPECT_EQ(undoSteps(), 1u);
    undo().undo();
    EXPECT_EQ(effectAt(*shown, 0).range.value, 0);
    undo().redo();
    panel(0).toggleFold();
    panel(1).toggleFold();

    auto& count = row<Component::EffectItemIntegerControl>(1, L"回数");
    POINT p = centre(count.slider().valueButton());
    drag(p, {{p.x + 20, p.y}, {p.x + 60, p.y}, {p.x + 120, p.y}});
    EXPECT_GT(effectAt(*shown, 2).count.value, 2);
    EXPECT_LE(effectAt(*shown, 2).count.value, 10);
    EXPECT_EQ(effectAt(*twin, 2).count.value, 2);
    EXPECT_EQ(undoSteps(), 2u);
}

TEST_F(ObjectSetting, DraggingAFilterPanelIsOneUndoStep) {
    auto object = addObject(0, 0, 99, {kSettingFilter, kSettingFilter2, kSettingBothFilter});
    focus(object);
    Component::EffectSetting::toggleFoldAll();  // header-only panels
    ASSERT_EQ(window().panels.size(), 4u);
    EXPECT_FALSE(panel(0).isMovable());
    EXPECT_TRUE(panel(1).isMovable());
    const auto before = chainNames(*object);
    const Window::Rect& h = panel(1).header().visibleRect();
    POINT p{h.x + h.w / 2, h.y + h.h / 2};
    const int32_t step = panel(1).fullRect().h;
    drag(p, {{p.x, p.y + step / 2}, {p.x, p.y + step + 6}, {p.x, p.y + 2 * step + 6}, {p.x, p.y + 3 * step}});
    EXPECT_EQ(chainNames(*object), (std::vector<std::wstring>{kSettingInput, before[1], kSettingFilter2,
                                                             kSettingBothFilter, kSettingFilter}));
    EXPECT_EQ(window().panels.back()->mainEffect()->name, std::wstring_view(kSettingFilter));
    EXPECT_EQ(undoSteps(), 1u);
    undo().undo();
    EXPECT_EQ(chainNames(*object), before);

    // A lone filter below the input cannot move.
    resetScene();
    auto lone = addObject(0, 0, 99, {kSettingFilter});
    focus(lone);
    EXPECT_FALSE(panel(1).isMovable());
}

TEST_F(ObjectSetting, KeysAndClipboardKeepTheFirstPanel) {
    auto object = addObject(0, 0, 99, {kSettingFilter, kSettingFilter2});
    focus(object);
    Component::EffectSetting::toggleFoldAll();  // every header in sight
    keyOnPanel(0, 'C', true);  // never copies the first panel
    EXPECT_TRUE(window().clipboard.empty());
    keyOnPanel(0, VK_DELETE, false);
    EXPECT_EQ(object->effects.size(), 4u);
    effectAt(*object, 3).x.values[0] = 77;
    keyOnPanel(2, 'C', true);
    ASSERT_EQ(window().clipboard.size(), 1u);
    EXPECT_NE(window().clipboard[0], object->effects[3]);  // a copy
    keyOnPanel(2, 'X', true);
    const std::wstring output = object->effects[1]->name;
    EXPECT_EQ(chainNames(*object), (std::vector<std::wstring>{kSettingInput, output, kSettingFilter}));
    // Pasting on the first panel puts the filter at the top of the filters.
    keyOnPanel(0, 'V', true);
    EXPECT_EQ(chainNames(*object), (std::vector<std::wstring>{kSettingInput, output, kSettingFilter2, kSettingFilter}));
    EXPECT_EQ(effectAt(*object, 2).x.values[0], 77);
    EXPECT_EQ(undoSteps(), 2u);
}

// Runs the entry of a panel's menu with that text, looking into its submenus.
void runPanelMenu(Component::EffectSetting& panel, const std::wstring& text) {
    Window::PopupMenu menu;
    panel.buildMenu(menu);
    for (const auto& [id, command] : menu.commands()) {
        wchar_t buffer[128] = {};
        GetMenuStringW(menu.handle(), id, buffer, 128, MF_BYCOMMAND);
        if (text == buffer) {
            menu.runCommand(id);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << System::toUtf8(text);
}

TEST_F(ObjectSetting, PanelMenuCutsAFilterWithTheFollowingOnesAsOneStep) {
    auto object = addObject(0, 0, 99, {kSettingFilter, kSettingFilter2, kSettingFilter});
    focus(object);
    const std::wstring output = object->effects[1]->name;
    runPanelMenu(panel(2), L"以降を切り取り");
    EXPECT_EQ(chainNames(*object), (std::vector<std::wstring>{kSettingInput, output, kSettingFilter}));
    ASSERT_EQ(window().clipboard.size(), 2u);
    EXPECT_EQ(std::wstring(window().clipboard[0]->name), kSettingFilter2);
    EXPECT_EQ(undoSteps(), 1u);
    undo().undo();
    EXPECT_EQ(chainNames(*object),
              (std::vector<std::wstring>{kSettingInput, output, kSettingFilter, kSettingFilter2, kSettingFilter}));
}

TEST_F(ObjectSetting, ResetToDefaultsResetsTheInputAndRestoresItsOutputInOneStep) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    const std::wstring standardOutput = object->effects[1]->name;
    object->addEffectByName(kSettingOutput);  // another output in its place
    ASSERT_EQ(std::wstring(object->effects[1]->name), kSettingOutput);
    focus(object);
    effectAt(*object, 0).x.values[0] = 120;
    effectAt(*object, 0).count.value = 7;
    effectAt(*object, 2).x.values[0] = 55;
    runPanelMenu(panel(0), L"設定を初期化");
    EXPECT_EQ(effectAt(*object, 0).x.values[0], 0);
    EXPECT_EQ(effectAt(*object, 0).count.value, 2);
    EXPECT_EQ(chainNames(*object), (std::vector<std::wstring>{kSettingInput, standardOutput, kSettingFilter}))
        << "the input's own output is back";
    EXPECT_EQ(effectAt(*object, 2).x.values[0], 55) << "the filter keeps its values";
    EXPECT_EQ(undoSteps(), 1u);
    undo().undo();
    EXPECT_EQ(effectAt(*object, 0).x.values[0], 120);
    EXPECT_EQ(chainNames(*object), (std::vector<std::wstring>{kSettingInput, kSettingOutput, kSettingFilter}));
}

TEST_F(ObjectSetting, HeaderChecksEnableAFilterAndLockTheInputWithItsOutput) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    focus(object);
    ASSERT_TRUE(panel(1).header().enableCheck());
    click(centre(*panel(1).header().enableCheck()));
    EXPECT_EQ(object->effects[2]->disable, 1);
    EXPECT_EQ(undoSteps(), 1u);
    ASSERT_TRUE(panel(0).header().lockCheck());
    click(centre(*panel(0).header().lockCheck()));
    EXPECT_EQ(object->effects[0]->displayLock, 1);
    EXPECT_EQ(object->effects[1]->displayLock, 1) << "the output follows its input's lock";
    EXPECT_EQ(object->effects[2]->displayLock, 0);
    EXPECT_EQ(undoSteps(), 2u);
    undo().undo();
    EXPECT_EQ(object->effects[0]->displayLock, 0);
    EXPECT_EQ(object->effects[1]->displayLock, 0);
    undo().undo();
    EXPECT_EQ(object->effects[2]->disable, 0);
}

TEST_F(ObjectSetting, PasteTakesSuitableMediaAndLiveValues) {
    auto source = addObject(0, 0, 99, {kSettingFilter, kSettingBothFilter});
    auto target = addObject(1, 0, 99, {kSettingFilter2});
    focus(source);
    panel(1).copyAfterEffect();  // the panels' own effects
    auto& clipboard = window().clipboard;
    ASSERT_EQ(clipboard.size(), 2u);
    clipboard.insert(clipboard.begin() + 1,
                     Effect::EffectService::current().findEffect(kSettingAudioFilter).createInstance());
    effectAt(*source, 2).x.values[0] = 55;  // changed after the copy
    focus(target);
    ASSERT_TRUE(chooseFromWindowMenu(L"貼り付け"));
    // Appended in clipboard order; the audio filter does not suit a video object.
    EXPECT_EQ(chainNames(*target), (std::vector<std::wstring>{kSettingInput, target->effects[1]->name, kSettingFilter2,
                                                             kSettingFilter, kSettingBothFilter}));
    EXPECT_EQ(effectAt(*target, 3).x.values[0], 55);
    EXPECT_NE(target->effects[3], source->effects[2]);
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(ObjectSetting, DefaultsOfANameOutsideTheFolderAreRefused) {
    auto object = addObject(0, 0, 99, {kSettingEscape});
    focus(object);
    const std::wstring outside = System::FileName::expanded(L"%Default%\\..\\設定テスト逃げ.effect");
    DeleteFileW(outside.c_str());
    panel(1).saveDefaultSetting();
    EXPECT_EQ(GetFileAttributesW(outside.c_str()), INVALID_FILE_ATTRIBUTES);
    panel(1).deleteDefaultSetting();  // refused as well, without a crash
    // A plain name is written and deleted.
    auto plain = addObject(1, 0, 99, {kSettingFilter});
    focus(plain);
    Effect::EffectDefine& define = Effect::EffectService::current().findEffect(kSettingFilter);
    effectAt(*plain, 2).x.values[0] = 12;
    panel(1).saveDefaultSetting();
    EXPECT_NE(GetFileAttributesW(define.getDefaultFilePath().c_str()), INVALID_FILE_ATTRIBUTES);
    panel(1).deleteDefaultSetting();
    EXPECT_EQ(GetFileAttributesW(define.getDefaultFilePath().c_str()), INVALID_FILE_ATTRIBUTES);
}

// The wheel over the panels scrolls the window through its bar, two rows (plus their gaps) a
// notch, and stops at either end.
TEST_F(ObjectSetting, TheWheelOverThePanelsScrollsTheWindow) {
    showWindow(480, 300);
    auto object = addObject(0, 0, 99, {kSettingFilter, kSettingFilter, kSettingFilter, kSettingFilter});
    focus(object);
    if (!panel(0).mainEffect()->displayHide) panel(0).toggleFold();  // the first filter's header in sight
    pump();
    ASSERT_GT(window().totalHeight, 300);
    const int32_t step = 2 * (Setting::settingItemHeight.get() + 2);
    // Over the free area of the first filter panel's header.
    const Window::Rect& r = panel(1).header().visibleRect();
    POINT p{r.x + r.w / 2, r.y + r.h / 2};
    ClientToScreen(mainWindow(), &p);
    auto wheel = [&](int notches) {
        send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(notches * WHEEL_DELTA))), MAKELPARAM(p.x, p.y));
        pump();
    };
    wheel(-1);
    EXPECT_EQ(window().scrollPosition, step);
    wheel(-1);
    EXPECT_EQ(window().scrollPosition, 2 * step);
    wheel(1);
    EXPECT_EQ(window().scrollPosition, step);
    for (int i = 0; i < 50; ++i) wheel(-1);
    const int32_t last = window().scrollPosition;
    EXPECT_GT(last, 2 * step);
    wheel(-1);
    EXPECT_EQ(window().scrollPosition, last) << "the end holds";
    for (int i = 0; i < 50; ++i) wheel(1);
    EXPECT_EQ(window().scrollPosition, 0);
}

}  // namespace
