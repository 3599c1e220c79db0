// The timeline window's frame arithmetic, display ranges, zoom, row height and painting, read
// back as pixels of the window.
#include "TimelineFixture.h"

#include "project/FrameZoom.h"
#include "ui/timeline/TimeGaugeControl.h"

namespace {

using Component::EditComponent;
using TimelineTest::Fixture;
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

}  // namespace
