// The rows of colours, toggle buttons, strings, texts, push buttons, scenes, files, media,
// figures and masks, and the header buttons of the panels, driven by mouse and key messages in
// the object setting window; the selected panel's frame read back from the screen.
#include <algorithm>
#include <cstdlib>

#include "ObjectSettingFixture.h"
#include "common/PointerMove.h"
#include "core/FileName.h"
#include "effect/SettingPanelHooks.h"
#include "project/EditCommand.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/items/EffectItemButtonControl.h"
#include "ui/setting/items/EffectItemCheckControl.h"
#include "ui/setting/items/EffectItemColorControl.h"
#include "ui/setting/items/EffectItemComboFileControl.h"
#include "ui/setting/items/EffectItemFileControl.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/items/EffectItemSelectControl.h"
#include "window/ListBox.h"
#include "ui/setting/items/EffectItemStringControl.h"
#include "ui/setting/panel/EffectSettingHeader.h"
#include "ui/setting/panel/SettingHeader.h"
#include "window/Shortcut.h"
#include "window/ControlTestSupport.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

using namespace SettingTest;

namespace {

// Scenes 2 ("二番") and 3 (no name) beside the root while it lives.
struct ExtraScenes {
    ExtraScenes() {
        auto named = std::make_shared<Edit::Scene>(2, 2);
        named->name = L"二番";
        edit().project.scenes[2] = named;
        edit().project.scenes[3] = std::make_shared<Edit::Scene>(3, 3);
    }
    ~ExtraScenes() {
        edit().project.scenes.erase(3);
        edit().project.scenes.erase(2);
    }
};

struct ItemRow : ::testing::Test {
    void SetUp() override {
        resetScene();
        window().settings = {};
        showWindow(480, 900);
    }
    void TearDown() override {
        setKey(VK_CONTROL, false);
        setKey(VK_SHIFT, false);
        resetScene();
    }

