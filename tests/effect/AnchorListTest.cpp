// Anchor builders and the unprojection of a drag against a CPU reference of the flat
// projection of a 1920 x 1080 frame (scene units are pixels at depth 0, twice as many at 1024).
#include <gtest/gtest.h>

#include <cmath>

#include "effect/AnchorList.h"

using namespace Anchor;

namespace {

const Effect::Matrix kView = Effect::OutputView{}.getProjectionMatrix(1920, 1080);

// Frame pixel of a clip-space point.
std::array<float, 2> pixel(const Vector4& clip) {
    return {(clip[0] / clip[3] + 1) * 960.0f, (1 - clip[1] / clip[3]) * 540.0f};
}

}  // namespace

TEST(AnchorListTest, PointsLandOnTheirPixelsAndPointsBehindTheEyeStayOut) {
    AnchorList list;
    AnchorItem* large = list.addLargePoint(nullptr, nullptr, kCurrentValueId, {100, -50, 0, 1}, kView, kObjectAnchor);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(large->type, kLargePoint);
    EXPECT_EQ(large->flags, kObjectAnchor | kTip);
    EXPECT_EQ(large->hitRadius, 36);
    auto [px, py] = pixel(large->points[0]);
    EXPECT_NEAR(px, 1060, 1e-3);
    EXPECT_NEAR(py, 490, 1e-3);

    AnchorItem* small = list.addPoint(nullptr, nullptr, 3, {0, 0, 1024, 1}, kView, kSectionPoint);
    EXPECT_EQ(small->hitRadius, 20);
    EXPECT_NEAR(pixel(small->points[0])[0], 960, 1e-3);

    AnchorItem* behind = list.addLargePoint(nullptr, nullptr, 1, {0, 0, -2000, 1}, kView, 0);
    ASSERT_NE(behind, nullptr);  // a scratch item the caller may still fill
    EXPECT_EQ(list.size(), 2u);
}

TEST(AnchorListTest, PolygonsClipAtTheEyeAndRecordSnapPointsAtTheirDepth) {
    AnchorList list;
    std::array<Vector4, 4> flat{{{-50, 50, 0, 1}, {-50, -50, 0, 1}, {50, -50, 0, 1}, {50, 50, 0, 1}}};
    AnchorItem* frame = list.addPolygon(nullptr, nullptr, kCurrentValueId, flat, kView, kSnapGuide);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->type, kPolygon);
    ASSERT_EQ(frame->snapPoints.size(), 4u);
    EXPECT_NEAR((frame->snapPoints[2][0] + 1) * 960, 1010, 1e-3);

    std::array<Vector4, 4> tilted{{{-50, 0, -3000, 1}, {-50, 0, 0, 1}, {50, 0, 0, 1}, {50, 0, -3000, 1}}};
    AnchorItem* cut = list.addPolygon(nullptr, nullptr, 1, tilted, kView, 0);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->points.size(), 4u);  // the two corners behind the eye give way to two cut points
    for (const auto& p : cut->points) EXPECT_GT(p[3], 0);
    EXPECT_TRUE(cut->snapPoints.empty());

    std::array<Vector4, 4> gone{{{0, 0, -3000, 1}, {1, 0, -3000, 1}, {1, 1, -3000, 1}, {0, 1, -3000, 1}}};
    EXPECT_EQ(list.addPolygon(nullptr, nullptr, 2, gone, kView, 0), nullptr);
}

