/*
 * Checks that edits can be undone and redone, and which edits leave a step in the history. An edit
 * opens an UpdateSection, calls begin on the undo service and pushes the object, layer or effect
 * concerned. The pushed state is compared with the final one when the section closes, so edits sit
 * in blocks of their own and the checks come after them. Histories are kept per scene, and the
 * fixture's history() gives the one of the current scene.
 */
#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "core/EventService.h"
#include "core/LogCapture.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"

using namespace Edit;

namespace {

struct UndoFixture : ::testing::Test {
    LogCapture log;
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<EditService>::Holder edit;

    Scene& scene() { return *edit->currentScene; }
    // Looked up on each call, because the result changes with the current scene.
    Undo::UndoHistory& history() { return *undo->history(); }
    std::shared_ptr<Object> create(int32_t layer, int32_t start, int32_t end) {
        UpdateSection section(*edit);
        section.objectLists = 1;
        undo->begin(section);
        auto object = addObject(scene(), layer, start, end);
        // A creation is pushed once the object exists, unlike an update, which is pushed before
        // the change.
        undo->pushObjectCreate(object);
        return object;
    }
    void move(const std::shared_ptr<Object>& object, int32_t start) {
        UpdateSection section(*edit);
        section.objectLists = 1;
        undo->begin(section);
        // Has to come before the frames change, as it takes the state that undo returns to.
        undo->pushObjectUpdate(object);
        // The end moves first, while the old start is still there to give the distance: 0 to 9
        // moved to 100 adds 100 and ends at 109.
        object->end += start - object->start;
        object->start = start;
        scene().markObjectChanged(*object);
    }
};

}  // namespace

TEST_F(UndoFixture, UndoRedoAndANewEditClearsRedo) {
    auto object = create(0, 0, 9);
    move(object, 100);
    move(object, 200);
    EXPECT_TRUE(undo->isModified());
    ASSERT_EQ(history().steps.size(), 3u);
    undo->undo();
    EXPECT_EQ(object->start, 100);
    EXPECT_TRUE(log.contains("Undo: 1"));
    undo->undo();
    EXPECT_EQ(object->start, 0);
    undo->redo();
    EXPECT_EQ(object->start, 100);
    // The logged number agrees with the count of steps still undone: two undos and one redo leave
    // 1.
    EXPECT_TRUE(log.contains("Redo: 1"));
    undo->undo();
    move(object, 50);  // the two undone steps can no longer be redone
    EXPECT_EQ(history().steps.size(), 2u);
    // The position counts back from the newest step, so 0 means that nothing is left to redo and
    // the next call changes nothing.
    EXPECT_EQ(history().position, 0u);
    undo->redo();
    EXPECT_EQ(object->start, 50);
    undo->undo();
    undo->undo();  // undoes the creation
    // Undoing the creation takes the object off its layer by setting -1. Redo brings back the same
    // object, not a copy, as the pointer comparison at the end shows.
    EXPECT_EQ(object->layer, -1);
    EXPECT_TRUE(scene().getLayerObjectList(0).objects.empty());
    undo->redo();
    EXPECT_EQ(scene().getLayerObjectList(0).objects.front(), object);
}

TEST_F(UndoFixture, ChangesThatCancelOutStoreNoStep) {
    auto object = create(0, 0, 9);
    const size_t steps = history().steps.size();
    {
        UpdateSection section(*edit);
        undo->begin(section);
        undo->pushObjectUpdate(object);
        object->start = 5;
        // Back at the pushed value, so the update has nothing to store.
        object->start = 0;
        auto transient = addObject(scene(), 1, 0, 9);
        undo->pushObjectCreate(transient);
        transient->layer = -1;  // created and deleted in the same section
        // The layer is pushed but never changed. With all three records empty, no step is added.
        undo->pushLayerUpdate(scene().layerAt(0).layer);
    }
    EXPECT_EQ(history().steps.size(), steps);

    // Undo of a deletion puts the object back, sorted among the others.
    auto later = create(0, 50, 60);
    {
        UpdateSection section(*edit);
        section.objectLists = 1;
        undo->begin(section);
        undo->pushObjectDelete(object);
        object->layer = -1;
        // Layer -1 marks the object as deleted, and this flag has the layer's list drop it when
        // the section closes.
        scene().layerAt(0).needsPurge = 1;
    }
    EXPECT_EQ(scene().getLayerObjectList(0).objects.size(), 1u);
    undo->undo();
    ASSERT_EQ(scene().getLayerObjectList(0).objects.size(), 2u);
    EXPECT_EQ(scene().getLayerObjectList(0).objects.front(), object);
}

