// The dock: areas re-split on layout, pixel rectangles, separator drags with their stop and swaps.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WindowTestSupport.h"

namespace {

using TestSupport::MainWindow;
using TestSupport::TestClient;
using D = Window::WindowClient::DefaultLayout;

// Drags with the left button from (x, y) by (dx, dy) through the main window.
void dragBy(const MainWindow& w, int x, int y, int dx, int dy) {
    w.sendAt(WM_MOUSEMOVE, x, y);
    w.sendAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    w.sendAt(WM_MOUSEMOVE, x + dx, y + dy, MK_LBUTTON);
    w.sendAt(WM_LBUTTONUP, x + dx, y + dy);
}

TEST(DockLayout, DefaultWindowsTileTheDockAndTheTimelineStartsWhereExpected) {
    MainWindow w(1280, 720);
    RECT client;
    GetClientRect(w.hwnd(), &client);
    ASSERT_EQ(client.right, 1280);
    ASSERT_EQ(client.bottom, 720);
    TestClient scenes("t.scene.list", D{0, 0.7f, 0.2f, 1, 0, true}), explorer("t.explorer", D{0, 0, 0.2f, 0.7f, 0, true}),
        objects("t.object.list", D{0.8f, 0, 1, 0.3f, 1, true}), setting("t.setting", D{0.8f, 0.3f, 1, 0.7f, 1, true}),
        color("t.setting.color", D{0.8f, 0.7f, 1, 1, 1, false}, 2), preview("t.preview", D{0.2f, 0, 0.8f, 0.7f, 2, true}),
        timeline("t.edit", D{0.2f, 0.7f, 0.5f, 1, 3, true}), text("t.setting.text", D{0.5f, 0.7f, 0.8f, 1, 3, false}, 2),
        log("t.log", D{0, 0.7f, 1, 1, 4, false});
    w->updateLayout();
    EXPECT_EQ(w->dock().W, 1283);
    EXPECT_EQ(w->dock().H, 701);
    EXPECT_EQ(timeline.rect(), (Window::Rect{257, 490, 765, 701 - 5 - 490}));
    EXPECT_EQ(preview.rect().x, 257);
    EXPECT_EQ(preview.rect().y, 0);
    EXPECT_EQ(color.rect(), (Window::Rect{65536, 65536, 0, 0}));
    // A hidden client is never hit: a click there reaches the window service.
    EXPECT_EQ(TestSupport::mouse().hitTest(w.hwnd(), 65536, 65536), nullptr);
}

// A window shown into the empty centre takes the middle column's height from the top area and
// leaves the side columns and the bottom row as they were; closing it gives its place back.
TEST(DockLayout, ACentreWindowTakesItsRoomFromTheTopAndGivesItBack) {
    MainWindow w(1280, 720);
    TestClient objects("t.c.object.list", D{0.8f, 0, 1, 0.3f, 1, true}), setting("t.c.setting", D{0.8f, 0.3f, 1, 1, 1, true}),
        scenes("t.c.scene.list", D{0, 0, 0.2f, 1, 0, true}), preview("t.c.preview", D{0.2f, 0, 0.8f, 0.7f, 2, true}),
        timeline("t.c.edit", D{0.2f, 0.7f, 0.5f, 1, 3, true}), time("t.c.setting.time", D{0.5f, 0.7f, 0.8f, 1, 3, true}),
        log("t.c.log", D{0, 0.7f, 1, 1, 4, false});
    w->updateLayout();
    TestClient* all[] = {&objects, &setting, &scenes, &preview, &timeline, &time};
    std::vector<Window::Rect> before;
    for (TestClient* c : all) before.push_back(c->rect());
    for (int round = 0; round < 2; ++round) {
        w->showClient(log);
        EXPECT_EQ(setting.rect(), before[1]);
        EXPECT_EQ(scenes.rect(), before[2]);
        EXPECT_EQ(timeline.rect(), before[4]);
        EXPECT_EQ(time.rect(), before[5]);
        EXPECT_EQ(log.rect().x, preview.rect().x);
        EXPECT_EQ(log.rect().w, preview.rect().w);
        EXPECT_GT(log.rect().h, 150);
        EXPECT_LT(preview.rect().h, before[3].h);
        w->showClient(log);
        for (size_t i = 0; i < std::size(all); ++i) EXPECT_EQ(all[i]->rect(), before[i]) << i;
    }
}

// Three windows of the centre shown one after the other, each with the full-width record, share
// the middle column; the side columns keep their width while they are open and after they close.
TEST(DockLayout, CentreWindowsShownTogetherLeaveTheSideColumnsTheirWidth) {
    MainWindow w(1280, 720);
    TestClient scenes("t.w.scene.list", D{0, 0.7f, 0.2f, 1, 0, true}), objects("t.w.object.list", D{0.8f, 0, 1, 0.3f, 1, true}),
        setting("t.w.setting", D{0.8f, 0.3f, 1, 0.7f, 1, true}), preview("t.w.preview", D{0.2f, 0, 0.8f, 0.7f, 2, true}),
        timeline("t.w.edit", D{0.2f, 0.7f, 0.5f, 1, 3, true}), log("t.w.log", D{0, 0.7f, 1, 1, 4, false}),
        histogram("t.w.histogram", D{0, 0.7f, 1, 1, 4, false}), info("t.w.system.info", D{0, 0.7f, 1, 1, 4, false});
    w->updateLayout();
    const Window::Rect scenesBefore = scenes.rect(), settingBefore = setting.rect();
    TestClient* centre[] = {&log, &histogram, &info};
    for (int round = 0; round < 2; ++round) {
        for (TestClient* c : centre) {
            w->showClient(*c);
            EXPECT_EQ(scenes.rect().w, scenesBefore.w);
            EXPECT_EQ(setting.rect().w, settingBefore.w);
            EXPECT_GE(c->rect().w, 100);
            EXPECT_GE(c->rect().x, scenesBefore.x + scenesBefore.w);
        }
        for (TestClient* c : centre) w->showClient(*c);
        EXPECT_EQ(scenes.rect(), scenesBefore);
        EXPECT_EQ(setting.rect(), settingBefore);
    }
}

TEST(DockLayout, SeparatorStopsTwentyFourPixelsBeforeTheFarEdge) {
    MainWindow w(800, 600);
    TestClient left("t.stop.left", D{0, 0, 0.5f, 1, 0, true}), centre("t.stop.centre", D{0.5f, 0, 1, 1, 4, true});
    w->updateLayout();
    const Window::Rect r = left.rect();
    dragBy(w, r.x + r.w + 2, 100, -1000, 0);
    EXPECT_NEAR(left.layout.right * float(w->dock().W), 24.0f, 0.01f);
    EXPECT_FLOAT_EQ(centre.layout.left, left.layout.right);
    dragBy(w, left.rect().x + left.rect().w + 2, 100, 5000, 0);
    EXPECT_NEAR((1 - centre.layout.left) * float(w->dock().W), 24.0f, 0.01f);
}

TEST(DockLayout, DraggingPastAWindowSwapsItWithItsNeighbour) {
    MainWindow w(800, 600);
    TestClient side("t.swap.side", D{0, 0, 0.5f, 1, 0, true}), upper("t.swap.upper", D{0.5f, 0, 1, 0.5f, 1, true}),
        lower("t.swap.lower", D{0.5f, 0.5f, 1, 1, 1, true});
    w->updateLayout();
    // Downward past the lower window's bottom: nothing follows it, nothing changes, and the drag
    // goes on: brought back between the windows, the separator follows again.
    const int x = upper.rect().x + 50, y = upper.rect().y + upper.rect().h + 2;
    const float middle = lower.layout.top;
    w.sendAt(WM_MOUSEMOVE, x, y);
    w.sendAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    w.sendAt(WM_MOUSEMOVE, x, y + 2000, MK_LBUTTON);
    EXPECT_LT(upper.layout.top, lower.layout.top);
    EXPECT_FLOAT_EQ(lower.layout.top, middle);
    EXPECT_EQ(w->dock().dragList.size(), 2u) << "the drag was not cancelled";
    w.sendAt(WM_MOUSEMOVE, x, y - 60, MK_LBUTTON);
    w.sendAt(WM_LBUTTONUP, x, y - 60);
    EXPECT_NEAR((middle - lower.layout.top) * float(w->dock().H), 60.0f, 0.5f);
    EXPECT_FLOAT_EQ(upper.layout.bottom, lower.layout.top);
    w->updateLayout();
    // Upward past the upper window's top: the lower window goes on top.
    dragBy(w, upper.rect().x + 50, upper.rect().y + upper.rect().h + 2, 0, -2000);
    EXPECT_LT(lower.layout.top, upper.layout.top);
    EXPECT_FLOAT_EQ(lower.layout.top, 0);
}

TEST(DockLayout, ThreeWindowsSwapAndTheDragGoesOnAtTheNewSeparator) {
    MainWindow w(800, 600);
    // A stack in the left area, which stacks its windows along y.
    TestClient a("t.three.a", D{0, 0, 1, 0.3f, 0, true}), b("t.three.b", D{0, 0.3f, 1, 0.6f, 0, true}),
        c("t.three.c", D{0, 0.6f, 1, 1, 0, true});
    w->updateLayout();
    int x = a.rect().x + 50, y = a.rect().y + a.rect().h + 2;
    w.sendAt(WM_MOUSEMOVE, x, y);
    w.sendAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    w.sendAt(WM_MOUSEMOVE, x, c.rect().y + c.rect().h - 2, MK_LBUTTON);
    EXPECT_LT(a.layout.top, c.layout.top);
    EXPECT_LT(c.layout.top, b.layout.top);
    ASSERT_EQ(w->dock().dragList.size(), 2u);
    EXPECT_EQ(w->dock().dragList[0], &c);
    EXPECT_EQ(w->dock().dragList[1], &b);
    w.sendAt(WM_LBUTTONUP, x, c.rect().y + c.rect().h - 2);
    EXPECT_TRUE(w->dock().dragList.empty());
}

// A separator whose windows on one side do not go on where those of the other side do cannot be
// dragged: the press takes no capture and the windows keep their places.
TEST(DockLayout, ASeparatorThatDoesNotExtendCannotBeDragged) {
    MainWindow w(800, 600);
    TestClient a("t.fixed.a", D{0, 0, 0.5f, 0.6f, 0, true}), b("t.fixed.b", D{0, 0.6f, 0.5f, 1, 0, true}),
        c("t.fixed.c", D{0.5f, 0, 1, 0.3f, 1, true}), d("t.fixed.d", D{0.5f, 0.3f, 1, 1, 1, true});
    w->updateLayout();
    // The lower left window starts below the upper one's end (stored so; the next layout fits it).
    b.layout.top = 0.65f;
    const float edge = a.layout.right;
    const int x = a.rect().x + a.rect().w + 2, y = a.rect().y + 20;
    w.sendAt(WM_MOUSEMOVE, x, y);
    w.sendAt(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    EXPECT_TRUE(w->dock().dragList.empty());
    w.sendAt(WM_MOUSEMOVE, x + 100, y, MK_LBUTTON);
    w.sendAt(WM_LBUTTONUP, x + 100, y);
    EXPECT_FLOAT_EQ(a.layout.right, edge);
    EXPECT_FLOAT_EQ(c.layout.left, edge);
    EXPECT_FLOAT_EQ(d.layout.left, edge);
}

TEST(DockLayout, ShowingIntoAnEmptyLeftAreaShrinksTheOthersTowardTheRight) {
    MainWindow w(800, 600);
    TestClient centre("t.room.centre", D{0, 0, 1, 1, 4, true}), left("t.room.left", D{0, 0, 0.25f, 1, 0, false});
    w->updateLayout();
    EXPECT_FLOAT_EQ(centre.layout.left, 0);
    w->showClient(left);
    EXPECT_FALSE(left.isHidden());
    EXPECT_FLOAT_EQ(centre.layout.left, 0.25f);
    EXPECT_FLOAT_EQ(left.layout.right, 0.25f);
    w->showClient(left);
    EXPECT_TRUE(left.isHidden());
    EXPECT_EQ(left.rect().x, 65536);
}

// A window shown into an area that already holds windows takes the slot its saved place gives it:
// the windows whose middle lies before its middle stay before it, the others after it; also where
// its saved place reaches past the area (a side column widened over it) and it is moved into it.
TEST(DockLayout, AWindowShownIntoAnAreaTakesTheSlotOfItsSavedPlace) {
    const struct {
        const char* what;
        float rightColumn;            // left edge of the right column
        float shownLeft, shownRight;  // the saved place of the window shown
        const char* order;            // the bottom row from the left: t timeline, l layer, s shown
    } cases[] = {
        {"saved over the layer window", 0.8f, 0.5f, 0.8f, "tsl"},
        {"right column widened over its saved place", 0.7f, 0.5f, 0.8f, "tls"},
        {"saved before the timeline's middle, reaching left of the row", 0.8f, 0.1f, 0.45f, "stl"},
        {"saved past the row's right end", 0.8f, 0.85f, 1.0f, "tls"},
    };
    MainWindow w(1280, 720);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string key = "t.order" + std::to_string(n++) + ".";
        TestClient scenes(key + "scenes", D{0, 0, 0.2f, 1, 0, true}),
            side(key + "side", D{c.rightColumn, 0, 1, 1, 1, true}),
            preview(key + "preview", D{0.2f, 0, c.rightColumn, 0.7f, 2, true}),
            timeline(key + "edit", D{0.2f, 0.7f, 0.5f, 1, 3, true}),
            layer(key + "layer", D{0.5f, 0.7f, c.rightColumn, 1, 3, true}),
            shown(key + "shown", D{c.shownLeft, 0.7f, c.shownRight, 1, 3, false}, 2);
        w->updateLayout();
        const float column = side.layout.left;
        w->showClient(shown);
        std::vector<std::pair<float, char>> row = {
            {timeline.layout.left, 't'}, {layer.layout.left, 'l'}, {shown.layout.left, 's'}};
        std::sort(row.begin(), row.end());
        std::string order;
        for (const auto& [left, name] : row) order += name;
        EXPECT_EQ(order, c.order);
        // The row still tiles the bottom between the side columns, which keep their width.
        EXPECT_FLOAT_EQ(side.layout.left, column);
        EXPECT_NEAR(row[0].first, scenes.layout.right, 1e-5f);
        TestClient* byLetter[128] = {};
        byLetter['t'] = &timeline, byLetter['l'] = &layer, byLetter['s'] = &shown;
        for (size_t i = 0; i + 1 < row.size(); ++i)
            EXPECT_NEAR(byLetter[int(row[i].second)]->layout.right, row[i + 1].first, 1e-5f) << i;
        EXPECT_NEAR(byLetter[int(row[2].second)]->layout.right, column, 1e-5f);
    }
}

TEST(DockLayout, WindowsOfAnAreaKeepTheirLeastSizeAsTheMainWindowShrinks) {
    MainWindow w(800, 600);
    TestClient centre("t.least.centre", D{0, 0, 0.7f, 1, 4, true}), thin("t.least.thin", D{0.7f, 0, 1, 0.01f, 1, true}),
        middle("t.least.middle", D{0.7f, 0.01f, 1, 0.5f, 1, true}), lower("t.least.lower", D{0.7f, 0.5f, 1, 1, 1, true});
    for (int height : {600, 300, 256, 600}) {
        w.resizeClient(800, height);
        w->updateLayout();
        SCOPED_TRACE(height);
        const float H = float(w->dock().H);
        for (TestClient* c : {&thin, &middle, &lower}) {
            EXPECT_GE((c->layout.bottom - c->layout.top) * H, 23.99f);
            EXPECT_GT(c->rect().h, 0);
        }
        // The area still tiles the dock's height in its order.
        EXPECT_FLOAT_EQ(thin.layout.top, 0);
        EXPECT_FLOAT_EQ(thin.layout.bottom, middle.layout.top);
        EXPECT_FLOAT_EQ(middle.layout.bottom, lower.layout.top);
        EXPECT_FLOAT_EQ(lower.layout.bottom, 1);
    }
    // Showing a window into the area leaves the others their least size too.
    TestClient extra("t.least.extra", D{0.7f, 0.2f, 1, 0.99f, 1, false});
    w->showClient(extra);
    const float H = float(w->dock().H);
    for (TestClient* c : {&thin, &middle, &lower, &extra}) EXPECT_GE((c->layout.bottom - c->layout.top) * H, 23.99f);
}

TEST(DockLayout, FractionsOutsideTheDockAreClamped) {
    MainWindow w(800, 600);
    TestClient odd("t.clamp", D{-0.5f, -1, 3, 2, 4, true});
    w->updateLayout();
    EXPECT_FLOAT_EQ(odd.layout.left, 0);
    EXPECT_FLOAT_EQ(odd.layout.top, 0);
    EXPECT_FLOAT_EQ(odd.layout.right, 1);
    EXPECT_FLOAT_EQ(odd.layout.bottom, 1);
    EXPECT_EQ(odd.rect().x, 1);
}

}  // namespace
