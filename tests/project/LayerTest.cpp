/*
 * Checks how a Scene keeps its objects in lists per layer and what layer edits, control objects,
 * selection and held references do to them. An object carries its own layer number, and
 * refreshObjectList brings the lists, lastLayer and lastFrame in line with the objects. The tests
 * therefore add objects first, refresh, and then query. Inserting, deleting or moving a layer
 * renumbers the objects at once, without waiting for a refresh.
 */
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "core/Text.h"
#include "project/Group.h"
#include "project/ObjectReference.h"
#include "project/Scene.h"

using namespace Edit;

namespace {

// Returns the start frames in list order without sorting them, so comparing the result also checks
// the order of the list.
std::vector<int32_t> startsOf(const Scene& scene, int32_t layer) {
    std::vector<int32_t> starts;
    for (const auto& o : scene.getLayerObjectList(layer).objects) starts.push_back(o->start);
    return starts;
}

// Objects 0..9 on layers 0..n-1, each named by its layer.
std::vector<std::shared_ptr<Object>> fillLayers(Scene& scene, int n) {
    std::vector<std::shared_ptr<Object>> objects;
    for (int i = 0; i < n; ++i) {
        objects.push_back(addObject(scene, i, 0, 9));
        objects.back()->name = std::to_wstring(i);
    }
    scene.refreshObjectList();
    return objects;
}

}  // namespace

TEST(LayerObjects, RefreshSortsPurgesAndMeasures) {
    Scene scene(0, 0);
    scene.refreshObjectList();
    EXPECT_EQ(scene.lastLayer, 0);
    EXPECT_EQ(scene.lastFrame, 0);
    // The later object is added first on purpose, so that {0, 50} can come only from sorting.
    auto late = addObject(scene, 2, 50, 80);
    auto early = addObject(scene, 2, 0, 20);
    addObject(scene, 0, 5, 9);
    scene.refreshObjectList();
    EXPECT_EQ(scene.lastLayer, 2);
    EXPECT_EQ(scene.lastFrame, 80);
    EXPECT_EQ(startsOf(scene, 2), (std::vector<int32_t>{0, 50}));

    // Moved to layer 5: still listed on 2 until the refresh, then only on 5 in start order.
    addObject(scene, 5, 10, 30);
    scene.setObjectLayer(late, 5);
    EXPECT_EQ(scene.getLayerObjectList(2).objects.size(), 2u);
    scene.refreshObjectList();
    EXPECT_EQ(startsOf(scene, 2), (std::vector<int32_t>{0}));
    EXPECT_EQ(startsOf(scene, 5), (std::vector<int32_t>{10, 50}));
    EXPECT_EQ(scene.lastLayer, 5);

    // Removed through the list's own first entry: that object goes, the next keeps its layer.
    scene.removeObjectNow(scene.getLayerObjectList(5).objects.front());
    EXPECT_EQ(startsOf(scene, 5), (std::vector<int32_t>{50}));
    // The argument was a reference into the list being changed. Once the first entry is erased,
    // that slot holds the object starting at 50, and code still reading through the reference
    // would detach the wrong one.
    EXPECT_EQ(late->layer, 5);

    // Lookups out of range give the shared empty record.
    EXPECT_TRUE(scene.getLayerObjectList(-1).objects.empty());
    EXPECT_TRUE(scene.getLayerObjectList(99).objects.empty());
    EXPECT_TRUE(startsWith(errorOf([&] { scene.createEmptyObject(-1, 0, 1); }), "invalid layer number."));
}

TEST(LayerObjects, BoundsAndNearest) {
    Scene scene(0, 0);
    addObject(scene, 0, 0, 49);
    auto second = addObject(scene, 0, 50, 99);
    addObject(scene, 1, 0, 40);
    addObject(scene, 1, 60, 99);
    scene.refreshObjectList();
    EXPECT_EQ(scene.getLayerObjectList(0).findNearestObject(50, 50), second);
    // On layer 1 frame 50 lies in the gap from 41 to 59, and no neighbour is returned in its
    // place.
    EXPECT_FALSE(scene.getLayerObjectList(1).findNearestObject(50, 50));
    EXPECT_EQ(scene.getLayerObjectList(0).lowerBoundObject(49)->start, 0);
    // The search is for a start strictly after the frame: 49 finds the object starting at 50,
    // while 50 itself finds nothing.
    EXPECT_EQ(scene.getLayerObjectList(0).upperBoundObject(49), second);
    EXPECT_FALSE(scene.getLayerObjectList(0).upperBoundObject(50));
}

