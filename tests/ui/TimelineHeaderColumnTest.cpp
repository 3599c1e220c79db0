// The controls of the timeline's header column through the window's own message path: the scene
// button's right click opens the current scene's menu (and nothing after it) and resting on it
// shows the scene's details; the wheel over the zoom gauge steps the zoom table.
#include "TimelineFixture.h"
#include "common/DoubleClickTime.h"
#include "core/Text.h"
#include "common/PopupCount.h"
#include "window/DialogDriver.h"
#include "window/ToolTips.h"
#include "window/ZoomGaugeControl.h"

namespace {

using TimelineTest::Fixture;
using TimelineTest::pump;

struct HeaderColumn : Fixture {
    POINT centre() {
        const Window::Rect& r = timeline().sceneButton().visibleRect();
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
    void mouse(UINT message, POINT p, WPARAM keys = 0) { SendMessageW(hwnd(), message, keys, MAKELPARAM(p.x, p.y)); }
    void rightClick(POINT p) {
        mouse(WM_MOUSEMOVE, {p.x - 1, p.y});
        mouse(WM_MOUSEMOVE, p);
        mouse(WM_RBUTTONDOWN, p, MK_RBUTTON);
        mouse(WM_RBUTTONUP, p);
        pump();
    }
};

TEST_F(HeaderColumn, RightClickOpensTheSceneMenuAndRestingShowsTheScenesDetails) {
    TestSupport::PopupCount popups;
    {
        // The first item, "シーンを新規作成", whose dialog is confirmed as it stands.
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*");
        TestSupport::MenuAnswer answer(hwnd(), 1);
        rightClick(centre());
        ASSERT_TRUE(answer.join()) << "no menu";
        EXPECT_EQ(answer.greyed(L"シーンを新規作成"), 0);
        EXPECT_EQ(answer.greyed(L"シーンを削除"), 1) << "the root scene stays";
        EXPECT_EQ(answer.greyed(L"シーンの設定"), 0);
        EXPECT_EQ(answer.greyed(L"シーンをファイルに保存"), 0);
        _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
    }
    EXPECT_EQ(popups.count(), 1) << "the release opens no second menu";
    EXPECT_EQ(edit->project.scenes.size(), 2u) << "the menu's command made a scene";

    TestSupport::waitPastDoubleClickTime();
    const POINT p = centre();
    mouse(WM_MOUSEMOVE, {p.x + 1, p.y});
    mouse(WM_MOUSEHOVER, p);
    ASSERT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::text(), scene().getInformationText());
    Window::ToolTips::hide();
}

TEST_F(HeaderColumn, TheWheelOverTheZoomGaugeStepsTheZoom) {
    TestSupport::waitPastDoubleClickTime();
    ASSERT_EQ(timeline().zoom(), 10000);
    const Window::Rect& r = timeline().zoomGauge().visibleRect();
    POINT p{r.x + r.w / 2, r.y + r.h / 2};
    mouse(WM_MOUSEMOVE, p);
    ClientToScreen(hwnd(), &p);
    auto wheel = [&](int notches) {
        SendMessageW(hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(notches * WHEEL_DELTA))), MAKELPARAM(p.x, p.y));
        pump();
    };
    wheel(1);
    EXPECT_EQ(timeline().zoom(), 15000);
    wheel(-1);
    wheel(-1);
    EXPECT_EQ(timeline().zoom(), 7500);
}

// Saving a scene whose name is no valid file name ("a|b.scene") still opens the save dialog: with an
// empty name when the system refuses that one, else with it; the file named there is written.
TEST_F(HeaderColumn, ASceneNamedNoFileNameIsSavedThroughTheDialogOpenedAgainEmpty) {
    scene().name = L"a|b";
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring target = std::wstring(temp) + L"kelvra2-scene-save.scene";
    DeleteFileW(target.c_str());
    std::wstring proposed = L"(no dialog)";
    TestSupport::Attended attended;
    TestSupport::runDriven(
        L"#32770", nullptr,
        [&] {
            TestSupport::MenuAnswer answer(hwnd(), 7);  // "シーンをファイルに保存"
            rightClick(centre());
            return answer.join();
        },
        [&](HWND dialog) {
            HWND box = TestSupport::firstShownEdit(dialog);
            ASSERT_NE(box, nullptr);
            wchar_t text[MAX_PATH] = {};
            GetWindowTextW(box, text, MAX_PATH);
            proposed = text;
            SendMessageW(box, WM_SETTEXT, 0, LPARAM(target.c_str()));
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    EXPECT_TRUE(proposed.empty() || proposed == L"a|b.scene") << System::toUtf8(proposed);
    EXPECT_NE(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(target.c_str());
}

}  // namespace
