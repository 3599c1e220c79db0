// The effect, movement and font popups read back item by item: submenus by menu path, the
// user's order, hidden entries, marks on the entry in use, and the switch menus' filters.
#include <algorithm>
#include <cwctype>
#include <map>
#include <optional>
#include <string>

#include "ObjectSettingFixture.h"
#include "effect/EffectDefine.h"
#include "effect/EffectService.h"
#include "media/FontManager.h"
#include "ui/tools/MenuBuilder.h"
#include "window/WindowMenu.h"

using namespace SettingTest;

namespace {

// Short names of the test effects in the read-back text.
std::wstring shortName(const std::wstring& text) {
    // The keys are the effects' registered names, so a test can write F2 where the real menu shows
    // the full name.
    static const std::map<std::wstring, std::wstring> names{
        {kSettingInput, L"IN"},       {kSettingOutput, L"OUT"},       {kSettingFilter, L"F1"},
        {kSettingFilter2, L"F2"},     {kSettingBothFilter, L"FB"},    {kSettingAudioFilter, L"FA"}};
    auto found = names.find(text);
    // Text that isn't in the map comes back unchanged, which is how submenu captions, movement
    // names and font names reach the expected strings.
    return found == names.end() ? text : found->second;
}

// The menu as text: items separated by spaces, a submenu as caption[...], "-" a separator, a
// trailing "*" a check mark and a leading "o" the radio-check look.
std::wstring describe(HMENU menu) {
    std::wstring text;
    // An empty menu gives an empty string, and so does an invalid handle, because GetMenuItemCount
    // then returns -1 and the loop never runs.
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        wchar_t buffer[256] = {};
        // The structure is built anew for every item because GetMenuItemInfoW overwrites cch with
        // the length of the text; reusing it would cut the next, longer caption short.
        MENUITEMINFOW info{sizeof info, MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING};
        info.dwTypeData = buffer;
        info.cch = 256;
        GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
        if (i) text += L' ';
        if (info.fType & MFT_SEPARATOR) {
            // A separator has no caption, mark or submenu to read, so it ends here. The space
            // before it is already written, which gives "oIN* - oOUT*".
            text += L'-';
            continue;
        }
        if (info.fType & MFT_RADIOCHECK) text += L'o';
        text += shortName(buffer);
        if (info.fState & MFS_CHECKED) text += L'*';
        // The caption and its marks come before the bracket, so a checked submenu reads
        // "oA*[oIN*]". The recursion handles any depth.
        if (info.hSubMenu) text += L"[" + describe(info.hSubMenu) + L"]";
    }
    return text;
}

// Runs the command of the item with that text, searched through the submenus.
bool choose(Window::PopupMenu& root, HMENU menu, const std::wstring& text) {
    // Depth first in menu order, and the first item with the text wins. The menu changes with each
    // level while root stays the popup that owns the commands, since runCommand is called on it
    // for items of nested submenus too.
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        // A submenu's own caption is never compared. It has no command to run, and GetMenuItemID
        // would return -1 for it.
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (choose(root, sub, text)) return true;
            continue;
        }
        wchar_t buffer[256] = {};
        GetMenuStringW(menu, UINT(i), buffer, 256, MF_BYPOSITION);
        // The text is compared in its short form, so callers pass the same names that describe()
        // prints. The result is that of runCommand, not merely that the item was found.
        if (shortName(buffer) == text) return root.runCommand(GetMenuItemID(menu, i));
    }
    return false;
}

// Works on its own copy, so the caller's name stays as it is. Characters without an upper case
// form are kept, so a name made only of those comes back equal to the input.
std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(towupper(c));
    return text;
}

// One row of a test's menu setup. The label is the submenu path with a backslash between levels,
// empty for the top level; a lower order comes first, and a hide of 1 removes the entry.
struct MenuSetting {
    const wchar_t* name;
    std::wstring label;
    int32_t order, hide;
};

// Every effect menu entry but the test effects hidden; the menu settings restored afterwards.
struct MenuBuilder : ::testing::Test {
    void SetUp() override {
        resetScene();
        // The optional ties the hiding to SetUp and TearDown: the entries are hidden once the
        // scene is reset and released before it is reset again.
        hidden_.emplace();
    }
    void TearDown() override {
        hidden_.reset();
        resetScene();
    }
    // Writes straight into the effect service's definitions and touches only the effects listed.
    // Others keep what an earlier call gave them, so a table of cases has to name every effect
    // whose state matters.
    static void set(const std::vector<MenuSetting>& settings) {
        for (const auto& s : settings) {
            auto& define = Effect::EffectService::current().findEffect(s.name);
            define.label = s.label;
            define.order = s.order;
            define.hide = s.hide;
        }
    }

    std::optional<HiddenMenuEntries> hidden_;
};