TEST(AnchorListTest, HandlesAndCornerHandles) {
    AnchorList list;
    const Vector4 a = Effect::transformPoint({0, 0, 0, 1}, kView);
    const Vector4 b = Effect::transformPoint({40, 0, 0, 1}, kView);
    EXPECT_EQ(list.addHandle(a, a, nullptr, nullptr, 1, {0, 0, 0, 1}, kView, kAxisHandle | 0x4), nullptr);
    AnchorItem* handle = list.addHandle(a, b, nullptr, nullptr, 1, {0, 0, 0, 1}, kView, kAxisHandle | 0x4);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->type, kHandle);
    ASSERT_EQ(handle->points.size(), 3u);
    EXPECT_NEAR(handle->points[2][0] - handle->points[0][0], 1.0f / a[3], 1e-6);

    list.addCornerHandles(nullptr, nullptr, 5, 200, 100, {0, 0, 0, 1}, Effect::translationMatrix(10, 20, 0), kView, kView,
                          {10, 20, 0, 1}, kInputSize);
    ASSERT_EQ(list.size(), 5u);
    const uint32_t bits[] = {0xa0, 0xc0, 0x120, 0x140};
    const float corners[4][2] = {{860, 490}, {1060, 490}, {1060, 590}, {860, 590}};  // clockwise from top-left
    for (size_t i = 0; i < 4; ++i) {
        const AnchorItem& corner = list.items[1 + i];
        EXPECT_EQ(corner.flags, kInputSize | kSizeHandle | kTip | bits[i]);
        EXPECT_FLOAT_EQ(corner.start[0] + corner.fixedCorner[0], 20);  // opposite corners around the base
        EXPECT_FLOAT_EQ(corner.start[1] + corner.fixedCorner[1], 40);
        ASSERT_EQ(corner.points.size(), 3u);  // the corner, then its previous and next neighbours
        for (size_t k = 0; k < 3; ++k) {
            const auto at = pixel(corner.points[k]);
            const size_t c = (i + (k == 0 ? 0 : k == 1 ? 3 : 1)) % 4;
            EXPECT_NEAR(at[0], corners[c][0], 1e-2) << i << k;
            EXPECT_NEAR(at[1], corners[c][1], 1e-2) << i << k;
        }
    }

    // A rectangle of no width or no height has no corner to grab.
    for (auto [w, h] : {std::pair{0.0f, 100.0f}, {200.0f, 0.0f}, {0.0f, 0.0f}}) {
        AnchorList collapsed;
        collapsed.addCornerHandles(nullptr, nullptr, 5, w, h, {0, 0, 0, 1}, kView, kView, kView, {0, 0, 0, 1}, 0);
        EXPECT_TRUE(collapsed.items.empty()) << w << "x" << h;
    }
}

TEST(AnchorListTest, CornersOfATinyRectangleKeepSixteenPixelsFromTheirNeighbours) {
    AnchorList list;
    list.addCornerHandles(nullptr, nullptr, 0, 4, 4, {0, 0, 0, 1}, kView, kView, kView, {0, 0, 0, 1}, 0);
    ASSERT_EQ(list.size(), 4u);
    // The frame is mapped 1:1 onto 1920 x 1080 pixels, so the corners start 4 pixels apart.
    for (auto& item : list.items) item.updateScreenPoints(960, 540, 960, -540);
    const auto& topLeft = list.items[0].screen[0];
    // Away from the next corner by (16 - 4) / 2 in x, then from the previous one in y.
    EXPECT_NEAR(topLeft[0], 958 - 6, 1e-3);
    EXPECT_NEAR(topLeft[1], 538 - 6, 1e-3);
    EXPECT_TRUE(list.items[0].hitTest(952, 532));
    EXPECT_FALSE(list.items[0].hitTest(960, 540 + 2));
}

