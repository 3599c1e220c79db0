// The object setting window's right button, wheel and context menus through the main window's
// message path: the right-drag grab scroll, the panel's own menu, the header row's wheel and the
// section gauge's midpoint menu.
#include "ObjectSettingFixture.h"
#include "common/DoubleClickTime.h"
#include "common/PopupCount.h"
#include "core/SettingValue.h"
#include "ui/setting/panel/EffectSettingHeader.h"
#include "ui/setting/panel/SettingHeader.h"
#include "window/DialogDriver.h"

using namespace SettingTest;

namespace {

struct SettingMouse : ::testing::Test {
    void SetUp() override {
        resetScene();
        window().settings = {};
        // The wheel stays with its last receiver for a double-click time: an earlier test's.
        TestSupport::waitPastDoubleClickTime();
    }
    void TearDown() override { resetScene(); }

    static Component::EffectSetting& panel(size_t index) { return *window().panels.at(index); }
    static void rightClick(POINT p) { rightDrag(p, 0); }
    static void wheel(POINT p, int notches) {
        ClientToScreen(mainWindow(), &p);
        send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(notches * WHEEL_DELTA))), MAKELPARAM(p.x, p.y));
        pump();
    }
    // An object of nine frames from `first` with four filters, taller than the window, shown from
    // its first filter's header.
    static std::shared_ptr<Edit::Object> showTallObject(std::vector<int32_t> sections = {}, int32_t first = 0) {
        showWindow(480, 300);
        auto object = addObject(0, first, first + 8,
                                {kSettingFilter, kSettingFilter, kSettingFilter, kSettingFilter}, std::move(sections));
        scene().refreshObjectList();  // the scene's length, which bounds the cursor
        focus(object);
        if (!panel(0).mainEffect()->displayHide) panel(0).toggleFold();
        pump();
        return object;
    }
};

// A right drag grabs the panels: they follow the pointer up to the end of the content plus the
// extra space under the last panel, and back to the top; the releases open no menu. A right click
// that does not drag opens the menu of the panel under it.
TEST_F(SettingMouse, RightDragScrollsThePanelsAndARightClickOpensThePanelMenu) {
    showTallObject();
    const int32_t h = window().rect().h, u = Setting::settingItemHeight.get() + 2;
    ASSERT_GT(window().totalHeight, h);
    const int32_t extra = std::clamp(h / 8, u, 4 * u);
    const POINT p = centre(panel(1).header());
    TestSupport::PopupCount popups;
    rightDrag(p, 40);
    EXPECT_EQ(window().scrollPosition, 40);
    rightDrag(p, 2000);
    EXPECT_EQ(window().scrollPosition, window().totalHeight + window().headerHeight() + extra - h);
    rightDrag(p, -20);
    EXPECT_EQ(window().scrollPosition, window().totalHeight + window().headerHeight() + extra - h - 20);
    rightDrag(p, -2000);
    EXPECT_EQ(window().scrollPosition, 0);
    EXPECT_EQ(popups.count(), 0) << "a drag's release opens no menu";

    TestSupport::waitPastDoubleClickTime();
    {
        TestSupport::MenuAnswer answer(mainWindow(), -1);
        rightClick(centre(panel(1).header()));
        ASSERT_TRUE(answer.join()) << "no menu";
        EXPECT_EQ(answer.greyed(L"フィルタ効果を削除"), 0) << "the filter panel's own menu";
        EXPECT_EQ(answer.greyed(L"オプション"), 0);
    }
    EXPECT_EQ(popups.count(), 1);
    EXPECT_EQ(window().scrollPosition, 0);
}

// The wheel over the header row steps the cursor through the shown object and stops at its first
// and last frames, though the scene runs on either side, leaving the panels where they are; a
// right click there opens the gauge's midpoint menu, whose "中間点を均等配置" spaces the midpoints
// 1 and 7 of a nine-frame object to 3 and 6 in one undo step.
TEST_F(SettingMouse, TheHeaderTakesTheWheelAndItsMenuSpacesTheMidpointsEvenly) {
    auto object = showTallObject({1, 7}, 10);
    addObject(1, 0, 30, {});  // the scene runs on past the shown object
    scene().refreshObjectList();
    ASSERT_GT(scene().lastFrame, 18);
    edit().setCursorFrame(18);
    pump();
    const POINT p = centre(window().header().gauge());
    wheel(p, -1);
    EXPECT_EQ(scene().cursorFrame, 18) << "not past the last frame";
    wheel(p, 1);
    EXPECT_EQ(scene().cursorFrame, 17);
    wheel(p, 1);
    EXPECT_EQ(scene().cursorFrame, 16);
    wheel(p, -1);
    wheel(p, 1);
    EXPECT_EQ(scene().cursorFrame, 16);
    edit().setCursorFrame(10);
    pump();
    wheel(p, 1);
    EXPECT_EQ(scene().cursorFrame, 10) << "not before the first frame";
    wheel(p, -1);
    wheel(p, -1);
    EXPECT_EQ(scene().cursorFrame, 12);  // beside the midpoints: the menu can add one here
    EXPECT_EQ(window().scrollPosition, 0) << "the panels did not take the wheel";

    const size_t steps = undoSteps();
    TestSupport::PopupCount popups;
    {
        // Down past "カーソル位置に中間点を追加", "中間点を削除" and the separator, and Enter.
        TestSupport::MenuAnswer answer(mainWindow(), 3);
        rightClick(p);
        ASSERT_TRUE(answer.join()) << "no menu";
        EXPECT_EQ(answer.greyed(L"カーソル位置に中間点を追加"), 0);
        EXPECT_EQ(answer.greyed(L"中間点を削除"), 0);
        EXPECT_EQ(answer.greyed(L"中間点を均等配置"), 0);
        EXPECT_EQ(answer.greyed(L"フィルタ効果を削除"), -1) << "not a panel's menu";
    }
    EXPECT_EQ(popups.count(), 1);
    EXPECT_EQ(object->sections, (std::vector<int32_t>{3, 6}));
    EXPECT_EQ(undoSteps(), steps + 1);
    undo().undo();
    EXPECT_EQ(object->sections, (std::vector<int32_t>{1, 7}));
}

}  // namespace
