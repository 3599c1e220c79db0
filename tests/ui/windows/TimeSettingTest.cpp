// The time-control window: the curve list's three forms, points added at occupied or outside
// places, a drag of an inner point stopped by its neighbour as one undo step over the linked pair.
#include <algorithm>
#include <cmath>

#include <cstdio>

#include "WindowsFixture.h"
#include "core/FileName.h"
#include "effect/MovementParams.h"
#include "ui/setting/EffectTimeSettingComponent.h"
#include "ui/setting/TimeCurveControl.h"
#include "window/ToolTips.h"

using namespace WindowsTest;
using Curve = Component::EffectTimeSettingControl;

namespace {

// Checks the time curve on two levels. The first tests call the static functions of the curve
// editor on plain anchor lists, with no window. The fixture's tests give the window singleton an
// item of a scene object through showTarget, then send mouse input or call the window's methods,
// and read the result from the editor's anchors, the item's curve list, the tooltip or the screen.
// In that list a point takes four numbers, x, y, dx and dy, so index 4 is the x of the second
// point. Window, tooltip, settings and preset list outlive a test, so the tests put back what they
// change.
Component::EffectTimeSettingComponent& timeWindow() {
    return *System::Singleton<Component::EffectTimeSettingComponent>::instance();
}

TEST(TimeCurve, ListFormsRoundTrip) {
    // params is what gets read and written is what the anchors turn back into; the two differ
    // where the input means the default line, which is written as an empty list.
    struct Case {
        std::vector<double> params, written;
        size_t points;
    } cases[] = {
        {{}, {}, 2},                                               // the straight line
        {{0.42, 0, 0.58, 1}, {0.42, 0, 0.58, 1}, 2},              // the two end handles
        {{0.3, 0.3, 0.7, 0.7}, {}, 2},                            // handles on the diagonal: a straight line again
        {{0, 0, 0.2, 0, 0.5, 0.8, 0.1, 0, 1, 1, 0.2, 0.2}, {0, 0, 0.2, 0, 0.5, 0.8, 0.1, 0, 1, 1, 0.2, 0.2}, 3},
        {{1, 2, 3}, {}, 2},                                        // a wrong length: the default
        {{0, 0, 0.1, 0.1, 0.5}, {}, 2},
    };
    for (const auto& c : cases) {
        // Four numbers are the handles of the two end points, not one point; from there on it is
        // four per point, so 12 numbers give 3 points. Lengths 3 and 5 fit neither form and give
        // the 2 points of the straight line.
        Curve::Anchors anchors = Curve::anchorsFromParams(c.params);
        EXPECT_EQ(anchors.size(), c.points);
        EXPECT_EQ(Curve::paramsFromAnchors(anchors), c.written) << c.params.size();
    }
    EXPECT_EQ(Curve::anchorsFromParams({}).front(), (Curve::ControlAnchor{0, 0, 0.25, 0.25}));
    EXPECT_NEAR(Curve::valueAt(Curve::anchorsFromParams({}), 0.3), 0.3, 1e-5);
}

TEST(TimeCurve, PointsAddedAtOccupiedOrOutsidePlaces) {
    struct Case {
        double x, y, placed;
    } cases[] = {{0.5, 0.5, 0.5000001}, {1.2, 0.4, 0.9999999}, {-3, 2, 0.0000001}, {0.25, 0.1, 0.25}};
    for (const auto& c : cases) {
        // The points already there sit at 0, 0.5 and 1. A new one at an occupied x moves 1e-7 to
        // the right, 0.5 to 0.5000001, and one outside is put 1e-7 inside the end it passed, 1.2
        // at 0.9999999.
        Curve::Anchors anchors = Curve::anchorsFromParams({0, 0, 0.2, 0.2, 0.5, 0.5, 0.1, 0.1, 1, 1, 0.2, 0.2});
        Curve::insertAnchor(anchors, c.x, c.y);
        ASSERT_EQ(anchors.size(), 4u);
        bool found = false;
        // The handle length 1/6 tells the new point from the old ones, whose dx is 0.2 or 0.1.
        for (const auto& a : anchors) found = found || (std::abs(a.x - c.placed) < 1e-12 && a.dx == 1.0 / 6);
        EXPECT_TRUE(found) << c.x;
        EXPECT_TRUE(std::is_sorted(anchors.begin(), anchors.end(), [](auto& a, auto& b) { return a.x < b.x; }));
    }
}

TEST(TimeCurve, LimitsKeepPointsInOrderAndInside) {
    Curve::Anchors a{{0.3, -1, -0.5, 2}, {0.9, 0.5, 0.8, 0.1}, {0.6, 2, 0.5, 0.5}};
    // The order counts: point 1 is limited while point 2 still stands at 0.6, so its 0.9 becomes
    // 0.5999999; only then does point 2 go to 1.
    for (size_t i = 0; i < a.size(); ++i) Curve::limitAnchor(a, i);
    EXPECT_EQ(a[0].x, 0.0);  // the first point stays at 0
    EXPECT_EQ(a[0].y, 0.0);
    EXPECT_EQ(a[0].dx, 0.0);
    EXPECT_EQ(a[0].dy, 1.0);
    EXPECT_NEAR(a[1].x, 0.6 - 1e-7, 1e-12);  // stopped before its right neighbour
    EXPECT_EQ(a[2].x, 1.0);
    EXPECT_EQ(a[2].y, 1.0);
    EXPECT_NEAR(a[1].dx, a[1].x, 1e-9);  // the handle reaching out on the left keeps its length
}

class TimeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        sizeMainWindow(900, 700);
        resetScene();
        timeWindow().setVisible(true);
        pump();
    }
    void TearDown() override {
        // The target goes before the scene is reset, since it belongs to an object of that scene.
        timeWindow().editor().clearTarget();
        timeWindow().setVisible(false);
        resetScene();
    }
};