TEST(LayerObjects, InsertDeleteAndMoveRenumber) {
    Scene scene(0, 0);
    auto objects = fillLayers(scene, 6);
    scene.layerAt(2).layer->name = L"two";
    auto fresh = scene.insertLayer(2);
    EXPECT_EQ(fresh->index, 2);
    EXPECT_TRUE(fresh->isDefault());
    // Objects 2 to 5 move up to layers 3 to 6, which leaves the new layer 2 empty.
    for (int i = 2; i < 6; ++i) EXPECT_EQ(objects[size_t(i)]->layer, i + 1);
    EXPECT_EQ(scene.getLayerObjectList(3).layer->index, 3);
    // The layer record travels with its objects, so the name given to layer 2 is now found on
    // layer 3, with its index updated.
    EXPECT_EQ(System::toUtf8(scene.getLayerObjectList(3).layer->name), "two");
    scene.refreshObjectList();
    EXPECT_EQ(scene.lastLayer, 6);

    Scene other(1, 1);
    fillLayers(other, 6);
    other.insertLayer(9);  // beyond the used layers: lands behind them
    // Layers 0 to 5 are in use, so the request for 9 is cut back to 6 and the count becomes 7, not
    // 10.
    EXPECT_EQ(other.layerCount(), 7);
    EXPECT_TRUE(other.getLayerObjectList(6).objects.empty());

    Scene four(2, 2);
    auto used = fillLayers(four, 4);
    // Holding the record keeps it alive after the deletion, so that its index can be seen to
    // change to -1.
    auto oldLayer1 = four.getLayerObjectList(1).layer;
    auto replaced = four.deleteLayer(1);
    EXPECT_EQ(used[1]->layer, -1);
    EXPECT_EQ(used[2]->layer, 1);
    EXPECT_EQ(used[3]->layer, 2);
    EXPECT_EQ(oldLayer1->index, -1);
    // The call returns the empty layer that takes the place freed at the end, not the one that was
    // deleted.
    EXPECT_EQ(replaced->index, 3);
    EXPECT_TRUE(four.getLayerObjectList(3).objects.empty());

    EXPECT_FALSE(four.moveLayer(1, 1));
    EXPECT_FALSE(four.moveLayer(0, 9));
    EXPECT_TRUE(four.moveLayer(0, 2));
    // Object 0 goes to layer 2 and the layers passed over move down by one, so object 2 goes from
    // 1 to 0.
    EXPECT_EQ(used[0]->layer, 2);
    EXPECT_EQ(used[2]->layer, 0);
}

TEST(LayerObjects, ControlIndexReachesFollowingLayers) {
    Scene scene(0, 0);
    auto all = scene.createEmptyObject(1, 0, 99);
    all->effects = {std::make_shared<TestControl>(0)};
    all->controlsLayers = 1;
    auto two = scene.createEmptyObject(0, 200, 299);
    two->effects = {std::make_shared<TestControl>(2)};
    two->controlsLayers = 1;
    scene.refreshObjectList();
    auto hits = [&](int32_t layer, int32_t from, int32_t to) {
        std::vector<std::tuple<int32_t, int32_t, bool>> found;
        scene.enumObjectInRange(layer, from, to, [&](int32_t s, int32_t e, bool last) { found.emplace_back(s, e, last); });
        return found;
    };
    EXPECT_EQ(hits(7, 50, 60).size(), 1u);  // range 0 acts on every later layer
    // A control object acts on layers after its own, so the one on layer 1 does not reach layer 1.
    EXPECT_TRUE(hits(1, 50, 60).empty());
    // Range 2 on layer 0 covers layers 1 and 2. The flag is true on layer 2, the last one reached,
    // and false on layer 1; layer 3 is out of reach.
    EXPECT_EQ(hits(2, 250, 250), (std::vector<std::tuple<int32_t, int32_t, bool>>{{200, 299, true}}));
    EXPECT_EQ(hits(1, 250, 250), (std::vector<std::tuple<int32_t, int32_t, bool>>{{200, 299, false}}));
    EXPECT_TRUE(hits(3, 250, 250).empty());
    // Both ends of an object count as part of it, so 100 to 199 just fits between the one ending
    // at 99 and the one starting at 200.
    EXPECT_TRUE(hits(2, 100, 199).empty());
}

