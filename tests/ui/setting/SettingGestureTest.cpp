// The object setting window's buttons, gauge points, row labels and free area pressed as a user
// presses them: each opens its own menu at the cursor, and what the menu chooses is done.
#include <algorithm>
#include <optional>

#include "ObjectSettingFixture.h"
#include "common/DoubleClickTime.h"
#include "common/PopupCount.h"
#include "core/BaseMenu.h"
#include "core/Text.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectPresetManager.h"
#include "tests/core/ModalRecord.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/panel/EffectSettingHeader.h"
#include "ui/setting/panel/SettingHeader.h"
#include "window/DialogDriver.h"

using namespace SettingTest;

namespace {

// Every effect menu entry hidden but the two test filters, which share the empty label, so the
// menus the buttons open hold exactly them; the menu settings restored afterwards.
struct SettingGesture : ::testing::Test {
    void SetUp() override {
        resetScene();
        window().settings = {};
        hidden_.emplace();
        show(kSettingFilter, 1);
        show(kSettingFilter2, 2);
        showWindow();
        // A right click right after another test's would count as its double click.
        TestSupport::waitPastDoubleClickTime();
    }
    void TearDown() override {
        hidden_.reset();
        resetScene();
    }
    static void show(const wchar_t* name, int32_t order) {
        auto& define = Effect::EffectService::current().findEffect(name);
        define.label.clear();
        define.order = order;
        define.hide = 0;
    }
    static Component::EffectSetting& panel(size_t index) { return *window().panels.at(index); }
    static void rightClick(POINT p) { rightDrag(p, 0); }
    // The down-arrow presses that reach "現在の設定でプリセットを作成", the preset menu's last item.
    static int createPresetDowns(const std::shared_ptr<Edit::Object>& object,
                                 const std::shared_ptr<Effect::EffectBase>& effect) {
        Window::BaseMenu menu;
        Effect::EffectPresetManager::appendPresetMenu(menu, object, effect, false);
        const auto& items = menu.items();
        return int(std::count_if(items.begin(), items.end(), [](const auto& item) { return !item.separator(); }));
    }

    std::optional<HiddenMenuEntries> hidden_;
};

// The switch button of a filter lists the filters of its label and the one chosen replaces it;
// the preset buttons open the preset menu; the window's add-filter button adds the chosen filter
// at the end of the chain. Each choice is one undo step, and without an object the window's
// buttons open nothing.
TEST_F(SettingGesture, HeaderButtonsOpenTheirMenusAndDoTheChoice) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    focus(object);
    pump();
    TestSupport::PopupCount popups;
    {
        TestSupport::MenuAnswer answer(mainWindow(), 2);
        click(centre(*panel(1).header().switchButton()));
        ASSERT_TRUE(answer.join()) << "no switch menu";
        EXPECT_EQ(answer.greyed(kSettingFilter), 0);
        EXPECT_EQ(answer.greyed(kSettingFilter2), 0);
    }
    ASSERT_EQ(object->effects.size(), 3u);
    EXPECT_EQ(std::wstring(object->effects[2]->name), kSettingFilter2);
    EXPECT_EQ(undoSteps(), 1u);

    // A panel's preset button makes a preset of its own effect; the window's of the whole object.
    // The create dialog (cancelled) shows which.
    const struct {
        Control::IconButtonControl* button;
        std::shared_ptr<Effect::EffectBase> effect;
        const wchar_t* scope;
    } presets[] = {{panel(1).header().presetButton(), object->effects[2], L"自身の項目のみ"},
                   {&window().header().presetButton(), object->effects[0], L"自身以降のフィルタ効果を含める"}};
    for (const auto& preset : presets) {
        ASSERT_TRUE(preset.button);
        ModalRecord record(L"setting_gesture_preset.txt");
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
        {
            TestSupport::MenuAnswer answer(mainWindow(), createPresetDowns(object, preset.effect));
            click(centre(*preset.button));
            ASSERT_TRUE(answer.join()) << "no preset menu";
            EXPECT_EQ(answer.greyed(L"現在の設定でプリセットを作成"), 0);
        }
        const std::string boxes = record.boxes();
        EXPECT_NE(boxes.find(System::toUtf8(L"プリセットを作成 - ")), std::string::npos) << boxes;
        EXPECT_NE(boxes.find(System::toUtf8(preset.scope)), std::string::npos) << boxes;
    }
    {
        TestSupport::MenuAnswer answer(mainWindow(), 1);
        click(centre(window().header().addFilterButton()));
        ASSERT_TRUE(answer.join()) << "no add-filter menu";
        EXPECT_EQ(answer.greyed(kSettingFilter2), 0);
    }
    ASSERT_EQ(object->effects.size(), 4u);
    EXPECT_EQ(std::wstring(object->effects[3]->name), kSettingFilter);
    EXPECT_EQ(undoSteps(), 2u);
    EXPECT_EQ(popups.count(), 4);

    window().setObject(nullptr);
    pump();
    click(centre(window().header().addFilterButton()));
    click(centre(window().header().presetButton()));
    EXPECT_EQ(popups.count(), 4) << "no menu without an object";
    EXPECT_EQ(object->effects.size(), 4u);
}

