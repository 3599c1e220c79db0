// The Display menu: tool-window checks, the preview zoom list and steps, the timeline zoom at
// its ends and the level-meter switch.
#include "MenuFixture.h"
#include "common/ClientSize.h"
#include "core/GlobalTables.h"
#include "core/Text.h"
#include "render/RenderService.h"
#include "ui/setting/SettingComponent.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "ui/timeline/PreviewSmallControls.h"
#include "ui/timeline/ScenePreviewComponent.h"
#include "ui/tools/MainMenu.h"
#include "ui/tools/menus/DisplayMenu.h"
#include "window/ToolTips.h"

namespace {

using namespace MenuTest;
using Menu::DisplayMenu;

TEST_F(Fixture, AToolWindowsCheckFollowsItsVisibility) {
    auto& timeline = *System::Singleton<Component::EditComponent>::instance();
    const bool shown = !timeline.isHidden();
    EXPECT_EQ(checked(2, L"レイヤー編集"), shown);
    choose(2, L"レイヤー編集");
    EXPECT_EQ(timeline.isHidden(), shown);
    EXPECT_EQ(checked(2, L"レイヤー編集"), !shown);
    choose(2, L"レイヤー編集");
    EXPECT_EQ(checked(2, L"レイヤー編集"), shown);
}

TEST_F(Fixture, PreviewZoomListAndStepsWithTheirClamps) {
    DisplayMenu::PreviewAccess& access = DisplayMenu::previewAccess();
    const auto fitting = access.windowSizeZoom;
    access.windowSizeZoom = [] { return 63; };
    const struct {
        const wchar_t* item;
        int32_t from, to;
    } cases[] = {{L"ズームイン", 0, 69},       {L"ズームイン", 100, 110},   {L"ズームイン", 110, 121},
                 {L"ズームイン", 121, 133},    {L"ズームイン", 4000, 4000}, {L"ズームアウト", 10, 10},
                 {L"ズームアウト", 11, 10},    {L"ズームアウト", 0, 57}};
    for (const auto& c : cases) {
        access.setZoom(c.from);
        choose(2, c.item);
        EXPECT_EQ(access.getZoom(), c.to) << System::toUtf8(c.item) << " " << c.from;
    }
    choose(2, L"200%");
    EXPECT_EQ(access.getZoom(), 200);
    access.windowSizeZoom = fitting;

    auto& value = System::Singleton<Setting::SettingService>::instance()->config().getOrCreateValue("PreviewZoom");
    const std::string shipped = value.text;
    value.text = "0,50,-1,text,200";
    System::Singleton<Menu::MainMenu>::instance()->rebuild();
    HMENU zoom = nullptr;
    for (int i = 0, n = GetMenuItemCount(top(2)); i < n; ++i)
        if (itemText(top(2), i) == L"プレビュー編集の拡大表示") zoom = GetSubMenu(top(2), i);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(labels(zoom), (std::vector<std::wstring>{L"WindowSize", L"50%", L"200%", L"-", L"ズームイン", L"ズームアウト"}));
    choose(2, L"WindowSize");
    EXPECT_EQ(access.getZoom(), 0);
    value.text = shipped;
    System::Singleton<Menu::MainMenu>::instance()->rebuild();
}

TEST_F(Fixture, TimelineZoomStopsAtTheEndsOfTheTable) {
    const int32_t* levels = System::Table::kTimelineZoomLevels;
    scene().zoom.set(levels[0]);
    choose(2, L"ズームアウト(レイヤー)");
    EXPECT_EQ(scene().zoom.get(), levels[0]);
    choose(2, L"ズームイン(レイヤー)");
    EXPECT_EQ(scene().zoom.get(), levels[1]);
    scene().zoom.set(levels[26]);
    choose(2, L"ズームイン(レイヤー)");
    EXPECT_EQ(scene().zoom.get(), levels[26]);
    choose(2, L"ズームアウト(レイヤー)");
    EXPECT_EQ(scene().zoom.get(), levels[25]);
}

// The six switches stored without the level meter: each item flips its setting where the program
// reads it, and its check mark follows; a second choice puts it back.
TEST_F(Fixture, TheDisplaySwitchesFlipTheirSettingsAndTheirMarks) {
    auto& timeline = *System::Singleton<Component::EditComponent>::instance();
    auto& video = System::Singleton<Render::RenderService>::instance()->videoWorker;
    const struct {
        const wchar_t* label;
        int32_t* value;
    } switches[] = {{L"グリッド(BPM)の表示", &timeline.options.tempoGrid},
                    {L"グリッド(XY軸)の表示", &video.gridXY},
                    {L"グリッド(カメラ制御)の表示", &video.cameraGrid},
                    {L"音声波形の表示", &timeline.options.displayWaveform},
                    {L"編集視点(カメラ制御)表示", &video.cameraFreeView},
                    {L"クリッピングオブジェクトの視覚化", &video.visibleClippingObject}};
    for (const auto& s : switches) {
        SCOPED_TRACE(System::toUtf8(s.label));
        const int32_t before = *s.value;
        EXPECT_EQ(checked(2, s.label), before != 0);
        choose(2, s.label);
        EXPECT_EQ(*s.value, before != 0 ? 0 : 1);
        EXPECT_EQ(checked(2, s.label), before == 0);
        choose(2, s.label);
        EXPECT_EQ(*s.value != 0, before != 0);
        EXPECT_EQ(checked(2, s.label), before != 0);
    }
}

// The scene preview's own items play it whenever it is shown, whatever the priority of the
// playback keys; Space plays it only while it has that priority, else the edit preview, and
// nothing while both previews are hidden.
TEST_F(Fixture, PlaybackGoesToTheShownScenePreviewByItsItemsAndBySpaceUnderThePriority) {
    auto& player = System::Singleton<Render::RenderService>::instance()->player;
    auto& edit = *Component::PreviewEditComponent::instance();
    auto& scenes = *Component::ScenePreviewComponent::instance();
    const bool editHidden = edit.isHidden(), sceneHidden = scenes.isHidden();
    const int32_t priority = edit.shortcutScenePlaybackPriority;
    place(0, 0, 300);
    using Mode = Render::RenderTaskType;
    const struct {
        const char* name;
        bool editShown, sceneShown;
        int32_t priority;
        bool space;  // else the item "シーン再生・停止"
        bool plays;
        Mode mode;
    } cases[] = {{"scene item, no priority", true, true, 0, false, true, Mode::PlayScene},
                 {"scene item, scene preview hidden", true, false, 1, false, false, Mode::PlayScene},
                 {"Space, priority", true, true, 1, true, true, Mode::PlayScene},
                 {"Space, no priority", true, true, 0, true, true, Mode::PlayEdit},
                 {"Space, scene preview hidden", true, false, 1, true, true, Mode::PlayEdit},
                 {"Space, both hidden", false, false, 1, true, false, Mode::PlayEdit}};
    auto trigger = [](bool space) {
        if (space)
            press(VK_SPACE);
        else
            choose(2, L"シーン再生・停止");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit.setVisible(c.editShown);
        scenes.setVisible(c.sceneShown);
        edit.shortcutScenePlaybackPriority = c.priority;
        System::Singleton<Window::WindowService>::instance()->updateLayout();
        pump();
        trigger(c.space);
        EXPECT_EQ(player.isPlaying(), c.plays);
        if (!player.isPlaying()) continue;
        EXPECT_EQ(player.mode(), c.mode);
        trigger(c.space);
        EXPECT_FALSE(player.isPlaying());
    }
    if (player.isPlaying()) player.stop(true);
    edit.shortcutScenePlaybackPriority = priority;
    edit.setVisible(!editHidden);
    scenes.setVisible(!sceneHidden);
    System::Singleton<Window::WindowService>::instance()->updateLayout();
    pump();
}

// The screen pixel of a main-window client point, after the window drew twice (a paint shows once
// the next one is presented).
COLORREF shownPixel(Window::WindowClient& client, POINT p) {
    for (int i = 0; i < 2; ++i) {
        client.procPaint();
        pump();
    }
    HDC dc = GetDC(Fixture::hwnd());
    const COLORREF c = GetPixel(dc, p.x, p.y);
    ReleaseDC(Fixture::hwnd(), dc);
    return c;
}

// The switch lays both previews out again: with the meter the picture ends where the meter begins
// at the window's right edge, without it the picture takes the meter's width and the screen there
// no longer shows the meter's bar; the meter measures itself again when it comes back.
TEST_F(Fixture, TheLevelMeterSwitchSetsBothMetersAndLaysOutBothPreviews) {
    auto& player = System::Singleton<Render::RenderService>::instance()->player;
    player.visibleLevelMeter = 1, player.visibleLevelMeterScene = 0;
    EXPECT_TRUE(checked(2, L"音量レベルメーターの表示"));
    auto& edit = *Component::PreviewEditComponent::instance();
    auto& scenes = *Component::ScenePreviewComponent::instance();
    const bool editHidden = edit.isHidden(), sceneHidden = scenes.isHidden();
    edit.setVisible(true);
    scenes.setVisible(true);
    System::Singleton<Window::WindowService>::instance()->updateLayout();
    pump();
    struct Preview {
        const char* name;
        Window::WindowControl& picture;
        Component::LevelMeterControl& meter;
    } previews[] = {{"edit preview", edit.picture(), edit.levelMeter()},
                    {"scene preview", scenes.picture(), scenes.levelMeter()}};
    // The scene preview's meter starts hidden; the switch sets both.
    choose(2, L"音量レベルメーターの表示");
    EXPECT_EQ(player.visibleLevelMeter, 0);
    EXPECT_EQ(player.visibleLevelMeterScene, 0);
    EXPECT_FALSE(checked(2, L"音量レベルメーターの表示"));
    std::vector<Window::Rect> without;
    for (const Preview& p : previews) {
        SCOPED_TRACE(p.name);
        EXPECT_FALSE(p.meter.visible);
        without.push_back(p.picture.visibleRect());
    }
    const Window::Rect meterless = edit.picture().visibleRect();
    const POINT bar{meterless.x + meterless.w - 16 + 3, meterless.y + meterless.h - 2};
    const COLORREF pictureThere = shownPixel(edit, bar);

    choose(2, L"音量レベルメーターの表示");
    EXPECT_EQ(player.visibleLevelMeter, 1);
    EXPECT_EQ(player.visibleLevelMeterScene, 1);
    for (size_t i = 0; i < std::size(previews); ++i) {
        const Preview& p = previews[i];
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(p.meter.visible);
        const Window::Rect picture = p.picture.visibleRect(), meter = p.meter.visibleRect();
        ASSERT_GT(meter.w, 0);
        EXPECT_EQ(picture.x + picture.w, meter.x);
        EXPECT_EQ(meter.x + meter.w, without[i].x + without[i].w);
        EXPECT_EQ(picture.w + meter.w, without[i].w);
        EXPECT_EQ(meter.y, picture.y);
        EXPECT_EQ(meter.h, picture.h);
        EXPECT_EQ(p.meter.meterHeight(), std::max(p.meter.fullRect().h, 1));
    }
    // The left bar's bottom shows the meter's silent green where the picture was.
    const Window::Rect meter = edit.levelMeter().visibleRect();
    ASSERT_EQ(meter.x + 3, bar.x) << "the meter is the style's 16 pixels wide";
    const COLORREF meterThere = shownPixel(edit, bar);
    EXPECT_NE(meterThere, pictureThere);
    EXPECT_EQ(meterThere, RGB(0x16, 0x3A, 0x16));  // "LevelMeterGreen" unlit, style.conf

    edit.setVisible(!editHidden);
    scenes.setVisible(!sceneHidden);
    System::Singleton<Window::WindowService>::instance()->updateLayout();
    pump();
}

}  // namespace

