// The Display menu: tool-window checks, the preview zoom list and steps, the timeline zoom at
// its ends and the level-meter switch.
#include "MenuFixture.h"
#include "core/GlobalTables.h"
#include "core/Text.h"
#include "render/RenderService.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "ui/timeline/PreviewSmallControls.h"
#include "ui/timeline/ScenePreviewComponent.h"
#include "ui/tools/MainMenu.h"
#include "ui/tools/menus/DisplayMenu.h"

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

TEST_F(Fixture, TheLevelMeterSwitchSetsBothMeters) {
    auto& player = System::Singleton<Render::RenderService>::instance()->player;
    player.visibleLevelMeter = 1, player.visibleLevelMeterScene = 0;
    EXPECT_TRUE(checked(2, L"音量レベルメーターの表示"));
    // Both previews are laid out again: their meters go and come with the switch.
    auto& edit = Component::PreviewEditComponent::instance()->levelMeter();
    auto& scene = Component::ScenePreviewComponent::instance()->levelMeter();
    choose(2, L"音量レベルメーターの表示");
    EXPECT_EQ(player.visibleLevelMeter, 0);
    EXPECT_EQ(player.visibleLevelMeterScene, 0);
    EXPECT_FALSE(edit.visible);
    EXPECT_FALSE(scene.visible);
    EXPECT_FALSE(checked(2, L"音量レベルメーターの表示"));
    choose(2, L"音量レベルメーターの表示");
    EXPECT_EQ(player.visibleLevelMeterScene, 1);
    EXPECT_TRUE(edit.visible);
    EXPECT_TRUE(scene.visible);
}

}  // namespace
