// The colour and time-control windows rebuilt by ウィンドウを分離 and ウィンドウを統合 start without a
// target, and still draw their editors and take real clicks there: the colour circle changes the
// colour the swatch shows, the time-control title answers with its tooltip.
#include <functional>

#include "WindowsFixture.h"
#include "common/InputMarker.h"
#include "tests/window/ControlTestSupport.h"
#include "ui/setting/ColorCircleControl.h"
#include "ui/setting/ColorInputControl.h"
#include "ui/setting/EffectColorSettingComponent.h"
#include "ui/setting/EffectTimeSettingComponent.h"
#include "ui/setting/TimeCurveControl.h"
#include "window/ToolTips.h"
#include "window/WindowTitleControl.h"

// Named, not anonymous: the sources of a test program are compiled in batches.
namespace RebuiltWindowTest {

using namespace WindowsTest;

template <class T>
T& the() {
    return *System::Singleton<T>::instance();
}

Window::WindowService& windows() { return the<Window::WindowService>(); }

// The screen over a control of the client, once drawn.
TestSupport::Screenshot shotOf(const Window::WindowControl& control) {
    const Window::Rect& r = control.fullRect();
    return TestSupport::Screenshot(control.window(), r.x, r.y, r.w, r.h);
}

void realClick(const Window::WindowControl& control, POINT p) {
    ClientToScreen(control.window(), &p);
    TestSupport::realClickAt(control.window(), p);
}

// The window of that class floated by its placement menu, then docked by it: each time the new
// window is checked.
template <class T>
void rebuildTwice(const std::function<void(T&, int)>& check) {
    sizeMainWindow(900, 700);
    resetScene();
    if (the<T>().isHidden()) windows().showClient(the<T>());
    int round = 0;
    for (const wchar_t* item : {L"ウィンドウを分離", L"ウィンドウを統合"}) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(TestSupport::chooseFromContextMenu(the<T>(), item));
        pump();
        T& window = the<T>();
        ASSERT_EQ(window.floatingWindow() != nullptr, round == 0);
        ASSERT_FALSE(window.isHidden());
        check(window, round++);
    }
    windows().showClient(the<T>());
}

TEST(RebuiltWindow, TheColourWindowDrawsItsEditorsAndTakesClicksWithoutATarget) {
    rebuildTwice<Component::EffectColorSettingComponent>([](Component::EffectColorSettingComponent& window, int round) {
        EXPECT_FALSE(window.hasTarget());
        auto& circle = window.circle();
        EXPECT_GT(shotOf(circle).colourCount(), 30u) << "no colour circle";
        const TestSupport::Screenshot swatch = shotOf(window.preview());
        const System::RGBA before = window.color;
        // A point of the circle's square, another one each round.
        const auto& g = circle.geometry();
        ASSERT_GT(g.squareSide, 8);
        const Window::Rect& r = circle.fullRect();
        const int left = r.x + circle.originX() + g.squareOffset, top = r.y + circle.originY() + g.squareOffset;
        realClick(circle, {left + g.squareSide * (3 - round) / 4, top + g.squareSide * (1 + round) / 4});
        EXPECT_NE(window.color.r, before.r) << "the click changed no colour";
        const TestSupport::Screenshot shown = shotOf(window.preview());
        EXPECT_FALSE(shown == swatch) << "the swatch shows the colour it showed before";
    });
}

TEST(RebuiltWindow, TheTimeWindowDrawsItsGraphAndAnswersClicksWithoutATarget) {
    rebuildTwice<Component::EffectTimeSettingComponent>([](Component::EffectTimeSettingComponent& window, int) {
        EXPECT_FALSE(window.editor().target());
        // The graph's background, its frame and centre lines on the window's own.
        EXPECT_GE(shotOf(window.editor()).colourCount(), 3u) << "no graph";
        Window::ToolTips::hide();
        const Window::Rect& title = window.titleBar().titleText().fullRect();
        realClick(window.titleBar(), {title.x + title.w / 4, title.y + title.h / 2});
        EXPECT_TRUE(Window::ToolTips::shown());
        EXPECT_EQ(Window::ToolTips::text(), L"設定対象のオブジェクトをフォーカスすると表示されます");
        Window::ToolTips::hide();
    });
}

}  // namespace RebuiltWindowTest
