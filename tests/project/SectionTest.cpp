/*
 * Checks how the section points of an object behave when points are inserted or removed, when the
 * object is split, joined or resized, and when its frames are read from a file. Tests place
 * objects in a Scene of their own with addObject, which takes the layer, the first frame, the last
 * frame and the optional points. The last frame is inclusive, so 0 to 99 is 100 frames. Points are
 * stored as offsets from the object's start, and an item holds one value for the start, one per
 * point and one for the end, so a change of points must change the values with them.
 */
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "project/Scene.h"

using namespace Edit;

using Frames = std::vector<int32_t>;

TEST(Sections, PointsFramesAndInsertion) {
    Scene scene(0, 0);
    auto object = addObject(scene, 0, 0, 99, {30});
    EXPECT_EQ(object->getFrameListText(), "0,30,99");
    // A point's frame belongs to the section it opens: 30 is already in section 1, 29 still in
    // section 0.
    EXPECT_EQ(object->findSectionIndex(30), 1);
    EXPECT_EQ(object->findSectionIndex(29), 0);
    EXPECT_FALSE(object->canAddSectionAtFrame(30));
    EXPECT_TRUE(object->canAddSectionAtFrame(98));
    EXPECT_FALSE(object->canAddSectionAtFrame(99));

    itemX(*object).values = {1, 2, 3};
    EXPECT_EQ(object->insertSectionPoint(30, nullptr), 1);  // divides section 1 one frame in
    EXPECT_EQ(object->sections, (Frames{30, 31}));
    EXPECT_EQ(itemX(*object).values, (Frames{1, 2, 0, 3}));  // the default at the new point
    // Point numbers count the object's start as 0, so 1 means sections[0], here 30, and its value
    // 2 goes with it.
    object->removeSectionPoint(1);
    EXPECT_EQ(object->sections, (Frames{31}));
    EXPECT_EQ(itemX(*object).values, (Frames{1, 0, 3}));
    object->removeSectionPoint(5);  // out of range: nothing
    EXPECT_EQ(object->sections.size(), 1u);

    // Frames 10 and 11 are the start and the end, with none between them for a point. Moving the
    // end to 12 frees frame 11.
    auto tiny = addObject(scene, 1, 10, 11);
    EXPECT_FALSE(tiny->canInsertSectionPoint(10));
    EXPECT_EQ(tiny->insertSectionPoint(10, nullptr), 1);  // no section can take a point
    tiny->end = 12;
    EXPECT_TRUE(tiny->canInsertSectionPoint(10));
}

TEST(Sections, SplitKeepsBoundariesAndValues) {
    Scene scene(0, 0);
    auto object = addObject(scene, 0, 0, 99, {30, 60});
    // Each value equals its own frame number, so the value expected at a cut can be read from the
    // cut frame.
    itemX(*object).values = {0, 30, 60, 99};
    struct Case {
        int32_t frame;
        int32_t leftEnd;
        Frames left, right;
    } cases[] = {{60, 59, {30}, {}}, {31, 30, {}, {29}}};
    // A cut on point 60 uses the point up as the start of the right part. A cut at 31 leaves 30 as
    // the last frame of the left part, where it cannot stay a point, and point 60 becomes 60 - 31
    // = 29 on the right.
    for (const auto& c : cases) {
        Object left, right;
        ASSERT_TRUE(object->splitAt(c.frame, left, right, &scene));
        EXPECT_EQ(left.start, 0);
        EXPECT_EQ(left.end, c.leftEnd);
        EXPECT_EQ(left.sections, c.left);
        EXPECT_EQ(right.start, c.frame);
        EXPECT_EQ(right.end, 99);
        EXPECT_EQ(right.sections, c.right);
        EXPECT_EQ(itemX(left).values.back(), c.frame - 1);  // the value one frame before the cut
        EXPECT_EQ(itemX(right).values.front(), c.frame);
        EXPECT_TRUE(left.name.empty());
    }
    Object left, right;
    // The cut frame is the first one of the right part, so 0 would leave the left part empty and
    // 100 lies past the end.
    EXPECT_FALSE(object->splitAt(0, left, right, &scene));
    EXPECT_FALSE(object->splitAt(100, left, right, &scene));
    EXPECT_EQ(object->end, 99);  // the source is unchanged
}