TEST(Selection, LockedLayersGroupsAndQueries) {
    Scene scene(0, 0);
    auto a = addObject(scene, 0, 0, 9), b = addObject(scene, 1, 0, 9), c = addObject(scene, 2, 0, 9);
    scene.layerAt(2).layer->lock = 1;
    scene.refreshObjectList();
    scene.selectObject(c);
    EXPECT_TRUE(scene.selection.objects.empty());
    scene.selectObject(b);
    EXPECT_EQ(scene.selection.maxLayer, 1);

    auto group = std::make_shared<Group>();
    for (auto& o : {a, b, c}) Group::setGroup(*o, group);
    EXPECT_FALSE(scene.selectObjectWithGroup(b));  // already selected
    // This returns true because the refused call for b did not bring in the rest of its group.
    EXPECT_TRUE(scene.selectObjectWithGroup(a));
    EXPECT_EQ(scene.selection.objects.size(), 2u);  // c stays out: its layer is locked

    // The search covers the other selected objects: a itself is left out, and c is not found
    // because it is not selected. The result is the matching effect of b.
    auto found = scene.findSameEffects(*a, a->effects[1].get());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], b->effects[1]);
    EXPECT_EQ(scene.findSameKindObjects(*a).size(), 1u);
    EXPECT_TRUE(scene.anyTargetObject([&](const Object& o) { return &o == a.get(); }));
    scene.unselectObject(a);
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(scene.selection.objects.size(), 1u);
}

TEST(ObjectReference, HoldingAndDroppingRedrawsTheLayersConcerned) {
    Scene scene(0, 0);
    auto a = addObject(scene, 1, 0, 9), b = addObject(scene, 1, 10, 19), c = addObject(scene, 4, 0, 9);
    std::vector<int32_t> redrawn;
    ObjectReference held([&](int32_t layer) { redrawn.push_back(layer); });
    held.set(a);
    held.set(a);  // the same object: nothing
    held.set(b);  // the same layer: only the new hold
    held.set(c);  // another layer: the old one is dropped first
    held.set(nullptr);
    held.clear();
    // Setting a gives 1, setting b gives 1, setting c gives 1 for the old layer and then 4 for the
    // new one, and setting nullptr gives 4. The final clear() holds nothing and adds no entry.
    EXPECT_EQ(redrawn, (std::vector<int32_t>{1, 1, 1, 4, 4}));
    EXPECT_EQ(held.get(), nullptr);

    std::vector<std::pair<Object*, int32_t>> dropped;
    ObjectReference::Control control([&](const std::shared_ptr<Object>& o, int32_t layer) { dropped.push_back({o.get(), layer}); });
    control.object = c, control.first = 7, control.second = 3;
    control.clear();
    EXPECT_EQ(control.object, nullptr);
    EXPECT_EQ(control.first, 0);
    EXPECT_EQ(control.second, -1);
    ASSERT_EQ(dropped.size(), 1u);
    // The callback still receives the object although the control no longer holds it afterwards,
    // and the number passed is the object's layer, 4, not one of the control's own values.
    EXPECT_EQ(dropped[0], (std::pair<Object*, int32_t>{c.get(), 4}));
    // An object that left its scene is kept as it is.
    auto gone = std::make_shared<Object>();
    // This object was never added to a scene, so clear() has to leave both fields alone and skip
    // the callback; dropped keeps its single entry.
    control.object = gone, control.first = 5;
    control.clear();
    EXPECT_EQ(control.object, gone);
    EXPECT_EQ(control.first, 5);
    EXPECT_EQ(dropped.size(), 1u);
}
