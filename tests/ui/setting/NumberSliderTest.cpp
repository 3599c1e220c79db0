// The window's slider settings reaching the number rows' sliders, Tab through closed sliders,
// the section gauge's time texts and point tooltip, and the choice buttons that share a row.
#include <algorithm>

#include "ObjectSettingFixture.h"
#include "core/LogCapture.h"
#include "core/Text.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/items/EffectItemSelectControl.h"
#include "ui/setting/panel/SettingHeader.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"

using namespace SettingTest;

namespace {

// The name under which the effect is registered and by which addObject asks for it.
const wchar_t kChoiceButtons[] = L"設定テスト選択ボタン";

// Two choices shown as buttons and a toggle button sharing one row, as the text object has them.
class ChoiceButtonsEffect : public Effect::EffectBase {
public:
    // Each layout pair is the left and right edge as a fraction of the row's width. One control's
    // right edge is the next one's left edge (0.4, then 0.8), so the three fill the row without
    // overlapping; a change to one edge needs the same change in its neighbour.
    ChoiceButtonsEffect(const wchar_t* name, uint8_t kind, uint8_t media) : EffectBase(name, kind, media) {
        decoration.layout[0] = 0.0f, decoration.layout[1] = 0.4f;
        alignment.layout[0] = 0.4f, alignment.layout[1] = 0.8f;
        bold.layout[0] = 0.8f, bold.layout[1] = 1.0f;
    }
    // Gives a new effect with the default values, not a copy of this one's current choices.
    std::shared_ptr<EffectBase> create() const override {
        return std::make_shared<ChoiceButtonsEffect>(name, kind, media);
    }
    // The number is the default value, not a position in the list: 1 shows "円" and 3 shows "三角".
    // The members are constructed in the order they are declared here.
    Effect::EffectItemSelectButton decoration{items, L"装飾", 1, shapeList()};
    Effect::EffectItemSelectButton alignment{items, L"揃え", 3, shapeList()};
    Effect::EffectItemCheckButton bold{items, L"B", false};
};

struct NumberSlider : ::testing::Test {
    void SetUp() override {
        resetScene();
        // The settings belong to the shared window, so they are cleared before it is shown and
        // again afterwards, when the rebuild also carries the defaults back to the sliders.
        window().settings = {};
        showWindow();
    }
    void TearDown() override {
        window().settings = {};
        window().rebuild();
        resetScene();
    }
    // Looks the row up anew on each call, so tests need not hold a reference across a rebuild.
    static Component::EffectItemNumberControl& numberRow(const wchar_t* name) {
        return rowOf<Component::EffectItemNumberControl>(1, name);
    }
};

TEST_F(NumberSlider, MoveModeAndRatioSetADragsStep) {
    // X: scale 10, -100..100. In mode 0 one pixel is 1.0 at 100 %, drags snap to what a pixel moves.
    struct Case {
        // The drag covers 20 pixels in two moves. At 100 % that is 20.0, stored as 200 in tenths;
        // at 50 % it is 100 and at 10 % it is 20.
        int32_t mode, ratio, expected;
    } cases[] = {{0, 100, 200}, {0, 50, 100}, {0, 10, 20}};
    for (const Case& c : cases) {
        // Each case starts from a new object, so the value left by the previous drag does not add
        // to the next.
        resetScene();
        auto object = addObject(0, 0, 99, {kSettingFilter});
        window().settings.sliderMoveMode = c.mode;
        window().settings.sliderMoveRatio = c.ratio;
        window().rebuild();  // what the slider settings dialog does on OK
        focus(object);
        POINT p = centre(numberRow(L"X").slider(0).valueButton());
        drag(p, {{p.x + 10, p.y}, {p.x + 20, p.y}});
        EXPECT_EQ(effectAt(*object, 2).x.values[0], c.expected) << c.mode << " " << c.ratio;
    }
}

TEST_F(NumberSlider, DirectMoveFromTheOptionMenuSetsTheValueAtTheClick) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    focus(object);
    chooseFromWindowMenu(L"スライダーをクリックした位置に移動");
    ASSERT_EQ(window().settings.sliderDirectMove, 1);
    const Window::Rect r = numberRow(L"X").slider(0).valueButton().visibleRect();
    // A quarter of the width keeps the click away from the centre, where the result would be about
    // 0 and look like an untouched value. With a width of 200 the offset is 50 and the value -1000
    // + 2000 * 50 / 200 = -500, that is -50.0.
    const int32_t offset = r.w / 4;
    click({r.x + offset, r.y + r.h / 2});
    // minimum + range × offset / width, in steps of 0.1
    EXPECT_EQ(effectAt(*object, 2).x.values[0], -1000 + 2000 * offset / r.w);
    EXPECT_FALSE(numberRow(L"X").slider(0).edit().visible) << "a single click moves, it opens no edit";
    EXPECT_EQ(undoSteps(), 1u);
    // The same menu entry switches the mode off again, so the next click can show the ordinary
    // behaviour.
    chooseFromWindowMenu(L"スライダーをクリックした位置に移動");
    EXPECT_EQ(window().settings.sliderDirectMove, 0);
    click(centre(numberRow(L"X").slider(0).valueButton()));
    EXPECT_TRUE(numberRow(L"X").slider(0).edit().visible) << "the click opens the edit again";
    send(WM_KEYDOWN, VK_ESCAPE);
}

