// What the timeline shows and how its view follows: the display options of object names and
// waveforms, the waveform held in place during a left edge drag, the drop marker of a file
// dragged over the area and of the context menu, the time gauge's cursor forms,
// labels and wheel, the view scrolled by a cursor drag past the area's ends, the scene switch
// from the scene button, and a cursor moved out of view against a playback frame out of view.
#include <functional>

#include "TimelineFixture.h"
#include "common/DoubleClickTime.h"
#include "effect/EffectBase.h"
#include "render/CacheInstance.h"
#include "ui/timeline/TimeGaugeControl.h"
#include "window/DialogDriver.h"
#include "window/ToolTips.h"
#include "window/ZoomGaugeControl.h"

namespace {

using TimelineTest::Fixture;
using TimelineTest::Keys;
using TimelineTest::pump;

struct View : Fixture {
    // Pixels of two rows' bars (below the section strip) over columns [from, to) that differ.
    size_t barsDiffer(int rowA, int rowB, int from, int to) {
        const std::vector<uint32_t> shown = grabArea();
        const int width = area().fullRect().w, h = area().layerHeight(), s = area().sectionSize();
        size_t differing = 0;
        for (int y = s + 3; y < h - 1; ++y)
            for (int x = from; x < to; ++x)
                differing += shown[size_t(rowA * h + y) * width + x] != shown[size_t(rowB * h + y) * width + x];
        return differing;
    }
    // The dropped file's object on the layer.
    std::shared_ptr<Edit::Object> dropSound(const wchar_t* file, int layer) {
        wchar_t path[MAX_PATH];
        GetFullPathNameW(file, MAX_PATH, path, nullptr);
        if (!drop({path}, timeline().frameX(0), rowY(layer))) return nullptr;
        const auto& objects = scene().getLayerObjectList(layer).objects;
        return objects.size() == 1 ? objects.front() : nullptr;
    }
    bool waitWaveform(const Edit::Object& o) {
        for (int i = 0; i < 200 && !o.effects.front()->getWaveform(); ++i) Sleep(50), pump();
        return o.effects.front()->getWaveform() != nullptr;
    }
    // A pixel of the time gauge after two full paints.
    COLORREF gaugePixel(int x, int y) {
        timeline().procPaint();
        timeline().procPaint();
        const Window::Rect& g = timeline().timeGauge().fullRect();
        HDC dc = GetDC(hwnd());
        const COLORREF c = GetPixel(dc, g.x + x, g.y + y);
        ReleaseDC(hwnd(), dc);
        return c;
    }
};

// Names and waveforms by the "Edit" options: two bars alike but for their names show the same
// pixels exactly where no name is drawn. A name of an object starting left of the view is drawn
// from the view's left edge only with "DisplayObjectNameFromHead"; a sound's bar hides its name
// under the waveform only with "HideObjectNameWaveform" (and shows it without a waveform).
TEST_F(View, NameOptionsDecideWhereNamesAreDrawn) {
    System::Singleton<Cache::CacheSet>::Holder caches;
    auto named = place(0, 0, 999), blank = place(1, 0, 999);
    named->name = L"名前名前名前", blank->name = L" ";
    timeline().setDisplayPosition(0, 100);
    ASSERT_EQ(timeline().firstFrame(), 100);
    auto& o = timeline().options;
    o.displayObjectNameFromHead = 0;
    timeline().procPaint();
    EXPECT_EQ(barsDiffer(0, 1, 0, 80), 0u) << "the name is clipped away with its object's start";
    o.displayObjectNameFromHead = 1;
    timeline().procPaint();
    EXPECT_GT(barsDiffer(0, 1, 0, 80), 20u) << "the name starts at the view's left edge";
    o.displayObjectNameFromHead = 0;

    scene().clearAllLayers();
    timeline().setDisplayPosition(0, 0);
    auto a = dropSound(L"data\\ui\\loud.wav", 0), b = dropSound(L"data\\ui\\loud.wav", 1);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(waitWaveform(*a) && waitWaveform(*b));
    a->name = L"名前名前名前", b->name = L" ";
    moveTo(400, rowY(6));  // nothing hovered: a hovered sound hides its name too
    edit->setFocusObject(nullptr);  // the last dropped object has the focus and its outline
    struct Case {
        int32_t waveform, hide;
        bool namesDiffer;
    } cases[] = {{1, 1, false}, {1, 0, true}, {0, 1, true}};
    for (const Case& c : cases) {
        o.displayWaveform = c.waveform, o.hideObjectNameWaveform = c.hide;
        timeline().procPaint();
        EXPECT_EQ(barsDiffer(0, 1, 0, 100) > 20, c.namesDiffer) << "waveform " << c.waveform << ", hide " << c.hide;
    }
    o.displayWaveform = 1, o.hideObjectNameWaveform = 0;
}

// A square wave at a quarter of full scale spans the values 96 to 160 around the silence at 128:
// drawn plainly it is a band around the bar's middle; with "DisplayAbsoluteWaveform" it rises
// from the bottom to the height of value 64 and leaves the middle empty.
TEST_F(View, AbsoluteWaveformRisesFromTheBottom) {
    System::Singleton<Cache::CacheSet>::Holder caches;
    auto o = dropSound(L"data\\ui\\quarter.wav", 0);
    ASSERT_TRUE(o);
    ASSERT_TRUE(waitWaveform(*o));
    moveTo(400, rowY(6));
    edit->setFocusObject(nullptr);  // no focus outline over the rows read
    timeline().options.hideObjectNameWaveform = 1;  // no name over the columns read
    const int h = area().layerHeight(), s = area().sectionSize(), x = 150;
    auto yOf = [&](int value) { return int(h - double(h - s - 2) / 256 * value); };
    for (int32_t absolute : {0, 1}) {
        timeline().options.displayAbsoluteWaveform = absolute;
        const COLORREF body = pixel(x, s + 5);
        EXPECT_EQ(pixel(x, yOf(128), false) != body, absolute == 0) << "middle, absolute " << absolute;
        EXPECT_EQ(pixel(x, yOf(60), false) != body, absolute == 1) << "bottom, absolute " << absolute;
    }
    timeline().options.displayAbsoluteWaveform = 0;
    timeline().options.hideObjectNameWaveform = 0;
}

// A file dragged over the area shows a one-pixel guide line down the middle of the frame under
// the pointer, over the whole area's height; the drag leaving the area takes it away.
TEST_F(View, ADraggedFileShowsTheDropMarkerUntilItLeaves) {
    place(0, 0, 99);
    timeline().setZoom(100000, 0, true);
    const std::vector<uint32_t> before = grabArea();
    wchar_t png[MAX_PATH];
    GetFullPathNameW(L"data\\ui\\a.png", MAX_PATH, png, nullptr);
    auto message = [&](UINT kind, int x, int y) {
        Window::DropRecord record;
        record.files = {png};
        POINT p = client(x, y);
        ClientToScreen(hwnd(), &p);
        record.x = p.x, record.y = p.y;
        SendMessageW(hwnd(), kind, 0, LPARAM(&record));
        pump();
    };
    message(Window::WindowMouseService::kFilesDragOver, 203, rowY(2));  // frame 20: columns 200 to 209
    Window::ToolTips::hide();  // its "レイヤーに追加" would lie over the pixels read
    const std::vector<uint32_t> over = grabArea();
    const int width = area().fullRect().w, height = area().fullRect().h;
    size_t inColumn = 0, elsewhere = 0;
    for (size_t i = 0; i < over.size(); ++i)
        if (over[i] != before[i]) (int(i % size_t(width)) == 205 ? inColumn : elsewhere)++;
    EXPECT_GE(inColumn, size_t(height - 2));
    EXPECT_EQ(elsewhere, 0u);
    message(Window::WindowMouseService::kFilesDragLeave, 203, rowY(2));
    EXPECT_EQ(grabArea(), before);
    Window::ToolTips::hide();
}

// A right click on the area shows the same marker at the frame under the pointer for as long as
// its menu is open, also when the click selects the object under the pointer (its row painted
// anew); closing the menu takes the marker away.
TEST_F(View, TheContextMenuShowsTheDropMarkerWhileItIsOpen) {
    place(0, 0, 99);
    timeline().setZoom(100000, 0, true);
    // Rows of the grab where column 205 (frame 20's middle) shows the marker's cyan over its left
    // neighbour.
    auto markedRows = [&](const std::vector<uint32_t>& shown) {
        const int width = area().fullRect().w;
        size_t rows = 0;
        for (size_t y = 0; y < shown.size() / size_t(width); ++y) {
            const uint32_t m = shown[y * width + 205], n = shown[y * width + 204];
            rows += int((m >> 8) & 255) + int(m & 255) - int((n >> 8) & 255) - int(n & 255) > 60;
        }
        return rows;
    };
    struct Case {
        const char* name;
        int layer;
        const wchar_t* menuItem;  // an item only that menu has
    } cases[] = {{"an empty row", 2, L"空のフレームを挿入"}, {"an object", 0, L"切り取り"}};
    for (const Case& c : cases) {
        edit->setCurrentLayer(2);  // a click on the empty row keeps its colour
        const std::vector<uint32_t> before = grabArea();
        ASSERT_EQ(markedRows(before), 0u) << c.name;
        // The menu opens at the real pointer: away from the columns read.
        POINT pointer = client(700, rowY(1));
        ClientToScreen(hwnd(), &pointer);
        SetCursorPos(pointer.x, pointer.y);
        std::vector<uint32_t> open;
        TestSupport::waitPastDoubleClickTime();
        TestSupport::MenuAnswer answer(hwnd(), -1, [&] { open = shownArea(); });
        moveTo(202, rowY(c.layer));
        moveTo(203, rowY(c.layer));  // frame 20: columns 200 to 209
        send(WM_RBUTTONDOWN, 203, rowY(c.layer), MK_RBUTTON);
        send(WM_RBUTTONUP, 203, rowY(c.layer));
        ASSERT_TRUE(answer.join()) << c.name << ": no menu";
        EXPECT_EQ(answer.greyed(c.menuItem), 0) << c.name;
        EXPECT_GE(markedRows(open), size_t(area().fullRect().h - 2)) << c.name;
        const std::vector<uint32_t> after = grabArea();
        EXPECT_EQ(markedRows(after), 0u) << c.name << ": the menu closed";
        if (c.layer == 2) EXPECT_EQ(after, before) << c.name << ": the pixels under the marker are back";
        for (const auto& o : std::vector(scene().selection.objects)) scene().unselectObject(o);
    }
}

// A sound that starts half a second into its file, dropped at frame 0, ten pixels a frame: while
// its left edge is dragged 9 frames in, the waveform stays where the sound lies in the file
// instead of moving with the edge, and the release, which starts the sound later in the file,
// keeps it there.
TEST_F(View, TheWaveformStaysWithTheSoundWhileTheLeftEdgeIsDragged) {
    System::Singleton<Cache::CacheSet>::Holder caches;
    edit->settings().adjustSceneByDropFile = 0;
    scene().videoRate = 30, scene().videoScale = 1;
    timeline().setZoom(100000, 0, true);
    auto o = dropSound(L"data\\ui\\late.wav", 0);
    ASSERT_TRUE(o);
    ASSERT_TRUE(waitWaveform(*o));
    ASSERT_EQ(o->end, 44);
    const int y = area().sectionSize() + 4;  // near the bar's top: only a loud column reaches it
    auto firstLoud = [&] {
        const std::vector<uint32_t> shown = grabArea();
        const int width = area().fullRect().w;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = shown[size_t(y) * width + x];
            if (((p >> 16) & 255) > 0xC8 && ((p >> 8) & 255) > 0x90) return x;  // the white waveform over the red bar
        }
        return -1;
    };
    EXPECT_NEAR(firstLoud(), 150, 2) << "before the drag";
    moveTo(1, rowY(0));
    moveTo(2, rowY(0));
    send(WM_LBUTTONDOWN, 2, rowY(0), MK_LBUTTON);
    for (int x : {32, 62, 92}) send(WM_MOUSEMOVE, x, rowY(0), MK_LBUTTON);
    pump();
    EXPECT_EQ(o->start, 9) << "the edge follows the pointer";
    EXPECT_NEAR(firstLoud(), 150, 2) << "during the drag";
    send(WM_LBUTTONUP, 92, rowY(0));
    pump();
    ASSERT_EQ(o->start, 9);
    EXPECT_NEAR(firstLoud(), 150, 2) << "after the release";
}

