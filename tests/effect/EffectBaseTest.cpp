/*
 * Exercises the behaviour that effects inherit from their base: numbering, item registration,
 * value copying, default operations and the media match. Items add themselves to the effect's list
 * in declaration order, and copying between effects relies on that order together with the shared
 * name pointer. Failures are checked through the start of the exception text, so the wording of
 * those messages is part of what is tested.
 */
#include <gtest/gtest.h>

#include "TestEffects.h"
#include "core/Text.h"

using namespace Effect;

namespace {

// Returns the message of the exception thrown by the callable, or a marker text when nothing is
// thrown, so a missing failure shows up as a failed comparison.
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace

TEST(EffectBase, IdsAreConsecutiveAndNeverReused) {
    SmallEffect a, b;
    // Ids come from a running count, so no other effect may be constructed between these lines.
    EXPECT_EQ(b.id, a.id + 1);
    auto copy = a.create();
    EXPECT_EQ(copy->id, b.id + 1);
    EXPECT_EQ(copy->name, a.name);  // instances of one effect share the name pointer
}

TEST(EffectBase, HeaderAndItemOrder) {
    SmallEffect e;
    EXPECT_EQ(e.objectMedia, e.media);
    ASSERT_EQ(e.items.size(), 3u);
    EXPECT_EQ(e.items[0], &e.size);
    EXPECT_EQ(e.items[2], &e.mode);
    // One sum checks that six flags start at zero.
    EXPECT_EQ(e.displayHide + e.displayLock + e.disable + e.filterObject + e.partialFilter + e.changed, 0);
}

TEST(EffectBase, SetItemDataCopiesValuesAndHideOnly) {
    SmallEffect source, target;
    source.size.setValue(42, 0);
    source.flip.value = 1;
    source.mode.value = 2;
    source.flip.hide = 1;
    // These three flags are set on the source only to show that they stay behind; the copy takes
    // item values and each item's hide flag.
    source.disable = source.displayHide = source.displayLock = 1;
    target.setItemData(source);
    EXPECT_EQ(target.size.values, std::vector<int32_t>{42});
    EXPECT_EQ(target.flip.value, 1);
    EXPECT_EQ(target.mode.value, 2);
    EXPECT_EQ(target.flip.hide, 1);
    EXPECT_EQ(target.disable + target.displayHide + target.displayLock, 0);
}

TEST(EffectBase, SetItemDataRefusesAnotherEffect) {
    SmallEffect target, other(kOtherName);
    other.size.setValue(99, 0);
    EXPECT_EQ(failureOf([&] { target.setItemData(other); }).rfind("different effect.", 0), 0u);
    // The refusal comes before any value is written, so the target keeps its default 10 and not
    // 99.
    EXPECT_EQ(target.size.values, std::vector<int32_t>{10});
    // Same name pointer but another item count.
    struct Longer : SmallEffect {
        // The extra item registers itself in the inherited list, giving four items against three
        // while the name still matches.
        Effect::EffectItemInteger extra{items, L"追加", 0, 0, 10};
    } longer;
    EXPECT_EQ(failureOf([&] { target.setItemData(longer); }).rfind("different number of items.", 0), 0u);
}

TEST(EffectBase, MissingOperationsFailNamingThemselves) {
    SmallEffect e;
    Render::RenderObject context;
    // The buffer handed to filterVideo is released even though the operation fails.
    auto owner = std::make_shared<int>(1);
    std::weak_ptr<int> watch = owner;
    // The aliasing constructor shares ownership with the int but points at a different type. After
    // owner.reset() this buffer is the only holder, so watch expires exactly when the buffer is
    // released.
    EffectBase::Buffer buffer(owner, reinterpret_cast<Media::ResourceBuffer*>(owner.get()));
    owner.reset();
    std::string text = failureOf([&] { e.filterVideo(context, std::move(buffer)); });
    EXPECT_EQ(text.rfind("not implement.", 0), 0u);
    EXPECT_NE(text.find("Effect::EffectBase::filterVideo()"), std::string::npos);
    EXPECT_TRUE(watch.expired());
    EXPECT_NE(failureOf([&] { e.inputVideo(context); }).find("Effect::EffectBase::inputVideo"), std::string::npos);
    EXPECT_NE(failureOf([&] { e.getLayerRange(); }).find("Effect::EffectBase::getLayerRange"), std::string::npos);
    EXPECT_EQ(e.getTrackCount(1), 0);
    EXPECT_EQ(e.getDefaultInputEffect(), nullptr);
    EXPECT_EQ(System::toUtf8(e.getDisplayName()), System::toUtf8(kSmallName));
}

TEST(EffectBase, MediaRule) {
    // rows: request 0..5; columns: effect media 1..4
    const bool expected[6][4] = {
        {true, true, true, true},     // 0 any
        {true, false, true, false},   // 1 video
        {false, true, true, false},   // 2 audio
        {true, true, true, false},    // 3 both
        {false, false, false, true},  // 4 camera
        {false, false, false, false}, // 5 none
    };
    // Effect media starts at 1, hence the have - 1 column; request 2 with media 3, for example,
    // reads expected[2][2], which is true.
    for (uint8_t want = 0; want < 6; ++want)
        for (uint8_t have = 1; have <= 4; ++have)
            EXPECT_EQ(isMediaCompatible(have, want), expected[want][have - 1]) << int(want) << "/" << int(have);
}
