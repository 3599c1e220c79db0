// The arithmetic of the preview's parts: zoom steps and zoom menu items, the level record from
// a block of samples, the grid anchors, and where anchor items show and what a pointer hits.
#include <cmath>

#include "PreviewFixture.h"
#include "effect/AnchorList.h"
#include "media/AudioBuffer.h"
#include "ui/timeline/AnchorControl.h"
#include "window/WindowMenu.h"

namespace PreviewTest {
namespace {

TEST(PreviewZoom, StepsThroughTheListAndHoldsAtItsEnds) {
    struct Case {
        int32_t current, direction, expected;
    } cases[] = {{41, 1, 50}, {10, -1, 10}, {4000, 1, 4000}, {12, -1, 10}, {100, 1, 150}, {100, -1, 75},
                 {5, -1, 10}, {9000, -1, 4000}, {3999, 1, 4000}};
    for (const Case& c : cases)
        EXPECT_EQ(Component::PreviewControl::nextZoomStep(c.current, c.direction), c.expected)
            << c.current << " " << c.direction;
}

TEST(PreviewZoom, ZoomButtonDragsByOnePercentPerTwoPixels) {
    struct Case {
        int32_t start, dy, expected;
    } cases[] = {{100, -1, 100}, {100, -2, 101}, {10, 2, 10}, {100, -200, 270}, {4000, -50, 4000}, {200, 20, 181}};
    for (const Case& c : cases)
        EXPECT_EQ(Component::ZoomButtonControl::dragZoom(c.start, c.dy), c.expected) << c.start << " " << c.dy;
}

TEST(PreviewLevels, LargestAbsoluteSampleAndRms) {
    struct Case {
        const char* name;
        int channels;
        float left, right;  // every sample of the channel
        float peakL, rmsL, peakR, rmsR;
    } cases[] = {
        {"silence", 2, 0.0f, 0.0f, -60, -60, -60, -60},
        {"full scale", 2, 1.0f, 1.0f, 0, 0, 0, 0},
        {"above 1.0", 2, 2.0f, 1000.0f, 6.0206f, 6.0206f, 60, 60},
        {"negative samples", 2, -0.5f, -1.0f, -6.0206f, -6.0206f, 0, 0},
        {"mono on both sides", 1, 0.5f, 0.0f, -6.0206f, -6.0206f, -6.0206f, -6.0206f},
    };
    for (const Case& c : cases) {
        Media::AudioBuffer buffer(100, c.channels);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 100; ++i) buffer.getChannelData(ch)[i] = ch == 0 ? c.left : c.right;
        Render::LevelMeterFrame levels;
        Component::PreviewEditComponent::measureLevels(buffer, levels);
        const float expected[2][4] = {{c.peakL, c.rmsL, c.peakL, c.rmsL}, {c.peakR, c.rmsR, c.peakR, c.rmsR}};
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(levels.channel[ch][k], expected[ch][k], 1e-3) << c.name << " " << ch << " " << k;
    }
}

TEST(PreviewLevels, MeterPixelsOfLevels) {
    // A meter 300 pixels high: the yellow threshold -20 dB at 200, the red one -3 dB at 285;
    // levels beyond the scale stay at its ends.
    struct Case {
        float decibel;
        int32_t pixel;
    } cases[] = {{-20, 200}, {-3, 285}, {-10, 250}, {0, 300}, {6, 300}, {-60, 0}, {-80, 0}, {-59.8f, 1}};
    for (const Case& c : cases) EXPECT_EQ(Component::LevelMeterControl::levelPixel(c.decibel, 300), c.pixel) << c.decibel;
}

TEST(PreviewGrid, RegularLinesAndArbitraryAxes) {
    Edit::Scene scene(0, 0);
    scene.gridWidth = 200, scene.gridHeight = 7;
    scene.gridX = {16, -16, 5000};
    scene.gridY = {90, -5000};
    Anchor::AnchorList list;
    Component::PreviewEditComponent::addGridAnchors(scene, 640, 360, list);
    // Vertical: 0, +-200/320, plus the axes at 16 and -16 pixels from the edges; a grid of 7
    // pixels draws no horizontal lines; the axes beyond the picture are left out; y = 90 from
    // the top is view y 0.5.
    std::vector<std::pair<float, float>> lines;
    for (const auto& item : list.items) {
        EXPECT_EQ(item.type, Anchor::kGridLine);
        EXPECT_EQ(item.flags, uint32_t(Anchor::kSnapGuide));
        EXPECT_EQ(item.snapPoints.size(), 2u);
        lines.push_back({item.points[0][0], item.points[0][1]});
    }
    const std::vector<std::pair<float, float>> expected = {
        {0, 1}, {0.625f, 1}, {-0.625f, 1}, {16 / 320.0f - 1, 1}, {1 - 16 / 320.0f, 1}, {1, 0.5f}};
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NEAR(lines[i].first, expected[i].first, 1e-5) << i;
        EXPECT_NEAR(lines[i].second, expected[i].second, 1e-5) << i;
    }
}

