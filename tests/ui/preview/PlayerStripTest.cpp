// The edit preview's player strip driven by clicks on its buttons and its menu answered by real
// keys: play, pause and stop with the button's image and tip following playback, the section
// buttons that need a focus object, and the range buttons and menu item that edit the frame
// range selection, raising its event once per real change.
#include <utility>

#include "PreviewFixture.h"
#include "tests/window/DialogDriver.h"
#include "window/ButtonControl.h"
#include "window/TrackBarControl.h"

namespace PreviewTest {
namespace {

using TestSupport::MenuAnswer;

struct PlayerStrip : Fixture {
    Component::PlayerNavigateControl& strip() { return preview().player(); }
    HWND window() { return preview().renderTarget().window(); }
    void press(const Window::WindowControl& button) { clickAt(window(), centreOf(button)); }
    // The strip's playback menu from a right click left of its counter, answered by `downs`
    // presses of the down key and Enter (-1: Escape); the menu's items are kept for `greyed`.
    void menu(MenuAnswer& answer) {
        rightClickAt(window(), {strip().fullRect().x + 2, strip().fullRect().y + strip().fullRect().h / 2});
        ASSERT_TRUE(answer.join());
    }
};

TEST_F(PlayerStrip, ThePlayButtonPlaysAndPausesAndTheStopButtonReturnsWithTheImageAndTipFollowing) {
    place(0, 0, 299);
    edit().setCursorFrame(10);
    ASSERT_TRUE(showCursorFrame());
    Control::IconButtonControl& play = strip().playButton();
    const Media::IconShape* playImage = play.icon;
    EXPECT_EQ(play.toolTip, L"プレビュー再生");

    press(play);
    Render::MoviePlayer& player = render().player;
    ASSERT_TRUE(player.isPlaying());
    EXPECT_EQ(scene().playMode, int32_t(Render::RenderTaskType::PlayEdit));
    EXPECT_NE(play.icon, playImage);
    EXPECT_EQ(play.toolTip, L"プレビュー一時停止");
    int32_t followed = -1, played = -1;
    ASSERT_TRUE(playUntil(3, [&] {
        followed = strip().seekBar().position, played = scene().playFrame;
        return played >= 15;
    }));
    EXPECT_EQ(followed, played);

    // Pause: the cursor stays where playback got to.
    press(play);
    ASSERT_FALSE(player.isPlaying());
    const int32_t paused = scene().cursorFrame;
    EXPECT_GE(paused, 15);
    EXPECT_EQ(strip().seekBar().position, paused);
    EXPECT_EQ(play.icon, playImage);
    EXPECT_EQ(play.toolTip, L"プレビュー再生");

    // Stop: back to the frame playback started from.
    press(play);
    ASSERT_TRUE(player.isPlaying());
    ASSERT_TRUE(playUntil(3, [&] { return scene().playFrame >= paused + 3; }));
    press(strip().stopButton());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(scene().cursorFrame, paused);
    EXPECT_EQ(strip().seekBar().position, paused);
    EXPECT_EQ(play.icon, playImage);
    EXPECT_EQ(play.toolTip, L"プレビュー再生");
    settle();
}

TEST_F(PlayerStrip, SectionButtonsNeedAFocusObjectAndStopAtItsEnds) {
    auto object = place(0, 10, 60);
    change([&] { object->sections = {20}; });  // a boundary at frame 30
    edit().setCursorFrame(0);
    pump();
    EXPECT_FALSE(strip().previousSectionButton().enabled);
    EXPECT_FALSE(strip().nextSectionButton().enabled);
    press(strip().nextSectionButton());
    EXPECT_EQ(scene().cursorFrame, 0);

    edit().setFocusObject(object);
    pump();
    EXPECT_FALSE(strip().previousSectionButton().enabled);  // the cursor is before the object
    ASSERT_TRUE(strip().nextSectionButton().enabled);
    const int32_t forward[] = {10, 30, 60};
    for (int32_t expected : forward) {
        press(strip().nextSectionButton());
        EXPECT_EQ(scene().cursorFrame, expected);
    }
    EXPECT_FALSE(strip().nextSectionButton().enabled);
    EXPECT_TRUE(strip().previousSectionButton().enabled);
    press(strip().nextSectionButton());
    EXPECT_EQ(scene().cursorFrame, 60);
    press(strip().previousSectionButton());
    EXPECT_EQ(scene().cursorFrame, 30);
    settle();
}

TEST_F(PlayerStrip, RangeButtonsAndTheMenuEditTheSelectionWithOneEventPerChange) {
    place(0, 0, 99);
    std::vector<std::pair<int, int>> raised;
    auto* events = System::Singleton<Event::EventService>::instance();
    events->selectionRangeChanged.add(&raised, [&](int s, int e) { raised.emplace_back(s, e); });
    const int32_t L = scene().lastFrame;
    struct Step {
        const char* what;
        int32_t cursor;
        bool start;  // the range start button, else the range end button
        int32_t first, last;
        size_t events;
    } steps[] = {
        {"start at the cursor, end at the scene's end", 40, true, 40, L, 1},
        {"the same start again raises nothing", 40, true, 40, L, 1},
        {"an end before the start starts at 0", 20, false, 0, 20, 2},
        {"a start after the end ends at the scene's end", 50, true, 50, L, 3},
        {"an end after the start keeps it", 70, false, 50, 70, 4},
    };
    for (const Step& s : steps) {
        edit().setCursorFrame(s.cursor);
        press(s.start ? strip().rangeStartButton() : strip().rangeEndButton());
        EXPECT_EQ(scene().frameRangeStart, s.first) << s.what;
        EXPECT_EQ(scene().frameRangeEnd, s.last) << s.what;
        EXPECT_EQ(raised.size(), s.events) << s.what;
    }
    EXPECT_EQ(raised.back(), std::make_pair(50, 70));
    EXPECT_EQ(strip().seekBar().selectStart, 50);
    EXPECT_EQ(strip().seekBar().selectEnd, 70);

    // "フレーム範囲選択を解除" (the sixth item) is offered only with both ends set.
    scene().frameRangeEnd = -1;
    {
        MenuAnswer answer(window(), -1);
        menu(answer);
        EXPECT_EQ(answer.greyed(L"フレーム範囲選択を解除"), 1);
        EXPECT_EQ(answer.greyed(L"再生"), 0);
        EXPECT_EQ(answer.greyed(L"停止"), 1);
    }
    scene().frameRangeEnd = 70;
    {
        MenuAnswer answer(window(), 6);
        menu(answer);
        EXPECT_EQ(answer.greyed(L"フレーム範囲選択を解除"), 0);
    }
    EXPECT_EQ(scene().frameRangeStart, -1);
    EXPECT_EQ(scene().frameRangeEnd, -1);
    ASSERT_EQ(raised.size(), 5u);
    EXPECT_EQ(raised.back(), std::make_pair(-1, -1));
    EXPECT_EQ(strip().seekBar().selectStart, strip().seekBar().selectEnd);  // nothing drawn
    events->removeHandlers(&raised);
    settle();
}

}  // namespace
}  // namespace PreviewTest
