// "部分フィルタ" through the video worker over a full-frame picture: a left-right flip inside the
// circle (or outside it), the whole-frame figure, size 0, and the filter objects below it,
// against the flipped picture mixed by a CPU disc.
#include "FrameScene.h"
#include "effect/AnchorList.h"
#include "effects/filter/ClipFilters.h"
#include "effects/object/BasicEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/RenderBuffer.h"

namespace {

using namespace Test;

// An opaque picture whose columns all differ.
Image columns(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image(x, y) = {float(x) / float(w), float(y) / float(h), float((x * 3) % 7) / 7, 1};
    return image;
}

Image flipped(const Image& s, bool horizontal, bool vertical) {
    Image d(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) d(x, y) = s.at(horizontal ? s.w - 1 - x : x, vertical ? s.h - 1 - y : y);
    return d;
}

// `inside` where the n x n circle figure at the frame centre covers, `outside` elsewhere.
Reference throughDisc(const Image& inside, const Image& outside, int n, bool inverted) {
    Reference d(inside.w, inside.h);
    for (int y = 0; y < inside.h; ++y)
        for (int x = 0; x < inside.w; ++x) {
            float m = circleCoverage(x - (inside.w - n) / 2, y - (inside.h - n) / 2, n);
            d.mix(x, y, inside.at(x, y), outside.at(x, y), inverted ? 1 - m : m);
        }
    return d;
}

// The picture itself, with no slack.
Reference exactly(const Image& picture) { return throughDisc(picture, picture, 0, false); }

struct PartialFilterTest : FrameScene {
    void SetUp() override {
        FrameScene::SetUp();
        picture = columns(64, 48);
        addObject(0, {std::make_shared<PictureInput>(picture), registryInstance<Effect::SimpleOutput>()});
        part = registryInstance<Effect::PartEffect>();
        part->size.setValue(30, 0);
        auto flip = registryInstance<Effect::BasicInvert>();
        flip->flipHorizontal.value = 1;
        partObject = addObject(1, {part, flip});
    }
    Image picture;
    std::shared_ptr<Edit::Object> partObject;
    std::shared_ptr<Effect::PartEffect> part;
};

TEST_F(PartialFilterTest, FiltersInsideTheMaskOnly) {
    const Image mirror = flipped(picture, true, false);
    struct Case {
        const char* name;
        int figure;
        double size;
        bool inverted;
        Reference expected;
    } cases[] = {
        {"circle", 1, 30, false, throughDisc(mirror, picture, 30, false)},
        {"circle inverted", 1, 30, true, throughDisc(mirror, picture, 30, true)},
        {"whole frame", 0, 30, false, exactly(mirror)},
        {"whole frame inverted", 0, 30, true, exactly(picture)},
        {"size 0", 1, 0, false, exactly(picture)},
        {"size 0 inverted", 1, 0, true, exactly(mirror)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        part->mask.key = c.figure;
        part->size.setValue(c.size, 0);
        part->invert.value = c.inverted;
        EXPECT_LT(maxDifference(render(), c.expected), 3e-3f);
    }
    EXPECT_EQ(part->drawnWidth, 30);
    EXPECT_EQ(part->drawnHeight, 30);
}

TEST_F(PartialFilterTest, AClippingLaterInTheChainStaysAligned) {
    // 10 pixels cut from the left of the flipped frame: the clipping's centre correction keeps the
    // rest where it was, so the circle shows the flipped picture in place.
    auto clip = registryInstance<Effect::ClipFilter>();
    clip->left.setValue(10, 0);
    partObject->effects.push_back(clip);
    EXPECT_LT(maxDifference(render(), throughDisc(flipped(picture, true, false), picture, 30, false)), 3e-3f);
    clip->left.setValue(40, 0);  // now the cut reaches into the circle: transparent there
    Image mirror = flipped(picture, true, false);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 40; ++x) mirror(x, y) = {0, 0, 0, 0};
    EXPECT_LT(maxDifference(render(), throughDisc(mirror, picture, 30, false)), 3e-3f);
}

TEST_F(PartialFilterTest, AnchorsOutlineTheDrawnMask) {
    part->x.setValue(5, 0);
    part->aspect.setValue(50, 0);  // 30 x 30 narrowed to 15 x 30
    render();
    EXPECT_EQ(part->drawnWidth, 15);
    EXPECT_EQ(part->drawnHeight, 30);
    Anchor::AnchorList anchors;
    Render::RenderObject context;
    context.scene = scene.get();
    context.anchorList = &anchors;
    context.setObject(partObject);
    Media::RenderBuffer frame(Media::Direct3DService::Get().pixelFormat);
    frame.createTexture2D(64, 48);
    context.baseView.target = &frame;
    part->drawAnchor(context, 0, 0);
    ASSERT_FALSE(anchors.items.empty());
    const Anchor::AnchorItem& outline = anchors.items[0];
    EXPECT_EQ(outline.type, Anchor::kPolygon);
    EXPECT_EQ(outline.start[0], 5);
    part->mask.key = 0;  // the whole frame: nothing to outline
    anchors.clear();
    part->drawAnchor(context, 0, 0);
    EXPECT_TRUE(anchors.empty());
}

TEST_F(PartialFilterTest, FilterObjectsBelowJoinUntilAnOrdinaryObject) {
    // A filter object on the next layer flips vertically inside the same mask.
    auto flipUp = registryInstance<Effect::BasicInvert>();
    flipUp->flipVertical.value = 1;
    auto filterObject = addObject(2, {flipUp});
    EXPECT_LT(maxDifference(render(), throughDisc(flipped(picture, true, true), picture, 30, false)), 3e-3f);

    // An ordinary object in between ends the list: it is drawn normally, the filter object below it
    // takes no part.
    scene->setObjectLayer(filterObject, 3);
    const Float4 red{1, 0, 0, 1};
    addObject(2, {std::make_shared<PictureInput>(filled(4, 4, red)), registryInstance<Effect::SimpleOutput>()});
    Reference expected = throughDisc(flipped(picture, true, false), picture, 30, false);
    for (int y = 22; y < 26; ++y)
        for (int x = 30; x < 34; ++x) expected.mix(x, y, red, red, 1);
    EXPECT_LT(maxDifference(render(), expected), 3e-3f);
}

}  // namespace
