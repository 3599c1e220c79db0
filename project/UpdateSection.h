#pragma once
// The scope of one model change on the user-interface thread: stops playback, holds the model
// lock exclusively and collects refresh flags. Closing rebuilds the object lists, commits the
// undo step, releases the lock, and only then refreshes the setting windows and raises the
// change handlers the flags chose.
#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "core/EventService.h"

namespace Edit {

class EditService;
class Object;
class Scene;

class UpdateSection : public Event::EventInstance {
public:
    // The setting windows' parts of the close, registered by the windows while they exist.
    struct WindowHooks {
        std::function<void()> panelResetSection;   // forget the section count
        std::function<void()> panelRebuild;        // drop every effect panel
        std::function<void()> panelReloadValues;   // reload flags and values shown
        std::function<void(const std::shared_ptr<Object>& target)> timeControlWindow;
        std::function<void()> colorWindow;
        std::function<void()> textWindow;
        // Whether the object's chain holds the text input with the text item the text setting
        // window edits.
        std::function<bool(const std::shared_ptr<Object>& object)> holdsText;
        // Shows the text setting window for the object, drops the key messages still waiting
        // and puts its text box into editing.
        std::function<void(const std::shared_ptr<Object>& object)> editText;
        // Makes the object setting window show the section that holds the frame (a click on a
        // section anchor); the edit cursor stays.
        std::function<void(int32_t frame)> selectSection;
    };
    static WindowHooks& windowHooks();
    // What the model asks of the render side, which registers these when its services are
    // made: playback stops when an edit begins, frames rendered from scenes are dropped when
    // the displayed scene changes.
    struct RenderHooks {
        std::function<void()> stopPlayback;
        std::function<void()> dropSceneFrames;
        // Empties every media cache, closes the open media files and moves the media generation.
        std::function<void()> clearMediaCaches;
        // Sets a preview option of the video render worker ("GridXY", "CameraGrid",
        // "CameraFreeView", "VisibleClippingObject"); kept with its settings group.
        std::function<void(const char* key, bool enable)> setPreviewOption;
    };
    static RenderHooks& renderHooks();
    // Incremented by every opening; never reset.
    static uint64_t editCounter();

    explicit UpdateSection(EditService& service);
    // A section over the model of a thread that stopped or faulted inside its own section: it
    // takes no lock (that thread holds it), stops nothing, and refreshes and raises nothing.
    struct Recovery {};
    UpdateSection(EditService& service, Recovery);
    // Left by an exception before its close, the section first puts back what its undo items
    // recorded, so a failed edit leaves the model as it was.
    ~UpdateSection();
    UpdateSection(const UpdateSection&) = delete;
    UpdateSection& operator=(const UpdateSection&) = delete;

    // Closes once; an undo commit failure is passed on after everything else was done.
    void close();

    std::shared_ptr<Scene> scene;
    uint8_t objectLists = 0;
    uint8_t panelRebuild = 0;
    uint8_t panelSection = 0;
    uint8_t panelValues = 0;
    uint8_t timeControlWindow = 0;
    uint8_t colorWindow = 0;
    uint8_t textWindow = 0;
    uint8_t objectChanged = 0;
    uint8_t layerChanged = 0;
    uint8_t sceneChanged = 0;
    uint8_t focusChanged = 0;
    uint8_t cursorFrameChanged = 0;
    uint8_t cursorLayerChanged = 0;
    std::shared_ptr<Object> target;
    int32_t sceneId = 0;
    uint8_t undoBegun = 0;
    SRWLOCK* lock = nullptr;

private:
    std::exception_ptr finish() noexcept;
    void refreshWindows() noexcept;
    void raiseHandlers() noexcept;

    bool closed_ = false;
    int unwinding_ = std::uncaught_exceptions();  // exceptions in flight at the opening
};

// Takes the model lock exclusively. A writer queued on a slim lock holds back every new reader,
// and a frame that holds the lock shared may wait for an audio render that must take it shared
// too: so the writer never queues, it retries until no reader holds the lock, and new readers
// stand back a moment while it waits.
void lockModelExclusive(SRWLOCK* lock);

// The shared hold of the model lock by a render or a plug-in read callback, kept to its end: a
// render that waits for another render keeps it too, so no edit comes between two layers of a
// frame's walk.
class ReadSection {
public:
    explicit ReadSection(EditService& service);
    ~ReadSection() { close(); }
    ReadSection(const ReadSection&) = delete;
    ReadSection& operator=(const ReadSection&) = delete;

    void close();
    // Whether the calling thread holds a read section now (it must not wait for an edit).
    static bool heldByThisThread();

    std::shared_ptr<Scene> scene;
    SRWLOCK* lock = nullptr;
};

}  // namespace Edit