TEST_F(NumberSlider, TabMovesThroughClosedSlidersOfTheNumberRows) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    focus(object);
    // The first panel folded: X's sliders, then the integer row, then Y's in the open group "詳細".
    auto& x = numberRow(L"X");
    click(centre(x.slider(0).valueButton()));
    ASSERT_TRUE(x.slider(0).edit().visible);
    // Tab is sent as a character, the way the edit receives it while typing.
    send(WM_CHAR, L'\t');
    EXPECT_FALSE(x.slider(0).edit().visible);
    EXPECT_TRUE(numberRow(L"X").slider(1).edit().visible) << "Tab opened the closed end slider";
    send(WM_CHAR, L'5');
    send(WM_CHAR, L'\t');
    EXPECT_FALSE(numberRow(L"X").slider(1).edit().visible);
    // values[1] is the end value, in tenths like the start value, so a typed 5 is stored as 50.
    EXPECT_EQ(effectAt(*object, 2).x.values[1], 50) << "the typed value landed in the end value";
    // The second Tab moved on to another slider, and Escape leaves it.
    send(WM_KEYDOWN, VK_ESCAPE);
}

// A negative value typed key by key is a value like any other: the lone sign on the way to it
// is no failed calculation, and nothing is logged as an error. Calculations still work.
TEST_F(NumberSlider, TypedNegativeValuesLandWithoutAnErrorLine) {
    auto object = addObject(0, 0, 99, {kSettingFilter});
    focus(object);
    LogCapture log;
    auto errorLines = [&] {
        // The lines are counted under the log's own mutex, so no other thread can add one
        // meanwhile. The type is recognised by its address, and each match adds one.
        std::lock_guard lock(log.log->mutex());
        size_t n = 0;
        for (const auto& line : log.log->viewLines()) n += line.type == &System::Log::typeError;
        return n;
    };
    const struct {
        const wchar_t* typed;
        int32_t stored;  // in steps of 0.1
    } cases[] = {{L"-2.5", -25}, {L"-40", -400}, {L"2*-3", -60}, {L"(-1)", -10}};
    for (const auto& c : cases) {
        click(centre(numberRow(L"X").slider(0).valueButton()));
        ASSERT_TRUE(numberRow(L"X").slider(0).edit().visible);
        // One message per key, so the edit passes through unfinished texts such as "-", "2*" and
        // "(" on the way to the full one.
        for (const wchar_t* k = c.typed; *k; ++k) send(WM_CHAR, *k);
        send(WM_CHAR, L'\t');
        // Tab stores the value but also opens the next slider; Escape closes that one before the
        // next round clicks X again.
        send(WM_KEYDOWN, VK_ESCAPE);
        EXPECT_EQ(effectAt(*object, 2).x.values[0], c.stored) << System::toUtf8(c.typed);
    }
    // The message is only evaluated when the check fails, so back() is not called on a log that
    // has stayed empty.
    EXPECT_EQ(errorLines(), 0u) << log.lines().back();
}

