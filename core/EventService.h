#pragma once
// The program's notification hub and its road back to the user-interface thread: twenty lists
// of change handlers registered per owner, and the event commands other threads post to the
// main window as WM_USER (first parameter the command type, second its value).
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/WorkerThread.h"

namespace Edit {
class Object;
}
namespace System {
struct OwnedClipboardImage;
}

namespace Event {

// One list of change handlers. Handlers run on the user-interface thread in the order they
// were added. An owner removed while the list is being raised is skipped at once and its
// entries are dropped when the raise ends, so a handler may destroy a registered window.
template <class... Args>
class EventHandlerList {
public:
    using Handler = std::function<void(Args...)>;

    void add(const void* owner, Handler handler) { entries_.push_back({owner, std::move(handler), false}); }

    void remove(const void* owner) {
        if (!owner) return;  // handlers without owner live as long as the service
        for (auto& e : entries_)
            if (e.owner == owner) e.removed = true;
        if (raising_ == 0) compact();
    }

    // An empty handler fails with std::bad_function_call.
    void notify(Args... args) {
        ++raising_;
        struct Done {
            EventHandlerList* list;
            ~Done() {
                if (--list->raising_ == 0) list->compact();
            }
        } done{this};
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].removed) continue;
            Handler call = entries_[i].call;  // stays alive even when the handler removes itself
            call(args...);
        }
    }

    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        const void* owner;
        Handler call;
        bool removed;
    };
    void compact() { std::erase_if(entries_, [](const Entry& e) { return e.removed; }); }

    std::vector<Entry> entries_;
    int raising_ = 0;
};

class EventService {
public:
    // Event command types. Values: a frame number for 0 to 3; a heap std::exception_ptr for 7
    // and 8 and a heap std::wstring for 9, both freed by the user-interface side; a
    // System::ClipboardImage* for 11, sent and waited for; 0 for the others unless a hook says.
    enum Command : int {
        kCommandEditVideo = 0,
        kCommandEditAudio = 1,
        kCommandSceneVideo = 2,
        kCommandSceneAudio = 3,
        kCommandWaveform = 4,
        kCommandPluginEdit = 5,
        kCommandPluginEditParam = 6,
        kCommandRethrow = 7,
        kCommandShowException = 8,
        kCommandShowError = 9,
        kCommandUpdateLayout = 10,
        kCommandCopyImage = 11,
        kCommandOutputEnd = 12,
        kCommandRestart = 13,
        kCommandHistogram = 14,
        kCommandCount = 15,
    };
    static constexpr int kHandlerListCount = 20;

    EventService();
    ~EventService();
    EventService(const EventService&) = delete;
    EventService& operator=(const EventService&) = delete;

    // Removes every handler of the owner from all twenty lists, keeping the others in order.
    void removeHandlers(const void* owner);

    // The user-interface side of an event command; called by the main window for every WM_USER.
    void processEventCommandMessage(WPARAM type, LPARAM value);

    // Queues a computation on "EventTaskWorker" whose completion posts the command (type, 0).
    void addEventTask(int type, std::function<void()> task);
    Worker::WorkerThread& eventTaskWorker() { return worker_; }

    // The user-interface side of commands served by services built later (plug-in edit calls 5
    // and 6, layout 10, end of export 12, restart 13, histogram 14); they register it here and
    // reset it to empty when they go. A set hook replaces the built-in side of its command.
    // Set when event command 13 ended the loop without an edit service to take it: the entry
    // point starts the program again.
    static inline bool restartRequested = false;
    void setCommandHook(int type, std::function<void(LPARAM)> hook);

    // The window that receives the event commands (the main window while it exists).
    static void setCommandWindow(HWND window);
    static HWND commandWindow();
    // Post (no wait) or send (wait until the user-interface thread ran it) a command. Post is
    // false when there is no window, so the caller still owns a heap value.
    static bool postCommand(int type, LPARAM value);
    static LRESULT sendCommand(int type, LPARAM value);
    // The same for the pointer values of commands 7, 8, 9 and 11: the pointer is kept in a table
    // until the user-interface side takes it, which follows (and frees) only pointers found
    // there, so a stray message cannot make it free or read a random address.
    static bool postCommandPointer(int type, void* value);
    static LRESULT sendCommandPointer(int type, void* value);
    // Posts command 11 with an image the message owns, so a render thread never waits for the
    // user-interface thread (which may be waiting for the model lock the render holds).
    static bool postClipboardImage(std::unique_ptr<System::OwnedClipboardImage> image);

private:
    Worker::WorkerThread worker_{"EventTaskWorker"};
    std::vector<std::function<void(LPARAM)>> hooks_;

public:
    // The handler lists by number.
    EventHandlerList<int> cursorFrameChanged;                                // 0 cursor frame
    EventHandlerList<int, int> displayRangeChanged;                          // 1 first frame, frame count
    EventHandlerList<int, int> selectionRangeChanged;                        // 2 first, last (-1, -1: none)
    EventHandlerList<std::shared_ptr<Edit::Object>> focusObjectChanged;      // 3 focus object or empty
    EventHandlerList<int> cursorLayerChanged;                                // 4 layer
    EventHandlerList<int> sectionChanged;                                    // 5 section number
    EventHandlerList<int> sceneChanged;                                      // 6 scene id
    EventHandlerList<bool> modifiedChanged;                                  // 7 modified state
    EventHandlerList<int, int> frameUpdated;                                 // 8 render task type, frame
    EventHandlerList<int, int> audioLevelUpdated;                            // 9 render task type, frame
    EventHandlerList<> waveformUpdated;                                      // 10
    EventHandlerList<std::shared_ptr<Edit::Object>> objectChanged;           // 11 object, empty for several
    EventHandlerList<> layerChanged;                                         // 12
    EventHandlerList<> selectionChanged;                                     // 13
    EventHandlerList<> bookmarkChanged;                                      // 14
    EventHandlerList<int, bool> playStateChanged;                            // 15 render task type, playing
    EventHandlerList<> applicationBegin;                                     // 16
    EventHandlerList<> applicationEnd;                                       // 17
    EventHandlerList<> projectLoaded;                                        // 18
    EventHandlerList<> projectSaving;                                        // 19

private:
    template <class F>
    void forEachList(F&& f);
};

// Mix-in of components and controls that register handlers: its destruction removes them.
class EventInstance {
protected:
    EventInstance();
    ~EventInstance();
    EventInstance(const EventInstance&) = delete;
    EventInstance& operator=(const EventInstance&) = delete;

    // The owner value under which this instance registers its handlers.
    const void* eventOwner() const { return &eventService_; }
    EventService* eventService() const { return eventService_; }

private:
    EventService* eventService_;
};

}  // namespace Event
