// The anchors a rendered edit-preview frame publishes for placed pictures, against where the
// flat projection of the frame puts them (scene x / (width / 2), -y / (height / 2)), and the
// drags through the preview window that resize, snap and jump to section points.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include "PreviewFixture.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "effect/MoveEffect.h"
#include "effect/MoveXYAnchorEffect.h"
#include "project/EditCommand.h"
#include "render/RenderVideoWorker.h"
#include "effects/object/BasicEffects.h"
#include "effects/object/OutputEffects.h"
#include "common/DoubleClickTime.h"
#include "script/ScriptEffect.h"
#include "ui/setting/SettingComponent.h"

namespace PreviewTest {
namespace {

struct PreviewAnchors : Fixture {
    ~PreviewAnchors() override { edit().publishSettingView({}); }

    static Effect::MoveEffect& placement(const Edit::Object& o) {
        return *dynamic_cast<Effect::MoveEffect*>(o.effects.back().get());
    }
    static Effect::EffectItemNumber& item(const Edit::Object& o, size_t axis) {
        return *placement(o).positionGroup->items[axis];
    }
    // X runs from -50 to 50 over the object, in a straight line.
    static void moveX(const Edit::Object& o) {
        Effect::EffectItemNumber& x = item(o, 0);
        x.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
        x.values = {-50 * x.scale, 50 * x.scale};
    }
    // The focus object, shown by the setting window at section 0, with X moving; none when its
    // frame did not arrive.
    std::shared_ptr<Edit::Object> showMovingFocus() {
        auto object = place(0, 0, 30);
        moveX(*object);
        scene().focus = object;
        edit().publishSettingView({object, 0});
        return showCursorFrame() ? object : nullptr;
    }
    std::vector<const Anchor::AnchorItem*> anchors(int32_t type, int32_t id) {
        std::vector<const Anchor::AnchorItem*> found;
        for (const auto& a : video().items)
            if (a.type == type && a.id == id) found.push_back(&a);
        return found;
    }
    // The frame's normalised device point of a scene position.
    static std::array<float, 2> ndc(float x, float y) { return {x / 160.0f, -y / 90.0f}; }
    // The control pixel of a scene position on the shown frame.
    POINT pixel(float x, float y) {
        const auto r = picture().getFrameRect();
        return {LONG(std::lround(r.left + (x + 160) / 320 * (r.right - r.left))),
                LONG(std::lround(r.top + (y + 90) / 180 * (r.bottom - r.top)))};
    }
    float unitsPerPixel() {
        const auto r = picture().getFrameRect();
        return 320.0f / (r.right - r.left);
    }
};

void expectRect(const Anchor::AnchorItem& a, float cx, float cy, const char* what) {
    ASSERT_EQ(a.points.size(), 4u) << what;
    const float xs[4] = {cx - 60, cx - 60, cx + 60, cx + 60}, ys[4] = {cy + 40, cy - 40, cy - 40, cy + 40};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(a.points[i][0] / a.points[i][3], xs[i] / 160.0f, 1e-4) << what << " corner " << i;
        EXPECT_NEAR(a.points[i][1] / a.points[i][3], -ys[i] / 90.0f, 1e-4) << what << " corner " << i;
    }
}

TEST_F(PreviewAnchors, MovingFocusObjectShowsSectionAnchorsPathAndSizeHandles) {
    auto object = showMovingFocus();
    ASSERT_TRUE(object);
    using namespace Anchor;

    const auto main = anchors(kPolygon, kCurrentValueId);
    ASSERT_EQ(main.size(), 1u);
    // A moving position: only shown under the pointer; it may snap and guide others' snapping.
    EXPECT_EQ(main[0]->flags, uint32_t(kObjectAnchor | kSnap | kSnapGuide | kTip | kHoverOnly));
    expectRect(*main[0], -50, 0, "main");
    struct Case {
        int32_t id;
        float x;
    } cases[] = {{0, -50}, {1, 50}};
    for (const Case& c : cases) {
        const auto section = anchors(kPolygon, c.id);
        ASSERT_EQ(section.size(), 1u) << c.id;
        EXPECT_EQ(section[0]->flags, uint32_t(kSectionPoint | kSnap | kTip)) << c.id;
        expectRect(*section[0], c.x, 0, "section");
        EXPECT_FLOAT_EQ(section[0]->start[0], c.x);
    }
    // The path: 32 samples and the end, straight from -50 to 50.
    const auto path = anchors(kPolyline, 0);
    ASSERT_EQ(path.size(), 1u);
    ASSERT_EQ(path[0]->points.size(), 33u);
    for (size_t j = 0; j < 33; ++j)
        EXPECT_NEAR(path[0]->points[j][0] / path[0]->points[j][3], ndc(-50 + 100.0f * float(j) / 32, 0)[0], 1e-4) << j;
    // Size handles of the selected section point 0 at the picture's corners, resizing the zoom.
    const auto corners = anchors(kCorner, 0);
    ASSERT_EQ(corners.size(), 4u);
    const float expected[4][2] = {{-110, -40}, {10, -40}, {10, 40}, {-110, 40}};  // clockwise
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i]->flags & (kSizeHandle | kInputSize), uint32_t(kSizeHandle)) << i;
        EXPECT_NEAR(corners[i]->points[0][0] / corners[i]->points[0][3], ndc(expected[i][0], 0)[0], 1e-4) << i;
        EXPECT_NEAR(corners[i]->points[0][1] / corners[i]->points[0][3], ndc(0, expected[i][1])[1], 1e-4) << i;
        EXPECT_FLOAT_EQ(corners[i]->fixedCorner[0], expected[(i + 2) % 4][0]) << i;
        EXPECT_FLOAT_EQ(corners[i]->fixedCorner[1], expected[(i + 2) % 4][1]) << i;
    }
}