TEST_F(TimeWindowTest, ADragIsOneStepOverTheLinkedPairAndStopsAtTheNeighbour) {
    auto a = addObject(0, 0, 100);
    scene().focus = a;
    auto& effect = inputOf(*a);
    effect.x.curve = {0, 0, 0.1, 0.1, 0.4, 0.4, 0.1, 0.1, 0.7, 0.7, 0.1, 0.1, 1, 1, 0.1, 0.1};
    timeWindow().showTarget(a, &effect.x);
    // A copy taken before the drag; the drag overwrites the list of Y with that of X, and undo has
    // to bring back this one.
    const std::vector<double> linkedBefore = effect.y.curve;
    auto& editor = timeWindow().editor();
    ASSERT_TRUE(editor.target());
    EXPECT_EQ(Component::EffectTimeSettingComponent::getTargetLabel(editor.target()), L"窓テスト入力 [X,Y]");
    ASSERT_EQ(editor.anchors().size(), 4u);
    const Window::Rect& r = editor.fullRect();
    const int w = editor.graphWidth(), h = editor.graphHeight();
    // Curve coordinates to client pixels: y grows upwards in the curve and downwards on the
    // screen, so (0.4, 0.4) lies 0.4·w from the left and 0.6·h from the top, plus the margin.
    auto pixel = [&](double x, double y) {
        return POINT{r.x + int(std::lround(w * x)) + Curve::kMargin, r.y + int(std::lround((1 - y) * h)) + Curve::kMargin};
    };
    POINT from = pixel(0.4, 0.4);
    sendAt(WM_MOUSEMOVE, from.x, from.y);
    EXPECT_EQ(editor.hoverKind(), Curve::kInnerPoint);
    EXPECT_EQ(editor.hoverIndex(), 1);
    const size_t before = undoSteps();
    // The last place, 0.9, lies beyond the next point at 0.7, so the dragged point has to end at
    // 0.6999999.
    drag(from, {pixel(0.5, 0.45), pixel(0.9, 0.45)});
    EXPECT_NEAR(editor.anchors()[1].x, 0.7 - 1e-7, 1e-9);
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(effect.x.curve, effect.y.curve);
    EXPECT_NEAR(effect.x.curve[4], 0.7 - 1e-7, 1e-9);
    undo().undo();
    EXPECT_EQ(effect.x.curve[4], 0.4);
    EXPECT_EQ(effect.y.curve, linkedBefore);  // the linked item had its own list before
}