TEST_F(UndoFixture, UndoMaxZeroKeepsNothingButMarksModified) {
    // Starts from unmodified, so that the flag and the notification checked below come from the
    // edit.
    undo->setModified(false);
    undo->undoMax() = 0;
    bool notified = false;
    int owner;
    events->modifiedChanged.add(&owner, [&](bool value) { notified = value; });
    create(0, 0, 9);
    EXPECT_TRUE(history().steps.empty());
    EXPECT_TRUE(undo->isModified());
    EXPECT_TRUE(notified);
    // The handler holds a reference to a local variable, and the event service outlives the test
    // body, so it must be removed here. The address of "owner" is the key for that.
    events->removeHandlers(&owner);
    undo->undoMax() = 100;
}

TEST_F(UndoFixture, SectionChangesComeBackWithTheirValues) {
    auto object = create(0, 0, 99);
    {
        UpdateSection section(*edit);
        undo->begin(section);
        undo->pushObjectSection(object);
        Effect::SectionValueMap values;
        // Gives the new point 42 instead of the default 0. Undo must take this value away together
        // with the point, and redo must bring both back.
        values[&itemX(*object)] = {42.0, -1};
        object->insertSectionPoint(50, &values);
    }
    undo->undo();
    EXPECT_TRUE(object->sections.empty());
    EXPECT_EQ(itemX(*object).values.size(), 2u);
    undo->redo();
    EXPECT_EQ(object->sections, (std::vector<int32_t>{50}));
    EXPECT_EQ(itemX(*object).values, (std::vector<int32_t>{0, 42, 0}));
}

TEST_F(UndoFixture, HistoriesBelongToTheirScenes) {
    auto object = create(0, 0, 9);
    const size_t rootSteps = history().steps.size();
    {
        UpdateSection section(*edit);
        edit->setCurrentScene(1);
    }
    EXPECT_TRUE(history().steps.empty());
    // The creation in scene 0 must stay out of reach from here, so the object keeps its layer.
    undo->undo();  // nothing to undo in scene 1
    EXPECT_EQ(object->layer, 0);
    {
        UpdateSection section(*edit);
        edit->setCurrentScene(0);
    }
    EXPECT_EQ(history().steps.size(), rootSteps);
}

TEST_F(UndoFixture, TextUndoOnlyForALoneEditOfThatItem) {
    auto object = create(0, 0, 9);
    auto& effect = *object->effects[0];
    auto& text = effect.items[1]->to<Effect::EffectItemText>();
    {
        UpdateSection section(*edit);
        undo->begin(section);
        undo->pushEffectUpdate(object->effects[0]);
        text.text = L"abXYc";
    }
    undo->undoText(effect.items[0]);  // another item: nothing
    EXPECT_EQ(System::toUtf8(text.text), "abXYc");
    // The newest step changes this text and nothing else, which is what lets it be undone from the
    // text item.
    undo->undoText(&text);
    EXPECT_EQ(System::toUtf8(text.text), "abc");
    EXPECT_TRUE(log.contains("UndoText: 1"));
    undo->redoText(&text);
    EXPECT_EQ(System::toUtf8(text.text), "abXYc");
    move(object, 5);
    const uint64_t position = history().position;
    // The move is now the newest step and nothing is left to redo for the text, so the position
    // must not change.
    undo->redoText(&text);
    EXPECT_EQ(history().position, position);
}