    static Component::EffectSetting& panel(size_t index) { return *window().panels.at(index); }
    // An object of three filters in a window too short for its rows (the first panel folded), so
    // the wheel scrolls it.
    static std::shared_ptr<Edit::Object> showScrollingRows() {
        showWindow(480, 300);
        auto object = addObject(0, 0, 99, {kSettingFilter, kSettingFilter, kSettingFilter});
        focus(object);
        if (!panel(0).mainEffect()->displayHide) panel(0).toggleFold();
        pump();
        EXPECT_GT(window().totalHeight, 300);
        return object;
    }
    template <class T>
    static T& row(size_t panelIndex, const wchar_t* itemName) {
        return rowOf<T>(panelIndex, itemName);
    }
    static RowTestEffect& rows(const Edit::Object& object) { return static_cast<RowTestEffect&>(*object.effects[2]); }
    static void setKey(int key, bool down) {
        BYTE state[256];
        GetKeyboardState(state);
        state[key] = down ? 0x80 : 0;
        SetKeyboardState(state);
    }
    static void type(const std::wstring& text) {
        for (wchar_t c : text) send(WM_CHAR, c);
    }
    // The shown object with the rows effect, its rows in sight (the first panel folded).
    static std::shared_ptr<Edit::Object> showRows(int32_t layer = 0) {
        auto object = addObject(layer, 0, 99, {kSettingRows});
        focus(object);
        if (!panel(0).mainEffect()->displayHide) panel(0).toggleFold();
        return object;
    }
};

TEST_F(ItemRow, HexTypingIsOneStepOnTheObjectAndItsTwins) {
    auto twin = addObject(1, 0, 99, {kSettingRows});
    auto other = addObject(2, 0, 99, {kSettingFilter});
    auto shown = showRows();
    select({shown, twin, other});
    focus(shown);
    auto& color = row<Component::EffectItemColorControl>(1, L"色");
    EXPECT_EQ(color.hexInput().value, L"102030");
    EXPECT_EQ(color.infoText(), L"16,32,48");
    auto typeHex = [&](Component::EffectItemColorControl& control, const std::wstring& text) {
        click(centre(control.hexInput()));
        EXPECT_TRUE(control.hexInput().edit().visible);
        send(WM_KEYDOWN, VK_DELETE);  // the whole text is selected when the edit opens
        type(text);
        send(WM_KEYDOWN, VK_RETURN);
    };
    typeHex(color, L"ff8000");
    for (const auto& object : {shown, twin}) {
        const auto& c = rows(*object).color;
        EXPECT_EQ(std::vector<int>({c.red, c.green, c.blue}), std::vector<int>({255, 128, 0}));
    }
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(row<Component::EffectItemColorControl>(1, L"色").infoText(), L"255,128,0");
    undo().undo();
    EXPECT_EQ(rows(*shown).color.red, 0x10);
    EXPECT_EQ(rows(*twin).color.red, 0x10);
    undo().redo();

    // Letters past f pass the input's pattern but are no colour; emptying an ordinary colour
    // changes nothing either.
    typeHex(row<Component::EffectItemColorControl>(1, L"色"), L"zzzzzz");
    typeHex(row<Component::EffectItemColorControl>(1, L"色"), L"");
    EXPECT_EQ(rows(*shown).color.red, 255);
    EXPECT_EQ(rows(*shown).color.none, 0);

    // Emptying an optional colour leaves it unset on every selected object.
    auto& optional = row<Component::EffectItemColorControl>(1, L"縁色");
    typeHex(optional, L"");
    EXPECT_EQ(rows(*shown).optional.none, 1);
    EXPECT_EQ(rows(*twin).optional.none, 1);
    auto& reloaded = row<Component::EffectItemColorControl>(1, L"縁色");
    EXPECT_EQ(reloaded.hexInput().value, L"");
    EXPECT_EQ(reloaded.hexInput().placeholder, L"未指定");
    EXPECT_EQ(reloaded.infoText(), L"");
}

TEST_F(ItemRow, ColourIconOpensTheColourWindowOnThatItemAndStaysLitMeanwhile) {
    using Component::EffectColorSettingComponent;
    System::Singleton<EffectColorSettingComponent>::acquire();
    auto& colorWindow = *System::Singleton<EffectColorSettingComponent>::instance();
    colorWindow.setVisible(false);
    auto twin = addObject(1, 0, 99, {kSettingRows});
    auto shown = showRows();
    select({shown, twin});
    focus(shown);
    auto icon = [](Component::EffectItemColorControl& row) {
        const Window::Rect& r = row.label().iconPart().rect;
        return POINT{r.x + r.w / 2, r.y + r.h / 2};
    };
    click(icon(row<Component::EffectItemColorControl>(1, L"縁色")));
    EXPECT_FALSE(colorWindow.isHidden());
    EXPECT_EQ(colorWindow.target.item, &rows(*shown).optional);
    EXPECT_EQ(colorWindow.target.sameEffects.size(), 1u) << "the twin's effect is edited too";
    window().paint();
    EXPECT_TRUE(row<Component::EffectItemColorControl>(1, L"縁色").label().iconActive);
    EXPECT_FALSE(row<Component::EffectItemColorControl>(1, L"色").label().iconActive);
    click(icon(row<Component::EffectItemColorControl>(1, L"色")));
    EXPECT_EQ(colorWindow.target.item, &rows(*shown).color);
    window().paint();
    EXPECT_TRUE(row<Component::EffectItemColorControl>(1, L"色").label().iconActive);
    EXPECT_FALSE(row<Component::EffectItemColorControl>(1, L"縁色").label().iconActive);
    colorWindow.setVisible(false);
    window().paint();
    EXPECT_FALSE(row<Component::EffectItemColorControl>(1, L"色").label().iconActive);
    System::Singleton<EffectColorSettingComponent>::release();
    showWindow(480, 900);
}

TEST_F(ItemRow, SwatchOutlineGreyFollowsTheLuma) {
    struct Case {
        uint8_t r, g, b;
        float grey;
    } const cases[] = {
        {0, 0, 0, 0.66f},        // dark: lifted by 0.66
        {255, 255, 255, 0.34f},  // light: lowered by 0.66
        {128, 128, 128, 0.2f},   // 0.502 - 0.66, kept at 0.2
        {255, 0, 0, 0.8f},       // 0.299 + 0.66, kept at 0.8
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Component::EffectItemColorControl::outlineGrey(c.r, c.g, c.b), c.grey, 1e-3f) << int(c.r);
}

TEST_F(ItemRow, ScreenPickUnsetsAnOptionalColourThenTakesThePixel) {
    // A patch of known colour on the screen, away from the main window.
    const int size = 40, x = GetSystemMetrics(SM_CXSCREEN) - 3 * size, y = 2 * size;
    HBRUSH fill = CreateSolidBrush(RGB(10, 200, 30));
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = fill;
    wc.lpszClassName = L"KelvraPickPatch";
    RegisterClassW(&wc);
    HWND patch = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, x, y,
                                 size, size, nullptr, nullptr, wc.hInstance, nullptr);
    UpdateWindow(patch);
    pump();