TEST_F(PreviewAnchors, StaticObjectOutOfTheSettingWindowHasOnlyItsFrame) {
    auto object = place(0, 0, 30);
    auto other = place(1, 0, 30);
    scene().focus = object;
    edit().publishSettingView({other, 0});  // the setting window shows another object
    ASSERT_TRUE(showCursorFrame());
    using namespace Anchor;
    const auto main = anchors(kPolygon, kCurrentValueId);
    ASSERT_EQ(main.size(), 2u);
    for (const auto* a : main) {
        // The static focus object's frame is always shown; the other only under the pointer.
        const uint32_t hover = a->object == object ? 0 : kHoverOnly;
        EXPECT_EQ(a->flags, uint32_t(kObjectAnchor | kSnap | kSnapGuide | kTip | hover));
        expectRect(*a, 0, 0, "main");
    }
    for (const auto& a : video().items) {
        EXPECT_NE(a.type, kCorner);
        EXPECT_NE(a.type, kPolyline);
        EXPECT_FALSE(a.flags & kSectionPoint);
    }
}

TEST_F(PreviewAnchors, CornerDragResizesAboutTheFixedCornerInOneUndoStep) {
    auto object = showMovingFocus();
    ASSERT_TRUE(object);
    const size_t steps = undoSteps();
    const POINT corner = pixel(10, 40);  // bottom right of the picture at X = -50
    drag(corner.x, corner.y, corner.x + 30, corner.y + 20);
    // The drag runs along the diagonal: the size grows by the dragged length over the diagonal's.
    const float f = 1 + std::hypot(30.0f, 20.0f) * unitsPerPixel() / std::hypot(120.0f, 80.0f);
    const float tolerance = 2 * unitsPerPixel() / std::hypot(120.0f, 80.0f);
    Effect::MoveEffect& move = placement(*object);
    EXPECT_NEAR(move.zoomItem->valueAt(0) / 100, f, tolerance);
    const float zoom = float(move.zoomItem->valueAt(0) / 100);
    // The top left corner (-110, -40) stays where it was; only section point 0's X moves.
    EXPECT_NEAR(item(*object, 0).valueAt(0), -110 + 60 * zoom, 0.05);
    EXPECT_NEAR(item(*object, 0).valueAt(1), 50, 1e-6);
    EXPECT_NEAR(item(*object, 1).valueAt(0), -40 + 40 * zoom, 0.05);
    EXPECT_EQ(undoSteps(), steps + 1);
    undo().undo();
    EXPECT_NEAR(move.zoomItem->valueAt(0), 100, 1e-6);
    EXPECT_NEAR(item(*object, 0).valueAt(0), -50, 1e-6);
}

// A figure's corners resize its input's "サイズ": a drag of one and Ctrl+Z bring the size and the
// position back together, with or without filters after the output.
TEST_F(PreviewAnchors, InputSizeCornerDragIsUndoneByCtrlZWithFiltersAfterTheOutput) {
    EditMenuBuilt editMenu;
    const std::vector<const wchar_t*> chains[] = {{}, {L"色調補正"}, {L"色調補正", L"単色化"}};
    int32_t start = 0;
    for (const auto& filters : chains) {
        const std::string what = std::to_string(filters.size()) + " filters";
        // Each case's object after the last one's, shown at its first frame.
        auto object = create(L"図形", 0, start, start + 30);
        scene().cursorFrame = start;
        start += 40;
        change([&] {
            for (const wchar_t* name : filters) object->addEffectByName(name);
        });
        scene().refreshObjectList();
        scene().focus = object;
        edit().publishSettingView({object, 0});
        ASSERT_TRUE(showCursorFrame()) << what;
        Effect::EffectItemNumber* size = nullptr;
        for (Effect::EffectItem* i : object->effects.front()->items)
            if (i->name == L"サイズ") size = dynamic_cast<Effect::EffectItemNumber*>(i);
        ASSERT_NE(size, nullptr);
        auto* output = dynamic_cast<Effect::MoveEffect*>(object->effects.at(1).get());
        ASSERT_NE(output, nullptr);
        const double size0 = size->valueAt(0);
        const double x0 = output->positionGroup->items[0]->valueAt(0);
        std::vector<const Anchor::AnchorItem*> corners;
        for (const auto& a : video().items)
            if (a.type == Anchor::kCorner) corners.push_back(&a);
        ASSERT_EQ(corners.size(), 4u) << what;
        ASSERT_TRUE(corners[2]->flags & Anchor::kInputSize) << what;
        // The bottom right corner, dragged outwards along the diagonal.
        const auto& p = corners[2]->points[0];
        const POINT at = pixel(p[0] / p[3] * 160, -p[1] / p[3] * 90);
        TestSupport::waitPastDoubleClickTime();
        const size_t steps = undoSteps();
        drag(at.x, at.y, at.x + 20, at.y + 20);
        EXPECT_GT(size->valueAt(0), size0 + 5) << what;
        EXPECT_NE(output->positionGroup->items[0]->valueAt(0), x0) << what;
        EXPECT_EQ(undoSteps(), steps + 1) << what;
        {
            Keys ctrl{VK_CONTROL};
            SendMessageW(hwnd(), WM_KEYDOWN, 'Z', 1);
            SendMessageW(hwnd(), WM_KEYUP, 'Z', 0xC0000001);
        }
        pump();
        EXPECT_EQ(undoSteps(), steps) << what;
        EXPECT_NEAR(size->valueAt(0), size0, 1e-6) << what;
        EXPECT_NEAR(output->positionGroup->items[0]->valueAt(0), x0, 1e-6) << what;
        settle();
    }
}

