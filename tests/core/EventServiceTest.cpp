/*
 * Exercises the event service's handler lists, its numbered commands and its background tasks.
 * Handlers are added to a list under an owner pointer and raised either directly by notify or
 * through a command, and most tests compare the recorded calls with the expected order. Commands
 * that have to cross to the interface thread need a WindowService holder first, since its
 * processMessage takes them from the queue. Log lines and message boxes are captured beside the
 * service, so a test can also prove that nothing was shown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ModalRecord.h"
#include "core/EventService.h"
#include "core/Text.h"
#include "core/Dialog.h"
#include "common/ComEnvironment.h"
#include "window/WindowService.h"

namespace {

// Members are built in this order and destroyed in reverse, so the log capture is in place before
// the service starts and outlasts it.
struct EventFixture : ::testing::Test {
    LogCapture log;
    System::Singleton<Event::EventService>::Holder events;
    ModalRecord modal{L"modal-events.txt"};
};

// A component that listens on several lists.
struct Listener : Event::EventInstance {
    // Held by reference: the vector has to outlive the listener, whose handlers write through it.
    std::vector<std::string>& calls;
    explicit Listener(std::vector<std::string>& out) : calls(out) {
        // Both handlers capture `this` and are filed under the same owner, so destroying the
        // object has to take them off both lists.
        eventService()->cursorFrameChanged.add(eventOwner(), [this](int f) { calls.push_back("cursor " + std::to_string(f)); });
        eventService()->layerChanged.add(eventOwner(), [this] { calls.push_back("layer"); });
    }
};

}  // namespace

TEST_F(EventFixture, DestroyedOwnerGetsNoCallsOthersKeepTheirOrder) {
    std::vector<std::string> calls;
    int a = 0, b = 0;
    events->cursorFrameChanged.add(&a, [&](int f) { calls.push_back("a " + std::to_string(f)); });
    auto listener = std::make_unique<Listener>(calls);
    events->cursorFrameChanged.add(nullptr, [&](int f) { calls.push_back("free " + std::to_string(f)); });
    events->cursorFrameChanged.add(&b, [&](int f) { calls.push_back("b " + std::to_string(f)); });
    events->cursorFrameChanged.notify(1);
    // If either of the listener's handlers stayed registered, the raises below would run it on a
    // freed object.
    listener.reset();
    events->removeHandlers(nullptr);  // handlers without owner stay
    events->cursorFrameChanged.notify(2);
    events->layerChanged.notify();
    // The first raise follows registration order; the second differs only by the missing cursor
    // entry, and no "layer" entry appears at all.
    EXPECT_EQ(calls, (std::vector<std::string>{"a 1", "cursor 1", "free 1", "b 1", "a 2", "free 2", "b 2"}));
}

TEST_F(EventFixture, HandlerThatDestroysAnOwnerDuringARaiseIsSafe) {
    std::vector<std::string> calls;
    std::unique_ptr<Listener> listener;
    int killer = 0;
    // Registered first: destroys the listener behind it (and its own handler) mid-raise.
    events->layerChanged.add(&killer, [&] {
        // The list changes while it is being walked: a later entry vanishes, then the entry now
        // running removes itself. The raise must still go on to "after".
        calls.push_back("killer");
        listener.reset();
        events->removeHandlers(&killer);
    });
    listener = std::make_unique<Listener>(calls);
    events->layerChanged.add(nullptr, [&] { calls.push_back("after"); });
    events->layerChanged.notify();
    events->layerChanged.notify();
    // "killer" runs in the first raise only, "after" in both, which leaves one handler on the
    // list.
    EXPECT_EQ(calls, (std::vector<std::string>{"killer", "after", "after"}));
    EXPECT_EQ(events->layerChanged.size(), 1u);
}

TEST_F(EventFixture, EmptyHandlerFailsTheRaise) {
    // Adding an empty function is accepted; the error comes only when the list is raised.
    events->waveformUpdated.add(nullptr, nullptr);
    EXPECT_THROW(events->waveformUpdated.notify(), std::bad_function_call);
}

TEST_F(EventFixture, CommandsRaiseTheirListsWithPreviewType) {
    std::vector<std::string> calls;
    events->frameUpdated.add(nullptr, [&](int t, int f) { calls.push_back("frame " + std::to_string(t) + "," + std::to_string(f)); });
    events->audioLevelUpdated.add(nullptr, [&](int t, int f) { calls.push_back("audio " + std::to_string(t) + "," + std::to_string(f)); });
    events->waveformUpdated.add(nullptr, [&] { calls.push_back("waveform"); });
    // Types 0 and 1 raise the frame and audio lists with preview type 1, types 2 and 3 raise the
    // same lists with 2. So {2, 9} arrives as "frame 2,9", while type 4 raises the waveform list,
    // whose handlers take no value.
    const struct {
        int type;
        LPARAM value;
    } commands[] = {{0, 120}, {1, 5}, {2, 9}, {3, 7}, {4, 0}};
    for (const auto& c : commands) events->processEventCommandMessage(c.type, c.value);
    EXPECT_EQ(calls, (std::vector<std::string>{"frame 1,120", "audio 1,5", "frame 2,9", "audio 2,7", "waveform"}));
}

TEST_F(EventFixture, UnknownCommandOnlyWarns) {
    int calls = 0;
    events->waveformUpdated.add(nullptr, [&] { ++calls; });
    events->processEventCommandMessage(15, 0);
    // WPARAM is unsigned, so -1 becomes its largest value and tests the far end of the range.
    events->processEventCommandMessage(WPARAM(-1), 0);
    EXPECT_TRUE(log.contains("[WARN] [Event::EventService::processEventCommandMessage] unknown EventCommandType."));
    EXPECT_EQ(calls, 0);
}

TEST_F(EventFixture, ErrorAndExceptionCommandsShowTheirBoxes) {
    // Without a main window nothing is posted, and the callers are told so.
    EXPECT_FALSE(Dialog::postError(L"%s", L"lost"));
    EXPECT_FALSE(Dialog::postException(std::make_exception_ptr(std::runtime_error("lost"))));
    EXPECT_FALSE(Dialog::postException(std::runtime_error("lost")));
    // From here on there is a window to post to, so the same kind of calls that returned false
    // above now return true.
    System::Singleton<Window::WindowService>::Holder window;
    // An error text holding a percent sign is shown literally; a survived exception's box
    // says nothing of a backup.
    EXPECT_TRUE(Dialog::postError(L"%s", L"100% 壊れた %s"));
    EXPECT_TRUE(Dialog::postException(std::make_exception_ptr(std::runtime_error("bad thing"))));
    // Windows hands out the quit message only after the posted messages are taken, so both boxes
    // are handled before the loop ends.
    PostQuitMessage(0);
    window->processMessage();
    EXPECT_EQ(modal.boxes(), System::toUtf8(L"Kelvra Tobrin2\t100% 壊れた %s\n") + Dialog::kExceptionCaption +
                           "\tbad thing\n");
    EXPECT_TRUE(log.containsAcrossLines("[Dialog::showException] show exception dialog.\nbad thing"));
}

TEST_F(EventFixture, PointerCommandsNotPostedByTheProgramAreRefused) {
    // Values on the stack: following or freeing them would crash or corrupt the heap.
    std::wstring text = L"stray";
    auto error = std::make_exception_ptr(std::runtime_error("stray"));
    // Type 9 is given a string and the others an exception pointer, so the refusal cannot rest on
    // a wrong object type; 0x1234 then stands for no object at all.
    for (int type : {7, 8, 9, 11}) {
        LPARAM value = type == 9 ? LPARAM(&text) : LPARAM(&error);
        EXPECT_NO_THROW(events->processEventCommandMessage(WPARAM(type), value)) << type;
        EXPECT_NO_THROW(events->processEventCommandMessage(WPARAM(type), LPARAM(0x1234))) << type;
    }
    EXPECT_EQ(modal.boxes(), "");
    EXPECT_TRUE(log.contains("[WARN] [Event::EventService::processEventCommandMessage] unknown EventCommand value."));
}

TEST_F(EventFixture, RethrowCommandThrowsTheOriginalException) {
    System::Singleton<Window::WindowService>::Holder window;
    auto error = std::make_unique<std::exception_ptr>(std::make_exception_ptr(std::out_of_range("range")));
    // release() gives up the test's ownership, so the heap object is no longer freed here once it
    // is posted.
    ASSERT_TRUE(Event::EventService::postCommandPointer(7, error.release()));
    // Catching std::out_of_range, not just a base class, shows that the exception's type survives
    // the trip through the queue.
    EXPECT_THROW(window->processMessage(), std::out_of_range);
}

TEST_F(EventFixture, PostedErrorsAndEventTasksReachTheInterfaceThread) {
    System::Singleton<Window::WindowService>::Holder window;
    int histogramShown = 0;
    bool computed = false;
    events->setCommandHook(Event::EventService::kCommandHistogram, [&](LPARAM) { ++histogramShown; });
    events->addEventTask(Event::EventService::kCommandHistogram, [&] { computed = true; });
    Dialog::postError(L"file %d of %s", 3, L"x.kvp2");
    // The task has to finish before the quit is posted, or the loop could end without its
    // histogram command. It also makes reading the plain bool `computed` sound.
    events->eventTaskWorker().waitAll();
    PostQuitMessage(0);
    window->processMessage();
    EXPECT_TRUE(computed);
    EXPECT_EQ(histogramShown, 1);
    EXPECT_EQ(modal.boxes(), "Kelvra Tobrin2\tfile 3 of x.kvp2\n");
    // The hook refers to a local counter, so it is taken out before that counter goes out of
    // scope.
    events->setCommandHook(Event::EventService::kCommandHistogram, nullptr);
}
