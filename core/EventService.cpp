/*
 * Carries commands to the command window as WM_USER messages and turns them into event
 * notifications, dialogs, clipboard copies or a quit. The type travels in the WPARAM and a number
 * or pointer in the LPARAM; processEventCommandMessage receives both and lets a registered hook go
 * first. Pointers sent through the pointer functions are entered in pending_ before they leave,
 * and the built-in pointer commands accept only a value found there. EventInstance takes its
 * owner's handlers off the event lists when it is destroyed.
 */
#include "core/EventService.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "core/Clipboard.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Dialog.h"

namespace Event {
namespace {

HWND commandWindow_ = nullptr;

// Pointer values posted or sent and not yet taken by the user-interface side.
std::mutex pendingMutex_;
// A multiset, since the same address can be under way more than once.
std::unordered_multiset<LPARAM> pending_;

void addPending(LPARAM value) {
    std::lock_guard lock(pendingMutex_);
    pending_.insert(value);
}

// True (and forgotten) when this program posted the value.
bool takePending(LPARAM value) {
    std::lock_guard lock(pendingMutex_);
    auto found = pending_.find(value);
    if (found == pending_.end()) return false;
    // Erases one entry by iterator; erasing by value would forget every message with this address.
    pending_.erase(found);
    return true;
}

// Posted images of command 11 that the user-interface side frees after use.
std::unordered_set<LPARAM> owned_;

bool takeOwned(LPARAM value) {
    // pendingMutex_ guards owned_ as well as pending_.
    std::lock_guard lock(pendingMutex_);
    return owned_.erase(value) != 0;
}

// A built-in command that carries a pointer has to be listed here for its value to be checked
// against pending_.
bool carriesPointer(WPARAM type) {
    return type == EventService::kCommandRethrow || type == EventService::kCommandShowException ||
           type == EventService::kCommandShowError || type == EventService::kCommandCopyImage;
}

}  // namespace

EventService::EventService() : hooks_(kCommandCount) { worker_.setMax(16); }

EventService::~EventService() { worker_.stop(); }

// removeHandlers reaches the event lists only through this function, so a new list has to be added
// here too.
template <class F>
void EventService::forEachList(F&& f) {
    f(cursorFrameChanged), f(displayRangeChanged), f(selectionRangeChanged), f(focusObjectChanged);
    f(cursorLayerChanged), f(sectionChanged), f(sceneChanged), f(modifiedChanged), f(frameUpdated);
    f(audioLevelUpdated), f(waveformUpdated), f(objectChanged), f(layerChanged), f(selectionChanged);
    f(bookmarkChanged), f(playStateChanged), f(applicationBegin), f(applicationEnd), f(projectLoaded);
    f(projectSaving);
}

void EventService::removeHandlers(const void* owner) {
    forEachList([owner](auto& list) { list.remove(owner); });
}

void EventService::addEventTask(int type, std::function<void()> task) {
    // The command is posted after the task has returned, so its receiver finds the work done; a
    // task that throws posts nothing.
    worker_.addTaskCopy(type, [type, task = std::move(task)] {
        task();
        postCommand(type, 0);
    });
}

void EventService::setCommandHook(int type, std::function<void(LPARAM)> hook) {
    // A type outside the table throws std::out_of_range. An empty function brings back the
    // built-in handling.
    hooks_.at(size_t(type)) = std::move(hook);
}

void EventService::setCommandWindow(HWND window) { commandWindow_ = window; }

HWND EventService::commandWindow() { return commandWindow_; }

bool EventService::postCommand(int type, LPARAM value) {
    return commandWindow_ && PostMessageW(commandWindow_, WM_USER, WPARAM(type), value);
}

LRESULT EventService::sendCommand(int type, LPARAM value) {
    return commandWindow_ ? SendMessageW(commandWindow_, WM_USER, WPARAM(type), value) : 0;
}

bool EventService::postCommandPointer(int type, void* value) {
    // Entered before the post, because the receiving thread may handle the message before
    // PostMessageW returns.
    addPending(LPARAM(value));
    if (postCommand(type, LPARAM(value))) return true;
    takePending(LPARAM(value));
    return false;
}

bool EventService::postClipboardImage(std::unique_ptr<System::OwnedClipboardImage> image) {
    const LPARAM value = LPARAM(image.get());
    {
        // The inner scope ends the lock before postCommandPointer, which locks the same
        // non-recursive mutex again.
        std::lock_guard lock(pendingMutex_);
        owned_.insert(value);
    }
    if (postCommandPointer(kCommandCopyImage, image.get())) {
        image.release();
        return true;
    }
    // Nothing will arrive, so the mark is withdrawn and the unique_ptr frees the image on return.
    takeOwned(value);
    return false;
}

LRESULT EventService::sendCommandPointer(int type, void* value) {
    addPending(LPARAM(value));
    LRESULT result = sendCommand(type, LPARAM(value));
    takePending(LPARAM(value));  // still there when nothing took it
    return result;
}

void EventService::processEventCommandMessage(WPARAM type, LPARAM value) {
    // A hook replaces the built-in handling, including the pending check. A negative type becomes
    // a huge WPARAM and fails the range test.
    if (type < WPARAM(kCommandCount) && hooks_[type]) {
        hooks_[type](value);
        return;
    }
    if (carriesPointer(type) && !takePending(value)) {
        System::Log::warn("Event::EventService::processEventCommandMessage", "unknown EventCommand value.");
        return;
    }
    switch (type) {
    // The first argument tells the source apart: 1 for the edit commands, 2 for the scene
    // commands.
    case kCommandEditVideo: frameUpdated.notify(1, int(value)); return;
    case kCommandEditAudio: audioLevelUpdated.notify(1, int(value)); return;
    case kCommandSceneVideo: frameUpdated.notify(2, int(value)); return;
    case kCommandSceneAudio: audioLevelUpdated.notify(2, int(value)); return;
    case kCommandWaveform: waveformUpdated.notify(); return;
    case kCommandRethrow: {
        // The heap copy is freed before the exception is thrown again on this thread.
        std::exception_ptr error = *std::unique_ptr<std::exception_ptr>(reinterpret_cast<std::exception_ptr*>(value));
        std::rethrow_exception(error);
    }
    case kCommandShowException: {
        std::exception_ptr error = *std::unique_ptr<std::exception_ptr>(reinterpret_cast<std::exception_ptr*>(value));
        try {
            // Thrown again only to get at the std::exception inside the pointer.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Dialog::showFailure(e);  // the program goes on: nothing is backed up
        }
        return;
    }
    case kCommandShowError: {
        std::unique_ptr<std::wstring> text(reinterpret_cast<std::wstring*>(value));
        Dialog::showErrorText(*text);
        return;
    }
    case kCommandCopyImage:
        // A posted image is marked in owned_ and freed here after the copy. An unmarked one stays
        // with its sender.
        if (takeOwned(value)) {
            std::unique_ptr<System::OwnedClipboardImage> owned(reinterpret_cast<System::OwnedClipboardImage*>(value));
            System::Clipboard::setImage(owned->image);
            return;
        }
        System::Clipboard::setImage(*reinterpret_cast<const System::ClipboardImage*>(value));
        return;
    case kCommandRestart:
        // Without an edit service to save the restart project: end the loop and start again.
        restartRequested = true;
        // Ends the message loop of the calling thread, so this has to run on the user-interface
        // thread.
        PostQuitMessage(0);
        return;
    case kCommandPluginEdit:
    case kCommandPluginEditParam:
    case kCommandUpdateLayout:
    case kCommandOutputEnd:
    case kCommandHistogram: return;  // nothing registered to serve it yet
    }
    System::Log::warn("Event::EventService::processEventCommandMessage", "unknown EventCommandType.");
}

EventInstance::EventInstance() : eventService_(System::Singleton<EventService>::instance()) {}

EventInstance::~EventInstance() {
    // The stored pointer is used only while it is still the current instance; if the service went
    // first, there is nothing to remove from.
    if (eventService_ && eventService_ == System::Singleton<EventService>::instance())
        eventService_->removeHandlers(eventOwner());
}

}  // namespace Event
