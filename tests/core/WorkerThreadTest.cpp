#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "core/EventService.h"
#include "core/Sync.h"
#include "core/WorkerThread.h"
#include "window/WindowService.h"

using namespace std::chrono_literals;

namespace {

// Holds the worker busy until opened, so tasks queued meanwhile wait.
struct Gate {
    Sync::Event started, open;
    void block(Worker::WorkerThread& w) {
        w.addTask(0, [this] {
            started.set();
            open.wait();
        });
        started.wait();
    }
};

// Runs addTask calls on another thread; done() tells whether they all returned in time.
struct Producer {
    std::future<void> result;
    Producer(Worker::WorkerThread& w, int count, int key, std::function<void()> task = [] {}) {
        result = std::async(std::launch::async, [&w, count, key, task] {
            for (int i = 0; i < count; ++i) w.addTask(key, task);
        });
    }
    bool done(std::chrono::milliseconds wait) { return result.wait_for(wait) == std::future_status::ready; }
};

struct Recorder {
    std::mutex mutex;
    std::vector<int> ran;
    std::function<void()> task(int value) {
        return [this, value] {
            std::lock_guard lock(mutex);
            ran.push_back(value);
        };
    }
};

}  // namespace

TEST(WorkerThread, CancelRemovesOnlyThatKeyAndGivesBoundCountsBack) {
    Worker::WorkerThread worker("TestWorker");
    worker.setMax(8);
    Gate gate;
    gate.block(worker);
    Recorder rec;
    worker.addTask(1, rec.task(1));
    worker.addTask(2, rec.task(2));
    worker.addTask(1, rec.task(3));
    worker.cancelTask(1);
    // One task waits, so seven more fit under the bound of eight; the eighth blocks.
    EXPECT_TRUE(Producer(worker, 7, 5).done(5s));
    Producer blocked(worker, 1, 5);
    EXPECT_FALSE(blocked.done(200ms));
    gate.open.set();
    EXPECT_TRUE(blocked.done(5s));
    worker.waitAll();
    EXPECT_EQ(rec.ran, std::vector<int>{2});
}

TEST(WorkerThread, BoundCountsWaitingTasksNotTheRunningOne) {
    Worker::WorkerThread worker("TestWorker");
    worker.setMax(2);
    worker.setMax(5);  // a bound is set once
    Gate gate;
    gate.block(worker);
    EXPECT_TRUE(Producer(worker, 2, 1).done(5s));
    Producer third(worker, 1, 1);
    EXPECT_FALSE(third.done(200ms));
    gate.open.set();  // a waiting task starts and frees its count
    EXPECT_TRUE(third.done(5s));
    worker.waitAll();
}

TEST(WorkerThread, CancelDoesNotTouchTheRunningTaskAndWaitAllWaitsForIt) {
    Worker::WorkerThread worker("TestWorker");
    std::atomic<bool> finished{false};
    Sync::Event started;
    worker.addTask(3, [&] {
        started.set();
        std::this_thread::sleep_for(100ms);
        finished = true;
    });
    started.wait();
    worker.cancelTask(3);
    worker.waitAll();
    EXPECT_TRUE(finished);
}

TEST(WorkerThread, StopRunsNothingQueuedAndLaterTasksAreDropped) {
    Worker::WorkerThread worker("TestWorker");
    worker.setMax(1);
    Gate gate;
    gate.block(worker);
    std::atomic<int> ran{0};
    worker.addTask(1, [&] { ++ran; });        // fills the bound
    Producer blocked(worker, 1, 1, [&] { ++ran; });
    EXPECT_FALSE(blocked.done(100ms));
    auto stopping = std::async(std::launch::async, [&] { worker.stop(); });
    // Stopping releases the blocked producer even while the running task still holds the thread.
    EXPECT_TRUE(blocked.done(5s));
    gate.open.set();
    stopping.get();
    EXPECT_FALSE(worker.isRunning());
    worker.addTask(1, [&] { ++ran; });  // neither blocks nor runs
    worker.waitAll();                   // returns on a stopped worker
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ran, 0);
}

TEST(WorkerThread, StopEndsAWaitAllWhoseFlushWasDropped) {
    Worker::WorkerThread worker("TestWorker");
    Gate gate;
    gate.block(worker);
    auto waiting = std::async(std::launch::async, [&] { worker.waitAll(); });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    auto stopping = std::async(std::launch::async, [&] { worker.stop(); });
    gate.open.set();
    stopping.get();
    EXPECT_EQ(waiting.wait_for(5s), std::future_status::ready);
}

TEST(WorkerThread, ATaskMayWaitForAndStopItsOwnWorker) {
    Worker::WorkerThread worker("TestWorker");
    Sync::Event done;
    std::atomic<int> later{0};
    worker.addTask(0, [&] {
        worker.waitAll();  // returns at once instead of waiting for itself
        worker.stop();     // neither joins itself nor aborts
        done.set();
    });
    worker.addTask(0, [&] { ++later; });
    done.wait();
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(later, 0);
}

TEST(WorkerThread, ThrowingTaskIsLoggedServingGoesOnAndTheInterfaceThreadRethrows) {
    LogCapture log;
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Window::WindowService>::Holder window;
    Worker::WorkerThread worker("ThrowWorker");
    std::atomic<bool> nextRan{false};
    worker.addTask(1, [] { throw std::runtime_error("broken task"); });
    worker.addTask(2, [&] { nextRan = true; });
    worker.waitAll();
    EXPECT_TRUE(nextRan);
    EXPECT_TRUE(log.containsAcrossLines("[Worker::WorkerThread::processTask] [ThrowWorker] exception.\nbroken task"));

    PostQuitMessage(0);  // ends the loop should command 7 never arrive
    try {
        window->processMessage();
        ADD_FAILURE() << "command 7 did not reach the message loop";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "broken task");  // the original type and text
    }
    // Dispatched, not only removed: a pending paint stays in the queue until the window paints,
    // so a bare removal loop would spin for ever on it.
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