// The gauge's cursor: a line one frame wide; a band of the frame's width with
// "DisplayFrameCursorWide"; without it a line and a band in the lowest quarter.
TEST_F(View, GaugeCursorHasThreeForms) {
    place(0, 0, 999);
    const int H = timeline().timeGauge().fullRect().h;
    const COLORREF background = TimelineTest::styleColor("Background"), line = TimelineTest::styleColor("FrameCursor");
    struct Case {
        const char* name;
        int32_t zoom, cursor, wide;
        int lineX, bandX;
        bool lineShown, topBand, bottomBand;
    } cases[] = {
        {"one pixel a frame", 10000, 85, 1, 85, 86, true, false, false},
        {"wide band", 100000, 8, 1, 80, 85, false, true, true},
        {"line and lower band", 100000, 8, 0, 80, 85, true, false, true},
    };
    for (const Case& c : cases) {
        timeline().options.displayFrameCursorWide = c.wide;
        timeline().setZoom(c.zoom, 0, true);
        scene().cursorFrame = c.cursor;
        EXPECT_EQ(gaugePixel(c.lineX, 2) == line, c.lineShown) << c.name;
        EXPECT_EQ(gaugePixel(c.bandX, 2) != background, c.topBand) << c.name;
        EXPECT_EQ(gaugePixel(c.bandX, H - 2) != background, c.bottomBand) << c.name;
    }
    timeline().options.displayFrameCursorWide = 1;
}