TEST_F(PreviewAnchors, DraggedFrameSnapsToAnotherObjectsEdgeWithinEightPixels) {
    edit().settings().anchorObjectMoveSnap = 1;
    auto still = place(0, 0, 30);
    auto moved = place(1, 0, 30);
    item(*moved, 0).values = {125 * item(*moved, 0).scale};  // spans 65 to 185
    ASSERT_TRUE(showCursorFrame());
    const POINT at = pixel(125, 0);
    // About three units to the left leaves the left edge some pixels right of the other's right
    // edge (60), well within eight pixels.
    const int dx = -std::max(1, int(std::lround(3.0f / unitsPerPixel())));
    const float moved3 = float(-dx) * unitsPerPixel();
    ASSERT_LT(5.0f - moved3, 8 * unitsPerPixel());
    drag(at.x, at.y, at.x + dx, at.y);
    EXPECT_NEAR(item(*moved, 0).valueAt(0), 120, 0.01);
    EXPECT_NEAR(item(*still, 0).valueAt(0), 0, 1e-6);
    // With snapping off the same drag moves by the pixels alone.
    undo().undo();
    settle();
    ASSERT_TRUE(showCursorFrame());
    edit().settings().anchorObjectMoveSnap = 0;
    TestSupport::waitPastDoubleClickTime();
    drag(at.x, at.y, at.x + dx, at.y);
    EXPECT_NEAR(item(*moved, 0).valueAt(0), 125 - moved3, 0.05);
    edit().settings().anchorObjectMoveSnap = 1;
}

TEST_F(PreviewAnchors, DoubleClickOnASectionAnchorMovesTheCursorToItsFrame) {
    auto object = showMovingFocus();
    ASSERT_TRUE(object);
    const POINT last = pixel(50, 0);  // section anchor 1: the object's last frame
    // The pair is a double click however loaded the machine is.
    const UINT doubleClickTime = GetDoubleClickTime();
    SetDoubleClickTime(2000);
    drag(last.x, last.y, last.x, last.y, 0, 0);
    drag(last.x, last.y, last.x, last.y, 0, 0);
    SetDoubleClickTime(doubleClickTime);
    settle();
    EXPECT_EQ(scene().cursorFrame, 30);
    EXPECT_NEAR(item(*object, 0).valueAt(1), 50, 1e-6);  // no drag started
}

TEST_F(PreviewAnchors, DividedObjectOutlineStaysUprightAndHasNoSizeHandles) {
    auto object = place(0, 0, 30);
    change([&] { object->effects.push_back(Effect::EffectService::current().createEffect(L"オブジェクト分割")); });
    auto* output = dynamic_cast<Effect::VideoOutput*>(object->effects[1].get());
    ASSERT_NE(output, nullptr);
    output->rotationZ.setValue(45, 0);
    scene().focus = object;
    edit().publishSettingView({object, 0});
    ASSERT_TRUE(showCursorFrame());
    const auto main = anchors(Anchor::kPolygon, Anchor::kCurrentValueId);
    ASSERT_EQ(main.size(), 1u);
    expectRect(*main[0], 0, 0, "pieces");  // the picture's own size, not turned
    for (const auto& a : video().items) EXPECT_NE(a.type, Anchor::kCorner);
}

// ---- the centres of placing filters

// The filters whose centre is an X/Y point in the object's picture.
const wchar_t* const kCentreFilters[] = {L"波紋",           L"ディスプレイスメントマップ", L"斜めクリッピング", L"扇クリッピング",
                                         L"グラデーション", L"マスク",                   L"画像合成"};

struct FilterAnchors : PreviewAnchors {
    // A picture at (0, 0) with the filter after its output; its centre at (x, y).
    std::pair<std::shared_ptr<Edit::Object>, Effect::AnchorEffectBase*> withFilter(int32_t layer, const wchar_t* name,
                                                                                  float x, float y) {
        auto object = place(layer, 0, 30);
        auto filter = Effect::EffectService::current().createEffect(name);
        auto* anchored = dynamic_cast<Effect::AnchorEffectBase*>(filter.get());
        if (!anchored) return {object, nullptr};
        change([&] {
            object->effects.push_back(filter);
            auto& items = anchored->positionGroup->items;
            items[0]->setValue(x, 0);
            items[1]->setValue(y, 0);
        });
        return {object, anchored};
    }
    // The anchors a filter published: its handles carry the effect object (not its anchor
    // base), its crosses and paths only its key.
    std::vector<const Anchor::AnchorItem*> fromEffect(const Effect::AnchorEffectBase* filter) {
        const void* key = dynamic_cast<const Effect::EffectBase*>(filter);
        std::vector<const Anchor::AnchorItem*> found;
        for (const auto& a : video().items)
            if (a.ownerKey == key) found.push_back(&a);
        return found;
    }
    static void expectAt(const Anchor::AnchorItem& a, float x, float y, const std::string& what) {
        ASSERT_EQ(a.points.size(), 1u) << what;
        EXPECT_NEAR(a.points[0][0] / a.points[0][3], ndc(x, y)[0], 1e-4) << what;
        EXPECT_NEAR(a.points[0][1] / a.points[0][3], ndc(x, y)[1], 1e-4) << what;
    }
};

TEST_F(FilterAnchors, StaticCentreIsOnePointOfTheFocusObjectOnly) {
    using namespace Anchor;
    for (size_t i = 0; i < std::size(kCentreFilters); ++i) {
        const std::string what = "filter " + std::to_string(i);
        edit().clearProject();
        scene().width = 320, scene().height = 180;
        auto [object, filter] = withFilter(0, kCentreFilters[i], 20, -10);
        ASSERT_TRUE(filter) << what;
        auto [other, otherFilter] = withFilter(1, kCentreFilters[i], -30, 5);
        scene().focus = object;
        settle();  // no frame of the cleared project may stand in for this one
        ASSERT_TRUE(showCursorFrame()) << what;
        const auto own = fromEffect(filter);
        EXPECT_EQ(own.size(), 1u) << what;
        if (own.size() != 1) continue;
        // A filter's point: no object anchor, shown since the focus object's centre stands still.
        EXPECT_EQ(own[0]->type, kPoint) << what;
        EXPECT_EQ(own[0]->id, kCurrentValueId) << what;
        EXPECT_EQ(own[0]->flags, uint32_t(kTip)) << what;
        expectAt(*own[0], 20, -10, what);
        EXPECT_FLOAT_EQ(own[0]->start[0], 20) << what;
        EXPECT_FLOAT_EQ(own[0]->start[1], -10) << what;
        EXPECT_TRUE(fromEffect(otherFilter).empty()) << what << ": not the focus object";
    }
}