Anchor::AnchorItem screenItem(int32_t type, std::vector<std::array<float, 2>> points) {
    Anchor::AnchorItem item;
    item.type = type;
    for (auto& p : points) item.points.push_back({p[0], p[1], 0, 1});
    return item;
}

TEST(AnchorScreen, HitsByKind) {
    struct Case {
        const char* name;
        Anchor::AnchorItem item;
        int32_t x, y;
        bool hit;
    } cases[] = {
        {"point within 20", screenItem(Anchor::kPoint, {{0, 0}}), 112, 100, true},
        {"point beyond 20", screenItem(Anchor::kPoint, {{0, 0}}), 121, 100, false},
        {"large point within 36", screenItem(Anchor::kLargePoint, {{0, 0}}), 100, 136, true},
        {"corner within 6", screenItem(Anchor::kCorner, {{0, 0}}), 106, 94, true},
        {"corner beyond 6", screenItem(Anchor::kCorner, {{0, 0}}), 107, 100, false},
        {"square inside", screenItem(Anchor::kPolygon, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}), 120, 80, true},
        {"square outside", screenItem(Anchor::kPolygon, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}), 160, 100, false},
        {"path never", screenItem(Anchor::kPolyline, {{0, 0}, {0.5f, 0}}), 100, 100, false},
        {"grid line never", screenItem(Anchor::kGridLine, {{0, 1}, {0, -1}}), 100, 100, false},
    };
    for (Case& c : cases) {
        // The view (0, 0)-(200, 200): view x -1..1 maps to 0..200, view y +1 to the top.
        c.item.updateScreenPoints(100, 100, 100, -100);
        EXPECT_EQ(c.item.hitTest(c.x, c.y), c.hit) << c.name;
    }
}

TEST(AnchorScreen, SliversAndDotsBecomeAimableAreas) {
    // An object seen edge-on: a 100-pixel sliver 1 pixel wide becomes a 16-pixel-wide rectangle
    // along it, and is hit 6 pixels beside it.
    Anchor::AnchorItem sliver = screenItem(Anchor::kPolygon, {{-0.5f, 0}, {0.5f, 0}, {0.5f, 0.01f}, {-0.5f, 0.01f}});
    sliver.updateScreenPoints(100, 100, 100, -100);
    ASSERT_EQ(sliver.screen.size(), 4u);
    float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
    for (auto& p : sliver.screen) {
        minY = std::min(minY, p[1]), maxY = std::max(maxY, p[1]);
        minX = std::min(minX, p[0]), maxX = std::max(maxX, p[0]);
    }
    EXPECT_NEAR(maxY - minY, 16.0f, 0.01f);
    EXPECT_NEAR(maxX - minX, 100.0f, 0.01f);
    EXPECT_TRUE(sliver.hitTest(100, 106));
    EXPECT_FALSE(sliver.hitTest(100, 110));
    // Every vertex on one pixel: the 16 x 16 square around it.
    Anchor::AnchorItem dot = screenItem(Anchor::kPolygon, {{0, 0}, {0, 0}, {0, 0}});
    dot.updateScreenPoints(100, 100, 100, -100);
    EXPECT_TRUE(dot.hitTest(107, 107));
    EXPECT_FALSE(dot.hitTest(109, 100));
    EXPECT_NEAR(dot.screenRadius, std::sqrt(128.0f), 1e-3);
}

