// "クリッピング": sizes, the centre correction, the background of a filter object's frame, and
// the edge anchors of the focused object with their drags.
#include "CpuImage.h"
#include "effect/AnchorList.h"
#include "effect/EffectService.h"
#include "effects/filter/ClipFilters.h"
#include "effects/object/InputEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/RenderBuffer.h"
#include "project/Layer.h"
#include "project/Object.h"
#include "project/Scene.h"

namespace {

using namespace Test;
using Effect::ClipFilter;

// Runs the clipping filter on small generated pictures and checks the buffers it hands back, the
// centre shift it writes into the render context and the edge anchors it draws. makeClip builds a
// filter with four constant cuts and crop cuts the same rectangle on the CPU, so the pixel tests
// compare two independent results. The anchor tests share a fixture that wires scene, object,
// effect chain and context together. There drawAnchor has to run first, because the drags are
// built from the items it left in the list.
std::shared_ptr<ClipFilter> makeClip(double t, double b, double l, double r) {
    auto clip = std::dynamic_pointer_cast<ClipFilter>(Effect::EffectService::current().createEffect(ClipFilter::kName));
    clip->top.setValue(t, 0);
    clip->bottom.setValue(b, 0);
    clip->left.setValue(l, 0);
    clip->right.setValue(r, 0);
    return clip;
}

Image crop(const Image& s, int x, int y, int w, int h) {
    Image d(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) d(i, j) = s.at(x + i, y + j);
    return d;
}

TEST(ClipFilter, SizesPixelsAndTheCentreCorrection) {
    // The round trip through the GPU rounds the values to the buffer's own precision first.
    // Without it the comparison with a tolerance of 0 below could fail on rounding alone.
    const Image source = download(upload(pattern(200, 100)));  // as the buffer holds it
    // The expected centre is half the difference of the opposite cuts: left 30 and right 10 give
    // (10 - 30) / 2 = -10, top 20 and bottom 5 give (5 - 20) / 2 = -7.5. With recentre set it
    // stays 0.
    struct Case {
        double t, b, l, r;
        bool recentre;
        int w, h;
        float cx, cy;
    } cases[] = {
        {0, 0, 30, 10, false, 160, 100, -10, 0},
        {0, 0, 30, 10, true, 160, 100, 0, 0},
        {20, 5, 0, 0, false, 200, 75, 0, -7.5f},
        {1, 98, 199, 0, false, 1, 1, -99.5f, 48.5f},
        {2.5, 0, 0, 0.4, false, 200, 97, 0, -1.5f},  // halves round away from zero, 0.4 to nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " " << c.b << " " << c.l << " " << c.r << " " << c.recentre);
        auto clip = makeClip(c.t, c.b, c.l, c.r);
        clip->recentre.value = c.recentre;
        // A new context for each case, so the centre starts from zero and a shift from the case
        // before can't leak in.
        Render::RenderObject context;
        auto result = clip->filterVideo(context, upload(source));
        ASSERT_TRUE(result);
        Image out = download(result);
        EXPECT_EQ(out.w, c.w);
        EXPECT_EQ(out.h, c.h);
        // std::round takes halves away from zero, as the filter is expected to: a top cut of 2.5
        // starts the crop at row 3 and leaves 97 of 100 rows.
        const int L = int(std::round(c.l)), T = int(std::round(c.t));
        EXPECT_EQ(maxDifference(out, crop(source, L, T, c.w, c.h)), 0);
        EXPECT_FLOAT_EQ(context.baseView.cx, c.cx);
        EXPECT_FLOAT_EQ(context.baseView.cy, c.cy);
    }
    // Nothing to cut: the very buffer; cuts that leave no pixel: no buffer at all.
    Render::RenderObject context;
    auto input = upload(source);
    // The raw pointer is taken before the buffer is moved into the filter, since input can't be
    // asked for it afterwards.
    auto* same = input.get();
    EXPECT_EQ(makeClip(0, 0, 0, 0)->filterVideo(context, std::move(input)).get(), same);
    // 150 + 50 is exactly the width of 200, and 60 + 40 below is exactly the height of 100, so
    // these are the smallest sums that must give an empty result.
    EXPECT_FALSE(makeClip(0, 0, 150, 50)->filterVideo(context, upload(source)));
    EXPECT_FALSE(makeClip(60, 40, 0, 0)->filterVideo(context, upload(source)));
}

// On a filter object's frame the buffer keeps its size and the cut edges take the background.
TEST(ClipFilter, FrameFilterPaintsTheBackground) {
    Edit::Scene scene(3, 0);
    scene.background = {0.5f, 0.25f, 1, 0.5f};
    // The scene's background is a straight colour while buffers are premultiplied: 0.5, 0.25 and 1
    // times the alpha of 0.5 give 0.25, 0.125 and 0.5.
    const Float4 bg{0.25f, 0.125f, 0.5f, 0.5f};
    Render::RenderObject context;
    context.scene = &scene;
    context.filterObjectMode = 1;
    const Image source = pattern(40, 30);
    Image cut = download(makeClip(5, 3, 2, 4)->filterVideo(context, upload(source)));
    Image expected = source;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (y < 5 || y >= 27 || x < 2 || x >= 36) expected(x, y) = bg;
    EXPECT_LT(maxDifference(cut, expected), 1e-3f);
    // Cuts of 30 + 10 use up the whole width of 40. In this mode the result is a full frame of
    // background, not the null buffer an ordinary object gets.
    EXPECT_LT(maxDifference(download(makeClip(0, 0, 30, 10)->filterVideo(context, upload(source))), filled(40, 30, bg)),
              1e-3f);
}

struct ClipAnchorTest : ::testing::Test {
    void SetUp() override {
        object = scene.createEmptyObject(0, 0, 99);
        clip = makeClip(10, 0, 0, 20);
        object->effects = {std::make_shared<Effect::ImageLoad>(), std::make_shared<Effect::VideoOutput>(), clip};
        scene.focus = object;
        context.scene = &scene;
        context.object = object;
        context.anchorList = &anchors;
        context.frame = 10;
        context.section.offset = 10;
        frame.createTexture2D(320, 180);
        context.baseView.target = &frame;  // its size makes the projection
    }
    // The context holds raw pointers to the frame and the scene. Both are declared before it, so
    // they are destroyed after it.
    Media::RenderBuffer frame{DXGI_FORMAT_R16G16B16A16_FLOAT};
    Edit::Scene scene{4, 0};
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<ClipFilter> clip;
    Render::RenderObject context;
    Anchor::AnchorList anchors;
};

TEST_F(ClipAnchorTest, OnlyTheFocusedObjectOnAnUnlockedLayerShowsItsEdges) {
    clip->drawAnchor(context, 160, 90);
    ASSERT_EQ(anchors.size(), 4u);
    uint32_t edges = 0;
    for (const auto& item : anchors.items) {
        edges |= item.flags & (ClipFilter::kLeft | ClipFilter::kRight | ClipFilter::kTop | ClipFilter::kBottom);
        EXPECT_EQ(item.id, Anchor::kCurrentValueId);
    }
    // The flags are OR-ed together, so the sum is reached only when each of the four edge bits
    // turned up in some item.
    EXPECT_EQ(edges, 32u + 64 + 128 + 256);

    // The list is emptied by hand so that the next check sees only what the following call adds.
    anchors.clear();
    scene.focus.reset();
    clip->drawAnchor(context, 160, 90);
    EXPECT_TRUE(anchors.empty());
    scene.focus = object;
    scene.layerAt(0).layer->lock = 1;
    clip->drawAnchor(context, 160, 90);
    EXPECT_TRUE(anchors.empty());
    // The layer is unlocked again before displayLock is set, which leaves displayLock as the one
    // reason for an empty list.
    scene.layerAt(0).layer->lock = 0;
    clip->displayLock = 1;
    clip->drawAnchor(context, 160, 90);
    EXPECT_TRUE(anchors.empty());
}

// Dragging the right edge 5 preview pixels to the right (one pixel per object pixel) lowers "右"
// by 5; dragging the top edge down raises "上".
TEST_F(ClipAnchorTest, EdgeDragsChangeTheirItems) {
    clip->drawAnchor(context, 160, 90);
    auto drag = [&](uint32_t edge, int dx, int dy) {
        for (const auto& item : anchors.items)
            if (item.flags & edge) {
                // The event is made from the drawn item, as a drag on that anchor would be, and
                // the lambda returns after the first item with the wanted edge. An edge without an
                // item fails the test.
                auto event = Anchor::AnchorEvent::fromItem(item, Anchor::AnchorEvent::kDrag);
                event.object = object;
                // A preview of one pixel per object pixel: the clip space's span in object pixels.
                auto span = [&](int axis) {
                    Effect::Vector4 next = item.start;
                    next[axis] += 1;
                    const auto a = Effect::transformPoint(item.start, item.matrix), b = Effect::transformPoint(next, item.matrix);
                    // Clip space is 2 wide, so 2 divided by the step of one object pixel is the
                    // preview size at a scale of 1. A step of 0.00625 would give 320. Dividing by
                    // the fourth component first takes out the perspective.
                    return int32_t(std::lround(2 / std::fabs(b[axis] / b[3] - a[axis] / a[3])));
                };
                event.previewWidth = span(0), event.previewHeight = span(1);
                event.dragX = dx, event.dragY = dy;
                EXPECT_TRUE(clip->anchorEvent(event));
                return;
            }
        ADD_FAILURE() << "no anchor " << edge;
    };
    drag(ClipFilter::kRight, 5, 0);
    EXPECT_NEAR(clip->right.valueAt(0), 15, 0.01);
    drag(ClipFilter::kTop, 0, 4);
    // The fixture's cut of 10 plus 4 pixels downwards gives 14. Left and bottom are checked as
    // well, since a drag must not touch the edges it doesn't hold.
    EXPECT_NEAR(clip->top.valueAt(0), 14, 0.01);
    EXPECT_NEAR(clip->left.valueAt(0), 0, 0.01);
    EXPECT_NEAR(clip->bottom.valueAt(0), 0, 0.01);
}

}  // namespace