TEST_F(FilterAnchors, MovingCentreShowsSectionPointsPathAndCross) {
    using namespace Anchor;
    auto [object, filter] = withFilter(0, L"波紋", 0, 10);
    ASSERT_TRUE(filter);
    Effect::EffectItemNumber& x = *filter->positionGroup->items[0];
    x.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
    x.values = {-40 * x.scale, 40 * x.scale};
    scene().focus = object;
    ASSERT_TRUE(showCursorFrame());
    std::vector<const AnchorItem*> points, paths, crosses;
    for (const AnchorItem* a : fromEffect(filter)) {
        if (a->type == kPoint) points.push_back(a);
        if (a->type == kPolyline) paths.push_back(a);
        if (a->type == kColorCross) crosses.push_back(a);
    }
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]->id, kCurrentValueId);
    EXPECT_EQ(points[0]->flags, uint32_t(kTip | kHoverOnly));  // a moving centre shows under the pointer
    expectAt(*points[0], -40, 10, "current");
    const float at[2] = {-40, 40};
    for (int32_t s = 0; s < 2; ++s) {
        EXPECT_EQ(points[size_t(s) + 1]->id, s);
        EXPECT_EQ(points[size_t(s) + 1]->flags, uint32_t(kSectionPoint | kTip));
        expectAt(*points[size_t(s) + 1], at[s], 10, "section " + std::to_string(s));
    }
    ASSERT_EQ(crosses.size(), 1u);
    expectAt(*crosses[0], -40, 10, "cross");
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0]->points.size(), 33u);
    for (size_t j = 0; j < 33; ++j)
        EXPECT_NEAR(paths[0]->points[j][0] / paths[0]->points[j][3], ndc(-40 + 80.0f * float(j) / 32, 0)[0], 1e-4) << j;
}

TEST_F(FilterAnchors, DraggingACentreMovesItInOneUndoStep) {
    auto [object, filter] = withFilter(0, L"マスク", 20, 10);
    ASSERT_TRUE(filter);
    scene().focus = object;
    ASSERT_TRUE(showCursorFrame());
    const size_t steps = undoSteps();
    const POINT from = pixel(20, 10);
    drag(from.x, from.y, from.x + 15, from.y - 10);
    Effect::EffectItemNumber& x = *filter->positionGroup->items[0];
    Effect::EffectItemNumber& y = *filter->positionGroup->items[1];
    const float u = unitsPerPixel();
    EXPECT_NEAR(x.valueAt(0), 20 + 15 * u, u * 0.6);
    EXPECT_NEAR(y.valueAt(0), 10 - 10 * u, u * 0.6);
    // The picture itself stays where it was.
    auto* output = dynamic_cast<Effect::MoveEffect*>(object->effects[1].get());
    ASSERT_NE(output, nullptr);
    EXPECT_NEAR(output->positionGroup->items[0]->valueAt(0), 0, 1e-6);
    EXPECT_EQ(undoSteps(), steps + 1);
    undo().undo();
    EXPECT_NEAR(x.valueAt(0), 20, 1e-6);
    EXPECT_NEAR(y.valueAt(0), 10, 1e-6);
}

// With "MouseHoverHideOtherAnchor" on, the pointer over a section point of the focus object's
// movement keeps everything that movement published on screen (its path, dots and other section
// point) and hides the centre of the object's filter; with the option off nothing is hidden. The
// path and dots are marks: they carry their publisher as key only and are never hit.
TEST_F(FilterAnchors, HoveringAHandleHidesOnlyTheAnchorsOfOtherPublishers) {
    using namespace Anchor;
    auto& settings = edit().settings();
    const auto hideWas = settings.mouseHoverHideOtherAnchor, dotsWas = settings.displayObjectMovePoint;
    settings.displayObjectMovePoint = 1;
    auto object = place(0, 0, 30);
    moveX(*object);  // the picture's X runs from -50 to 50
    Effect::EffectBase* output = object->effects.back().get();
    auto filter = Effect::EffectService::current().createEffect(L"マスク");
    auto* centre = dynamic_cast<Effect::AnchorEffectBase*>(filter.get());
    ASSERT_NE(centre, nullptr);
    change([&] {
        object->effects.push_back(filter);
        centre->positionGroup->items[0]->setValue(100, 0);
        centre->positionGroup->items[1]->setValue(-60, 0);
    });
    scene().focus = object;
    edit().publishSettingView({object, 0});
    ASSERT_TRUE(showCursorFrame());

    const AnchorItem *path = nullptr, *dot = nullptr, *lastPoint = nullptr, *filterPoint = nullptr;
    for (const AnchorItem& a : video().items) {
        if (a.type == kPolyline || a.type == kDots) {
            EXPECT_EQ(a.effect, nullptr) << a.type;
            EXPECT_EQ(a.object, nullptr) << a.type;
            EXPECT_EQ(a.ownerKey, output) << a.type;
        }
        if (a.type == kPolyline) path = &a;
        if (a.type == kDots && std::fabs(a.points[0][0] / a.points[0][3]) < 1e-4f) dot = &a;  // on X = 0
        if (a.type == kPolygon && a.id == 1) lastPoint = &a;
        if (a.type == kPoint && a.effect == filter) filterPoint = &a;
    }
    ASSERT_TRUE(path && dot && lastPoint && filterPoint);
    EXPECT_TRUE(video().filterAnchors([](const AnchorItem& a) { return a.type >= kColorPolyline; }).empty());

    // The probes: a box around a point of each item, away from the hovered first section point.
    struct Probe {
        const char* what;
        std::array<float, 2> at;
        int half;
        bool hiddenOnHover;
    };
    auto vertex = [](const AnchorItem& a) {  // the bottom-right corner of an area
        std::array<float, 2> best = a.screen[0];
        for (const auto& p : a.screen)
            if (p[0] + p[1] > best[0] + best[1]) best = p;
        return best;
    };
    const Probe probes[] = {
        {"own path and dot", dot->screenCenter, 5, false},
        {"own last section point", vertex(*lastPoint), 4, false},
        {"filter centre", filterPoint->screenCenter, 24, true},
    };
    const POINT first = pixel(-50, 0);
    const int w = video().fullRect().w, h = video().fullRect().h;
    auto shot = [&] {
        preview().procPaint();
        preview().procPaint();
        return grabScreen(w, h);
    };
    auto changed = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Probe& p) {
        int n = 0;
        for (int y = int(p.at[1]) - p.half; y <= int(p.at[1]) + p.half; ++y)
            for (int x = int(p.at[0]) - p.half; x <= int(p.at[0]) + p.half; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h)
                    n += std::memcmp(&a[(size_t(y) * w + x) * 4], &b[(size_t(y) * w + x) * 4], 3) != 0;
        return n;
    };
    for (const int hide : {1, 0}) {
        settings.mouseHoverHideOtherAnchor = hide;
        send(WM_MOUSEMOVE, 4, 4);
        ASSERT_EQ(video().hovered(), nullptr);
        const auto away = shot();
        send(WM_MOUSEMOVE, first.x - 1, first.y);
        send(WM_MOUSEMOVE, first.x, first.y);
        ASSERT_NE(video().hovered(), nullptr);
        EXPECT_EQ(video().hovered()->id, 0);
        EXPECT_EQ(video().hovered()->effect.get(), output);
        const auto over = shot();
        for (const Probe& p : probes) {
            if (p.hiddenOnHover && hide) EXPECT_GT(changed(away, over, p), 0) << p.what << " stayed";
            else EXPECT_EQ(changed(away, over, p), 0) << p.what << " changed, option " << hide;
        }
    }
    send(WM_MOUSEMOVE, 4, 4);
    settings.mouseHoverHideOtherAnchor = hideWas;
    settings.displayObjectMovePoint = dotsWas;
}