    auto shown = showRows();
    rows(*shown).optional.red = 1;
    auto& optional = row<Component::EffectItemColorControl>(1, L"縁色");
    click(centre(optional.pickButton()));
    EXPECT_TRUE(optional.picking());
    EXPECT_EQ(rows(*shown).optional.none, 1);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(optional.infoText(), L"マウスクリックで色を取得");

    // The click lands outside the row; the colour comes from the screen under the cursor.
    SetCursorPos(x + size / 2, y + size / 2);
    pump();
    sendAt(WM_MOUSEMOVE, 5, 5);
    sendAt(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    sendAt(WM_LBUTTONUP, 5, 5);
    const auto& c = rows(*shown).optional;
    EXPECT_EQ(std::vector<int>({c.red, c.green, c.blue, c.none}), std::vector<int>({10, 200, 30, 0}));
    EXPECT_EQ(undoSteps(), 2u);
    EXPECT_FALSE(row<Component::EffectItemColorControl>(1, L"縁色").picking());

    // A pick that ends on the row itself sets nothing.
    auto& again = row<Component::EffectItemColorControl>(1, L"色");
    const int before = rows(*shown).color.red;
    click(centre(again.pickButton()));
    click(centre(again.swatch()));
    EXPECT_EQ(rows(*shown).color.red, before);
    DestroyWindow(patch);
    DeleteObject(fill);
}

TEST_F(ItemRow, ToggleButtonsShareARowOneMarginApart) {
    auto twin = addObject(1, 0, 99, {kSettingRows});
    auto shown = showRows();
    select({shown, twin});
    focus(shown);
    auto& left = row<Component::EffectItemCheckButtonControl>(1, L"左");
    auto& right = row<Component::EffectItemCheckButtonControl>(1, L"右");
    const Window::Rect& a = left.box().visibleRect();
    const Window::Rect& b = right.box().visibleRect();
    EXPECT_EQ(a.y, b.y);
    EXPECT_GT(b.x, a.x + a.w);
    EXPECT_LE(b.x - (a.x + a.w), 8);
    click(centre(right.box()));
    EXPECT_EQ(rows(*shown).right.value, 1);
    EXPECT_EQ(rows(*twin).right.value, 1);
    EXPECT_EQ(rows(*shown).left.value, 0);
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(ItemRow, StringAndTextRowsCommitEachChangeOnTheShownObjectOnly) {
    auto twin = addObject(1, 0, 99, {kSettingRows});
    auto shown = showRows();
    select({shown, twin});
    focus(shown);
    auto& label = row<Component::EffectItemStringControl>(1, L"名札");
    EXPECT_EQ(label.edit().text, L"ab");
    click(centre(label.edit()));
    send(WM_KEYDOWN, VK_END);
    type(L"x\ry");  // the line break is not taken
    EXPECT_EQ(rows(*shown).label.text, L"abxy");
    EXPECT_EQ(rows(*twin).label.text, L"ab");
    EXPECT_EQ(undoSteps(), 2u);

    // Ctrl+Z in the text row undoes only its own steps, and is consumed either way.
    auto* shortcut = System::Singleton<Window::Shortcut>::instance();
    shortcut->registerShortcut(L"テスト:元に戻す", 0x405A, [] {});
    shortcut->registerShortcut(L"テスト:やり直す", 0x605A, [] {});
    auto& text = row<Component::EffectItemTextControl>(1, L"本文");
    click(centre(text.edit()));
    send(WM_KEYDOWN, VK_END);
    setKey(VK_CONTROL, true);
    send(WM_KEYDOWN, 'Z');  // the newest step is the string row's: nothing
    setKey(VK_CONTROL, false);
    EXPECT_EQ(rows(*shown).label.text, L"abxy");
    type(L"12");
    EXPECT_EQ(rows(*shown).text.text, L"line12");
    EXPECT_EQ(rows(*twin).text.text, L"line");
    setKey(VK_CONTROL, true);
    send(WM_KEYDOWN, 'Z');
    EXPECT_EQ(rows(*shown).text.text, L"line1");
    EXPECT_EQ(text.edit().text, L"line1");
    setKey(VK_SHIFT, true);
    send(WM_KEYDOWN, 'Z');
    setKey(VK_SHIFT, false);
    setKey(VK_CONTROL, false);
    EXPECT_EQ(rows(*shown).text.text, L"line12");
    shortcut->removeEntries([](const Window::Shortcut::Entry& e) { return e.name.rfind(L"テスト:", 0) == 0; });

    // A change of the same length from elsewhere is not picked up at paint time; another is.
    rows(*shown).text.text = L"LINE12";
    text.procPaint();
    EXPECT_EQ(text.edit().text, L"line12");
    rows(*shown).text.text = L"other";
    text.procPaint();
    EXPECT_EQ(text.edit().text, L"other");
}

TEST_F(ItemRow, ButtonRunsItsActionWithoutAStep) {
    auto shown = showRows();
    auto& button = row<Component::EffectItemButtonControl>(1, L"実行");
    EXPECT_EQ(button.button().text, L"実行");
    click(centre(button.button()));
    EXPECT_EQ(rows(*shown).pressed, 1);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(ItemRow, SceneRowListsOtherScenesAndCommitsOne) {
    auto shown = showRows();
    auto& scene = row<Component::EffectItemSceneControl>(1, L"シーン");
    EXPECT_EQ(scene.valueText(), L"未選択");
    // Only the root scene: a tooltip instead of a menu, for a click on the label button and on
    // the value text ("未選択") alike.
    {
        Window::PopupMenu menu;
        EXPECT_FALSE(scene.buildSceneMenu(menu));
        for (Window::WindowControl* part : {static_cast<Window::WindowControl*>(&scene.label()),
                                            static_cast<Window::WindowControl*>(&scene.value())}) {
            Window::ToolTips::hide();
            click(centre(*part));
            EXPECT_TRUE(Window::ToolTips::shown());
            EXPECT_EQ(Window::ToolTips::text(), L"シーンを追加すると表示されます");
        }
        Window::ToolTips::hide();
    }
    ExtraScenes scenes;
    Window::PopupMenu menu;
    ASSERT_TRUE(scene.buildSceneMenu(menu));
    ASSERT_EQ(GetMenuItemCount(menu.handle()), 2);
    EXPECT_TRUE(GetMenuState(menu.handle(), 1, MF_BYPOSITION) != UINT(-1));
    ASSERT_TRUE(menu.runCommand(GetMenuItemID(menu.handle(), 1)));  // scene 3, which has no name
    EXPECT_EQ(rows(*shown).scene.value, 3);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(row<Component::EffectItemSceneControl>(1, L"シーン").valueText(), L"Scene3");
    menu.runCommand(GetMenuItemID(menu.handle(), 1));  // the same scene again: no step
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(ItemRow, FileAndMediumRowsStoreExpandedPathsAndClear) {
    auto twin = addObject(1, 0, 99, {kSettingRows});
    auto shown = showRows();
    select({shown, twin});
    focus(shown);
    auto& file = row<Component::EffectItemFileControl>(1, L"ファイル");
    EXPECT_EQ(file.nameBox().text, L"未選択");
    file.updateFile(L"%Default%\\a.png");  // as a drop gives it
    const std::wstring expanded = System::FileName::expanded(L"%Default%\\a.png");
    EXPECT_EQ(rows(*shown).file.path, expanded);
    EXPECT_EQ(expanded.find(L"%Default%"), std::wstring::npos);
    EXPECT_EQ(rows(*twin).file.path, L"");  // files are not copied
    auto& reloaded = row<Component::EffectItemFileControl>(1, L"ファイル");
    EXPECT_EQ(reloaded.nameBox().text, L"a.png");
    EXPECT_EQ(undoSteps(), 1u);
    // The clear button at the box's right end.
    const Window::Rect& r = reloaded.nameBox().visibleRect();
    const POINT clear{r.x + r.w - r.h / 2, r.y + r.h / 2};
    sendAt(WM_MOUSEMOVE, clear.x - 20, clear.y);
    sendAt(WM_MOUSEMOVE, clear.x, clear.y);
    sendAt(WM_LBUTTONDOWN, clear.x, clear.y, MK_LBUTTON);
    sendAt(WM_LBUTTONUP, clear.x, clear.y);
    EXPECT_EQ(rows(*shown).file.path, L"");
    EXPECT_EQ(row<Component::EffectItemFileControl>(1, L"ファイル").nameBox().text, L"未選択");
    EXPECT_EQ(undoSteps(), 2u);

    // The scene submenu is greyed while no other scene exists; a scene drops the path.
    auto& medium = row<Component::EffectItemMediaFileControl>(1, L"素材");
    {
        Window::PopupMenu menu;
        medium.buildSourceMenu(menu);
        ASSERT_EQ(GetMenuItemCount(menu.handle()), 4);
        EXPECT_TRUE(GetMenuState(menu.handle(), 3, MF_BYPOSITION) & MF_GRAYED);
    }
    medium.updateFile(L"C:\\media\\clip.avi");
    ExtraScenes scenes;
    row<Component::EffectItemMediaFileControl>(1, L"素材").setScene(2);
    EXPECT_EQ(rows(*shown).medium.path, L"");
    EXPECT_EQ(rows(*shown).medium.scene, 2);
    EXPECT_EQ(row<Component::EffectItemMediaFileControl>(1, L"素材").nameBox().text, L"二番");
    row<Component::EffectItemMediaFileControl>(1, L"素材").updateFile(L"C:\\media\\b.png");
    EXPECT_EQ(rows(*shown).medium.scene, -1);
    EXPECT_EQ(undoSteps(), 5u);
}

TEST_F(ItemRow, AnEffectsFileButtonIsTheSettingsIconWithItsCaptionAsTooltip) {
    auto shown = showRows();
    auto& file = row<Component::EffectItemFileControl>(1, L"ファイル");
    EXPECT_EQ(file.label().iconBitmap, nullptr);
    int pressed = 0;
    // What a video object's effect asks from its panel hook for its YUV menu.
    Effect::settingPanelHooks.setItemButton(panel(1), rows(*shown).file, L"YUVの設定", [&] { ++pressed; });
    EXPECT_EQ(file.itemButtonCaption(), L"YUVの設定");
    EXPECT_EQ(file.label().iconToolTip, L"YUVの設定");
    ASSERT_NE(file.label().iconBitmap, nullptr);
    ASSERT_TRUE(file.label().iconPart().visible);
    const Window::Rect& icon = file.label().iconPart().rect;
    click({icon.x + icon.w / 2, icon.y + icon.h / 2});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(ItemRow, ChoicesDropTheFileOnTwinsAndAMaskSceneShowsItsDependentRow) {
    auto twin = addObject(1, 0, 99, {kSettingRows});
    auto shown = showRows();
    select({shown, twin});
    focus(shown);
    auto hasRow = [](const wchar_t* name) {
        for (const auto& control : panel(1).controls())
            if (control->getItem() && control->getItem()->name == name) return true;
        return false;
    };
    auto& figure = row<Component::EffectItemComboFileControl>(1, L"図形");
    figure.updateFile(L"C:\\pictures\\star.png");  // the shown object only
    EXPECT_EQ(rows(*shown).figure.key, -1);
    EXPECT_EQ(rows(*twin).figure.key, rows(*twin).figure.list->smallestKey() >= 0 ? rows(*twin).figure.key : -1);
    rows(*twin).figure.path = L"C:\\pictures\\moon.png";
    rows(*twin).figure.key = -1;
    const int32_t choice = rows(*shown).figure.list->smallestKey();
    row<Component::EffectItemComboFileControl>(1, L"図形").selectValue(choice);
    for (const auto& object : {shown, twin}) {
        EXPECT_EQ(rows(*object).figure.key, choice);
        EXPECT_EQ(rows(*object).figure.path, L"");
    }
    EXPECT_EQ(row<Component::EffectItemComboFileControl>(1, L"図形").valueButton().text,
              rows(*shown).figure.list->getName(choice));
    EXPECT_EQ(undoSteps(), 2u);

    // A scene makes the scene-length row appear; a figure again removes it.
    EXPECT_FALSE(hasRow(L"シーンの長さを合わせる"));
    ExtraScenes scenes;
    row<Component::EffectItemMaskControl>(1, L"マスク").setScene(2);
    EXPECT_EQ(rows(*shown).mask.scene, 2);
    EXPECT_TRUE(hasRow(L"シーンの長さを合わせる"));
    EXPECT_EQ(row<Component::EffectItemMaskControl>(1, L"マスク").valueButton().text, L"二番");
    row<Component::EffectItemMaskControl>(1, L"マスク").selectValue(rows(*shown).mask.list->smallestKey());
    EXPECT_EQ(rows(*shown).mask.scene, -1);
    EXPECT_FALSE(hasRow(L"シーンの長さを合わせる"));
    EXPECT_EQ(undoSteps(), 4u);
}

TEST_F(ItemRow, HeaderButtonsByKindOfPanel) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    focus(object);
    auto& input = panel(0).header();
    auto& filter = panel(1).header();
    // The filter: enable, lock, switch, preset; no object checks.
    EXPECT_EQ(filter.buttons().size(), 4u);
    EXPECT_TRUE(filter.switchButton());
    EXPECT_FALSE(filter.clippingCheck());
    // The input of a picture object: the object checks too.
    EXPECT_TRUE(input.switchButton());
    EXPECT_TRUE(input.presetButton());
    EXPECT_TRUE(input.groupCheck());
    const bool picture = std::wstring_view(object->effects[1]->name) != L"基本出力";
    EXPECT_EQ(bool(input.clippingCheck()), picture);
    EXPECT_EQ(bool(input.cameraCheck()), picture);

    // Clipping on turns the camera target off in the same step, and the panels show it.
    if (picture) {
        object->camera = 1;
        window().rebuild();
        click(centre(*panel(0).header().clippingCheck()));
        EXPECT_EQ(object->clipping, 1);
        EXPECT_EQ(object->camera, 0);
        EXPECT_EQ(undoSteps(), 1u);
        EXPECT_TRUE(panel(0).header().clippingCheck()->checked);
        EXPECT_FALSE(panel(0).header().cameraCheck()->checked);
        undo().undo();
        EXPECT_EQ(object->clipping, 0);
        EXPECT_EQ(object->camera, 1);
    }
    click(centre(*panel(0).header().groupCheck()));
    EXPECT_EQ(object->groupControl, 0);

    // The window header's buttons follow the shown object.
    Component::SettingHeader& header = window().header();
    EXPECT_TRUE(header.addFilterButton().enabled);
    window().setObject(nullptr);
    EXPECT_FALSE(header.addFilterButton().enabled);
}

TEST_F(ItemRow, PressedPanelIsFramedOnScreen) {
    auto object = addObject(0, 0, 99, {kSettingFilter, kSettingFilter2});
    focus(object);
    Component::EffectSetting::toggleFoldAll();
    window().rebuild();
    auto colour = [](ID2D1Brush* brush) {
        const D2D1_COLOR_F c = static_cast<ID2D1SolidColorBrush*>(brush)->GetColor();
        auto byte = [](float v) { return uint32_t(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); };
        return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    };
    auto& target = panel(1);
    const uint32_t focusColour = colour(target.brush("BorderFocus"));
    const Window::Rect r = target.visibleRect();
    const Window::Rect other = panel(2).visibleRect();
    // Pressed on its header's free area: selected (and framed) until the release.
    const Window::Rect& h = target.header().visibleRect();
    const POINT press{h.x + h.w / 2, h.y + h.h / 2};
    sendAt(WM_MOUSEMOVE, press.x, press.y);
    sendAt(WM_LBUTTONDOWN, press.x, press.y, MK_LBUTTON);
    pump();
    TestSupport::Screenshot shot(mainWindow(), 0, 0, r.x + r.w, other.y + other.h);
    sendAt(WM_LBUTTONUP, press.x, press.y);
    EXPECT_EQ(shot.at(r.x + 1, r.y + r.h / 2), focusColour);
    EXPECT_EQ(shot.at(r.x + r.w - 2, r.y + r.h / 2), focusColour);
    EXPECT_NE(shot.at(other.x + 1, other.y + other.h / 2), focusColour);
    // Released: the frame is gone.
    pump();
    TestSupport::Screenshot after(mainWindow(), 0, 0, r.x + r.w, r.y + r.h);
    EXPECT_NE(after.at(r.x + 1, r.y + r.h / 2), focusColour);
}

// The header's translucent colours are laid on the background: hovering it on and off, and
// selecting it, leave the picture a fresh paint draws, never a lighter one.
TEST_F(ItemRow, HeaderRepaintsLeaveItsOwnPicture) {
    auto object = addObject(0, 0, 99, {kSettingFilter, kSettingFilter2});
    focus(object);
    Component::EffectSetting::toggleFoldAll();
    window().rebuild();
    pump();
    const Window::Rect h = panel(1).header().visibleRect();
    const Window::Rect away = panel(2).header().visibleRect();
    TestSupport::Screenshot before(mainWindow(), h.x, h.y, h.w, h.h);
    for (int round = 0; round < 3; ++round) {
        sendAt(WM_MOUSEMOVE, h.x + h.w / 2, h.y + h.h / 2);
        pump();
        sendAt(WM_MOUSEMOVE, away.x + away.w / 2, away.y + away.h / 2);
        pump();
    }
    TestSupport::Screenshot hovered(mainWindow(), h.x, h.y, h.w, h.h);
    EXPECT_TRUE(hovered == before) << before.differences(hovered);
    // Selected, then the whole window repainted twice: the picture of the first selected paint.
    sendAt(WM_MOUSEMOVE, h.x + h.w / 2, h.y + h.h / 2);
    sendAt(WM_LBUTTONDOWN, h.x + h.w / 2, h.y + h.h / 2, MK_LBUTTON);
    pump();
    TestSupport::Screenshot selected(mainWindow(), h.x, h.y, h.w, h.h);
    for (int round = 0; round < 2; ++round)
        RedrawWindow(mainWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump();
    TestSupport::Screenshot again(mainWindow(), h.x, h.y, h.w, h.h);
    sendAt(WM_LBUTTONUP, h.x + h.w / 2, h.y + h.h / 2);
    pump();
    EXPECT_TRUE(again == selected) << selected.differences(again);
}

// Over a closed choice list the wheel scrolls the window; over its open list it moves the choice
// and the window stays, even right after the window's own notches.
TEST_F(ItemRow, WheelMovesTheChoiceOnlyWhileItsListIsOpen) {
    auto object = showScrollingRows();
    ASSERT_GT(window().totalHeight, 300);
    auto& item = effectAt(*object, 2).shape;
    auto& button = row<Component::EffectItemSelectControl>(1, L"形状").button();
    auto wheelDown = [&] {
        const POINT p = centre(button);
        POINT screen = p;
        ClientToScreen(mainWindow(), &screen);
        sendAt(WM_MOUSEMOVE, p.x, p.y);
        send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-WHEEL_DELTA))), MAKELPARAM(screen.x, screen.y));
        pump();
    };
    const POINT before = centre(button);
    wheelDown();  // closed: the window scrolls
    EXPECT_EQ(item.value, 1);
    EXPECT_EQ(undoSteps(), 0u);
    const int32_t scrolled = window().scrollPosition;
    EXPECT_GT(scrolled, 0);
    EXPECT_EQ(centre(button).y, before.y - scrolled);
    click(centre(button));
    ASSERT_TRUE(Window::ListBox::shown());
    EXPECT_EQ(Window::ListBox::owner(), &row<Component::EffectItemSelectControl>(1, L"形状").button());
    EXPECT_EQ(Window::ListBox::selectedIndex(), 0);
    wheelDown();
    EXPECT_EQ(item.value, 3);  // the next choice
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(window().scrollPosition, scrolled);
    Window::ListBox::hide();
    wheelDown();  // closed again: the window takes the wheel at once
    EXPECT_EQ(item.value, 3);
    EXPECT_GT(window().scrollPosition, scrolled);
}

// The movement tooltip a real hover shows on a number row's label goes when the wheel scrolls the
// window under the still pointer: it never stays over the row that scrolls in under it.
TEST_F(ItemRow, AMovementTooltipGoesWhenTheWindowScrollsUnderIt) {
    showScrollingRows();
    ASSERT_GT(window().totalHeight, 300);
    Window::ToolTips::hide();
    const POINT at = centre(row<Component::EffectItemNumberControl>(1, L"X").label());
    SetForegroundWindow(mainWindow());
    for (POINT p : {POINT{at.x + 7, at.y + 3}, at}) {
        ClientToScreen(mainWindow(), &p);
        TestSupport::sendPointerMove(p);
        TestSupport::pumpUntilQuiet();
    }
    for (ULONGLONG end = GetTickCount64() + 3000; !Window::ToolTips::shown() && GetTickCount64() < end;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);  // until the hover comes
        pump();
    }
    ASSERT_TRUE(Window::ToolTips::shown());
    EXPECT_NE(Window::ToolTips::text().find(L"移動"), std::wstring::npos) << "the movement's name";
    const int32_t before = window().scrollPosition;
    INPUT wheel{};
    wheel.type = INPUT_MOUSE;
    wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
    wheel.mi.mouseData = DWORD(-WHEEL_DELTA);
    SendInput(1, &wheel, sizeof wheel);
    for (ULONGLONG end = GetTickCount64() + 3000; window().scrollPosition == before && GetTickCount64() < end;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);  // until the wheel is taken
        pump();
    }
    EXPECT_GT(window().scrollPosition, before);
    EXPECT_FALSE(Window::ToolTips::shown());
    EXPECT_FALSE(IsWindowVisible(Window::ToolTips::window()));
}

