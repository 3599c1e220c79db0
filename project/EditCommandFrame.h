#pragma once
// What every edit command shares: finding the targets, opening the update section with its
// refresh flags and undo step, taking objects out of the scene, renumbering groups of new
// objects and splitting an object into two new ones.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "project/EditCommand.h"
#include "project/UpdateSection.h"

namespace Undo {
class UndoService;
}

namespace Edit {
class EditService;
class Group;
class Scene;
}  // namespace Edit

namespace Edit::EditCommand {

enum Refresh : uint32_t {
    kObjectLists = 1 << 0, kPanelRebuild = 1 << 1, kPanelSection = 1 << 2, kPanelValues = 1 << 3,
    kTimeControl = 1 << 4, kColorWindow = 1 << 5, kTextWindow = 1 << 6, kObjectChanged = 1 << 7,
    kLayerChanged = 1 << 8, kSceneChanged = 1 << 9, kFocusChanged = 1 << 10, kCursorFrame = 1 << 11,
};

EditService& editService();
Scene& currentScene();
Undo::UndoService& undoService();
// The selection when it is not empty, else a focus object on a layer, else nothing.
std::vector<ObjectPtr> targetObjects();

// An update section of the current scene with the command's flags and its undo step begun.
class CommandSection : public UpdateSection {
public:
    explicit CommandSection(uint32_t flags);
    void set(uint32_t flags);
    Undo::UndoService& undo;
};

// Marks the object's list for purging and sets its layer to -1; undo items keep it alive.
void removeFromScene(Scene& scene, Object& object);
// Empties the selection without its notice.
void clearSelection(Scene& scene);
// Moves start and end by delta and marks the list for sorting.
void shiftObject(Scene& scene, Object& object, int32_t delta);
// Makes the object the focus (and flags the change) unless it already is.
void setFocus(UpdateSection& section, const ObjectPtr& object);
// A frame computed in 64 bits; throws "frame out of range." past the 32-bit range.
int32_t checkedFrame(int64_t frame, const char* place);

// New groups for the copies of grouped objects: copies of one old group share one new group.
class GroupRemap {
public:
    std::shared_ptr<Group> newGroupFor(const Group* old);

private:
    std::unordered_map<const Group*, std::shared_ptr<Group>> groups_;
};

// Tells the object's input effect (when its chain starts with one) of a split (with the source
// object) or of the audio track it was separated for.
void sendInputEvent(UpdateSection& section, const ObjectPtr& object, int32_t type, const ObjectPtr& source,
                    int32_t track);

// Splits the object at frame into two new objects on its layer and tells their input effects
// (split event with the object as source); false (and nothing made) when the frame is not in
// start + 1 .. end.
bool splitInto(UpdateSection& section, const ObjectPtr& object, int32_t frame, ObjectPtr& left, ObjectPtr& right);

}  // namespace Edit::EditCommand
