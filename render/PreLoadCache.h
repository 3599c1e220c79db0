#pragma once
// An LRU store with one background loader thread: any number of threads may wait for one key
// while it is loaded once. A key may also be reserved for a producer outside the loader (a
// render that delivers with put); nobody ever waits on a reservation that has no producer.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/Sync.h"
#include "core/WorkerThread.h"
#include "render/LruCache.h"

namespace System {

template <class Key, class Value, class Hash = std::hash<Key>>
class PreLoadCache {
public:
    using Loader = std::function<void()>;

    struct LoadTask {
        Sync::Event event{true, false};
        std::shared_ptr<Value> result;
        bool producer = false;  // a loader is queued or a render will deliver with put
        bool handedOff = false;  // the loader has ended but its value comes later with put
    };

    PreLoadCache(uint64_t limit, int queueBound) : worker_("PreLoadCache") {
        store_.setLimit(limit);
        worker_.setMax(queueBound);
    }
    ~PreLoadCache() { stop(); }
    PreLoadCache(const PreLoadCache&) = delete;
    PreLoadCache& operator=(const PreLoadCache&) = delete;

    // The stored value, or the value of a load under way, or the value the loader delivers.
    // Without a loader a key neither stored nor on its way is reserved and empty returns at once.
    std::shared_ptr<Value> get(const Key& key, Loader loader = {}) {
        std::shared_ptr<LoadTask> task;
        bool queue = false;
        {
            std::unique_lock lock(mutex_);
            if (auto value = store_.find(key)) return value;
            if (stopped_) return {};
            task = pendingTask(key);
            if (!task->producer) {
                if (!loader) return {};
                task->producer = queue = true;
            }
        }
        if (queue) enqueue(key, task, std::move(loader));
        task->event.wait();
        return task->result;
    }

    // Queues the load unless the key is stored or already on its way; never waits for the load.
    void preLoad(const Key& key, Loader loader) {
        std::shared_ptr<LoadTask> task;
        {
            std::lock_guard lock(mutex_);
            if (stopped_ || !loader || store_.contains(key)) return;
            task = pendingTask(key);
            if (task->producer) return;
            task->producer = true;
        }
        enqueue(key, task, std::move(loader));
    }

    // Makes the caller the producer of a key that is neither stored nor on its way; the caller
    // must then deliver with put, or give up with abandon.
    bool claim(const Key& key) {
        std::lock_guard lock(mutex_);
        if (stopped_ || store_.contains(key)) return false;
        auto task = pendingTask(key);
        if (task->producer) return false;
        task->producer = true;
        return true;
    }

    // Called by a running loader: its value comes later with put (or abandon), so the key stays
    // pending when the loader returns and the loader thread goes on with the next load.
    void handOff(const Key& key) {
        std::lock_guard lock(mutex_);
        if (auto it = pending_.find(key); it != pending_.end()) it->second->handedOff = true;
    }

    void put(const Key& key, std::shared_ptr<Value> value, uint64_t size) {
        if (!value) return;
        std::lock_guard lock(mutex_);
        store_.put(key, value, size);  // stored first: a value trimmed at once still reaches its waiters
        if (auto it = pending_.find(key); it != pending_.end()) {
            it->second->result = std::move(value);
            it->second->event.set();
            pending_.erase(it);
        }
    }

    // Ends a pending load without a value: its waiters wake with empty.
    void abandon(const Key& key) {
        std::lock_guard lock(mutex_);
        if (auto it = pending_.find(key); it != pending_.end()) {
            it->second->event.set();
            pending_.erase(it);
        }
    }

    std::shared_ptr<Value> find(const Key& key) {
        std::lock_guard lock(mutex_);
        return store_.find(key);
    }
    bool contains(const Key& key) {
        std::lock_guard lock(mutex_);
        return store_.contains(key);
    }
    template <class Predicate>
    void removeIf(Predicate predicate) {
        std::lock_guard lock(mutex_);
        store_.removeIf(predicate);
    }
    void clear() {
        worker_.waitAll();
        std::lock_guard lock(mutex_);
        store_.clear();
    }
    void setLimit(uint64_t bytes) {
        std::lock_guard lock(mutex_);
        store_.setLimit(bytes);
    }

    // Returns once every queued load has run; loads still queued meanwhile are skipped, their
    // waiters waking with empty, so that nothing loads for a state that is going away.
    void waitLoads() {
        skipLoads_ = true;
        worker_.waitAll();
        skipLoads_ = false;
    }

    // Ends loading; every waiter wakes with what was delivered, or empty.
    void stop() {
        worker_.stop();
        std::lock_guard lock(mutex_);
        stopped_ = true;
        for (auto& [key, task] : pending_) task->event.set();
        pending_.clear();
    }

    uint64_t total() {
        std::lock_guard lock(mutex_);
        return store_.total();
    }
    size_t count() {
        std::lock_guard lock(mutex_);
        return store_.count();
    }
    size_t pendingCount() {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    // The key's pending task, created when absent. Called under the mutex.
    std::shared_ptr<LoadTask> pendingTask(const Key& key) {
        auto& slot = pending_[key];
        if (!slot) slot = std::make_shared<LoadTask>();
        return slot;
    }

    // Queues the loader; may block while the queue is full. Called without the mutex.
    void enqueue(const Key& key, const std::shared_ptr<LoadTask>& task, Loader loader) {
        worker_.addTaskCopy(0, [this, key, task, loader = std::move(loader)] {
            try {
                if (!skipLoads_) loader();
            } catch (const std::exception&) {
                // a failed load delivers nothing; the next get tries again
            }
            std::lock_guard lock(mutex_);
            if (auto it = pending_.find(key); it != pending_.end() && it->second == task && !task->handedOff) {
                task->event.set();
                pending_.erase(it);
            }
        });
    }

    Worker::WorkerThread worker_;
    std::mutex mutex_;
    std::unordered_map<Key, std::shared_ptr<LoadTask>, Hash> pending_;
    LruCache<Key, Value, Hash> store_;
    bool stopped_ = false;
    std::atomic<bool> skipLoads_{false};
};

}  // namespace System