TEST_F(ItemRow, GaugeHighlightsTheCurrentSectionOnScreen) {
    auto object = addObject(0, 0, 99, {}, {50});
    window().settings.sectionViewMode = 2;
    scene().cursorFrame = 80;
    focus(object);
    window().rebuild();
    auto& gauge = window().header().gauge();
    const D2D1_COLOR_F c = static_cast<ID2D1SolidColorBrush*>(gauge.brush("ObjectVideoSelect"))->GetColor();
    auto byte = [](float v) { return uint32_t(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); };
    const uint32_t highlight = byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    const Window::Rect r = gauge.visibleRect();
    TestSupport::Screenshot shot(mainWindow(), r.x, r.y, r.w, r.h);
    auto columnHas = [&](int x) {
        for (int y = 0; y < r.h; ++y)
            if (shot.at(x, y) == highlight) return true;
        return false;
    };
    EXPECT_EQ(window().sectionIndex, 1);
    EXPECT_FALSE(columnHas(r.w / 5));      // the first section
    EXPECT_TRUE(columnHas(r.w * 9 / 10));  // the second, the current one
    scene().cursorFrame = 0;
}

// The times on the line under the gauge's bar: the current time left of the length, in the
// text colour while the cursor lies in the object and greyed before it; the dashes without an
// object. Read from the screen: the brightest grey of the line's left and right quarters.
TEST_F(ItemRow, GaugeTimesAreDrawnUnderTheBarGreyedOutsideTheObject) {
    auto object = addObject(0, 30, 129, {});
    auto& gauge = window().header().gauge();
    struct Brightest {
        int left = 0, right = 0;
    };
    auto timesLine = [&] {
        pump();
        const Window::Rect r = gauge.visibleRect();
        TestSupport::Screenshot shot(mainWindow(), r.x, r.y, r.w, r.h);
        auto grey = [&](int x, int y) {
            const uint32_t c = shot.at(x, y);
            const int red = int(c >> 16 & 255), green = int(c >> 8 & 255), blue = int(c & 255);
            return std::abs(red - green) < 8 && std::abs(green - blue) < 8 ? red : 0;
        };
        // The line starts below the bar's last row (the rows with its blue).
        int top = 0;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                if (const uint32_t c = shot.at(x, y); int(c & 255) > int(c >> 16 & 255) + 40) top = y + 1;
        int first = r.w, last = -1;
        for (int y = top; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                if (grey(x, y) > 0x50) first = std::min(first, x), last = std::max(last, x);
        Brightest b;
        if (last < first) return b;
        const int quarter = (last - first + 1) / 4;
        for (int y = top; y < r.h; ++y)
            for (int x = first; x <= last; ++x) {
                if (x < first + quarter) b.left = std::max(b.left, grey(x, y));
                if (x > last - quarter) b.right = std::max(b.right, grey(x, y));
            }
        return b;
    };
    // What the window does when the cursor moves.
    auto cursorAt = [](int32_t frame) {
        scene().cursorFrame = frame;
        window().setFrame(frame);
    };
    focus(object);
    cursorAt(60);
    Brightest inside = timesLine();
    EXPECT_GE(inside.left, 0xA0);
    EXPECT_GE(inside.right, 0xA0);
    cursorAt(10);
    Brightest before = timesLine();
    EXPECT_GT(before.left, 0x50);
    EXPECT_LE(before.left, 0x90) << "the current time greyed before the object";
    EXPECT_GE(before.right, 0xA0) << "the length keeps the text colour";
    window().setObject(nullptr);
    Brightest none = timesLine();
    EXPECT_GT(none.left, 0x50);
    EXPECT_LE(std::max(none.left, none.right), 0x90) << "the dashes are greyed";
    scene().cursorFrame = 0;
}

TEST_F(ItemRow, FoldingLeavesNothingOfTheOldRowsOnScreen) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    focus(object);  // the input's rows fill the window
    panel(0).toggleFold();
    pump();
    const Window::Rect r = window().rect();
    TestSupport::Screenshot folded(mainWindow(), r.x, r.y, r.w, r.h);
    // The same panels drawn on an empty window.
    window().setObject(nullptr);
    focus(object);
    pump();
    TestSupport::Screenshot fresh(mainWindow(), r.x, r.y, r.w, r.h);
    EXPECT_TRUE(folded == fresh) << fresh.differences(folded);
}

}  // namespace