// A label whose frame lies just left of the view is drawn partly visible (the next label is 95
// pixels on); the wheel over the gauge scrolls and zooms the view as over the object area.
TEST_F(View, GaugeDrawsAPartLabelAndPassesTheWheelOn) {
    place(0, 0, 3000);
    timeline().setDisplayPosition(0, 105);
    ASSERT_EQ(timeline().firstFrame(), 105);
    const COLORREF background = TimelineTest::styleColor("Background");
    const int half = timeline().timeGauge().fullRect().h / 2;
    gaugePixel(0, 0);
    size_t text = 0;
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < 60; ++x) {
            HDC dc = GetDC(hwnd());
            const Window::Rect& g = timeline().timeGauge().fullRect();
            text += GetPixel(dc, g.x + x, g.y + y) != background;
            ReleaseDC(hwnd(), dc);
        }
    EXPECT_GT(text, 10u) << "the label of frame 100, five pixels left of the view";

    const Window::Rect& g = timeline().timeGauge().fullRect();
    POINT p{g.x + 200, g.y + g.h / 2};
    SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    ClientToScreen(hwnd(), &p);
    auto wheel = [&](int delta, WPARAM keys) {
        SendMessageW(hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(keys, WORD(short(delta))), MAKELPARAM(p.x, p.y));
        pump();
    };
    wheel(-120, 0);
    EXPECT_EQ(timeline().firstFrame(), 205);
    Keys ctrl{VK_CONTROL};
    wheel(120, MK_CONTROL);
    EXPECT_EQ(timeline().zoom(), 15000);
}

