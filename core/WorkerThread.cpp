#include "core/WorkerThread.h"

#include <objbase.h>

#include <exception>
#include <memory>

#include "core/EventService.h"
#include "core/Log.h"
#include "core/Process.h"

namespace Worker {
namespace {

// The thread priority of every worker comes from this system option.
constexpr const char* kPriorityOption = "WorkerThreadPriority";

// Logs a task's exception and hands a copy to the user-interface thread, which throws it again.
void reportTaskException(const char* name, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        System::Log::error("Worker::WorkerThread::processTask", "[%s] exception.\n%s", name, e.what());
        auto copy = std::make_unique<std::exception_ptr>(error);
        if (Event::EventService::postCommandPointer(Event::EventService::kCommandRethrow, copy.get()))
            copy.release();  // the user-interface side frees it
    }
}

}  // namespace

WorkerThread::WorkerThread(const char* name) : name_(name), thread_(&WorkerThread::threadMain, this) {
    threadId_ = thread_.get_id();
}

WorkerThread::~WorkerThread() {
    stop();
    // A worker that stopped itself still runs to its end: its members must outlive that.
    if (selfStopped_ && std::this_thread::get_id() != threadId_) ended_.wait();
}

void WorkerThread::addTask(int key, const Task& task) {
    if (!running_) return;
    if (bound_.isSet() && !bound_.acquire(stopping_.handle())) return;
    std::lock_guard lock(mutex_);
    if (!running_) return;  // stopped while this producer waited for the bound
    queue_.push_back({key, task});
    // Setting the event is a call into the system: only a waiting thread needs it.
    if (idle_) {
        idle_ = false;
        wake_.set();
    }
}

size_t WorkerThread::waitingCount() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void WorkerThread::cancelTask(int key) {
    size_t removed = 0;
    {
        std::lock_guard lock(mutex_);
        removed = std::erase_if(queue_, [key](const Entry& e) { return e.key == key; });
    }
    bound_.release(int(removed));
}

void WorkerThread::waitAll() {
    // From its own thread the wait could never end: the running task is the caller.
    if (!running_ || std::this_thread::get_id() == thread_.get_id()) return;
    auto done = std::make_shared<Sync::Event>();
    addTask(-1, [done] { done->set(); });
    // A stop in the meantime drops the flushing task: the end of the thread ends the wait then.
    HANDLE handles[2] = {done->handle(), ended_.handle()};
    Sync::waitAny(handles, 2, "Sync::Event::wait");
}

void WorkerThread::stop() {
    if (!running_.exchange(false)) return;
    stopping_.set();
    wake_.set();
    // A task that stops its own worker cannot wait for itself: the thread ends after the task.
    if (std::this_thread::get_id() == thread_.get_id()) {
        selfStopped_ = true;
        thread_.detach();
    }
    else if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    queue_.clear();
}

void WorkerThread::threadMain() {
    System::Process::SetThreadPriority(kPriorityOption);
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE);
    if (hr != S_OK) System::Log::error("Worker::WorkerThread::threadMain", "[%s] CoInitializeEx() failed.", name_);
    try {
        while (running_) {
            {
                std::unique_lock lock(mutex_);
                if (queue_.empty()) {
                    wake_.reset();
                    // A stop between the loop's check and the reset above would be lost with the
                    // wake it set: look again before waiting.
                    if (!running_) break;
                    idle_ = true;
                    lock.unlock();
                    wake_.wait();
                    lock.lock();
                    idle_ = false;
                }
            }
            while (running_ && processTask()) {
            }
        }
    } catch (const std::exception& e) {
        // Only a failing idle wait gets here; the worker cannot go on without its wake event.
        System::Log::error("Worker::WorkerThread::threadMain", "[%s] exception.\n%s", name_, e.what());
    }
    if (SUCCEEDED(hr)) CoUninitialize();
    ended_.set();
}

bool WorkerThread::popTask(Entry& entry) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    entry = std::move(queue_.front());
    queue_.pop_front();
    bound_.release(1);  // the bound counts waiting tasks, not the running one
    return true;
}

bool WorkerThread::processTask() {
    busy_ = true;
    Entry entry;
    if (!popTask(entry)) {
        busy_ = false;
        return false;
    }
    try {
        entry.task();
    } catch (const std::exception&) {
        reportTaskException(name_, std::current_exception());
    }
    busy_ = false;
    try {
        entry.task = nullptr;
    } catch (const std::exception&) {
        reportTaskException(name_, std::current_exception());
    }
    return true;
}

}  // namespace Worker