namespace {

using namespace MenuTest;

void resizeMainWindow(int width, int height) { TestSupport::setClientSize(Fixture::hwnd(), width, height); }

Window::WindowClient& toolWindow(const std::string& key) {
    Window::WindowClient* client = System::Singleton<Window::WindowService>::instance()->findClient(key);
    EXPECT_NE(client, nullptr);
    return *client;
}

// The docked windows as a user meets them: each tool window of the centre area shown from the
// Display menu leaves the object settings a width where a row of two values fits and the
// time-control window its height, and closing it gives every window its place back.
TEST_F(Fixture, ToolWindowsShownAndClosedLeaveTheSettingColumnUsable) {
    resizeMainWindow(1280, 720);
    auto& setting = *System::Singleton<Component::SettingComponent>::instance();
    Window::WindowClient& time = toolWindow("Window.setting.time");
    ASSERT_FALSE(setting.isHidden());
    if (time.isHidden()) choose(2, time.getTitle());
    ASSERT_FALSE(time.isHidden());
    const Window::Rect settingBefore = setting.rect(), timeBefore = time.rect();
    EXPECT_GE(settingBefore.w, setting.leastWidth());
    for (const char* key : {"Window.log", "Window.graph.histogram", "Window.system.info"}) {
        SCOPED_TRACE(key);
        Window::WindowClient& tool = toolWindow(key);
        const std::wstring title = tool.getTitle();
        ASSERT_TRUE(tool.isHidden());
        for (int round = 0; round < 2; ++round) {
            choose(2, title);
            ASSERT_FALSE(tool.isHidden());
            EXPECT_GE(setting.rect().w, setting.leastWidth());
            EXPECT_GE(setting.rect().w, settingBefore.w - 1);
            EXPECT_GE(time.rect().h, timeBefore.h - 1) << "the time-control window keeps its height";
            EXPECT_GE(tool.rect().h, 100);
            EXPECT_GE(tool.rect().w, 300);
            choose(2, title);
            ASSERT_TRUE(tool.isHidden());
            EXPECT_NEAR(setting.rect().w, settingBefore.w, 1) << "closing gives the width back";
            EXPECT_NEAR(time.rect().h, timeBefore.h, 1);
        }
    }
    // Narrower main windows still leave the settings their least width.
    for (int width : {1024, 800}) {
        resizeMainWindow(width, 600);
        EXPECT_GE(setting.rect().w, setting.leastWidth()) << width;
    }
    choose(2, time.getTitle());
    resizeMainWindow(1280, 720);
}

// The log, histogram and system information windows opened together from the Display menu and
// closed again: the scene list keeps its column width all along.
TEST_F(Fixture, TheSceneListKeepsItsWidthWhileCentreWindowsOpenAndClose) {
    resizeMainWindow(1280, 720);
    Window::WindowClient& scenes = toolWindow("Window.scene.list");
    ASSERT_FALSE(scenes.isHidden());
    const Window::Rect before = scenes.rect();
    std::vector<Window::WindowClient*> opened;
    for (const char* key : {"Window.log", "Window.graph.histogram", "Window.system.info"}) {
        Window::WindowClient& tool = toolWindow(key);
        ASSERT_TRUE(tool.isHidden()) << key;
        choose(2, tool.getTitle());
        ASSERT_FALSE(tool.isHidden()) << key;
        opened.push_back(&tool);
        EXPECT_NEAR(scenes.rect().w, before.w, 1) << key << " opened";
    }
    for (Window::WindowClient* tool : opened) {
        choose(2, tool->getTitle());
        EXPECT_TRUE(tool->isHidden());
    }
    EXPECT_NEAR(scenes.rect().w, before.w, 1) << "all closed";
    EXPECT_NEAR(scenes.rect().h, before.h, 1);
}

// How each tool window may float: the explorers not at all (their placement menu has no
// "ウィンドウを分離"), the colour, time, text and layer setting windows without caption, the
// others in a framed window.
TEST_F(Fixture, EachToolWindowFloatsAsItsKindAllows) {
    const struct {
        const char* key;
        int32_t mode;
    } windows[] = {{"Window.explorer:1", 0},   {"Window.setting.color", 2}, {"Window.setting.time", 2},
                   {"Window.setting.text", 2}, {"Window.layer.setting", 2}, {"Window.edit", 1},
                   {"Window.preview", 1},      {"Window.setting", 1},       {"Window.scene.preview", 1},
                   {"Window.scene.list", 1},   {"Window.object.list", 1},   {"Window.log", 1}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.key);
        Window::WindowClient& client = toolWindow(w.key);
        EXPECT_EQ(client.detachMode(), w.mode);
        if (client.floatingWindow()) continue;
        Window::PopupMenu menu;
        client.buildContextMenu(menu);
        EXPECT_EQ(find(menu.handle(), L"ウィンドウを分離") != 0, w.mode != 0);
    }
}

// A tooltip goes when its cause goes: a menu opened over it, playback started under it.
TEST_F(Fixture, ATooltipGoesWhenAMenuOpensOrPlaybackStarts) {
    place(0, 0, 60);
    Window::ToolTips::show({200, 200}, L"アンカー", 0);
    ASSERT_TRUE(Window::ToolTips::shown());
    state(2, L"ズームイン");  // the Display menu opened
    EXPECT_FALSE(Window::ToolTips::shown());

    auto& player = System::Singleton<Render::RenderService>::instance()->player;
    Window::ToolTips::show({200, 200}, L"アンカー", 0);
    choose(2, L"プレビュー再生・停止");
    EXPECT_TRUE(player.isPlaying());
    EXPECT_FALSE(Window::ToolTips::shown());
    choose(2, L"プレビュー再生・停止");
    EXPECT_FALSE(player.isPlaying());
}

}  // namespace