TEST(Sections, JoinMakesTheJoinFrameAPoint) {
    Scene scene(0, 0);
    auto first = addObject(scene, 0, 0, 49), second = addObject(scene, 0, 50, 99);
    itemX(*first).values = {1, 2};
    itemX(*second).values = {3, 4};
    auto gap = addObject(scene, 1, 0, 10), apart = addObject(scene, 1, 20, 30);
    EXPECT_FALSE(apart->joinInto(*gap));
    // Value 2, the end of the first object, stays at the new point and 4 at the new end; the
    // second object's start value 3 is dropped.
    ASSERT_TRUE(second->joinInto(*first));
    EXPECT_EQ(first->end, 99);
    EXPECT_EQ(first->sections, (Frames{50}));
    EXPECT_EQ(itemX(*first).values, (Frames{1, 2, 4}));
}

TEST(Sections, LengthChangesKeepTheLayerFree) {
    Scene scene(0, 0);
    auto object = addObject(scene, 0, 0, 99, {50});
    scene.changeObjectLength(*object, 51);
    EXPECT_EQ(object->end, 50);
    EXPECT_EQ(object->sections, (Frames{25}));

    auto plain = addObject(scene, 1, 0, 9);
    scene.changeObjectLength(*plain, 1);
    EXPECT_EQ(plain->end, 1);  // never shorter than two frames

    // A one-frame object right before another: shortening further must not grow it into the next.
    auto single = addObject(scene, 2, 10, 10);
    auto next = addObject(scene, 2, 11, 20);
    scene.refreshObjectList();
    // The two-frame minimum would put the end at 11, where the next object starts, so the
    // neighbour's limit wins.
    scene.changeObjectLength(*single, 0);
    EXPECT_EQ(single->end, 10);
    scene.changeObjectLength(*single, 50);  // lengthening stops before the next object
    EXPECT_EQ(single->end, 10);

    // Section 0 shrinks from 25 to 10 frames, and what follows moves up by the same 15: the end
    // goes from 50 to 35.
    scene.changeSectionLength(*object, 0, 10);
    EXPECT_EQ(object->sections, (Frames{10}));
    EXPECT_EQ(object->end, 35);

    auto resized = addObject(scene, 3, 0, 9);
    addObject(scene, 3, 20, 29);
    scene.refreshObjectList();
    EXPECT_EQ(scene.resizeObjectLength(*resized, 100, false), 0);
    EXPECT_EQ(resized->end, 19);
    EXPECT_EQ(scene.resizeObjectLength(*object, 5, false), 1);  // objects with sections stay
}

TEST(Sections, FrameSectionUpdateFailsWithoutChange) {
    Scene scene(0, 0);
    auto object = addObject(scene, 0, 0, 99, {25, 50, 75});
    // Frames 10 to 12 have one inner frame, too few for three points.
    EXPECT_TRUE(startsWith(errorOf([&] { scene.updateObjectFrameSection(*object, 10, 12); }), "invalid object range"));
    EXPECT_EQ(object->start, 0);
    EXPECT_EQ(object->end, 99);
    EXPECT_EQ(object->sections, (Frames{25, 50, 75}));
    // The expected points are the old ones times 49 / 99, rounded down: 12.4, 24.7 and 37.1.
    scene.updateObjectFrameSection(*object, 100, 149);
    EXPECT_EQ(object->start, 100);
    EXPECT_EQ(object->end, 149);
    EXPECT_EQ(object->sections, (Frames{12, 24, 37}));
}

TEST(Sections, FrameListsFromFiles) {
    struct Case {
        const char* list;
        const char* error;  // empty: accepted
        Frames sections;
    } cases[] = {{"0,50,40,99", "", {40, 50}}, {"10,5", "invalid frame number list.", {}},
                 {"0,50,50,99", "invalid frame number list.", {}}, {"0,99,99", "invalid frame number list.", {}},
                 {"0,0,99", "invalid frame number list.", {}}, {"7", "not enough frame number list.", {}},
                 {"0,x", "invalid stoi argument", {}}};
    for (const auto& c : cases) {
        Scene scene(0, 0);
        System::IniFile file;
        file.loadMemory(std::string("[0]\nlayer=1\nframe=") + c.list + "\n");
        std::shared_ptr<Object> object;
        GroupNumbering groups;
        std::string error = errorOf([&] { object = scene.loadObjectIniFile(file, "0", groups); });
        if (*c.error) {
            EXPECT_TRUE(startsWith(error, c.error)) << c.list << ": " << error;
            continue;
        }
        // The frames were accepted; the object fails only for its missing effects and is removed.
        EXPECT_TRUE(startsWith(error, "no effect defined.")) << error;
        EXPECT_TRUE(scene.getLayerObjectList(1).objects.empty());
        Object probe;
        probe.start = 0;
        probe.end = 99;
        // Only the first case gets this far; the range 1 to 3 takes its two inner frames and
        // leaves out the outer ones.
        probe.addSectionFrames(parseFrameList(c.list), 1, 3, 0);
        EXPECT_EQ(probe.sections, c.sections);
    }
}