TEST_F(NumberSlider, GaugeShowsTheTimesAndAPointsTimeOnHover) {
    scene().videoRate = 30;
    scene().videoScale = 1;
    scene().cursorFrame = 45;
    // The midpoint is given relative to the object's start: 30 + 30 is frame 60. At 30 frames a
    // second the length is 90 / 30 = 3.00 seconds, and frame 45 lies (45 - 30) / 30 = 0.50 seconds
    // into the object.
    auto object = addObject(0, 30, 119, {kSettingFilter}, {30});  // 90 frames, a midpoint at frame 60
    focus(object);
    window().setFrame(45);
    auto& gauge = window().header().gauge();
    EXPECT_EQ(gauge.currentTimeText(), L"00:00.50 /");
    EXPECT_EQ(gauge.lengthText(), L" 00:03.00");
    // The first time counts from the start of the scene, 60 / 30 = 2 seconds, and the one in
    // brackets from the start of the object, 30 / 30 = 1 second.
    EXPECT_EQ(gauge.pointToolTip(1), L"00:00:02.00 ( 00:01.00 )");
    window().setFrame(0);
    EXPECT_EQ(gauge.currentTimeText(), L"-00:01.00 /") << "before the object";
    // 180000 frames are 6000 seconds. The minutes run on past 59 instead of turning into hours.
    EXPECT_EQ(Control::SettingHeaderGaugeControl::formatTime(30 * 6000), L"100:00.00");

    // Resting on the midpoint shows its tooltip.
    const Window::Rect& r = gauge.visibleRect();
    // Searches for the first pixel that hits point 1, with -1 meaning none yet. hitPoint takes an
    // offset from the gauge's left edge, while x is kept in window coordinates for the mouse
    // messages.
    int32_t x = -1;
    for (int32_t px = r.x; px < r.x + r.w && x < 0; ++px)
        if (gauge.hitPoint(px - r.x) == 1) x = px;
    ASSERT_GE(x, 0);
    sendAt(WM_MOUSEMOVE, x, r.y + r.h / 2);
    ASSERT_EQ(gauge.hoveredPoint(), 1);
    // The hover message is sent directly, so the test need not wait for the system's hover time.
    // The move has to come first, since it sets the hovered point.
    send(WM_MOUSEHOVER, 0, MAKELPARAM(x, r.y + r.h / 2));
    EXPECT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::text(), L"00:00:02.00 ( 00:01.00 )");
    Window::ToolTips::hide();

    window().setObject(nullptr);
    EXPECT_EQ(gauge.currentTimeText(), L"--:--.-- / --:--.--");
    scene().cursorFrame = 0;
}

TEST_F(NumberSlider, ChoiceButtonsShareTheirRowAndAChosenEntryIsOneStepOnTwins) {
    // The static is initialised once per process, so repeating the test does not register the
    // effect a second time.
    static const bool registered = [] {
        Effect::EffectService::current().registerEffect<ChoiceButtonsEffect>(kChoiceButtons, Effect::kKindFilter,
                                                                            Effect::kMediaVideo);
        return true;
    }();
    ASSERT_TRUE(registered);
    auto twin = addObject(1, 0, 99, {kChoiceButtons});
    auto shown = addObject(0, 0, 99, {kChoiceButtons});
    select({shown, twin});
    focus(shown);
    // Names are compared as strings, by content and not by pointer. A missing row throws, as does
    // a row of another control type through the reference cast, and either one fails the test.
    auto find = [](const wchar_t* name) -> Component::EffectItemSelectButtonControl& {
        for (const auto& control : window().panels.at(1)->controls())
            if (control->getItem() && control->getItem()->name == std::wstring(name))
                return dynamic_cast<Component::EffectItemSelectButtonControl&>(*control);
        throw std::runtime_error("no row");
    };
    const Window::Rect a = find(L"装飾").button().visibleRect(), b = find(L"揃え").button().visibleRect();
    EXPECT_EQ(a.y, b.y);
    EXPECT_GT(b.x, a.x + a.w);
    // The layouts meet at 0.4, yet the buttons must stay between 1 and 8 pixels apart.
    EXPECT_LE(b.x - (a.x + a.w), 8);
    EXPECT_EQ(find(L"装飾").button().text, L"円");
    EXPECT_EQ(find(L"揃え").button().text, L"三角");

    Window::PopupMenu menu;
    find(L"装飾").buildChoiceMenu(menu);
    ASSERT_EQ(GetMenuItemCount(menu.handle()), 3);
    EXPECT_TRUE(GetMenuState(menu.handle(), 0, MF_BYPOSITION) & MF_CHECKED);
    // The third entry, at position 2, stands for the value 5, so the menu has to translate
    // positions into the list's values.
    ASSERT_TRUE(menu.runCommand(GetMenuItemID(menu.handle(), 2)));  // "星"
    auto& shownEffect = static_cast<ChoiceButtonsEffect&>(*shown->effects[2]);
    auto& twinEffect = static_cast<ChoiceButtonsEffect&>(*twin->effects[2]);
    EXPECT_EQ(shownEffect.decoration.value, 5);
    EXPECT_EQ(twinEffect.decoration.value, 5);
    EXPECT_EQ(shownEffect.alignment.value, 3);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(find(L"装飾").button().text, L"星");
    // A single undo must take back both objects. The references are still in use, so it has to
    // restore the values in these same effects.
    undo().undo();
    EXPECT_EQ(shownEffect.decoration.value, 1);
    EXPECT_EQ(twinEffect.decoration.value, 1);
}

}  // namespace
