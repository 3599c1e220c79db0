// Mouse editing of the timeline's object area through the window's own message path: focus and
// selection, object moves with their free-place search, edge trims, snapping, the rubber band
// and the wheel; each drag is one undo step.
#include "TimelineFixture.h"
#include "common/LanguageFile.h"
#include "effect/EffectBase.h"
#include "project/EffectManager.h"
#include "project/Layer.h"
#include "window/ToolTips.h"

namespace {

using TimelineTest::Fixture;
using TimelineTest::Keys;

using TimelineTest::Span;
using TimelineTest::spanOf;

TEST_F(Fixture, ClickFocusesWithoutKeepingASelectionAndCtrlClickWithoutMotionDeselects) {
    auto a = place(0, 100, 199), b = place(1, 100, 199);
    const POINT pa = bodyOf(*a);
    click(pa.x, pa.y);
    EXPECT_EQ(scene().focus, a);
    EXPECT_TRUE(scene().selection.objects.empty());
    // A double click on the focus object clears the focus. The pair is a double click whatever
    // the machine's load: it gets a long double-click time, and a click a pixel aside (which
    // keeps the focus) parts its first press from the click before.
    const UINT doubleClickTime = GetDoubleClickTime();
    SetDoubleClickTime(2000);
    click(pa.x + 1, pa.y);
    ASSERT_EQ(scene().focus, a);
    moveTo(pa.x, pa.y);
    send(WM_LBUTTONDOWN, pa.x, pa.y, MK_LBUTTON);
    send(WM_LBUTTONUP, pa.x, pa.y);
    send(WM_LBUTTONDOWN, pa.x, pa.y, MK_LBUTTON);
    send(WM_LBUTTONUP, pa.x, pa.y);
    TimelineTest::pump();
    EXPECT_EQ(scene().focus, nullptr);
    SetDoubleClickTime(doubleClickTime);
    {  // b's press lies elsewhere, so it does not pair with the double click's
        Keys ctrl{VK_CONTROL};
        scene().selectObject(a);
        scene().selectObject(b);
        const POINT pb = bodyOf(*b);
        click(pb.x, pb.y, MK_CONTROL);
        EXPECT_TRUE(a->selected);
        EXPECT_FALSE(b->selected) << "a Ctrl click without motion takes a selected object out";
    }
}

TEST_F(Fixture, MoveDragIsOneUndoStepAndTheSavedProjectFollows) {
    auto o = place(0, 100, 199);
    const std::string before = saved();
    const size_t steps = undoSteps();
    const POINT p = bodyOf(*o);
    drag(p.x, p.y, p.x + 40, p.y, 0, 8);
    EXPECT_EQ(spanOf(*o), (Span{0, 140, 239}));
    EXPECT_EQ(undoSteps(), steps + 1);
    const std::string after = saved();
    EXPECT_NE(after.find("140,239"), std::string::npos) << after;
    undo->undo();
    EXPECT_EQ(saved(), before);
    undo->redo();
    EXPECT_EQ(saved(), after);
}

TEST_F(Fixture, MovesFindTheFreePlaceNearestThePointer) {
    struct Case {
        int dx;
        Span expected;
        const char* why;
    } cases[] = {
        {80, {0, 60, 99}, "a gap too small: it stops abutting the obstacle"},
        {120, {0, 150, 189}, "the far side is nearer to the pointer: it jumps over"},
    };
    for (const Case& c : cases) {
        scene().clearAllLayers();
        place(0, 100, 149);
        auto moved = place(0, 0, 39);
        const POINT p = bodyOf(*moved);
        drag(p.x, p.y, p.x + c.dx, p.y, 0, 4);
        EXPECT_EQ(spanOf(*moved), c.expected) << c.why;
    }
}

TEST_F(Fixture, MoveOntoFullLayersStopsOnTheNearestLayerWhereItFits) {
    place(1, 0, 5000);
    place(3, 0, 5000);
    auto moved = place(0, 100, 139);
    const POINT p = bodyOf(*moved);
    drag(p.x, p.y, p.x, rowY(3), 0, 3);
    EXPECT_EQ(spanOf(*moved), (Span{2, 100, 139}));
    drag(p.x, rowY(2), p.x, rowY(1), 0, 1);
    EXPECT_EQ(spanOf(*moved), (Span{2, 100, 139})) << "layer 1 is full: the object stays";
}

TEST_F(Fixture, MoveSnapsToObjectPointsWithinEightPixels) {
    struct Case {
        int dx, start;
    } cases[] = {{158, 150}, {159, 159}, {92, 100}, {91, 91}};
    for (const Case& c : cases) {
        scene().clearAllLayers();
        place(0, 100, 149);
        auto moved = place(1, 0, 39);
        const POINT p = bodyOf(*moved);
        drag(p.x, p.y, p.x + c.dx, p.y, 0, 1);
        EXPECT_EQ(moved->start, c.start) << "drag by " << c.dx;
    }
}

TEST_F(Fixture, ShiftLocksAMoveToTheAxisOfTheLargerDistance) {
    auto moved = place(0, 100, 139);
    const POINT p = bodyOf(*moved);
    Keys shift{VK_SHIFT};
    drag(p.x, p.y, p.x + 30, rowY(2), MK_SHIFT, 4);
    EXPECT_EQ(spanOf(*moved), (Span{2, 100, 139}));
    const POINT q = bodyOf(*moved);
    drag(q.x, q.y, q.x + 60, q.y + 20, MK_SHIFT, 4);
    EXPECT_EQ(spanOf(*moved), (Span{2, 160, 199}));
}

TEST_F(Fixture, EdgeTrimsKeepSectionsAndTakeTheNeighbourAlong) {
    // Sections at 10 and 20 of a 30-frame object: the last section keeps two frames, the first one.
    auto o = place(0, 100, 129);
    o->sections = {10, 20};
    const int y = rowY(0);
    drag(127, y, 40, y, 0, 4);
    EXPECT_EQ(spanOf(*o), (Span{0, 100, 121}));
    drag(102, y, 300, y, 0, 4);
    EXPECT_EQ(spanOf(*o), (Span{0, 109, 121}));
    EXPECT_EQ(o->sections, (std::vector<int32_t>{1, 11})) << "the points keep their frames";

    // The neighbour that touches a grabbed left edge follows it, or blocks it when the option is off.
    for (int related : {1, 0}) {
        scene().clearAllLayers();
        edit->settings().moveStartEndWithRelatedObject = related;
        auto left = place(0, 0, 99), right = place(0, 100, 199);
        const size_t steps = undoSteps();
        drag(101, y, 81, y, 0, 2);
        EXPECT_EQ(spanOf(*right).start, related ? 80 : 100) << related;
        EXPECT_EQ(spanOf(*left).end, related ? 79 : 99) << related;
        EXPECT_EQ(undoSteps(), steps + (related ? 1 : 0));
    }
}

TEST_F(Fixture, ShiftWithAnEdgeMovesTheWholeObject) {
    auto o = place(0, 100, 149);
    Keys shift{VK_SHIFT};
    drag(102, rowY(0), 132, rowY(0), MK_SHIFT, 3);
    EXPECT_EQ(spanOf(*o), (Span{0, 130, 179}));
}

// A section point dragged by ten frames: alone without Shift; with Shift, grabbed right of its
// pixel it takes the end along (the object grows), grabbed left of it the start (the point keeps
// its offset). Each drag is one undo step, and the saved project equals one built with the frames.
TEST_F(Fixture, SectionPointDragsMoveThePointOrWithShiftAnEdge) {
    struct Case {
        bool shift;
        int grab, frames;
        Span span;
        int32_t offset;
    } cases[] = {
        {false, 0, 10, {0, 100, 199}, 60},
        {true, 2, 10, {0, 100, 209}, 60},
        {true, -2, -10, {0, 90, 199}, 50},
        {false, 0, 60, {0, 100, 199}, 98},  // the last section keeps two frames
    };
    for (const Case& c : cases) {
        scene().clearAllLayers();
        auto reference = place(0, c.span.start, c.span.end);
        reference->sections = {c.offset};
        const std::string expected = saved();
        scene().clearAllLayers();
        auto o = place(0, 100, 199);
        o->sections = {50};
        timeline().refreshDisplay(-1);
        const std::string before = saved();
        const size_t steps = undoSteps();
        const int x0 = timeline().frameX(150) + c.grab;
        const int x1 = x0 + timeline().frameX(150 + c.frames) - timeline().frameX(150);
        {
            Keys shift{c.shift ? VK_SHIFT : 0};
            drag(x0, rowY(0), x1, rowY(0), c.shift ? MK_SHIFT : 0, 5);
        }
        EXPECT_EQ(spanOf(*o), c.span) << c.shift << " " << c.grab;
        EXPECT_EQ(o->sections, std::vector<int32_t>{c.offset}) << c.shift << " " << c.grab;
        EXPECT_EQ(saved(), expected) << c.shift << " " << c.grab;
        EXPECT_EQ(undoSteps(), steps + 1);
        undo->undo();
        EXPECT_EQ(saved(), before);
    }
}

// The cursor the system shows now.
HCURSOR shownCursor() {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    return GetCursorInfo(&info) ? info.hCursor : nullptr;
}

// What the pointer finds at each part of an object 100-199 at one pixel per frame: the part, the
// pointer shape while it rests there, the time tooltip shown while the part is dragged nine
// frames, and what the drag changed (the section point given as its frame).
TEST_F(Fixture, EachPartOfAnObjectHasItsPointerItsDragTimeAndItsDrag) {
    using Area = Component::EditLayerObjectControl;
    edit->settings().layerObjectMoveSnap = 0;
    scene().videoRate = 30, scene().videoScale = 1;
    const HCURSOR sizing = LoadCursorW(nullptr, IDC_SIZEWE), arrow = LoadCursorW(nullptr, IDC_ARROW);
    struct Case {
        const char* name;
        int32_t point;  // section point offset
        bool locked;
        int x, part, section;
        Span span;
        int32_t pointFrame;
        const wchar_t* tip;  // while dragging
    } cases[] = {
        {"body", 49, false, 125, Area::kBody, -1, {0, 109, 208}, 158, L""},
        {"left edge", 49, false, 102, Area::kLeftEdge, -1, {0, 109, 199}, 149, L"00:00:03.63 ( 00:00.00 )"},
        {"right edge", 49, false, 197, Area::kRightEdge, -1, {0, 100, 208}, 149, L"00:00:06.96 ( 00:03.63 )"},
        {"section point", 49, false, 149, Area::kSection, 1, {0, 100, 199}, 158, L"00:00:05.26 ( 00:01.93 )"},
        // A point 6 pixels from the start: the nearer of edge and point wins.
        {"edge nearer than the point", 6, false, 101, Area::kLeftEdge, -1, {0, 105, 199}, 106, nullptr},  // stops a frame before it
        {"point nearer than the edge", 6, false, 105, Area::kSection, 1, {0, 100, 199}, 115, nullptr},
        {"edge of a locked layer", 49, true, 102, Area::kBody, -1, {0, 100, 199}, 149, nullptr},
    };
    for (const Case& c : cases) {
        scene().clearAllLayers();
        auto o = place(0, 100, 199);
        o->sections = {c.point};
        scene().layerAt(0).layer->lock = c.locked;
        timeline().refreshDisplay(-1);
        Window::ToolTips::hide();
        const int y = rowY(0);
        moveTo(c.x - 1, y + 3);
        moveTo(c.x, y);
        EXPECT_EQ(area().hover().object, o) << c.name;
        EXPECT_EQ(area().hover().part, c.part) << c.name;
        EXPECT_EQ(area().hover().section, c.section) << c.name;
        EXPECT_EQ(shownCursor(), c.part == Area::kBody ? arrow : sizing) << c.name;
        if (c.locked) {
            scene().layerAt(0).layer->lock = 0;
            continue;
        }
        send(WM_LBUTTONDOWN, c.x, y, MK_LBUTTON);
        for (int dx : {3, 6, 9}) send(WM_MOUSEMOVE, c.x + dx, y, MK_LBUTTON);
        const std::wstring dragTip = Window::ToolTips::shown() ? Window::ToolTips::text() : L"";
        if (c.tip) EXPECT_EQ(dragTip, c.tip) << c.name;
        send(WM_LBUTTONUP, c.x + 9, y);
        TimelineTest::pump();
        EXPECT_EQ(spanOf(*o), c.span) << c.name;
        ASSERT_EQ(o->sections.size(), 1u) << c.name;
        EXPECT_EQ(o->start + o->sections[0], c.pointFrame) << c.name;
        // The object's own tooltip may come up once the pointer rests after the release.
        EXPECT_FALSE(!dragTip.empty() && Window::ToolTips::shown() && Window::ToolTips::text() == dragTip)
            << c.name << ": the drag's tooltip goes with the release";
    }
}

// Resting on an object shows its kind, its name, its start in the scene and its length.
TEST_F(Fixture, RestingOnAnObjectShowsItsNameStartAndLength) {
    scene().videoRate = 30, scene().videoScale = 1;
    auto o = place(1, 100, 199);
    o->name = L"丸";
    const POINT p = bodyOf(*o);
    moveTo(p.x - 1, p.y);
    moveTo(p.x, p.y);
    send(WM_MOUSEHOVER, p.x, p.y);
    ASSERT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::text(), o->effects.front()->getDisplayName() + L" : 丸\n00:00:03.33 ( 00:03.33 )");
    moveTo(p.x, rowY(3));  // off the object: the hover ends
    EXPECT_EQ(area().hover().object, nullptr);
    Window::ToolTips::hide();
}

