#pragma once
// A named background thread that runs (key, task) pairs one after another in queue order.
// Queued tasks can be cancelled by key; an optional bound blocks producers while that many
// tasks wait. A task's exception is logged and handed to the user-interface thread.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/Sync.h"

namespace Worker {

class WorkerThread {
public:
    using Task = std::function<void()>;

    // name must outlive the worker (a literal of the owner). The thread starts at once.
    explicit WorkerThread(const char* name);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Sets the bound once: producers block while n tasks wait (the running one not counted).
    void setMax(int n) { bound_.setMax(n); }

    void addTask(int key, const Task& task);
    void addTaskCopy(int key, Task task) { addTask(key, task); }
    // Removes every waiting task with the key; a running task is not affected.
    void cancelTask(int key);
    // Returns once every task queued before the call has run, or once the worker has stopped.
    // Never call it from the worker's own thread.
    void waitAll();
    // Ends the thread after its running task; waiting tasks are dropped without running and
    // producers blocked on the bound are released (their tasks are dropped too).
    void stop();

    // Tasks waiting in the queue, the running one not counted.
    size_t waitingCount();

    const char* name() const { return name_; }
    bool isRunning() const { return running_; }
    bool isBusy() const { return busy_; }

private:
    struct Entry {
        int key;
        Task task;
    };

    void threadMain();
    bool processTask();
    bool popTask(Entry& entry);

    std::mutex mutex_;
    Sync::Event wake_;
    bool idle_ = false;  // under mutex_: the thread waits on wake_, so a new task must set it
    Sync::Event stopping_;  // set when stop begins: releases blocked producers
    Sync::Event ended_;     // set by the thread as it ends: releases waitAll
    std::deque<Entry> queue_;
    Sync::Semaphore bound_;
    std::atomic<bool> running_{true};
    std::atomic<bool> busy_{false};
    std::atomic<bool> selfStopped_{false};  // stopped by its own task: the thread was detached
    const char* name_;
    std::thread thread_;  // starts after every member above exists
    std::thread::id threadId_;
};

}  // namespace Worker