// ---- the 3-D amount of "座標"

struct MoveAnchors : FilterAnchors {
    // A picture at (0, 0) moved by (x, y) through a "座標" after its output, the focus object.
    std::pair<std::shared_ptr<Edit::Object>, std::shared_ptr<Effect::BasicMove>> moved(float x, float y) {
        auto object = place(0, 0, 30);
        auto move = std::make_shared<Effect::BasicMove>();
        move->x.setValue(x, 0);
        move->y.setValue(y, 0);
        change([&] { object->effects.push_back(move); });
        scene().focus = object;
        return {object, move};
    }
};

TEST_F(MoveAnchors, TheMovedPositionIsAPointThatDragsInThreeDimensionsInOneUndoStep) {
    auto [object, move] = moved(20, -10);
    ASSERT_TRUE(showCursorFrame());
    const auto own = fromEffect(move.get());
    ASSERT_EQ(own.size(), 1u);  // standing still: no sections, no path
    EXPECT_EQ(own[0]->type, Anchor::kPoint);
    EXPECT_EQ(own[0]->id, Anchor::kCurrentValueId);
    EXPECT_EQ(own[0]->flags, uint32_t(Anchor::kTip));
    expectAt(*own[0], 20, -10, "moved point");  // where the picture is drawn, not where it was
    EXPECT_FLOAT_EQ(own[0]->start[0], 20);
    EXPECT_FLOAT_EQ(own[0]->start[1], -10);

    const size_t steps = undoSteps();
    const POINT from = pixel(20, -10);
    drag(from.x, from.y, from.x - 12, from.y + 9);
    const float u = unitsPerPixel();
    EXPECT_NEAR(move->x.valueAt(0), 20 - 12 * u, u * 0.6);
    EXPECT_NEAR(move->y.valueAt(0), -10 + 9 * u, u * 0.6);
    EXPECT_NEAR(move->z.valueAt(0), 0, 1e-3);  // the drag keeps the depth
    auto* output = dynamic_cast<Effect::MoveEffect*>(object->effects[1].get());
    ASSERT_NE(output, nullptr);
    EXPECT_NEAR(output->positionGroup->items[0]->valueAt(0), 0, 1e-6);  // the picture's own place stays
    EXPECT_EQ(undoSteps(), steps + 1);
    undo().undo();
    EXPECT_NEAR(move->x.valueAt(0), 20, 1e-6);
    EXPECT_NEAR(move->y.valueAt(0), -10, 1e-6);

    // The next frame shows the point where the drag left it.
    drag(from.x, from.y, from.x + 20, from.y);
    ASSERT_TRUE(showCursorFrame());
    const auto after = fromEffect(move.get());
    ASSERT_EQ(after.size(), 1u);
    expectAt(*after[0], float(move->x.valueAt(0)), -10, "after the drag");
}

TEST_F(MoveAnchors, AMovingAmountShowsSectionPointsAndItsPathOnTheFocusObject) {
    auto [object, move] = moved(0, 10);
    move->x.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
    move->x.values = {-40 * move->x.scale, 40 * move->x.scale};
    ASSERT_TRUE(showCursorFrame());
    std::vector<const Anchor::AnchorItem*> points, paths;
    for (const Anchor::AnchorItem* a : fromEffect(move.get())) {
        if (a->type == Anchor::kPoint) points.push_back(a);
        if (a->type == Anchor::kPolyline) paths.push_back(a);
    }
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]->flags, uint32_t(Anchor::kTip | Anchor::kHoverOnly));
    expectAt(*points[0], -40, 10, "current");
    for (int32_t s = 0; s < 2; ++s) {
        EXPECT_EQ(points[size_t(s) + 1]->id, s);
        EXPECT_EQ(points[size_t(s) + 1]->flags, uint32_t(Anchor::kSectionPoint | Anchor::kTip));
        expectAt(*points[size_t(s) + 1], s ? 40.0f : -40.0f, 10, "section " + std::to_string(s));
    }
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0]->points.size(), 33u);
    for (size_t j = 0; j < 33; ++j)
        EXPECT_NEAR(paths[0]->points[j][0] / paths[0]->points[j][3], ndc(-40 + 80.0f * float(j) / 32, 0)[0], 1e-4) << j;

    // Dragging the last section point moves only its own value.
    const POINT from = pixel(40, 10);
    drag(from.x, from.y, from.x + 10, from.y);
    const float u = unitsPerPixel();
    EXPECT_NEAR(move->x.valueAt(0), -40, 1e-6);
    EXPECT_NEAR(move->x.valueAt(1), 40 + 10 * u, u * 0.6);
    (void)object;
}

