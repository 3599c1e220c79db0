/*
 * Checks what happens when an UpdateSection opens and closes. Opening one takes the model lock
 * exclusively, and code inside the scope edits the scene, records undo items and sets flags for
 * what changed. At the closing brace the lists are refreshed and the undo step is committed, the
 * lock is released, and then window hooks and event handlers run. An exception takes the same exit
 * but restores the recorded state. The remaining tests cover shared readers and a language switch,
 * which reaches the same hooks and handlers.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ProjectFixtures.h"
#include "core/EventService.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"

using namespace Edit;

namespace {

struct EditFixture : ::testing::Test {
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Undo::UndoService>::Holder undo;
    System::Singleton<EditService>::Holder edit;
    int owner = 0;

    Scene& scene() { return *edit->currentScene; }
    // An SRW lock is not recursive, so the try fails even on the thread that already holds it.
    // That lets a test ask from inside its own section, where a blocking acquire would hang.
    bool lockFree() {
        if (!TryAcquireSRWLockExclusive(edit->modelLock())) return false;
        ReleaseSRWLockExclusive(edit->modelLock());
        return true;
    }
    // The handlers and hooks capture locals of the test body by reference. The hooks are static
    // and outlive the fixture, so they are emptied here, while the service holders are still
    // alive, or a later test could call into a dead stack frame.
    ~EditFixture() override {
        events->removeHandlers(&owner);
        UpdateSection::windowHooks() = {};
    }
};

}  // namespace

TEST_F(EditFixture, CloseRefreshesCommitsUnlocksThenRunsWindowsAndHandlers) {
    std::vector<std::string> order;
    std::shared_ptr<Object> object;
    {
        UpdateSection section(*edit);
        object = addObject(scene(), 3, 0, 9);
        scene().focus = object;
        undo->begin(section);
        undo->pushObjectCreate(object);
        // Both panel flags are set, yet the expected order has no "values": a rebuild takes the
        // place of a reload.
        section.objectLists = section.panelRebuild = section.panelValues = 1;
        section.objectChanged = section.sceneChanged = section.focusChanged = section.cursorFrameChanged = 1;
        section.target = object;
        section.sceneId = 7;
        auto& hooks = UpdateSection::windowHooks();
        hooks.panelRebuild = [&] {
            order.push_back("rebuild");
            EXPECT_TRUE(lockFree());
            EXPECT_EQ(scene().lastLayer, 3);                      // lists refreshed first
            EXPECT_EQ(undo->history()->steps.size(), 1u);         // and the step committed
        };
        hooks.panelReloadValues = [&] { order.push_back("values"); };
        events->objectChanged.add(&owner, [&](std::shared_ptr<Object> o) { order.push_back(o == object ? "object" : "?"); });
        events->sceneChanged.add(&owner, [&](int id) { order.push_back("scene" + std::to_string(id)); });
        events->focusObjectChanged.add(&owner, [&](std::shared_ptr<Object> o) { order.push_back(o ? "focus" : "nofocus"); });
        events->cursorFrameChanged.add(&owner, [&](int) { order.push_back("cursor"); });
        // The scope is still open here, so the lock is held and none of the callbacks above has
        // run.
        EXPECT_FALSE(lockFree());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"rebuild", "object", "scene7", "focus", "cursor"}));

    // A removed focus object is dropped when the lists are rebuilt, and the focus handlers run.
    order.clear();
    uint64_t count = UpdateSection::editCounter();
    {
        UpdateSection section(*edit);
        // Layer -1 marks the object as removed and needsPurge tells its old layer to drop it, but
        // this section sets no flag, so the lists and the focus stay as they are.
        object->layer = -1;
        scene().layerAt(3).needsPurge = 1;
    }
    EXPECT_EQ(scene().focus, object);  // not dropped without the object-lists flag
    {
        UpdateSection section(*edit);
        section.objectLists = 1;
    }
    EXPECT_FALSE(scene().focus);
    // The focus handler runs although focusChanged was not set: dropping the focus during the
    // refresh is enough. No other flag was set, so "nofocus" stands alone.
    EXPECT_EQ(order, (std::vector<std::string>{"nofocus"}));
    // Both sections count, including the one that set no flags.
    EXPECT_EQ(UpdateSection::editCounter(), count + 2);
}

// A command that fails half-way leaves the model as it was: what its undo items recorded is put
// back, no step is kept, and the lock is free.
TEST_F(EditFixture, ThrowInsidePutsBackWhatWasRecordedAndUnlocks) {
    std::shared_ptr<Object> object;
    {
        UpdateSection section(*edit);
        section.objectLists = 1;
        object = addObject(scene(), 0, 0, 9);
    }
    // The section above opened no undo step, so this is the baseline that the failed command must
    // not raise.
    const size_t steps = undo->history()->steps.size();
    try {
        UpdateSection section(*edit);
        undo->begin(section);
        undo->pushObjectUpdate(object);
        undo->pushObjectFlag(object);
        object->start = 5;
        object->camera = 0;
        // Unwinding destroys the section before the catch body starts, so the values are already
        // back and the lock free when the checks below run.
        throw std::runtime_error("command failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(lockFree());
    EXPECT_EQ(undo->history()->steps.size(), steps);
    EXPECT_EQ(object->start, 0);
    EXPECT_NE(object->camera, 0);
    EXPECT_FALSE(undo->isStepOpen());
}

TEST_F(EditFixture, SharedReaderDelaysAnUpdate) {
    std::atomic<int> step{0};
    // A manual-reset event, initially unset. Waiting for it guarantees that the reader holds the
    // lock before this thread goes on; otherwise the update could open first and see step 0.
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread reader([&] {
        ReadSection read(*edit);
        EXPECT_EQ(read.scene, edit->currentScene);
        SetEvent(held);
        Sleep(200);
        // Set while the ReadSection is still alive, since it is destroyed at the end of the
        // lambda. Whoever then gets the exclusive lock must see 1.
        step = 1;
    });
    WaitForSingleObject(held, INFINITE);
    {
        // The inner scope matters: a shared hold kept by this thread would make the UpdateSection
        // below wait for itself.
        ReadSection second(*edit);  // readers share the lock
        EXPECT_TRUE(second.lock);
    }
    {
        UpdateSection section(*edit);
        EXPECT_EQ(step.load(), 1);  // opened only after the reader finished
    }
    reader.join();
    CloseHandle(held);
}

TEST(LanguageSwitch, RebuildsTheSettingWindowsAndTellsTheObjectListeners) {
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Translate::TranslateService>::Holder translate;
    System::Singleton<Undo::UndoService>::Holder undo;
    int owner = 0, changed = 0, rebuilt = 0;
    {
        // Held in an inner scope so that it is released while the event and translate services
        // live on for the second switch.
        System::Singleton<EditService>::Holder edit;
        events->objectChanged.add(&owner, [&](std::shared_ptr<Object>) { ++changed; });
        UpdateSection::windowHooks().panelRebuild = [&] { ++rebuilt; };
        translate->updateLanguage();
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(rebuilt, 1);
    }
    // Once the edit service is gone a switch reaches nothing of it.
    translate->updateLanguage();
    EXPECT_EQ(changed, 1);
    events->removeHandlers(&owner);
    UpdateSection::windowHooks() = {};
}
