// The number row of the object setting window: the label's icon and tooltip by movement, the
// icon and the movement menu opening the time-control window or the movement settings, and
// grouping, each edit one undo step that undoes.
#include "WindowsFixture.h"
#include "core/ModalRecord.h"
#include "core/Text.h"
#include "ui/setting/EffectTimeSettingComponent.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/TimeCurveControl.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/panel/EffectSetting.h"
#include "window/WindowMenu.h"

using namespace WindowsTest;

namespace {

Component::EffectTimeSettingComponent& timeWindow() {
    return *System::Singleton<Component::EffectTimeSettingComponent>::instance();
}
Component::SettingComponent& settingWindow() { return *System::Singleton<Component::SettingComponent>::instance(); }

// Sets the answers the next dialogs take in place of a user's typing; an empty text cancels the
// dialog.
void answerTexts(const wchar_t* texts) { _wputenv_s(L"KELVRA2_MODAL_TEXTS", texts); }

// Returns the registry's own instance without owning it, so tests can compare an item's movement
// by address.
const Effect::MovementBase* movement(const wchar_t* name) {
    return Effect::EffectService::current().findMovement(name).movement.get();
}

class NumberRowTest : public ::testing::Test {
protected:
    // The time window starts hidden, so a test that finds it shown knows that its own action
    // opened it.
    void SetUp() override {
        sizeMainWindow(1000, 700);
        resetScene();
        timeWindow().setVisible(false);
        settingWindow().setVisible(true);
        object = addObject(0, 0, 100);
        show();
    }
    // The time editor and the setting window let go of the object before the scene is reset, since
    // the editor's target points at an item inside it.
    void TearDown() override {
        answerTexts(L"");
        timeWindow().editor().clearTarget();
        timeWindow().setVisible(false);
        settingWindow().setObject(nullptr);
        resetScene();
    }
    // Also called after a test has changed items directly, so that the rows are built from the new
    // state.
    void show() {
        scene().focus = object;
        settingWindow().setObject(object);
        pump();
    }
    // The row of an item of the shown object (rebuilt rows are looked up again).
    static Component::EffectItemNumberControl& row(Effect::EffectItem& item) {
        // Matches by the item's address. The cast to a reference throws if the item's control is
        // not a number row, and a missing row throws below, so callers never get a null. Do not
        // keep the result across an edit that rebuilds the rows.
        for (const auto& panel : settingWindow().panels)
            for (const auto& control : panel->controls())
                if (control->getItem() == &item) return dynamic_cast<Component::EffectItemNumberControl&>(*control);
        throw std::runtime_error("no row");
    }
    static POINT iconOf(Component::EffectItemNumberControl& r) {
        const Window::Rect& icon = r.label().iconPart().rect;
        return {icon.x + icon.w / 2, icon.y + icon.h / 2};
    }
    // Runs the movement menu's entry of that text, or of that text followed by a blank and more.
    static void chooseFromMenu(Effect::EffectItem& item, const std::wstring& prefix) {
        // The menu is built but not opened, so no message loop waits for a choice and the command
        // runs directly.
        Window::PopupMenu menu;
        row(item).buildMovementMenu(menu);
        for (const auto& [id, command] : menu.commands()) {
            std::wstring text = Window::WindowMenu::itemText(menu.handle(), id);
            // The blank matters: "直線移動" must not pick "直線移動(時間制御)", while "設定" must find "設定 :
            // 15", whose end changes with the value.
            if (text == prefix || text.rfind(prefix + L" ", 0) == 0) {
                // A failed ASSERT leaves this helper but not the calling test, which goes on to
                // its own checks.
                ASSERT_TRUE(menu.runCommand(id)) << System::toUtf8(prefix);
                return;
            }
        }
        FAIL() << "no menu entry " << System::toUtf8(prefix);
    }
    static std::vector<std::wstring> menuTexts(Effect::EffectItem& item) {
        Window::PopupMenu menu;
        row(item).buildMovementMenu(menu);
        std::vector<std::wstring> texts;
        for (const auto& [id, command] : menu.commands()) texts.push_back(Window::WindowMenu::itemText(menu.handle(), id));
        return texts;
    }
    WindowsTestEffect& effect() const { return inputOf(*object); }

