/*
 * Checks how a list of objects is measured, fitted into a scene, pasted and read from alias text.
 * getRange runs after the pushes and before the ranges are read or a place is sought. A failed
 * placement check writes the offset to try next, so the same call then succeeds. Pasting goes
 * through the edit service's current scene and the undo history, which is why that test sets up
 * the services first.
 */
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "project/EditService.h"
#include "project/Group.h"
#include "project/ObjectList.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"

using namespace Edit;

TEST(ObjectList, RangesAndPlacement) {
    Scene source(0, 0);
    ObjectList list;
    list.push(addObject(source, 2, 10, 20));
    list.push(addObject(source, 4, 30, 50));
    list.push(addObject(source, 4, 60, 70));
    list.getRange();
    EXPECT_EQ(list.minLayer, 2);
    EXPECT_EQ(list.maxLayer, 4);
    EXPECT_EQ(list.minFrame, 10);
    EXPECT_EQ(list.maxFrame, 70);
    // A layer has one range from its first start to its last end: 30-50 and 60-70 give 30-70, and
    // the gap between them is not kept.
    EXPECT_EQ(list.layerRanges.at(4).start, 30);
    EXPECT_EQ(list.layerRanges.at(4).end, 70);
    EXPECT_EQ(list.objects[0]->layer, 2);  // the copies keep their source layers

    Scene target(1, 1);
    addObject(target, 2, 0, 15);
    target.refreshObjectList();
    ObjectList one;
    one.push(addObject(source, 2, 10, 20));
    one.getRange();
    int32_t frameOffset = 0;
    // Frames 10-20 overlap the target's 0-15. End frames are inclusive, so the first free start is
    // 16 and the offset written back is 16 - 10 = 6.
    EXPECT_FALSE(one.canPlace(target, 0, frameOffset));
    EXPECT_EQ(frameOffset, 6);
    EXPECT_TRUE(one.canPlace(target, 0, frameOffset));
    int32_t layerOffset = 0;
    // Here the frames stay and the layer gives way: layer 2 is taken at 10-20, layer 3 is empty,
    // so the offset is 1.
    EXPECT_FALSE(one.canPlaceAtLayer(target, layerOffset));
    EXPECT_EQ(layerOffset, 1);
    EXPECT_TRUE(one.canPlaceAtLayer(target, layerOffset));
}

TEST(ObjectList, PastingMakesNewGroupsEachTime) {
    // The pastes below reach these services without being handed them, so all three must live
    // through the whole test. They are destroyed in reverse order, the edit service first.
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<EditService>::Holder edit;
    Scene source(5, 5);
    auto g1 = std::make_shared<Group>(), g2 = std::make_shared<Group>();
    ObjectList list;
    // Layers 0 and 1 share g1, layers 2 and 3 share g2. The name is set only to show that a pasted
    // object does not keep it.
    for (int i = 0; i < 4; ++i) {
        auto o = source.createObject(L"図形", i, 0, 9);
        o->name = L"source";
        Group::setGroup(*o, i < 2 ? g1 : g2);
        list.push(o);
    }
    auto first = list.paste(0, 0, true);
    auto second = list.paste(0, 100, false);
    Scene& scene = *edit->currentScene;
    // Stops the test here if a paste is missing, because the lines below index both entries of the
    // layer.
    ASSERT_EQ(scene.getLayerObjectList(0).objects.size(), 2u);
    auto& layer0 = scene.getLayerObjectList(0).objects;
    auto& layer2 = scene.getLayerObjectList(2).objects;
    // Only the first paste passed true; the second leaves the focus where it was.
    EXPECT_EQ(scene.focus, first);
    EXPECT_EQ(second->start, 100);
    EXPECT_TRUE(first->name.empty());
    EXPECT_EQ(first->effects.size(), 2u);
    EXPECT_NE(layer0[0]->group, layer2[0]->group);                      // two source groups, two new groups
    EXPECT_EQ(scene.getLayerObjectList(1).objects[0]->group, layer0[0]->group);
    EXPECT_NE(layer0[0]->group, layer0[1]->group);                      // each paste makes its own
    EXPECT_NE(layer0[0]->group, g1);
    EXPECT_EQ(g1->members.size(), 2u);                                   // the sources keep theirs
    // A paste is one undo step however many objects it places, so a single undo takes away the
    // whole second paste and layer 0 goes from two objects to one.
    EXPECT_EQ(undo->history()->steps.size(), 2u);
    undo->undo();
    EXPECT_EQ(scene.getLayerObjectList(0).objects.size(), 1u);
}

namespace {

// Parses the text from memory, so the alias tests need no file on disk.
std::unique_ptr<System::IniFile> iniOf(const char* text) {
    auto file = std::make_unique<System::IniFile>();
    file->loadMemory(text);
    return file;
}

}  // namespace

TEST(AliasFiles, ObjectListFromAnAliasFileKeepsLayersSectionsAndGroups) {
    auto file = iniOf(
        "[0]\r\nlayer=2\r\nframe=0,5,9\r\ngroup=1\r\n[0.0]\r\neffect.name=テスト入力\r\n[0.1]\r\neffect.name=テスト出力\r\n"
        "[1]\r\nlayer=3\r\nframe=10,19\r\ngroup=1\r\n[1.0]\r\neffect.name=テスト入力\r\n[1.1]\r\neffect.name=テスト出力\r\n");
    // The first frame number is the start, the last is the end and those between are section
    // points: 0,5,9 makes two sections, 10,19 makes one.
    auto list = ObjectList::loadFromIni(*file);
    ASSERT_EQ(list->objects.size(), 2u);
    EXPECT_EQ(list->objects[0]->layer, 2);
    EXPECT_EQ(list->objects[0]->sectionCount(), 2);
    EXPECT_EQ(list->objects[1]->start, 10);
    // Checked before the comparison, since two objects without a group would also compare equal.
    ASSERT_TRUE(list->objects[0]->group);
    EXPECT_EQ(list->objects[0]->group, list->objects[1]->group);
    // A single frame number gives a start but no end, so loading must fail instead of guessing
    // one.
    auto shortList = iniOf("[0]\r\nlayer=0\r\nframe=5\r\n[0.0]\r\neffect.name=テスト入力\r\n");
    EXPECT_TRUE(startsWith(errorOf([&] { ObjectList::loadFromIni(*shortList); }), "not enough frame number list."));
}
