/*
 * Checks the project model in memory, without starting the program: scene ids and display orders,
 * zoom steps, the object type read from an effect chain, item values along an object's sections,
 * and group membership. The effects and most of the objects come from makeEffect and addObject in
 * the fixtures. Inside a test the steps often build on each other, so the state left by one
 * expectation is the starting point of the next.
 */
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "core/Text.h"
#include "project/FrameZoom.h"
#include "project/Group.h"
#include "project/Project.h"
#include "project/Scene.h"

using namespace Edit;

TEST(Project, SceneIdsOrdersAndDeletion) {
    Project project;
    // Ids 0, 1, 3 leave a hole at 2. The new id is the lowest free one, not the largest plus one:
    // 2 first, and 4 once scene 2 exists.
    for (int id : {0, 1, 3}) project.getOrCreateScene(id);
    EXPECT_EQ(project.getNewSceneId(), 2);
    project.getOrCreateScene(2);
    EXPECT_EQ(project.getNewSceneId(), 4);

    // Orders 0, 1, 4: a scene created while loading comes after the largest.
    Project orders;
    orders.getOrCreateScene(0);
    orders.getOrCreateScene(1);
    orders.getOrCreateScene(2)->displayOrder = 4;
    // The order follows the largest order in use, not the id or the number of scenes: 4 + 1 = 5,
    // though the id is 7 and three scenes exist.
    EXPECT_EQ(orders.getOrCreateScene(7)->displayOrder, 5);

    // Stored orders 0, 7, 3 are renumbered 0, 2, 1.
    Project loaded;
    loaded.getOrCreateScene(0)->displayOrder = 0;
    loaded.getOrCreateScene(1)->displayOrder = 7;
    loaded.getOrCreateScene(2)->displayOrder = 3;
    loaded.renumberSceneOrders();
    EXPECT_EQ(loaded.findScene(1)->displayOrder, 2);
    EXPECT_EQ(loaded.findScene(2)->displayOrder, 1);

    // Inserting before scene 2 (order 1) moves it and the later ones up; before the root means after it.
    auto moved = loaded.getOrCreateScene(5);
    // Scene 5 was created last and so stood at order 3. Moving it before scene 2 gives root 0,
    // scene 5 1, scene 2 2, scene 1 3.
    loaded.insertSceneOrderBefore(*moved, loaded.findScene(2).get());
    EXPECT_EQ(moved->displayOrder, 1);
    EXPECT_EQ(loaded.findScene(2)->displayOrder, 2);
    EXPECT_EQ(loaded.findScene(1)->displayOrder, 3);
    loaded.insertSceneOrderBefore(*moved, loaded.findScene(0).get());
    EXPECT_EQ(moved->displayOrder, 1);
    EXPECT_EQ(loaded.findScene(0)->displayOrder, 0);

    // The root and the displayed scene are never deleted.
    project.displaySceneId = 3;
    project.deleteScene(0);
    project.deleteScene(3);
    EXPECT_TRUE(project.findScene(0) && project.findScene(3));
    // The test's own pointer keeps the object alive after its scene is gone, so that its layer can
    // still be read: it was 0 and becomes -1 once the object is off the scene.
    auto object = addObject(*project.findScene(1), 0, 0, 9);
    project.deleteScene(1);
    EXPECT_FALSE(project.findScene(1));
    EXPECT_EQ(object->layer, -1);
    // Unlike deleteScene, clear also drops the root and the displayed scene, and it sets the
    // displayed id from 3 back to 0.
    project.clear();
    EXPECT_TRUE(project.scenes.empty());
    EXPECT_EQ(project.displaySceneId, 0);
}