// An object dragged past the area's right end scrolls the view by half the frames beyond it
// ("DragAutoScrollRatio" 50), past the left end back by as much and not below frame 0.
TEST_F(View, AMoveDragPastTheEndsScrollsTheView) {
    const int W = area().fullRect().w;
    ASSERT_EQ(W, timeline().objectAreaWidth());
    struct Case {
        int32_t first;
        int x;
        int32_t expected;
    } cases[] = {{0, W + 40, 20}, {100, -60, 70}, {100, -300, 0}, {100, W - 1, 100}};
    for (const Case& c : cases) {
        scene().clearAllLayers();
        place(3, 0, 5000);
        auto o = place(0, c.first + 200, c.first + 239);
        timeline().setDisplayPosition(0, c.first);
        ASSERT_EQ(timeline().firstFrame(), c.first);
        drag(220, rowY(0), c.x, rowY(0), 0, 1);
        EXPECT_EQ(timeline().firstFrame(), c.expected) << "to x = " << c.x;
        EXPECT_NE(o->start, c.first + 200) << "to x = " << c.x;
    }
}

// Choosing a scene from the scene button's menu shows it with its own zoom, row height, first
// frame and name; choosing the first scene again gives back its view.
TEST_F(View, TheSceneButtonSwitchesToTheViewOfTheChosenScene) {
    place(0, 0, 3000);
    timeline().setZoom(20000, 0, true);
    timeline().setDisplayPosition(0, 500);
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"*");
    ASSERT_TRUE(edit->createNewScene(-1));
    _wputenv_s(L"KELVRA2_MODAL_TEXTS", L"");
    Edit::Scene& second = scene();
    ASSERT_NE(second.id, 0);
    EXPECT_EQ(timeline().sceneButton().text, second.name);
    second.zoom.set(40000);
    second.layerHeight = 32;
    second.cursorFrame = 7;
    second.createObject(L"図形", 0, 0, 100);
    second.refreshObjectList();
    auto choose = [&](int downs) {
        const Window::Rect& r = timeline().sceneButton().visibleRect();
        const POINT p{r.x + r.w / 2, r.y + r.h / 2};
        TestSupport::waitPastDoubleClickTime();
        TestSupport::MenuAnswer answer(hwnd(), downs);
        SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x - 1, p.y));
        SendMessageW(hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        SendMessageW(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageW(hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        EXPECT_TRUE(answer.join()) << "no menu";
        pump();
    };
    edit->updateScene(0);
    ASSERT_EQ(scene().id, 0);
    EXPECT_EQ(timeline().zoom(), 20000);
    EXPECT_EQ(timeline().firstFrame(), 500);
    choose(2);
    ASSERT_EQ(&scene(), &second);
    EXPECT_EQ(timeline().zoom(), 40000);
    EXPECT_EQ(timeline().zoomGauge().level, Edit::FrameZoom::findZoomLevel(40000));
    EXPECT_EQ(timeline().layerHeight(), 32);
    EXPECT_EQ(area().layerHeight(), 32);
    EXPECT_EQ(timeline().sceneButton().text, second.name);
    EXPECT_EQ(timeline().selectAnchor, 7);
    edit->updateScene(0);
    ASSERT_EQ(scene().id, 0);
    EXPECT_EQ(timeline().zoom(), 20000);
    EXPECT_EQ(timeline().firstFrame(), 500);
    EXPECT_EQ(timeline().layerHeight(), 24);
    EXPECT_EQ(timeline().sceneButton().text, scene().name);
}

// A cursor frame out of view is centred; a playback frame out of view becomes the first shown
// frame, and one inside the view leaves it.
TEST_F(View, TheCursorIsCentredButPlaybackJumps) {
    place(0, 0, 5000);
    const int32_t V = timeline().visibleFrames();
    edit->setCursorFrame(2000);
    EXPECT_EQ(timeline().firstFrame(), 2000 - V / 2);
    Event::EventService& events = *System::Singleton<Event::EventService>::instance();
    auto play = [&](int32_t frame) {
        scene().playFrame = frame;
        events.frameUpdated.notify(3, frame);
    };
    play(3000);
    EXPECT_EQ(timeline().firstFrame(), 3000);
    play(3100);
    EXPECT_EQ(timeline().firstFrame(), 3000);
    events.playStateChanged.notify(3, false);
}

}  // namespace