TEST_F(MoveAnchors, APathOnWholeObjectTimeTakesSixtyFourStepsWhateverTheSections) {
    auto [object, move] = moved(0, 0);
    object->sections = {10, 20};  // three sections: 96 steps on section time
    for (Effect::EffectItemNumber* item : {&move->x, &move->y, &move->z}) item->flags |= Effect::EffectItemNumber::kIgnoreMidpoints;
    move->x.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
    move->x.values = {-40 * move->x.scale, 40 * move->x.scale};
    ASSERT_TRUE(showCursorFrame());
    std::vector<const Anchor::AnchorItem*> paths;
    for (const Anchor::AnchorItem* a : fromEffect(move.get()))
        if (a->type == Anchor::kPolyline) paths.push_back(a);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->points.size(), 64u + 1 + 2);  // the steps, the last point and both boundaries
    const auto& end = paths[0]->points.back();
    EXPECT_NEAR(end[0] / end[3], ndc(40, 0)[0], 1e-4);

    for (Effect::EffectItemNumber* item : {&move->x, &move->y, &move->z}) item->flags = 0;
    ASSERT_TRUE(showCursorFrame());
    paths.clear();
    for (const Anchor::AnchorItem* a : fromEffect(move.get()))
        if (a->type == Anchor::kPolyline) paths.push_back(a);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->points.size(), 96u + 1 + 2);
}

// Under a camera the focus object shows an axis handle per direction; dragging a handle's tip
// along the screen changes that one coordinate (X to the right, Y downwards), in one undo step.
TEST_F(PreviewAnchors, AxisHandlesUnderACameraDragTheirOwnCoordinateInOneUndoStep) {
    Edit::EditCommand::setCameraFreeView(false);
    ASSERT_TRUE(create(L"カメラ制御", 0, 0, 30));
    auto object = place(1, 0, 30);
    item(*object, 0).values = {60 * item(*object, 0).scale};
    item(*object, 1).values = {30 * item(*object, 1).scale};
    scene().refreshObjectList();
    scene().focus = object;
    edit().publishSettingView({object, 0});
    struct Case {
        uint32_t axis;
        size_t index;
        int dx, dy;
    } cases[] = {{Anchor::kAxisX, 0, 24, 0}, {Anchor::kAxisY, 1, 0, 24}};
    for (const Case& c : cases) {
        settle();
        ASSERT_TRUE(showCursorFrame());
        const Anchor::AnchorItem* handle = nullptr;
        for (const auto& a : video().items)
            if (a.type == Anchor::kHandle && (a.flags & (Anchor::kAxisHandle | c.axis)) == (Anchor::kAxisHandle | c.axis))
                handle = &a;
        ASSERT_NE(handle, nullptr) << c.index;
        ASSERT_GE(handle->screen.size(), 2u);  // base, end and unit point
        EXPECT_EQ(handle->object, object);
        const int x = int(std::lround(handle->screen[1][0])), y = int(std::lround(handle->screen[1][1]));
        double before[3];
        for (size_t i = 0; i < 3; ++i) before[i] = item(*object, i).valueAt(0);
        const size_t steps = undoSteps();
        drag(x, y, x + c.dx, y + c.dy, 0, 6);
        for (size_t i = 0; i < 3; ++i) {
            if (i == c.index) EXPECT_GT(item(*object, i).valueAt(0), before[i] + 1) << c.index;
            else EXPECT_NEAR(item(*object, i).valueAt(0), before[i], 1e-6) << c.index << " moved " << i;
        }
        EXPECT_EQ(undoSteps(), steps + 1);
        undo().undo();
        EXPECT_NEAR(item(*object, c.index).valueAt(0), before[c.index], 1e-6);
    }
}

TEST_F(PreviewAnchors, ClippingObjectShowsTheIconThatTogglesTheClippingView) {
    place(0, 0, 30);
    auto clipping = place(1, 0, 30);
    clipping->clipping = 1;
    place(2, 0, 30);
    Render::RenderVideoWorker& worker = render().videoWorker;
    const int32_t was = worker.visibleClippingObject;
    worker.visibleClippingObject = 1;
    ASSERT_TRUE(showCursorFrame());
    auto icons = anchors(Anchor::kImage, Anchor::kClippingIconId);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->object, clipping);
    EXPECT_EQ(icons[0]->imageKind, 3);
    // The button shows its picture: the scissors' joint is white while clipping objects are shown.
    const int left = int(icons[0]->screen[0][0]), top = int(icons[0]->screen[0][1]);
    send(WM_MOUSEMOVE, 4, 4);  // not hovered: a hovered button is drawn as its outline
    const COLORREF shown = Fixture::pixel(left + 16, top + 13);
    EXPECT_GT(GetRValue(shown), 220);
    EXPECT_GT(GetGValue(shown), 220);
    EXPECT_GT(GetBValue(shown), 220);
    const auto c = icons[0]->screenCenter;
    drag(int(c[0]), int(c[1]), int(c[0]), int(c[1]), 0, 0);
    settle();
    EXPECT_EQ(worker.visibleClippingObject, 0);
    ASSERT_TRUE(showCursorFrame());
    icons = anchors(Anchor::kImage, Anchor::kClippingIconId);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->imageKind, 4);
    send(WM_MOUSEMOVE, 4, 4);
    const COLORREF hidden = Fixture::pixel(left + 16, top + 13);  // grey scissors
    EXPECT_NEAR(GetRValue(hidden), 128, 24);
    EXPECT_NEAR(GetGValue(hidden), 128, 24);
    EXPECT_NEAR(GetBValue(hidden), 128, 24);
    worker.visibleClippingObject = was;
}

