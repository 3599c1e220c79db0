// "AltLeftClickToRightClick" stored before the editor starts (the environment leaves it in a fresh
// settings file): the mouse dispatch has it from start-up, and an Alt + left press on the
// timeline's scene button opens the scene menu as a right press does.
#include "MenuFixture.h"
#include "common/ClientSize.h"
#include "core/WindowMouseService.h"
#include "ui/timeline/EditComponent.h"
#include "window/DialogDriver.h"

namespace {

using namespace MenuTest;

TEST_F(Fixture, AnAltLeftPressIsARightPressWhenStoredBeforeStartUp) {
    ASSERT_EQ(System::Singleton<Edit::EditService>::instance()->settings().altLeftClickToRightClick, 1)
        << "the settings file was there before the run";
    EXPECT_TRUE(System::Singleton<Window::WindowMouseService>::instance()->altLeftClickToRightClick);
    auto& timeline = *System::Singleton<Component::EditComponent>::instance();
    if (timeline.isHidden()) choose(2, L"レイヤー編集");
    TestSupport::setClientSize(hwnd(), 1280, 720);
    const Window::Rect& r = timeline.sceneButton().visibleRect();
    const LPARAM at = MAKELPARAM(r.x + r.w / 2, r.y + r.h / 2);
    TestSupport::MenuAnswer answer(hwnd(), -1);
    SendMessageW(hwnd(), WM_MOUSEMOVE, 0, at);
    setKeys({VK_MENU});
    SendMessageW(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(hwnd(), WM_LBUTTONUP, 0, at);
    setKeys({});
    pump();
    ASSERT_TRUE(answer.join()) << "no menu";
    EXPECT_EQ(answer.greyed(L"シーンをファイルに保存"), 0);
}

}  // namespace