// The input panel's switch button lists the inputs of its label, then the outputs of its output's
// label; the other output chosen there replaces the object's output in one undo step.
TEST_F(SettingGesture, TheInputSwitchListsAndSwitchesTheOutputs) {
    auto object = addObject(0, 0, 99, {});
    focus(object);
    const std::wstring output = object->effects.at(1)->name;
    const std::wstring other = output == kSettingOutput ? L"標準描画" : kSettingOutput;
    show(kSettingInput, 3);
    show(output.c_str(), 4);
    show(other.c_str(), 5);
    pump();
    Control::BitmapButtonControl* button = panel(0).header().switchButton();
    ASSERT_TRUE(button) << "no switch button on the input";
    {
        // Down past the input and the object's output to the other output, and Enter.
        TestSupport::MenuAnswer answer(mainWindow(), 3);
        click(centre(*button));
        ASSERT_TRUE(answer.join()) << "no switch menu";
        EXPECT_EQ(answer.greyed(kSettingInput), 0);
        EXPECT_EQ(answer.greyed(output), 0);
        EXPECT_EQ(answer.greyed(other), 0);
    }
    ASSERT_EQ(object->effects.size(), 2u);
    EXPECT_EQ(std::wstring(object->effects[0]->name), kSettingInput);
    EXPECT_EQ(std::wstring(object->effects[1]->name), other);
    EXPECT_EQ(undoSteps(), 1u);
}

// A scene change's switch button lists the scene changes of its label, itself among them.
TEST_F(SettingGesture, TheSceneChangeSwitchesAmongSceneChanges) {
    show(L"シーンチェンジ", 3);
    showInput(L"シーンチェンジ");
    pump();
    Control::BitmapButtonControl* button = panel(0).header().switchButton();
    ASSERT_TRUE(button) << "no switch button on the scene change";
    TestSupport::MenuAnswer answer(mainWindow(), -1);
    click(centre(*button));
    ASSERT_TRUE(answer.join()) << "no switch menu";
    EXPECT_EQ(answer.greyed(L"シーンチェンジ"), 0);
    EXPECT_EQ(answer.greyed(kSettingFilter), -1) << "filters are not scene changes";
}

// A click on a section point jumps to that point's frame, also a few pixels beside it; a click on
// the end point goes to the object's last frame, not the one after it, though the scene runs on;
// a click on the bar away from the points picks the frame under the pointer.
TEST_F(SettingGesture, ClickingASectionPointJumpsToItsFrame) {
    auto object = addObject(0, 10, 109, {}, {40});
    addObject(1, 0, 300, {});
    scene().refreshObjectList();
    ASSERT_GT(scene().lastFrame, 110);
    focus(object);
    edit().setCursorFrame(10);
    pump();
    Control::SettingHeaderGaugeControl& gauge = window().header().gauge();
    const Window::Rect& r = gauge.fullRect();
    const int32_t y = r.y + r.h / 2;
    // Control x of a point: the pixels that hit it, the last of them for the end.
    auto pointX = [&](int32_t point, bool last) {
        int32_t found = -1;
        for (int32_t x = 0; x < r.w; ++x)
            if (gauge.hitPoint(x) == point && (found < 0 || last)) found = x;
        return found;
    };
    const int32_t mid = pointX(1, false), end = pointX(2, true);
    ASSERT_GE(mid, 0);
    ASSERT_GE(end, 0);
    ASSERT_NE(10 + gauge.xToOffset(mid), 50) << "the first pixel hitting the point is beside it";

    click({r.x + mid, y});
    EXPECT_EQ(scene().cursorFrame, 50);
    click({r.x + end, y});
    EXPECT_EQ(scene().cursorFrame, 109);
    const int32_t away = (mid + end) / 2;
    ASSERT_EQ(gauge.hitPoint(away), -1);
    click({r.x + away, y});
    EXPECT_EQ(scene().cursorFrame, 10 + gauge.xToOffset(away));
}

// A click on a number row's label opens the movement menu; choosing "移動無し" there sets it on
// the item in one undo step.
TEST_F(SettingGesture, ClickingANumberLabelOpensTheMovementMenu) {
    auto object = addObject(0, 0, 99, {kSettingFilter}, {50});
    focus(object);
    pump();
    auto& row = rowOf<Component::EffectItemNumberControl>(1, L"X");
    const Window::Rect& label = row.label().visibleRect();
    {
        TestSupport::MenuAnswer answer(mainWindow(), 1);
        click({label.x + label.w / 4, label.y + label.h / 2});
        ASSERT_TRUE(answer.join()) << "no movement menu";
        EXPECT_EQ(answer.greyed(L"移動無し"), 0);
        EXPECT_EQ(answer.greyed(L"加速"), 0) << "the linear movement's flags follow the list";
    }
    EXPECT_EQ(effectAt(*object, 2).x.movement, movementNamed(L"移動無し"));
    EXPECT_EQ(undoSteps(), 1u);
}

// A right click on the free area under the panels opens the window's own menu with an object,
// and nothing without one.
TEST_F(SettingGesture, TheFreeAreaOpensTheWindowMenuOnlyWithAnObject) {
    auto object = addObject(0, 0, 99, {});
    focus(object);
    pump();
    const Window::Rect& client = window().rect();
    const POINT free{client.x + client.w / 3, client.y + client.h - 20};
    ASSERT_GT(free.y, panel(0).visibleRect().y + panel(0).visibleRect().h) << "the panels leave room";
    TestSupport::PopupCount popups;
    {
        TestSupport::MenuAnswer answer(mainWindow(), -1);
        rightClick(free);
        ASSERT_TRUE(answer.join()) << "no window menu";
        EXPECT_EQ(answer.greyed(L"フィルタ効果を追加"), 0);
        EXPECT_EQ(answer.greyed(L"貼り付け"), window().clipboard.empty() ? 1 : 0);
        EXPECT_EQ(answer.greyed(L"オプション"), 0);
    }
    EXPECT_EQ(popups.count(), 1);

    TestSupport::waitPastDoubleClickTime();
    window().setObject(nullptr);
    pump();
    rightClick(free);
    EXPECT_EQ(popups.count(), 1) << "no menu without an object";
}

}  // namespace