TEST_F(PreviewAnchors, FocusObjectInAGroupShowsTheGroupCentre) {
    auto group = create(L"グループ制御", 0, 0, 30);
    auto* control = dynamic_cast<Effect::MoveEffect*>(group->effects.front().get());
    ASSERT_NE(control, nullptr);
    control->positionGroup->items[0]->setValue(40, 0);
    control->positionGroup->items[1]->setValue(-20, 0);
    scene().refreshObjectList();
    auto object = place(1, 0, 30);
    scene().focus = object;
    ASSERT_TRUE(showCursorFrame());
    const auto crosses = anchors(Anchor::kColorCross, 0);
    ASSERT_EQ(crosses.size(), 1u);
    EXPECT_EQ(crosses[0]->color, 0xffff00u);  // "CenterGroup" of the style
    EXPECT_NEAR(crosses[0]->points[0][0] / crosses[0]->points[0][3], ndc(40, -20)[0], 1e-4);
    EXPECT_NEAR(crosses[0]->points[0][1] / crosses[0]->points[0][3], ndc(40, -20)[1], 1e-4);
    // Not the focus: no group cross.
    scene().focus = nullptr;
    ASSERT_TRUE(showCursorFrame());
    EXPECT_TRUE(anchors(Anchor::kColorCross, 0).empty());
}

}  // namespace
}  // namespace PreviewTest