TEST_F(MenuBuilder, FilterMenuGroupsByPathInTheUsersOrder) {
    struct Case {
        const char* what;
        std::vector<MenuSetting> settings;
        std::wstring expected;
    };
    // In the first case FB has order 3, behind F2 with order 2, yet it joins submenu A that F1
    // opened at order 1: A[F1 FB] B[F2]. In the fourth, the two backslashes in a row enclose an
    // empty segment, which shows as a submenu without a caption between X and Y.
    const Case cases[] = {
        {"a submenu stands where its first entry would",
         {{kSettingFilter, L"A", 1, 0}, {kSettingFilter2, L"B", 2, 0}, {kSettingBothFilter, L"A", 3, 0}},
         L"A[F1 FB] B[F2]"},
        {"order decides, not registration",
         {{kSettingFilter, L"", 3, 0}, {kSettingFilter2, L"", 1, 0}, {kSettingBothFilter, L"", 2, 0}},
         L"F2 FB F1"},
        {"a deeper path joins its parent after the items there",
         {{kSettingFilter, L"A", 1, 0}, {kSettingFilter2, L"A\\B", 2, 0}, {kSettingBothFilter, L"A", 3, 0}},
         L"A[F1 B[F2] FB]"},
        {"an empty segment still makes a submenu",
         {{kSettingFilter, L"X\\\\Y", 1, 0}, {kSettingFilter2, L"", 2, 0}, {kSettingBothFilter, L"", 3, 0}},
         L"X[[Y[F1]]] F2 FB"},
        {"hidden entries are left out",
         {{kSettingFilter, L"A", 1, 1}, {kSettingFilter2, L"", 2, 0}, {kSettingBothFilter, L"A", 3, 1}},
         L"F2"},
        {"all hidden leaves the menu empty",
         {{kSettingFilter, L"", 1, 1}, {kSettingFilter2, L"", 2, 1}, {kSettingBothFilter, L"", 3, 1}},
         L""},
    };
    // The audio filter never suits a video object.
    set({{kSettingAudioFilter, L"", 0, 0}});
    // The audio filter is visible with order 0, so it would lead every menu below if the video
    // media argument did not keep it out.
    auto object = addObject(0, 0, 99, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(c.settings);
        // A new popup for each case, as the insert function adds to the menu it is given.
        Window::PopupMenu menu;
        Menu::insertFilterEffectMenu(menu, object, 201, Effect::kMediaVideo, nullptr);
        EXPECT_EQ(describe(menu.handle()), c.expected);
    }
}

TEST_F(MenuBuilder, InputInUseIsMarkedOnItsItemAndFirstLevelSubmenu) {
    auto object = addObject(0, 0, 99, {});
    const std::wstring output = shortName(object->effects[1]->name);
    struct Case {
        std::wstring label, expected;
    };
    // The label moves the same input one level deeper each time. With "A" the caption takes both
    // the radio look and the check mark of its item; with "A\B" neither caption takes them.
    const Case cases[] = {
        {L"", L"oIN*"},
        {L"A", L"oA*[oIN*]"},
        {L"A\\B", L"A[B[oIN*]]"},  // two levels down only the item carries the mark
    };
    for (const Case& c : cases) {
        set({{kSettingInput, c.label, 0, 0}});
        Window::PopupMenu menu;
        Menu::insertFilterEffectMenu(menu, object, Effect::kKindInput, Effect::kMediaVideo, nullptr);
        EXPECT_EQ(describe(menu.handle()), c.expected) << c.label;
    }
    // The add-filter menu marks nothing.
    set({{kSettingFilter, L"A", 0, 0}});
    Window::PopupMenu filters;
    // The input is still visible under "A\B" from the last case, but it does not appear in submenu
    // A, because the menu lists only the kind asked for.
    Menu::insertFilterEffectMenu(filters, object, 201, Effect::kMediaVideo, nullptr);
    EXPECT_EQ(describe(filters.handle()), L"A[F1]");
    (void)output;
}