TEST(Project, NewSceneDefaultsAndNames) {
    Scene root(0, 0), other(4, 1);
    EXPECT_EQ(System::toUtf8(root.name), "Root");
    EXPECT_EQ(System::toUtf8(other.name), "Scene4");
    EXPECT_EQ(root.width, 1920);
    EXPECT_EQ(root.videoRate, 30);
    EXPECT_EQ(root.audioRate, 44100);
    EXPECT_EQ(root.gridX, (std::vector<int32_t>{16, -16}));
    EXPECT_EQ(root.zoom.get(), 10000);
    EXPECT_EQ(root.layerCount(), 1);
    EXPECT_EQ(root.frameRangeStart, -1);
}

TEST(FrameZoom, StepsAndClamp) {
    struct Case {
        int32_t value, steps, expected;
    } cases[] = {{10000, 1, 15000}, {9000, 1, 10000}, {100000, 5, 100000}, {10, 1, 20}, {150000, -2, 75000}};
    // A value between two levels goes to the next level without skipping one, 9000 to 10000.
    // Results stay within 20 and 100000: 10 lands on 20 and five steps up from 100000 change
    // nothing, while 150000 comes back into the range by two steps down, at 75000.
    for (const auto& c : cases) EXPECT_EQ(FrameZoom::stepZoom(c.value, c.steps).get(), c.expected) << c.value;
    FrameZoom zoom;
    zoom.set(5);
    EXPECT_EQ(zoom.get(), 20);
    zoom.set(200000);
    EXPECT_EQ(zoom.get(), 100000);
    EXPECT_EQ(FrameZoom::findZoomLevel(10000), 19);
    // The lookup takes a plain number, so it must also cope with 200000, which set would have cut
    // to 100000.
    EXPECT_EQ(FrameZoom::findZoomLevel(200000), 27);
}

TEST(EffectChain, ObjectKinds) {
    using namespace Effect;
    struct Case {
        uint8_t topKind, topMedia;
        int outMedia;  // -1: no second entry
        int expected;
    } cases[] = {{kKindInput, kMediaBoth, kMediaBoth, 3}, {kKindInput, kMediaAudio, kMediaBoth, 2},
                 {kKindInput, kMediaBoth, kMediaVideo, 1}, {kKindInput, kMediaVideo, kMediaAudio, 2},
                 {kKindFilter, kMediaVideo, -1, 7}, {kKindFilter, kMediaAudio, -1, 8},
                 {kKindFilter, kMediaBoth, -1, 9}, {kKindControl, kMediaVideo, -1, 10}};
    // With an input on top the output counts too: an input for both media gives 3 under an output
    // for both but 1 under a video output, and a video input under an audio output gives 2. The
    // filter and control rows have no output, so their type comes from the top effect alone.
    for (const auto& c : cases) {
        Object object;
        object.effects.push_back(makeEffect(kTestInput, c.topKind, c.topMedia));
        // The sign is tested before the cast, since -1 as uint8_t would become 255 and pass for a
        // media value.
        if (c.outMedia >= 0) object.effects.push_back(makeEffect(kTestOutput, kKindOutput, uint8_t(c.outMedia)));
        EXPECT_EQ(object.getObjectType(), c.expected);
    }
    Object filterObject;
    // A control effect of this name with a filter behind it gives 5, where the control row of the
    // table gives 10.
    filterObject.effects = {makeEffect(kFilterObjectName, kKindControl, kMediaBoth),
                            makeEffect(kTestFilter, kKindFilter, kMediaAudio)};
    EXPECT_EQ(filterObject.getObjectType(), 5);
    Object empty, output;
    // Two chains have no type and end in an error: an empty one, and one that starts with an
    // output.
    EXPECT_TRUE(startsWith(errorOf([&] { empty.getObjectType(); }), "not exist effect."));
    output.effects = {makeEffect(kTestOutput, kKindOutput, kMediaVideo)};
    EXPECT_TRUE(startsWith(errorOf([&] { output.getObjectType(); }), "illegal top effect."));
}