    std::shared_ptr<Edit::Object> object;
};

TEST_F(NumberRowTest, TheIconOfATimeControlledItemOpensTheTimeWindowOnItAndStaysLitForTheGroup) {
    // A new object's X starts with the time-controlled linear movement, so this test needs no menu
    // choice first.
    auto& r = row(effect().x);
    EXPECT_EQ(r.label().toolTip, L"直線移動(時間制御)");
    EXPECT_EQ(r.label().iconToolTip, L"時間制御を編集");
    ASSERT_NE(r.label().iconBitmap, nullptr);
    ASSERT_TRUE(r.label().iconPart().visible);
    click(iconOf(r));
    EXPECT_FALSE(timeWindow().isHidden());
    EXPECT_EQ(timeWindow().editor().target().item, &effect().x);
    EXPECT_EQ(undoSteps(), 0u) << "showing the window is no edit";
    // The lit state is read after a paint, and the rows are looked up again instead of relying on
    // the earlier reference.
    settingWindow().paint();
    EXPECT_TRUE(row(effect().x).label().iconActive);
    EXPECT_TRUE(row(effect().y).label().iconActive) << "Y moves with X while the group is linked";
    timeWindow().setVisible(false);
    settingWindow().paint();
    EXPECT_FALSE(row(effect().x).label().iconActive);
}

TEST_F(NumberRowTest, ChoosingATimeControlledMovementShowsItsWindowUnlessTurnedOff) {
    struct Case {
        int32_t showWindow;
        bool shown;
    } cases[] = {{1, true}, {0, false}};
    for (const Case& c : cases) {
        // Each round starts from an unlinked X with a plain movement, set without the menu, so
        // that choosing the time-controlled one is a real change.
        effect().position.linked = 0;
        effect().x.setMovement(movement(L"直線移動"));
        show();
        timeWindow().setVisible(false);
        timeWindow().editor().clearTarget();
        timeWindow().settings.showWindowTargetMovement = c.showWindow;
        // Taken after the preparation, so only the menu's edit counts; it must be one step whether
        // or not the window opens.
        const size_t steps = undoSteps();
        chooseFromMenu(effect().x, L"直線移動(時間制御)");
        EXPECT_EQ(effect().x.movement, movement(L"直線移動(時間制御)"));
        EXPECT_EQ(undoSteps(), steps + 1);
        EXPECT_EQ(!timeWindow().isHidden(), c.shown) << c.showWindow;
        if (c.shown) {
            EXPECT_EQ(timeWindow().editor().target().item, &effect().x);
        }
    }
    // The settings belong to the shared window and outlast this test, so the option is turned on
    // again.
    timeWindow().settings.showWindowTargetMovement = 1;
}

TEST_F(NumberRowTest, MovementSettingsFromTheMenuAndTheIconAreOneStepEach) {
    ModalRecord modal(L"number-row-settings.txt");
    // Unlinked, so that the choice made for X leaves Y alone, as checked further down.
    effect().position.linked = 0;
    chooseFromMenu(effect().x, L"ランダム移動");
    ASSERT_EQ(effect().x.movement, movement(L"ランダム移動"));
    auto& r = row(effect().x);
    EXPECT_EQ(r.label().toolTip, L"ランダム移動 : 15");
    EXPECT_EQ(r.label().iconToolTip, L"設定値を変更");
    ASSERT_NE(r.label().iconBitmap, nullptr);
    const auto texts = menuTexts(effect().x);
    // The entry carries the current value, here the 15 that the movement has right after being
    // chosen.
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"設定 : 15"), texts.end());

    const size_t steps = undoSteps();
    answerTexts(L"30");
    chooseFromMenu(effect().x, L"設定");
    EXPECT_EQ(effect().x.params, std::vector<double>{30});
    EXPECT_EQ(undoSteps(), steps + 1);
    // The recorded dialog shows the movement's name and the value before the edit, so the user
    // starts from 15 and not from a blank field.
    EXPECT_NE(modal.boxes().find(System::toUtf8(L"ランダム移動\t15")), std::string::npos) << modal.boxes();
    settingWindow().paint();
    EXPECT_EQ(row(effect().x).label().toolTip, L"ランダム移動 : 30");

    // The icon asks the same; a cancelled dialog changes nothing.
    answerTexts(L"");
    // The row is looked up anew for each click, as the edit before may have rebuilt it.
    click(iconOf(row(effect().x)));
    EXPECT_EQ(undoSteps(), steps + 1);
    answerTexts(L"45");
    click(iconOf(row(effect().x)));
    EXPECT_EQ(effect().x.params, std::vector<double>{45});
    EXPECT_EQ(undoSteps(), steps + 2);
    EXPECT_EQ(effect().y.movement, movement(L"直線移動(時間制御)")) << "Y is not linked";

    // One undo leads from 45 to 30, so the cancelled dialog left no empty step in between.
    undo().undo();
    EXPECT_EQ(effect().x.params, std::vector<double>{30});

    // A movement without parameters offers no icon and no settings entry.
    chooseFromMenu(effect().x, L"直線移動");
    EXPECT_EQ(row(effect().x).label().iconBitmap, nullptr);
    // Finding the word at position 0 would mean a settings entry, with or without a value after
    // it.
    for (const auto& text : menuTexts(effect().x)) EXPECT_NE(text.rfind(L"設定", 0), 0u) << System::toUtf8(text);
}

TEST_F(NumberRowTest, GroupingIsOneStepThatUndoes) {
    // X and Y get different movements first, so that Y taking over X's movement and its 20 can be
    // seen.
    effect().position.linked = 0;
    effect().x.setMovement(movement(L"ランダム移動"));
    effect().x.params = {20};
    effect().y.setMovement(movement(L"直線移動"));
    show();
    const size_t steps = undoSteps();
    chooseFromMenu(effect().x, L"グループ化");
    EXPECT_EQ(effect().position.linked, 1);
    EXPECT_EQ(effect().y.movement, movement(L"ランダム移動")) << "Y takes X's movement";
    EXPECT_EQ(effect().y.params, std::vector<double>{20});
    EXPECT_EQ(undoSteps(), steps + 1);
    // The label comes from a fresh lookup; a row still showing the old movement would fail here.
    EXPECT_EQ(row(effect().y).label().toolTip, L"ランダム移動 : 20") << "the rows were rebuilt";

    // The link and Y's movement return together, since a half-undone group would leave Y with X's
    // movement but no link.
    undo().undo();
    EXPECT_EQ(effect().position.linked, 0);
    EXPECT_EQ(effect().y.movement, movement(L"直線移動"));
}

}  // namespace