TEST(AnchorScreen, AxisHandleTurnsUnitsIntoPixels) {
    // Base at the centre, end one unit to the right, the unit point 4 pixels out: the handle's
    // end lands 1/4 of the way, so its length on screen is 25 pixels and its factor 40/25.
    Anchor::AnchorItem handle = screenItem(Anchor::kHandle, {{0, 0}, {1, 0}, {0.04f, 0}});
    handle.updateScreenPoints(100, 100, 100, -100);
    EXPECT_NEAR(handle.screen[1][0], 125.0f, 1e-3);
    EXPECT_NEAR(handle.handleLength, 40.0f / 25.0f, 1e-4);
    // A unit point on the base: the end collapses onto the base.
    Anchor::AnchorItem flat = screenItem(Anchor::kHandle, {{0, 0}, {1, 0}, {0, 0}});
    flat.updateScreenPoints(100, 100, 100, -100);
    EXPECT_EQ(flat.screen[1], flat.screen[0]);
}

TEST(AnchorScreen, UnprojectDeltaRoundTrip) {
    // Through a flat projection of 640 x 360: 10 pixels right and 5 down in a 640 x 360 view move
    // the point by 10 and 5 scene units; a matrix without an inverse changes nothing.
    Effect::OutputView view;
    const Effect::Matrix m = Effect::multiplyMatrix(Effect::translationMatrix(0, 0, 0), view.getProjectionMatrix(640, 360));
    Anchor::AnchorEvent event;
    event.previewWidth = 640, event.previewHeight = 360;
    const Effect::Vector4 start{30, -20, 0, 1};
    const Effect::Vector4 moved = Anchor::AnchorList::unprojectDelta(event, start, m, 10, 5);
    EXPECT_NEAR(moved[0], 40, 1e-3);
    EXPECT_NEAR(moved[1], -15, 1e-3);
    Effect::Matrix singular{};
    const Effect::Vector4 same = Anchor::AnchorList::unprojectDelta(event, start, singular, 10, 5);
    EXPECT_EQ(same, start);
}

struct AnchorPriority : Fixture {};

TEST_F(AnchorPriority, KindThenDistanceThenFocusThenIndex) {
    auto a = place(0, 0, 10), b = place(1, 0, 10);
    scene().focus = b;
    auto effectA = a->effects.back(), effectB = b->effects.back();
    auto point = [&](int32_t type, float x, const std::shared_ptr<Edit::Object>& o, int32_t id) {
        Anchor::AnchorItem item = screenItem(type, {{x, 0}});
        item.object = o;
        item.effect = o->effects.back();
        item.id = id;
        return item;
    };
    video().view = {0, 0, 200, 200};
    struct Case {
        const char* name;
        std::vector<Anchor::AnchorItem> items;
        size_t winner;
    };
    std::vector<Case> cases = {
        {"nearer centre", {point(Anchor::kPoint, 0.1f, a, 1), point(Anchor::kPoint, 0.05f, a, 2)}, 1},
        {"focus object at equal distance", {point(Anchor::kPoint, 0, a, 1), point(Anchor::kPoint, 0, b, 2)}, 1},
        {"lower index", {point(Anchor::kPoint, 0, a, 3), point(Anchor::kPoint, 0, a, 2)}, 1},
        {"lower kind first", {point(Anchor::kLargePoint, 0, a, 1), point(Anchor::kCorner, 0.03f, a, 2)}, 1},
    };
    for (Case& c : cases) {
        video().items = c.items;
        video().layoutAnchors();
        Anchor::AnchorItem* found = video().findAnchorAt(100, 100);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found, &video().items[c.winner]) << c.name;
    }
    video().items.clear();
    video().layoutAnchors();
}

struct PreviewMenu : Fixture {};

TEST_F(PreviewMenu, ZoomItemsFromTheSetting) {
    auto& config = System::Singleton<Setting::SettingService>::instance()->config();
    auto& value = config.getOrCreateValue("PreviewZoom");
    const std::string saved = value.text;
    value.text = "0,50,,100,200";
    preview().displayZoom = 100;
    Window::PopupMenu menu;
    picture().addZoomMenuItems(menu);
    value.text = saved;
    ASSERT_EQ(GetMenuItemCount(menu.handle()), 4);
    const wchar_t* expected[] = {L"WindowSize", L"50%", L"100%", L"200%"};
    for (int i = 0; i < 4; ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu.handle(), UINT(i), text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, expected[i]);
        EXPECT_EQ((GetMenuState(menu.handle(), UINT(i), MF_BYPOSITION) & MF_CHECKED) != 0, i == 2) << i;
    }
    // Choosing an item stores its zoom.
    const auto& commands = menu.commands();
    ASSERT_EQ(commands.size(), 4u);
    menu.runCommand(commands.begin()->first);
    EXPECT_EQ(preview().displayZoom, 0);
}

}  // namespace
}  // namespace PreviewTest