TEST(AnchorListTest, TheDepthRangeDecidesWhatIsShown) {
    // Clip-space points (x, y, z, w): shown only while w / z - 1 > 0.
    struct Case {
        Vector4 point;
        bool shown;
    } cases[] = {
        {{0, 0, 0.5f, 1}, true},    // inside the depth range
        {{0, 0, -0.5f, 1}, false},  // behind the viewer
        {{0, 0, 2, 1}, false},      // beyond the far limit
        {{0, 0, 1, 1}, false},      // on the limit
    };
    for (const auto& c : cases) {
        AnchorList list;
        list.addPoint(nullptr, nullptr, 0, c.point, Effect::identityMatrix(), 0);
        list.addSmallPoint(nullptr, nullptr, 0, c.point, Effect::identityMatrix(), 0);
        list.addCross(nullptr, c.point, nullptr);
        list.addDots(nullptr, c.point);
        EXPECT_EQ(list.size(), c.shown ? 4u : 0u) << c.point[2];
    }
    AnchorList list;
    AnchorItem* small = list.addSmallPoint(nullptr, nullptr, 2, {0, 0, 0.5f, 1}, Effect::identityMatrix(), 0);
    EXPECT_EQ(small->type, kSmallPoint);
    EXPECT_EQ(small->flags, kTip);
    small->updateScreenPoints(100, 100, 100, -100);
    EXPECT_TRUE(small->hitTest(110, 100));
    EXPECT_FALSE(small->hitTest(111, 100));  // ten pixels, not twenty

    // A quadrilateral with one corner beyond the limit gains a vertex at each crossing.
    std::array<Vector4, 4> quad{{{0, 0, 0.5f, 1}, {1, 0, 0.5f, 1}, {1, 1, 3, 1}, {0, 1, 0.5f, 1}}};
    AnchorItem* area = list.addPolygon(nullptr, nullptr, 0, quad, Effect::identityMatrix(), 0);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->points.size(), 5u);
    // Each crossing lies where the depth margin w / z - 1, taken linearly along the edge, is 0:
    // 1 at the kept corners, -2/3 at the dropped one, so 0.6 of the way.
    const float expected[5][2] = {{0, 0}, {1, 0}, {1, 0.6f}, {0.6f, 1}, {0, 1}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(area->points[i][0] / area->points[i][3], expected[i][0], 1e-5) << i;
        EXPECT_NEAR(area->points[i][1] / area->points[i][3], expected[i][1], 1e-5) << i;
    }

    // Path 0..5 with point 3 outside: two runs; with point 4 outside too only the first is left.
    std::vector<Vector4> path(6, Vector4{0, 0, 0.5f, 1});
    path[3] = {0, 0, 2, 1};
    AnchorList runs;
    runs.addPolyline(nullptr, path, nullptr);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs.items[0].points.size(), 3u);
    EXPECT_EQ(runs.items[1].points.size(), 2u);
    path[4] = {0, 0, -1, 1};
    AnchorList one;
    one.addPolyline(nullptr, path, nullptr);
    EXPECT_EQ(one.size(), 1u);
}

TEST(AnchorListTest, DragOffsetsUnprojectAtTheirDepthAndSingularMatricesChangeNothing) {
    AnchorEvent event;
    event.previewWidth = 1920;
    event.previewHeight = 1080;
    struct Case {
        Vector4 start;
        int dx, dy;
        Effect::Matrix matrix;
        Vector4 expected;
    } cases[] = {
        {{0, 0, 0, 1}, 10, 0, kView, {10, 0, 0, 1}},
        {{5, 5, 0, 1}, 0, 7, kView, {5, 12, 0, 1}},
        {{0, 0, 1024, 1}, 10, -3, kView, {20, -6, 1024, 1}},
        {{30, 40, 0, 1}, 10, 10, Effect::multiplyMatrix(Effect::scalingMatrix(0, 0, 0), kView), {30, 40, 0, 1}},
    };
    for (const auto& c : cases) {
        Vector4 moved = AnchorList::unprojectDelta(event, c.start, c.matrix, c.dx, c.dy);
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(std::isfinite(moved[size_t(k)]));
            EXPECT_NEAR(moved[size_t(k)], c.expected[size_t(k)], 1e-2) << k;
        }
    }
}

TEST(AnchorListTest, PictureButtonsShowTheirKindsPictureAndRefuseAnyOther) {
    AnchorList list;
    const int32_t expected[] = {137, 136, 138, 147, 148};
    int32_t asked = 0;
    auto bitmapOf = [&asked](int32_t resource) {
        asked = resource;
        return static_cast<ID2D1Bitmap*>(nullptr);
    };
    for (int32_t kind = 0; kind < 5; ++kind) {
        AnchorItem* button = list.addImage(nullptr, nullptr, kCameraIconId, kind);
        EXPECT_EQ(button->flags, 0x68000u);
        // Its points carry the picture's size, which the preview's layout stacks by.
        ASSERT_EQ(button->points.size(), 2u);
        EXPECT_EQ(button->points[0], (Vector4{0, 0, 0, 1}));
        EXPECT_EQ(button->points[1], (Vector4{32, 32, 0, 1}));
        button->getImageBitmap(bitmapOf);
        EXPECT_EQ(asked, expected[kind]) << kind;
    }
    for (int32_t kind : {-1, 5}) {
        AnchorItem* button = list.addImage(nullptr, nullptr, kClippingIconId, kind);
        try {
            button->getImageBitmap(bitmapOf);
            ADD_FAILURE() << kind << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("invalid anchor image"), std::string::npos) << e.what();
        }
    }
}