// The points on the screen where the coordinates put them: (W·x + 10, (1 − y)·H + 10).
TEST_F(TimeWindowTest, PointsAreDrawnWhereTheirCoordinatesPutThem) {
    auto a = addObject(0, 0, 100);
    scene().focus = a;
    inputOf(*a).x.curve = {0, 0, 0.1, 0, 0.25, 0.75, 0.05, 0, 1, 1, 0.1, 0};
    timeWindow().showTarget(a, &inputOf(*a).x);
    auto& editor = timeWindow().editor();
    // Frame -1 lies before the object, which starts at 0, so the cursor is not inside it while the
    // pixels are read.
    editor.setFrame(-1);
    timeWindow().procPaint();
    const Window::Rect& r = editor.fullRect();
    const int w = editor.graphWidth(), h = editor.graphHeight();
    // The mean of the three 8-bit channels, so their order in the pixel does not matter.
    auto brightness = [](uint32_t c) { return ((c >> 16) + ((c >> 8) & 255) + (c & 255)) / 3; };
    const uint32_t point = screenPixel(r.x + int(std::lround(w * 0.25)) + 10, r.y + int(std::lround(0.25 * h)) + 10);
    EXPECT_GE(brightness(point), 0xE0u) << std::hex << point;  // the white dot of the inner point
    // This is the curve place (0.75, 0.25), far below the line, which runs there between y 0.75
    // and 1.
    const uint32_t empty = screenPixel(r.x + int(std::lround(w * 0.75)) + 10, r.y + int(std::lround(0.75 * h)) + 10);
    EXPECT_LE(brightness(empty), 0x80u) << std::hex << empty;  // nothing drawn there
}

TEST_F(TimeWindowTest, TheMenusExplainWhyTheyAreEmpty) {
    timeWindow().showPresetMenu();
    EXPECT_EQ(Window::ToolTips::text(), L"時間制御の設定対象を選択すると表示されます");
    timeWindow().showTargetMenu();
    EXPECT_EQ(Window::ToolTips::text(), L"設定対象のオブジェクトをフォーカスすると表示されます");
    auto a = addObject(0, 0, 10);
    // With this movement on both X and Y the focused object offers nothing to choose, which is a
    // different answer from having no focused object. Each expected text differs from the one
    // before it, so a tooltip left over from the previous call would not pass.
    inputOf(*a).x.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
    inputOf(*a).y.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
    scene().focus = a;
    timeWindow().showTargetMenu();
    EXPECT_EQ(Window::ToolTips::text(), L"時間制御の設定対象の項目がありません");
    Window::ToolTips::hide();
}

TEST_F(TimeWindowTest, TheCursorLineFollowsTheEditCursorInsideTheObject) {
    auto a = addObject(0, 10, 110);
    scene().focus = a;
    timeWindow().showTarget(a, &inputOf(*a).x);
    auto& editor = timeWindow().editor();
    editor.setFrame(60);
    // The cursor is the share of the object's length already passed: (60 - 10) / (110 - 10) = 0.5.
    EXPECT_DOUBLE_EQ(editor.cursor(), 0.5);
    editor.setFrame(200);
    // -1 stands for a frame outside the object, here 200 after its end at 110; 0 is a real place,
    // its first frame.
    EXPECT_EQ(editor.cursor(), -1);
    editor.setFrame(10);
    EXPECT_EQ(editor.cursor(), 0);
}

