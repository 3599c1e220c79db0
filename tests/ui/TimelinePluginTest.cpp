// What a general plug-in's edit call reaches of the timeline window: the layer and frame under
// the mouse or a screen point, the shown counts, scrolling, the frame range selection and the
// tempo grid, driven through the edit section as a plug-in calls it.
#include "TimelineFixture.h"

#include "plugin/CommonEditSection.h"
#include "plugin/TimelineView.h"

namespace {

using TimelineTest::Fixture;

struct PluginTimeline : Fixture {
    PluginTimeline() { Plugin::setTimelineView(&timeline()); }
    ~PluginTimeline() override {
        Plugin::setTimelineView(nullptr);
        auto& d = System::Singleton<Setting::SettingService>::instance()->projectDefaults();
        d.tempoBeatPerMinute = 120.0f, d.tempoBeatTime = 4, d.tempoOffsetTime = 0;
    }
    // Runs the body as a plug-in's edit callback.
    void edit(const std::function<void(EDIT_SECTION*)>& body) { ASSERT_TRUE(Plugin::CommonEditSection::run(body)); }
};

TEST_F(PluginTimeline, MouseAndScreenPointsGiveLayerAndFrame) {
    place(40, 3000, 3100);
    timeline().setDisplayPosition(1, 30);
    const int x = 150, y = area().layerHeight() * 2 + 3;
    moveTo(x, y);
    const int32_t wantLayer = 3, wantFrame = x * 10000 / timeline().zoom() + 30;
    POINT inside = client(x, y), header = client(-20, y);
    ClientToScreen(hwnd(), &inside);
    ClientToScreen(hwnd(), &header);
    int ml = -1, mf = -1, sl = -1, sf = -1, hl = -1, hf = -1;
    bool mouse = false, screen = false, outside = true;
    edit([&](EDIT_SECTION* e) {
        mouse = e->get_mouse_layer_frame(&ml, &mf);
        screen = e->pos_to_layer_frame(inside.x, inside.y, &sl, &sf);
        outside = e->pos_to_layer_frame(header.x, header.y, &hl, &hf);
    });
    EXPECT_TRUE(mouse);
    EXPECT_EQ(ml, wantLayer);
    EXPECT_EQ(mf, wantFrame);
    EXPECT_TRUE(screen);
    EXPECT_EQ(sl, wantLayer);
    EXPECT_EQ(sf, wantFrame);
    EXPECT_FALSE(outside) << "a point on the layer headers is not in the object area";
    EXPECT_EQ(hl, wantLayer);
    EXPECT_EQ(hf, std::max(0, 30 - 20 * 10000 / timeline().zoom())) << "left of the area, counted back, at least 0";

    // Without the timeline the queries answer false.
    Plugin::setTimelineView(nullptr);
    edit([&](EDIT_SECTION* e) { mouse = e->get_mouse_layer_frame(&ml, &mf); });
    EXPECT_FALSE(mouse);
}

TEST_F(PluginTimeline, ScrollSelectionCountsAndTempoGridReachTheWindowAtOnce) {
    place(40, 3000, 3100);
    EDIT_INFO info{};
    edit([&](EDIT_SECTION* e) {
        info = *e->info;
        e->set_display_layer_frame(5, 400);
        // The window scrolled inside the call, before the section closed.
        EXPECT_EQ(timeline().firstLayer(), 5);
        EXPECT_EQ(timeline().firstFrame(), 400);
        e->set_select_range(10, 20);
        e->set_grid_bpm(150.0f, 3, 0.5f);
    });
    EXPECT_EQ(info.display_frame_num, timeline().visibleFrames());
    EXPECT_EQ(info.display_layer_num, timeline().visibleLayers());
    EXPECT_GT(info.display_frame_num, 0);
    EXPECT_GT(info.display_layer_num, 0);
    EXPECT_EQ(scene().frameRangeStart, 10);
    EXPECT_EQ(scene().frameRangeEnd, 20);
    EXPECT_EQ(scene().tempoBpm, 150.0f);
    const auto& d = System::Singleton<Setting::SettingService>::instance()->projectDefaults();
    EXPECT_EQ(d.tempoBeatPerMinute, 150.0f) << "new scenes take the grid";
    EXPECT_EQ(d.tempoBeatTime, 3);
    EXPECT_EQ(d.tempoOffsetTime, 0.5f);

    // Positions beyond the scroll ranges stop at their ends; a reversed range is put in order.
    edit([&](EDIT_SECTION* e) {
        e->set_display_layer_frame(100000, 100000000);
        e->set_select_range(30, 5);
    });
    EXPECT_EQ(timeline().firstLayer(), std::max(0, timeline().layerRange() - timeline().visibleLayers()));
    EXPECT_EQ(timeline().firstFrame(), std::max(0, timeline().frameRange() - timeline().visibleFrames()));
    EXPECT_EQ(scene().frameRangeStart, 5);
    EXPECT_EQ(scene().frameRangeEnd, 30);
    // One side given keeps the other end of the present range; both negative select nothing.
    edit([&](EDIT_SECTION* e) { e->set_select_range(-1, 20); });
    EXPECT_EQ(scene().frameRangeStart, 5);
    EXPECT_EQ(scene().frameRangeEnd, 20);
    edit([&](EDIT_SECTION* e) { e->set_select_range(-1, -1); });
    EXPECT_EQ(scene().frameRangeStart, -1);
    EXPECT_EQ(scene().frameRangeEnd, -1);
}

}  // namespace
