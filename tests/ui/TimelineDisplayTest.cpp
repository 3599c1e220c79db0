// The timeline window's frame arithmetic, display ranges, zoom, row height and painting, read
// back as pixels of the window.
#include "TimelineFixture.h"

#include <functional>
#include <vector>

#include "core/EventService.h"
#include "media/RenderTarget.h"
#include "project/FrameZoom.h"
#include "project/UpdateSection.h"
#include "ui/timeline/TimeGaugeControl.h"

namespace {

using Component::EditComponent;
using TimelineTest::Fixture;
using TimelineTest::Keys;
using TimelineTest::styleColor;

TEST(TimelineArithmetic, FramesAndPixels) {
    struct Case {
        int64_t zoom, first, frame;
        int32_t x;
    } cases[] = {{10000, 40, 100, 60}, {15000, 40, 41, 2}, {20, 0, 499, 1}, {100000, 5, 7, 20}};
    for (const Case& c : cases) EXPECT_EQ(EditComponent::frameToX(c.zoom, c.first, c.frame), c.x) << c.zoom;
    EXPECT_EQ(EditComponent::xToFrame(10000, 40, 60), 100);
    EXPECT_EQ(EditComponent::xToFrame(15000, 40, 2), 41);
    // Width 0 still shows one frame; a window narrower than its header and scroll bar shows none.
    EXPECT_EQ(EditComponent::visibleFrameCount(0, 10000), 1);
    EXPECT_EQ(EditComponent::visibleFrameCount(-1, 20), 0);
    EXPECT_EQ(EditComponent::visibleFrameCount(-1, 100000), 1);
    EXPECT_EQ(EditComponent::visibleFrameCount(-2, 10000), 0);
}

TEST_F(Fixture, ObjectBarsHaveTheirTypeColourAndTheSelectedColour) {
    auto video = place(0, 10, 199);
    auto control = place(1, 10, 199, L"グループ制御");
    const int x = timeline().frameX(190);  // right of the names
    EXPECT_EQ(pixel(x, rowY(0)), styleColor("ObjectVideo"));
    EXPECT_EQ(pixel(x, rowY(1), false), styleColor("ObjectControl"));
    scene().selectObject(video);
    EXPECT_EQ(pixel(x, rowY(0)), styleColor("ObjectVideoSelect"));
    // Left of the object the row shows the layer; layer 0 is the current one.
    EXPECT_EQ(pixel(timeline().frameX(5), rowY(1), false), styleColor("Layer"));
    EXPECT_EQ(pixel(timeline().frameX(5), rowY(0), false), styleColor("LayerSelect"));
}

// The demo project opened through the edit service shows its objects on the timeline.
TEST_F(Fixture, OpenedProjectShowsItsObjects) {
    std::string source = KELVRA2_SOURCE_DIR "/demo/demo.kvp2";
    std::wstring path = L"Z:";
    for (char c : source) path += c == '/' ? L'\\' : wchar_t(c);
    _wputenv_s(L"KELVRA2_MODAL_ANSWERS", L"7");  // keep the stored image paths
    ASSERT_TRUE(edit->loadProject(path, false, true, false));
    _wputenv_s(L"KELVRA2_MODAL_ANSWERS", L"");
    ASSERT_EQ(scene().getLayerObjectList(1).objects.size(), 1u);
    EXPECT_EQ(pixel(timeline().frameX(290), rowY(1)), TimelineTest::styleColor("ObjectVideo"));
    EXPECT_EQ(pixel(timeline().frameX(310), rowY(1), false), TimelineTest::styleColor("LayerDisable"))
        << "after the scene's end";
}

// A scroll moves the painted pixels and paints only what it uncovers, and the playback cursor
// goes by drawing back the pixels under it: both must leave what a full repaint shows.
TEST_F(Fixture, ScrollsAndThePlaybackCursorLeaveWhatAFullRepaintShows) {
    for (int layer = 0; layer < 20; ++layer)
        for (int i = 0; i < 12; ++i) {
            const int32_t start = i * 50 + layer * 3;
            auto o = scene().createObject(L"図形", layer, start, start + 39);
            o->sections = {10, 20};
            o->setNumberItemsSection(o->sectionCount());
            o->name = L"名前 " + std::to_wstring(layer * 12 + i);
        }
    scene().selectObject(scene().getLayerObjectList(2).objects[3]);
    scene().refreshObjectList();
    timeline().setZoom(10000, 0, true);
    timeline().refreshDisplay(-1);
    Event::EventService& events = *System::Singleton<Event::EventService>::instance();
    auto wheel = [&](int delta) {
        POINT p = client(300, 40);
        ClientToScreen(hwnd(), &p);
        SendMessageW(hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(delta))), MAKELPARAM(p.x, p.y));
    };
    auto play = [&](int32_t frame) {
        scene().playFrame = frame;
        events.frameUpdated.notify(3, frame);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool cursor;
    } steps[] = {
        {"wheel forward by frames", [&] { wheel(-120); }, false},
        {"wheel back by frames", [&] { wheel(120); }, false},
        {"wheel down by layers", [&] { Keys alt{VK_MENU}; wheel(-120); }, false},
        {"wheel up by layers", [&] { Keys alt{VK_MENU}; wheel(120); }, false},
        {"playback cursor step", [&] { play(130), play(171); }, true},
    };
    for (const Step& step : steps) {
        const int32_t first = timeline().firstFrame(), layer = timeline().firstLayer();
        step.act();
        ASSERT_TRUE(step.cursor || first != timeline().firstFrame() || layer != timeline().firstLayer()) << step.name;
        const std::vector<uint32_t> shown = grabArea();
        timeline().procPaint();
        if (step.cursor) area().drawPlaybackCursor();
        const std::vector<uint32_t> full = grabArea();
        ASSERT_EQ(shown.size(), full.size());
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != full[i];
        EXPECT_EQ(differing, 0u) << step.name;
    }
}

// An edit of one object's settings redraws only its row while nothing else can show the change
// (typing into a text object, one key after another): every edit still leaves what a full
// repaint shows, also when a value goes to two selected objects on different rows.
TEST_F(Fixture, EditsOfAnObjectLeaveWhatAFullRepaintShows) {
    std::shared_ptr<Edit::Object> objects[3];
    for (int layer = 0; layer < 3; ++layer) {
        objects[layer] = scene().createObject(L"図形", layer, 10, 90);
        objects[layer]->name = L"名前";
    }
    scene().refreshObjectList();
    timeline().setZoom(10000, 0, true);
    timeline().refreshDisplay(-1);
    auto rename = [&](const std::wstring& name, std::initializer_list<int> layers) {
        Edit::UpdateSection section(*System::Singleton<Edit::EditService>::instance());
        section.objectChanged = 1;
        section.target = objects[*layers.begin()];
        for (int layer : layers) objects[layer]->name = name;
    };
    struct Step {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"first edit of the object", [&] { rename(L"名前 1", {1}); }},
        {"next edit, the same place", [&] { rename(L"名前 12", {1}); }},
        {"another edit, the same place", [&] { rename(L"名", {1}); }},
        {"two selected objects", [&] {
             scene().selectObject(objects[1]);
             scene().selectObject(objects[2]);
             rename(L"選択", {1, 2});
         }},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(differingFromFullRepaint(), 0u) << step.name;
    }
}

}  // namespace
