// Edge trims and section-point drags on the timeline past the single plain object: a video keeps
// its picture in place when an edge moves, group members join the drag, a selection made before
// the press gets its edges aligned, and a point drag of such a selection is refused with a warning.
#include "TimelineFixture.h"
#include "core/LogCapture.h"
#include "effect/EffectBase.h"
#include "effects/object/InputMovieEffect.h"
#include "project/Group.h"
#include "ui/tools/menus/EditMenu.h"
#include "window/WindowMenu.h"

namespace {

using TimelineTest::Fixture;
using TimelineTest::pump;

using TimelineTest::Span;
using TimelineTest::spanOf;

struct Trims : Fixture {
    // The play range of a video object's input, in media seconds.
    static std::pair<double, double> playRange(const Edit::Object& o) {
        auto* input = dynamic_cast<Effect::InputMovieEffect*>(o.effects.front().get());
        if (!input) return {-1, -1};
        const auto values = input->readTimeItems().positionValues;
        return {values.size() > 0 ? values[0] : -1, values.size() > 1 ? values[1] : -1};
    }
    // The Edit menu's "全てのオブジェクトを選択", chosen in the main window's menu bar.
    void selectAllFromTheEditMenu() {
        Window::WindowMenuManager& bar = System::Singleton<Window::WindowService>::instance()->menu();
        Menu::EditMenu menu(bar.topMenu(1));
        menu.createMenu();
        HMENU owner = nullptr;
        UINT id = 0;
        const bool found = TimelineTest::findItem(bar.topMenu(1).handle(), L"全てのオブジェクトを選択", owner, id);
        if (found) SendMessageW(hwnd(), WM_COMMAND, id, 0);
        pump();
        bar.deleteMenuItems();
        ASSERT_TRUE(found) << "no item";
    }
};

// A dropped one-second video at 30 frames a second, ten pixels a frame: a left edge moved in
// starts the picture later in the file, a right edge moved in ends it earlier, and a right edge
// pulled past the file's end goes back to it. Each drag, with the input's change, is one undo step
// that gives back both.
TEST_F(Trims, EdgeDragsOfAVideoKeepItsPictureInPlace) {
    edit->settings().adjustSceneByDropFile = 0;
    scene().videoRate = 30, scene().videoScale = 1;
    timeline().setZoom(100000, 0, true);
    wchar_t video[MAX_PATH];
    GetFullPathNameW(L"data\\ui\\v.avi", MAX_PATH, video, nullptr);
    ASSERT_TRUE(drop({video}, 5, rowY(0)));
    ASSERT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
    const auto o = scene().getLayerObjectList(0).objects.front();
    ASSERT_EQ(spanOf(*o), (Span{0, 0, 29}));
    const auto whole = playRange(*o);
    ASSERT_NEAR(whole.first, 0.0, 1e-6);
    ASSERT_NEAR(whole.second, 1.0, 1e-6);
    struct Case {
        const char* name;
        int x0, dx;
        Span span;
        double first, last;
        size_t newSteps;
    } cases[] = {
        {"left edge in by 9 frames", 2, 90, {0, 9, 29}, 0.3, 1.0, 1},
        {"right edge in by 9 frames", 297, -90, {0, 0, 20}, 0.0, 0.7, 1},
        {"right edge out past the file", 297, 90, {0, 0, 29}, 0.0, 1.0, 0},  // nothing changed in the end
    };
    for (const Case& c : cases) {
        const size_t steps = undoSteps();
        drag(c.x0, rowY(0), c.x0 + c.dx, rowY(0), 0, 3);
        EXPECT_EQ(spanOf(*o), c.span) << c.name;
        EXPECT_NEAR(playRange(*o).first, c.first, 1e-6) << c.name;
        EXPECT_NEAR(playRange(*o).second, c.last, 1e-6) << c.name;
        EXPECT_EQ(undoSteps(), steps + c.newSteps) << c.name;
        if (c.newSteps == 0) continue;
        undo->undo();
        EXPECT_EQ(spanOf(*o), (Span{0, 0, 29})) << c.name;
        EXPECT_NEAR(playRange(*o).first, 0.0, 1e-6) << c.name;
        EXPECT_NEAR(playRange(*o).second, 1.0, 1e-6) << c.name;
    }
}

// Members of the grabbed object's group whose edge is the grabbed one trim with it; with
// "MoveStartEndWithRelatedObject" a member that ends where the grabbed object starts follows the
// edge. A section point drag takes the members' points at the same frame along. Objects outside
// the group stay.
TEST_F(Trims, GroupMembersJoinEdgeAndSectionDrags) {
    struct Case {
        const char* name;
        int32_t related;
        bool point;
        Span a, b, c;
        int32_t aPoint, bPoint;
    } cases[] = {
        {"left edge", 1, false, {0, 110, 199}, {1, 110, 249}, {2, 0, 109}, 150, 150},
        {"left edge without related objects", 0, false, {0, 110, 199}, {1, 110, 249}, {2, 0, 99}, 150, 150},
        {"section point", 1, true, {0, 100, 199}, {1, 100, 249}, {2, 0, 99}, 160, 160},
    };
    for (const Case& c : cases) {
        scene().clearAllLayers();
        edit->settings().moveStartEndWithRelatedObject = c.related;
        auto a = place(0, 100, 199), b = place(1, 100, 249), member = place(2, 0, 99), other = place(3, 100, 199);
        a->sections = {50}, b->sections = {50}, other->sections = {50};
        auto group = std::make_shared<Edit::Group>();
        for (auto* o : {a.get(), b.get(), member.get()}) Edit::Group::setGroup(*o, group);
        timeline().refreshDisplay(-1);
        const size_t steps = undoSteps();
        const int x0 = c.point ? timeline().frameX(150) : timeline().frameX(100) + 2;
        drag(x0, rowY(0), x0 + 10, rowY(0), 0, 2);
        EXPECT_EQ(spanOf(*a), c.a) << c.name;
        EXPECT_EQ(spanOf(*b), c.b) << c.name;
        EXPECT_EQ(spanOf(*member), c.c) << c.name;
        EXPECT_EQ(a->start + a->sections[0], c.aPoint) << c.name;
        EXPECT_EQ(b->start + b->sections[0], c.bPoint) << c.name;
        EXPECT_EQ(spanOf(*other), (Span{3, 100, 199})) << c.name;
        EXPECT_EQ(other->sections, std::vector<int32_t>{50}) << c.name;
        EXPECT_EQ(undoSteps(), steps + 1) << c.name;
        EXPECT_TRUE(scene().selection.objects.empty()) << c.name;
    }
    edit->settings().moveStartEndWithRelatedObject = 1;
}

// Objects selected before the press (the Edit menu's "全てのオブジェクトを選択") take the edge of
// the first selected one, wherever the grabbed edge was: the edges come out aligned. A section
// point grabbed in such a selection has no point recorded for the others: the drag moves nothing
// and warns.
TEST_F(Trims, ASelectionMadeBeforeThePressAlignsItsEdgesAndRefusesAPointDrag) {
    struct Case {
        const char* name;
        int grabLayer, x0, dx;
        Span a, b;
    } cases[] = {
        {"left edges", 1, 122, 10, {0, 110, 199}, {1, 110, 229}},
        {"right edges", 1, 227, -10, {0, 100, 189}, {1, 120, 189}},
    };
    for (const Case& c : cases) {
        scene().clearAllLayers();
        auto a = place(0, 100, 199), b = place(1, 120, 229);
        selectAllFromTheEditMenu();
        ASSERT_EQ(scene().selection.objects.size(), 2u) << c.name;
        drag(c.x0, rowY(c.grabLayer), c.x0 + c.dx, rowY(c.grabLayer), 0, 2);
        EXPECT_EQ(spanOf(*a), c.a) << c.name;
        EXPECT_EQ(spanOf(*b), c.b) << c.name;
        EXPECT_TRUE(scene().selection.objects.empty()) << c.name << ": the release clears the selection";
    }

    scene().clearAllLayers();
    auto a = place(0, 100, 199), b = place(1, 100, 199);
    a->sections = {50}, b->sections = {50};
    timeline().refreshDisplay(-1);
    selectAllFromTheEditMenu();
    LogCapture log;
    drag(150, rowY(0), 160, rowY(0), 0, 2);
    EXPECT_EQ(a->sections, std::vector<int32_t>{50});
    EXPECT_EQ(b->sections, std::vector<int32_t>{50});
    EXPECT_TRUE(log.contains("invalid section num.(move point)"));
    EXPECT_TRUE(log.contains("Component::EditLayerObjectControl::moveObjectSectionFrame"));
}

}  // namespace