TEST_F(TimeWindowTest, PointsSnapToTheCursorLineInsideEightPixelsOnly) {
    auto a = addObject(0, 0, 100);
    scene().focus = a;
    auto& effect = inputOf(*a);
    effect.x.curve = {0, 0, 0.1, 0.1, 0.3, 0.4, 0.1, 0.1, 1, 1, 0.1, 0.1};
    timeWindow().settings.displaySectionTime = 0;
    timeWindow().showTarget(a, &effect.x);
    auto& editor = timeWindow().editor();
    editor.setFrame(50);  // the cursor line at 0.5
    const Window::Rect& r = editor.fullRect();
    const int w = editor.graphWidth(), h = editor.graphHeight();
    const POINT from{r.x + int(std::lround(w * 0.3)) + Curve::kMargin, r.y + int(std::lround(0.6 * h)) + Curve::kMargin};
    const double start = editor.anchors()[1].x;
    ASSERT_NEAR(start, 0.3, 1e-3);
    struct Case {
        int pixelsShort;
        bool snapped;
    } cases[] = {{7, true}, {8, false}};
    for (const auto& c : cases) {
        // The first round leaves the point at 0.5, so each round writes the start curve again and
        // has the editor read it.
        effect.x.curve = {0, 0, 0.1, 0.1, 0.3, 0.4, 0.1, 0.1, 1, 1, 0.1, 0.1};
        editor.refresh();
        sendAt(WM_MOUSEMOVE, from.x, from.y);
        ASSERT_EQ(editor.hoverKind(), Curve::kInnerPoint);
        // Moved so that the point ends c.pixelsShort pixels left of the cursor line.
        const int target = int(std::lround(w * 0.5)) - c.pixelsShort - int(std::lround(w * 0.3));
        drag(from, {{from.x + target / 2, from.y}, {from.x + target, from.y}});
        const double x = editor.anchors()[1].x;
        // Compared exactly: a snapped point takes the cursor's own value, while 193 of 400 pixels
        // would give 0.4825.
        if (c.snapped) EXPECT_EQ(x, 0.5) << c.pixelsShort;
        else EXPECT_LT(x, 0.5) << c.pixelsShort;
    }
    // The settings belong to the window singleton, so later tests would otherwise run with 0.
    timeWindow().settings.displaySectionTime = 1;
}

TEST_F(TimeWindowTest, APresetIsWrittenWithItsLabel) {
    auto a = addObject(0, 0, 100);
    scene().focus = a;
    inputOf(*a).x.curve = {0.42, 0, 0.58, 1};
    timeWindow().showTarget(a, &inputOf(*a).x);
    const std::wstring path = System::FileName::expanded(L"%Default%\\テスト曲線.params");
    // A file left by an earlier run must not pass for the one written here.
    DeleteFileW(path.c_str());
    // The answers for the dialog that createPreset opens: the preset's name, a tab, then its
    // label.
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"テスト曲線\t自作");
    timeWindow().createPreset();
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
    std::string bytes;
    // Opened in binary mode so that the \r\n is compared as written. If there is no file, bytes
    // stays empty and the comparison below fails.
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        for (int c; (c = fgetc(f)) != EOF;) bytes += char(c);
        fclose(f);
    }
    EXPECT_EQ(bytes, "params=0.42,0,0.58,1\r\n");
    // The file holds just the values, so the label is checked on the preset in the loaded list,
    // found by the file's name without its extension.
    const auto* preset = Effect::EffectService::current().movementParams().find(L"テスト曲線");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->label, L"自作");
    EXPECT_EQ(preset->values, (std::vector<double>{0.42, 0, 0.58, 1}));
    // The data folder is shared with the other test programs: the preset goes again.
    DeleteFileW(path.c_str());
    // Read again after the file is gone, so that the list in memory matches the folder for the
    // tests that follow.
    Effect::EffectService::current().movementParams().loadMovementParams();
}

}  // namespace