// Under a language file a filter object is still known by its header effect: its label and its
// tooltip name the filter behind the translated header, as a twin named after that filter shows;
// a layer without a name is called by the translated word.
TEST_F(Fixture, FilterObjectsAndLayersAreNamedInTheChosenLanguage) {
    TestSupport::LanguageFile language(
        L"[Effect]\r\nフィルタオブジェクト=Filter object\r\nぼかし=Blur\r\n[Name]\r\nLayer=Ebene\r\n");
    scene().videoRate = 30, scene().videoScale = 1;
    std::shared_ptr<Edit::Object> filters[2];
    for (int i = 0; i < 2; ++i) {
        filters[i] = place(1 + 2 * i, 100, 199, L"フィルタオブジェクト");
        ASSERT_EQ(filters[i]->effects.size(), 1u);
        filters[i]->effects.push_back(Edit::createEffectInstance(Edit::findEffectDefine(L"ぼかし")));
    }
    filters[1]->name = L"Blur";
    timeline().refreshDisplay(-1);

    const POINT p = bodyOf(*filters[0]);
    moveTo(p.x - 1, p.y);
    moveTo(p.x, p.y);
    send(WM_MOUSEHOVER, p.x, p.y);
    ASSERT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::text(), L"Filter object : Blur\n00:00:03.33 ( 00:03.33 )");
    Window::ToolTips::hide();

    // The two bars show the same label: their pixels match row for row.
    moveTo(p.x, rowY(6));
    const std::vector<uint32_t> shown = grabArea();
    const int width = area().fullRect().w, h = area().layerHeight();
    const int left = timeline().frameX(100) + 1, right = timeline().frameX(200) - 1;
    const int top = (1 - timeline().firstLayer()) * h;
    ASSERT_GT(right, left + 40);
    size_t differing = 0;
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < right; ++x)
            differing += shown[size_t(y) * width + x] != shown[size_t(y + 2 * h) * width + x];
    EXPECT_EQ(differing, 0u) << "the unnamed bar's label is not the filter's name";

    const Window::Rect header = timeline().layerHeader().fullRect();
    const POINT row{header.x + header.w / 2, header.y + (3 - timeline().firstLayer()) * h + h / 2};
    SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(row.x - 1, row.y));
    SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(row.x, row.y));
    SendMessageW(hwnd(), WM_MOUSEHOVER, 0, MAKELPARAM(row.x, row.y));
    ASSERT_TRUE(Window::ToolTips::shown());
    EXPECT_EQ(Window::ToolTips::text().substr(0, 8), L"Ebene 4\n");
    Window::ToolTips::hide();
    moveTo(p.x, rowY(6));
}