TEST_F(MenuBuilder, SameLabelSwitchListsOnlyItsLabelAndReplacesTheFilter) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    // Effects 0 and 1 are the input and the output, so the first added filter is number 2. This
    // reference must not be used after the switch below, when that slot holds another effect.
    const auto& filter = *object->effects[2];
    struct Case {
        std::vector<MenuSetting> settings;
        std::wstring expected;
    };
    // Each entry has the radio look, but only the filter in use is checked. The last case shows
    // that a label with a path still gives a flat list, and that a hidden filter with the same
    // label stays out.
    const Case cases[] = {
        {{{kSettingFilter, L"L", 1, 0}, {kSettingFilter2, L"L", 2, 0}, {kSettingBothFilter, L"M", 3, 0}},
         L"oF1* oF2"},
        // An empty label lists every visible filter with an empty label, without submenus.
        {{{kSettingFilter, L"", 1, 0}, {kSettingFilter2, L"L", 2, 0}, {kSettingBothFilter, L"", 3, 0}},
         L"oF1* oFB"},
        {{{kSettingFilter, L"L\\M", 1, 0}, {kSettingFilter2, L"L\\M", 2, 1}, {kSettingBothFilter, L"L\\M", 3, 0}},
         L"oF1* oFB"},
    };
    for (const Case& c : cases) {
        set(c.settings);
        Window::PopupMenu menu;
        Menu::insertSameLabelEffectMenu(menu, object, filter);
        EXPECT_EQ(describe(menu.handle()), c.expected);
    }
    set({{kSettingFilter, L"L", 1, 0}, {kSettingFilter2, L"L", 2, 0}});
    Window::PopupMenu menu;
    Menu::insertSameLabelEffectMenu(menu, object, filter);
    ASSERT_TRUE(choose(menu, menu.handle(), L"F2"));
    // Still input, output and one filter: the chosen filter took the old one's place instead of
    // being appended.
    ASSERT_EQ(object->effects.size(), 3u);
    EXPECT_EQ(std::wstring(object->effects[2]->name), kSettingFilter2);
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(MenuBuilder, InputSwitchAppendsTheOutputsAfterASeparator) {
    auto object = addObject(0, 0, 99, {});
    const auto& input = *object->effects[0];
    const auto& output = *object->effects[1];
    const std::wstring out = shortName(output.name);
    // The definition is looked up by the name of the output the object really has, so the test
    // doesn't depend on which output the fixture gives it.
    Effect::EffectDefine& outputDefine = Effect::EffectService::current().findEffect(output.name);
    outputDefine.hide = 0;
    outputDefine.label = L"";
    set({{kSettingInput, L"", 0, 0}});
    {
        Window::PopupMenu menu;
        Menu::insertSwitchInputMenu(menu, object, input, &output);
        EXPECT_EQ(describe(menu.handle()), L"oIN* - o" + out + L"*");
    }
    {
        Window::PopupMenu menu;
        // Without an output there is neither a separator nor an output list, even though the
        // output's entry is visible at this point.
        Menu::insertSwitchInputMenu(menu, object, input, nullptr);
        EXPECT_EQ(describe(menu.handle()), L"oIN*");
    }
    // Everything hidden: the separator stays.
    set({{kSettingInput, L"", 0, 1}});
    outputDefine.hide = 1;
    Window::PopupMenu menu;
    Menu::insertSwitchInputMenu(menu, object, input, &output);
    EXPECT_EQ(describe(menu.handle()), L"-");
}

TEST_F(MenuBuilder, MovementAndFontMarksFollowTheCurrentOne) {
    auto object = addObject(0, 0, 99, {});
    auto& item = effectAt(*object, 0).x;
    Window::PopupMenu movements;
    const Effect::MovementDefine* chosen = nullptr;
    Menu::insertMovementMenu(movements, item, [&chosen](Effect::MovementDefine& define) { chosen = &define; });
    const std::wstring text = describe(movements.handle());
    const std::wstring linear = Effect::EffectService::current().findMovement(L"直線移動").getDisplayName();
    EXPECT_NE(text.find(L"o" + linear + L"*"), std::wstring::npos) << text;
    // Counts the marks of the whole menu, submenu captions included, so a second marked movement
    // anywhere fails the test.
    EXPECT_EQ(std::count(text.begin(), text.end(), L'*'), 1) << text;
    ASSERT_TRUE(choose(movements, movements.handle(), linear));
    ASSERT_TRUE(chosen);
    // The callback only records the definition it is handed. Choosing the marked entry must
    // therefore yield the very movement object the item already holds.
    EXPECT_EQ(chosen->movement.get(), item.movement);

    const auto fonts = Media::FontManager::Get().getFontMenuList();
    ASSERT_FALSE(fonts.empty());
    const Media::FontDefine* font = nullptr;
    // Needs a visible font whose name changes in upper case, otherwise both runs below would use
    // the same name. There is no break, so the last such font in the list is taken.
    for (auto* f : fonts)
        if (!f->hide && f->name != upper(f->name)) font = f;
    ASSERT_TRUE(font);
    // The mark needs an exact match: a font named "Arial" is marked for "Arial" but not for
    // "ARIAL".
    for (const std::wstring& current : {font->name, upper(font->name)}) {
        Window::PopupMenu menu;
        Menu::insertFontMenu(menu, [](Media::FontDefine&) {}, current);
        const std::wstring fontText = describe(menu.handle());
        EXPECT_EQ(fontText.find(font->name + L"*") != std::wstring::npos, current == font->name) << current;
    }
}

TEST_F(MenuBuilder, ObjectMenuCreatesTheChosenObjectAtTheLayerAndFrame) {
    set({{kSettingInput, L"新規\\映像", 0, 0}, {kSettingFilter, L"", 1, 0}});
    Window::PopupMenu media;
    // The arguments are layer 3 and frame 40, checked again below on the created object. The
    // filter is visible too, so its absence comes from the menu's own selection.
    Menu::insertObjectMenu(media, 3, 40, 200);  // media objects: the input, not the filter
    EXPECT_EQ(describe(media.handle()), L"新規[映像[IN]]");
    ASSERT_TRUE(choose(media, media.handle(), L"IN"));
    const auto& layer = scene().getLayerObjectList(3).objects;
    ASSERT_EQ(layer.size(), 1u);
    EXPECT_EQ(layer.front()->start, 40);
    EXPECT_EQ(std::wstring(layer.front()->effects.front()->name), kSettingInput);
    EXPECT_EQ(undoSteps(), 1u);
}

}  // namespace