namespace PreviewTest {
namespace {

const Effect::MovementBase* movementNamed(const wchar_t* name) {
    return Effect::EffectService::current().findMovement(name).movement.get();
}

// Clip-space point of an anchor as normalised device coordinates.
std::array<float, 2> ndcOf(const std::array<float, 4>& p) { return {p[0] / p[3], p[1] / p[3]}; }

// What a middle section point of a moving focus object shows: a frame and size handles only where
// the size can be dragged there. Time-controlled movements let it be dragged at the object's ends
// only; "DisplayObjectCenterAnchor" shows points; a zoom needs a value of its own at the point.
TEST_F(PreviewAnchors, AMiddlePointShowsAFrameAndSizeHandlesOnlyWhereTheSizeCanBeDragged) {
    auto object = place(0, 0, 30);
    Effect::EffectItemNumber& x = item(*object, 0);
    Effect::EffectItemNumber& zoom = *placement(*object).zoomItem;
    scene().focus = object;
    struct Case {
        const char* what;
        const wchar_t* movement;
        std::vector<int32_t> zoomValues;
        int32_t centreAnchor, selected, middleType;
        size_t corners;
    } cases[] = {
        {"linear, middle point selected", L"直線移動", {100}, 0, 1, Anchor::kPolygon, 4},
        {"time-controlled, middle point selected", L"直線移動(時間制御)", {100}, 0, 1, Anchor::kLargePoint, 0},
        {"time-controlled, first point selected", L"直線移動(時間制御)", {100}, 0, 0, Anchor::kLargePoint, 4},
        {"centre anchors shown", L"直線移動", {100}, 1, 1, Anchor::kLargePoint, 0},
        {"zoom moving over the ends only, middle selected", L"直線移動", {100, 150}, 0, 1, Anchor::kPolygon, 0},
        {"zoom moving over the ends only, first selected", L"直線移動", {100, 150}, 0, 0, Anchor::kPolygon, 4},
        {"zoom with a value at the middle point", L"直線移動", {100, 120, 150}, 0, 1, Anchor::kPolygon, 4},
    };
    for (const Case& c : cases) {
        change([&] {
            object->sections = {10};
            x.setMovement(movementNamed(c.movement));
            x.values = {-100 * x.scale, 0, 100 * x.scale};
            zoom.setMovement(movementNamed(c.zoomValues.size() > 1 ? L"直線移動" : L"移動無し"));
            zoom.values.clear();
            for (int32_t v : c.zoomValues) zoom.values.push_back(v * zoom.scale);
        });
        edit().settings().displayObjectCenterAnchor = c.centreAnchor;
        edit().publishSettingView({object, c.selected});
        settle();
        ASSERT_TRUE(showCursorFrame()) << c.what;
        std::vector<const Anchor::AnchorItem*> middle;
        size_t corners = 0;
        for (const auto& a : video().items) {
            if (a.id == 1 && (a.flags & Anchor::kSectionPoint)) middle.push_back(&a);
            if (a.type == Anchor::kCorner) ++corners;
        }
        ASSERT_EQ(middle.size(), 1u) << c.what;
        EXPECT_EQ(middle[0]->type, c.middleType) << c.what;
        EXPECT_EQ(corners, c.corners) << c.what;
    }
    edit().settings().displayObjectCenterAnchor = 0;
}

// A focus marked fixed-size, by a particle output, a script's "focus_mode" or an offscreen drawing,
// is a point at the object's position with no size handles.
TEST_F(PreviewAnchors, AFixedSizeFocusIsAPointWithoutSizeHandles) {
    struct Case {
        const char* what;
        int32_t frame;
        std::function<std::shared_ptr<Edit::Object>()> make;
    } cases[] = {
        {"particle output", 0, [&] { return create(L"パーティクル出力", 0, 0, 30); }},
        {"script focus_mode", 40, [&] {
             auto object = place(1, 40, 70);
             change([&] {
                 auto script = std::dynamic_pointer_cast<Effect::ScriptEdit>(object->addEffectByName(L"スクリプト制御"));
                 if (script) script->script.text = L"obj.setoption('focus_mode', 'fixed_size')";
             });
             return object;
         }},
        {"offscreen drawing", 80, [&] {
             auto object = place(2, 80, 110);
             change([&] { object->addEffectByName(L"オフスクリーン描画"); });
             return object;
         }},
    };
    for (const Case& c : cases) {
        auto object = c.make();
        scene().refreshObjectList();
        ASSERT_TRUE(object) << c.what;
        edit().setCursorFrame(c.frame);
        scene().focus = object;
        edit().publishSettingView({object, 0});
        settle();  // frames asked for before are in: the next one shows this case
        ASSERT_TRUE(showCursorFrame()) << c.what;
        const auto points = anchors(Anchor::kLargePoint, Anchor::kCurrentValueId);
        ASSERT_EQ(points.size(), 1u) << c.what;
        EXPECT_EQ(points[0]->object, object) << c.what;
        EXPECT_EQ(points[0]->flags & Anchor::kHoverOnly, 0u) << c.what;  // the static focus object's
        EXPECT_NEAR(ndcOf(points[0]->points[0])[0], 0, 1e-4) << c.what;
        EXPECT_NEAR(ndcOf(points[0]->points[0])[1], 0, 1e-4) << c.what;
        EXPECT_TRUE(anchors(Anchor::kPolygon, Anchor::kCurrentValueId).empty()) << c.what;
        for (const auto& a : video().items) EXPECT_NE(a.type, Anchor::kCorner) << c.what;
    }
}

// The path of a position moving by "補間移動" with X and Y linked runs where the object is drawn at
// each frame; the link shapes it, so unlinked the same values run another way.
TEST_F(PreviewAnchors, TheLinkedInterpolatedPathRunsWhereTheObjectIsDrawn) {
    auto object = place(0, 0, 32);
    Effect::EffectItemNumber& x = item(*object, 0);
    Effect::EffectItemNumber& y = item(*object, 1);
    change([&] {
        object->sections = {16};
        x.setMovement(movementNamed(L"補間移動"));
        y.setMovement(movementNamed(L"補間移動"));
        x.values = {-100 * x.scale, 60 * x.scale, 100 * x.scale};
        y.values = {-40 * y.scale, -40 * y.scale, 40 * y.scale};
    });
    ASSERT_TRUE(placement(*object).positionGroup->linked);
    scene().focus = object;
    edit().publishSettingView({object, 0});
    auto path = [&] {
        std::vector<std::array<float, 2>> points;
        for (const auto& a : video().items)
            if (a.type == Anchor::kPolyline)
                for (const auto& p : a.points) points.push_back(ndcOf(p));
        return points;
    };
    ASSERT_TRUE(showCursorFrame());
    const auto linked = path();
    // 32 half-frame steps per section, the last point and the boundary's own point after step 31.
    ASSERT_EQ(linked.size(), 64u + 1 + 1);
    EXPECT_NEAR(linked[32][0], ndc(60, -40)[0], 1e-4);
    EXPECT_NEAR(linked[32][1], ndc(60, -40)[1], 1e-4);
    for (int32_t frame : {5, 23}) {
        edit().setCursorFrame(frame);
        ASSERT_TRUE(showCursorFrame()) << frame;
        const auto main = anchors(Anchor::kPolygon, Anchor::kCurrentValueId);
        ASSERT_EQ(main.size(), 1u) << frame;
        std::array<float, 2> centre{0, 0};
        for (const auto& p : main[0]->points)
            centre[0] += ndcOf(p)[0] / 4, centre[1] += ndcOf(p)[1] / 4;
        const int32_t step = 2 * frame;
        const auto& on = linked[size_t(step + (step >= 32 ? 1 : 0))];
        EXPECT_NEAR(centre[0], on[0], 1e-4) << frame;
        EXPECT_NEAR(centre[1], on[1], 1e-4) << frame;
    }
    change([&] { placement(*object).positionGroup->linked = 0; });
    edit().setCursorFrame(0);
    ASSERT_TRUE(showCursorFrame());
    const auto unlinked = path();
    ASSERT_EQ(unlinked.size(), linked.size());
    float apart = 0;
    for (size_t j = 0; j < linked.size(); ++j)
        apart = std::max({apart, std::abs(unlinked[j][0] - linked[j][0]), std::abs(unlinked[j][1] - linked[j][1])});
    EXPECT_GT(apart, 0.01f);
    EXPECT_NEAR(unlinked[32][0], linked[32][0], 1e-4);  // both through the middle point
}

// The object setting window beside the preview, following the focus object.
struct SettingWindowAnchors : PreviewAnchors {
    SettingWindowAnchors() {
        System::Singleton<Component::SettingComponent>::acquire();
        preview().layout = {0, 0, 0.6f, 1, 4};
        setting().layout = {0.6f, 0, 1, 1, 4};
        System::Singleton<Window::WindowService>::instance()->updateLayout();
        setting().show();
        preview().updateLayout(true);
        pump();
    }
    ~SettingWindowAnchors() override {
        edit().setFocusObject(nullptr);
        System::Singleton<Component::SettingComponent>::release();
        pump();
    }
    static Component::SettingComponent& setting() { return *System::Singleton<Component::SettingComponent>::instance(); }
};

// A click on a section anchor selects the section that holds its point in the object setting
// window, which announces the change; the edit cursor does not move.
TEST_F(SettingWindowAnchors, AClickOnASectionAnchorSelectsItsSectionThereAndLeavesTheCursor) {
    auto object = place(0, 0, 30);
    change([&] {
        object->sections = {10};
        Effect::EffectItemNumber& x = item(*object, 0);
        x.setMovement(movementNamed(L"直線移動"));
        x.values = {-100 * x.scale, 0, 100 * x.scale};
    });
    edit().setCursorFrame(20);  // the object at X = 50, in section 1
    edit().setFocusObject(object);
    pump();
    ASSERT_EQ(setting().object, object);
    ASSERT_EQ(setting().sectionIndex, 1);
    ASSERT_TRUE(showCursorFrame());
    std::vector<int> announced;
    auto* events = System::Singleton<Event::EventService>::instance();
    events->sectionChanged.add(&announced, [&](int s) { announced.push_back(s); });
    struct Case {
        float x;  // inside this section point's frame only
        int32_t section;
    } cases[] = {{-100, 0}, {-30, 1}};
    for (const Case& c : cases) {
        TestSupport::waitPastDoubleClickTime();
        const POINT at = pixel(c.x, 0);
        drag(at.x, at.y, at.x, at.y, 0, 0);
        EXPECT_EQ(setting().sectionIndex, c.section) << c.x;
        EXPECT_EQ(edit().settingView().section, c.section) << c.x;
        EXPECT_EQ(scene().cursorFrame, 20) << c.x;
    }
    EXPECT_EQ(announced, (std::vector<int>{0, 1}));
    events->removeHandlers(&announced);
    settle();
}

}  // namespace
}  // namespace PreviewTest