TEST(EffectChain, MovesAndItemLookup) {
    using namespace Effect;
    Object object;
    auto in = makeEffect(kTestInput, kKindInput, kMediaVideo), out = makeEffect(kTestOutput, kKindOutput, kMediaVideo);
    auto f1 = makeEffect(kTestFilter, kKindFilter, kMediaVideo), b = makeEffect(kTestFilter, kKindFilter, kMediaVideo);
    auto f3 = makeEffect(kTestFilter, kKindFilter, kMediaVideo), e = makeEffect(kTestFilter, kKindFilter, kMediaVideo);
    object.effects = {in, out, f1, b, f3, e};
    // The last effect lands directly before the given one, not at the head of the chain: e goes to
    // index 3, and b and f3 each shift down by one.
    object.moveLastEffectToTop(e.get(), b.get());
    EXPECT_EQ(object.effects, (std::vector<EffectManager::EffectPtr>{in, out, f1, e, b, f3}));
    object.moveEffectUp(f1.get());  // the first filter stays behind the output
    // f3 is already last, so the call leaves the chain as it is.
    object.moveEffectDown(f3.get());
    EXPECT_EQ(object.effects[2], f1);
    EXPECT_EQ(object.effects[5], f3);
    object.moveEffectDown(f1.get());
    EXPECT_EQ(object.effects[3], f1);

    EXPECT_EQ(object.findItem(kTestFilter, L"X", 1), f1->items[0]);  // the second matching effect: e, f1, b, f3
    // Only four effects carry this name, so index 9 finds nothing and the result is null, not an
    // error.
    EXPECT_EQ(object.findItem(kTestFilter, L"X", 9), nullptr);
}

TEST(EffectChain, ValuesAtSectionPoints) {
    Scene scene(0, 0);
    // Two inner points, 30 and 60, cut frames 0 to 99 into three sections with four points: 0, 30,
    // 60 and 99. The four values below belong to these points in that order.
    auto object = addObject(scene, 0, 0, 99, {30, 60});
    auto& x = itemX(*object);
    x.values = {10, 20, 30, 40};
    struct Case {
        int32_t section;
        double expected;
    } cases[] = {{-1, 10}, {0, 10}, {1, 20}, {2, 30}, {3, 40}, {9, 40}};
    // Section numbers outside the points are held to the ends: -1 reads the first value, 10, and 9
    // reads the last, 40.
    for (const auto& c : cases) EXPECT_EQ(object->getItemValuesAtSection(*object, c.section, nullptr).at(&x).value, c.expected);
    x.values = {10, 20};  // two points on three sections: the inner sections read point 0
    EXPECT_EQ(object->getItemValuesAtSection(*object, 1, nullptr).at(&x).value, 10);

    // Each value equals the frame of its point, so a linear move must return the frame itself: at
    // 45, halfway from 30 to 60, the result is 45.
    x.values = {0, 30, 60, 99};
    auto values = EffectManager::getItemValuesAtFrame(&scene, object, 45, false);
    EXPECT_NEAR(values.at(&x).value, 45.0, 1e-9);
}

TEST(Group, MembershipFollowsTheObjects) {
    Scene scene(0, 0);
    auto a = addObject(scene, 0, 0, 9), b = addObject(scene, 1, 0, 9);
    auto group = std::make_shared<Group>(), other = std::make_shared<Group>();
    Group::setGroup(*a, group);
    Group::setGroup(*b, group);
    scene.refreshObjectList();
    EXPECT_EQ(group->getObjectList(scene).size(), 2u);
    // An object is in one group at a time: setting the new group also takes b out of the old one,
    // whose members go from 2 to 1.
    Group::setGroup(*b, other);
    EXPECT_EQ(group->members.size(), 1u);
    EXPECT_EQ(other->members.count(b.get()), 1u);
    // The test must let go of b first; otherwise the object would outlive clearAllLayers and stay
    // in the group's members.
    b.reset();
    scene.clearAllLayers();
    EXPECT_TRUE(other->members.empty());  // the last holder dropped the object
}