TEST_F(Fixture, CtrlDragSelectsByRubberBandAndReleasingCtrlClearsTheSelection) {
    auto a = place(0, 100, 149), b = place(1, 300, 349), c = place(3, 100, 149);
    {
        Keys ctrl{VK_CONTROL};
        drag(50, rowY(2) - 5, 320, 5, MK_CONTROL, 4);
        EXPECT_TRUE(a->selected);
        EXPECT_TRUE(b->selected);
        EXPECT_FALSE(c->selected);
    }
    System::Singleton<Window::WindowMouseService>::instance()->checkKeyRelease();
    EXPECT_TRUE(scene().selection.objects.empty());
}

TEST_F(Fixture, WheelScrollsFramesOrLayersByMode) {
    place(40, 0, 3000);
    const int32_t layer = timeline().firstLayer(), frame = timeline().firstFrame();
    const POINT p = client(100, 30);
    POINT screen = p;
    ClientToScreen(hwnd(), &screen);
    auto wheel = [&](int delta, WPARAM keys) {
        SendMessageW(hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(keys, WORD(short(delta))), MAKELPARAM(screen.x, screen.y));
    };
    wheel(-120, 0);
    EXPECT_EQ(timeline().firstFrame(), frame + 100);
    EXPECT_EQ(timeline().firstLayer(), layer);
    timeline().options.layerWheelMode = 1;
    wheel(-120, 0);
    EXPECT_EQ(timeline().firstLayer(), layer + 1);
    {
        Keys alt{VK_MENU};
        wheel(120, 0);
    }
    EXPECT_EQ(timeline().firstFrame(), frame);
    // Ctrl zooms one table step about the cursor frame.
    Keys ctrl{VK_CONTROL};
    wheel(120, MK_CONTROL);
    EXPECT_EQ(scene().zoom.get(), 15000);
}

}  // namespace
