/*
 * Brackets model edits and shared reads of the same model around one slim lock. While an edit
 * section is open its users set flags and a target on it; finish() consumes them, the ones that
 * need the model first and the window and event ones after the lock is released. close() and the
 * destructor both end in finish(), but one rethrows a commit error and the other logs it. Edits
 * and reads meet in two counters: a waiting edit makes new readers pause, and a thread already
 * reading is exempt.
 */
#include "project/UpdateSection.h"

#include <atomic>

#include "core/Log.h"
#include "core/Singleton.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"

namespace Edit {
namespace {

uint64_t editCount = 0;  // written on the user-interface thread only

// Runs one refresh or handler list; the close lets nothing escape.
template <class F>
void guarded(const char* what, F&& f) noexcept {
    // Each refresh has its own guard, so one that throws is logged and the later ones still run.
    try {
        f();
    } catch (const std::exception& e) {
        System::Log::error("Edit::UpdateSection::close", "%s failed.\n%s", what, e.what());
    } catch (...) {
        System::Log::error("Edit::UpdateSection::close", "%s failed.", what);
    }
}

template <class F>
void call(const F& hook) {
    if (hook) hook();
}

}  // namespace

UpdateSection::WindowHooks& UpdateSection::windowHooks() {
    static WindowHooks hooks;
    return hooks;
}

UpdateSection::RenderHooks& UpdateSection::renderHooks() {
    static RenderHooks hooks;
    return hooks;
}

uint64_t UpdateSection::editCounter() { return editCount; }

UpdateSection::UpdateSection(EditService& service) {
    ++editCount;
    call(renderHooks().stopPlayback);
    scene = service.currentScene;
    SRWLOCK* modelLock = service.modelLock();
    lockModelExclusive(modelLock);
    // Set only once the lock is held: finish() takes a non-null pointer as the duty to release it.
    lock = modelLock;
}

// Born closed with a null lock, so finish() returns at once and the destructor neither rolls back
// nor releases; the edit counter stays as it is.
UpdateSection::UpdateSection(EditService& service, Recovery) : scene(service.currentScene), closed_(true) {}

UpdateSection::~UpdateSection() {
    // Compares with the count at opening: a section opened during unwinding starts at 1 and, left
    // normally, still sees 1, so it commits; a new exception makes it 2 and rolls back.
    if (!closed_ && lock && undoBegun && std::uncaught_exceptions() > unwinding_) {
        undoBegun = 0;  // nothing of the failed edit is committed
        if (auto* undo = System::Singleton<Undo::UndoService>::instance()) undo->rollback(*this);
    }
    if (std::exception_ptr error = finish()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            System::Log::error("Edit::UpdateSection::~UpdateSection", "%s", e.what());
        } catch (...) {
        }
    }
}

void UpdateSection::close() {
    if (std::exception_ptr error = finish()) std::rethrow_exception(error);
}

std::exception_ptr UpdateSection::finish() noexcept {
    if (closed_) return nullptr;
    // Set before any work, so the destructor does nothing more after close(), even when close()
    // rethrows.
    closed_ = true;
    std::exception_ptr error;
    if (lock) {
        if (objectLists && scene) {
            guarded("refreshObjectList", [&] { scene->refreshObjectList(); });
            // Dropping the focus sets its flag here, so raiseHandlers() reports the null focus.
            if (scene->focus && scene->focus->layer == -1) {
                scene->focus.reset();
                focusChanged = 1;
            }
        }
        if (undoBegun) {
            try {
                if (auto* undo = System::Singleton<Undo::UndoService>::instance()) undo->commit();
            } catch (...) {
                // Kept for the caller, so the lock is still released and the refreshes still run.
                error = std::current_exception();
            }
        }
        // Must precede the hooks and handlers: slim locks are not recursive, so one that opened a
        // section on this thread would wait forever.
        ReleaseSRWLockExclusive(lock);
        lock = nullptr;
    }
    refreshWindows();
    raiseHandlers();
    scene.reset();
    target.reset();
    if (auto* events = eventService()) events->removeHandlers(eventOwner());
    return error;
}

void UpdateSection::refreshWindows() noexcept {
    const WindowHooks& hooks = windowHooks();
    if (panelSection) guarded("panel section", [&] { call(hooks.panelResetSection); });
    // A rebuild takes the place of a value reload when both are flagged.
    if (panelRebuild) guarded("panel rebuild", [&] { call(hooks.panelRebuild); });
    else if (panelValues) guarded("panel values", [&] { call(hooks.panelReloadValues); });
    if (timeControlWindow && hooks.timeControlWindow)
        guarded("time-control window", [&] { hooks.timeControlWindow(target); });
    if (colorWindow) guarded("colour window", [&] { call(hooks.colorWindow); });
    if (textWindow) guarded("text window", [&] { call(hooks.textWindow); });
}

void UpdateSection::raiseHandlers() noexcept {
    Event::EventService* events = eventService();
    if (!events) return;
    if (objectChanged) guarded("object changed", [&] { events->objectChanged.notify(target); });
    if (layerChanged) guarded("layer changed", [&] { events->layerChanged.notify(); });
    if (sceneChanged) guarded("scene changed", [&] { events->sceneChanged.notify(sceneId); });
    if (focusChanged) guarded("focus changed", [&] { events->focusObjectChanged.notify(scene ? scene->focus : nullptr); });
    if (cursorFrameChanged)
        guarded("cursor frame changed", [&] { events->cursorFrameChanged.notify(scene ? scene->cursorFrame : 0); });
    if (cursorLayerChanged)
        guarded("cursor layer changed", [&] { events->cursorLayerChanged.notify(scene ? scene->cursorLayer : 0); });
}

namespace {
// Counted per thread, so a read section must be closed on the thread that opened it.
thread_local int readSectionsHeld = 0;
std::atomic<int> writersWaiting{0};
}  // namespace

void lockModelExclusive(SRWLOCK* lock) {
    if (TryAcquireSRWLockExclusive(lock)) return;
    ++writersWaiting;
    // The first four failed retries only yield; later ones sleep 1 ms each.
    for (int tries = 0; !TryAcquireSRWLockExclusive(lock); ++tries) Sleep(tries < 4 ? 0 : 1);
    --writersWaiting;
}

ReadSection::ReadSection(EditService& service) : scene(service.currentScene) {
    SRWLOCK* modelLock = service.modelLock();
    // A new reader lets a waiting edit in first, for a bounded time: it may be the audio render
    // that a frame holding the lock waits for, and that frame keeps the edit out until it ends.
    if (readSectionsHeld == 0)
        for (int i = 0; i < 50 && writersWaiting.load() > 0; ++i) Sleep(1);
    // Reached after at most 50 pauses, even if an edit still waits. A nested section skips the
    // pauses, since the edit is waiting for this thread's outer hold.
    AcquireSRWLockShared(modelLock);
    lock = modelLock;
    ++readSectionsHeld;
}

bool ReadSection::heldByThisThread() { return readSectionsHeld > 0; }

void ReadSection::close() {
    if (lock) {
        ReleaseSRWLockShared(lock);
        lock = nullptr;
        --readSectionsHeld;
    }
    scene.reset();
}

}  // namespace Edit
