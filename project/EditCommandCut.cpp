// Cutting objects or the frame range of the scene into the object clipboard, with ripple, and
// trimming objects to the frame range.
#include <algorithm>
#include <tuple>

#include "core/EventService.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "project/EditCommand.h"
#include "project/EditCommandFrame.h"
#include "project/EditService.h"
#include "project/Group.h"
#include "project/Object.h"
#include "project/ObjectList.h"
#include "project/Scene.h"
#include "project/UndoService.h"

namespace Edit::EditCommand {
namespace {

constexpr uint32_t kCutFlags = kPanelSection | kObjectLists | kObjectChanged | kTimeControl;

ObjectList& clipboard() { return editService().copiedObjectList; }

void toClipboard(const ObjectPtr& piece) {
    EditService& edit = editService();
    edit.copiedObjectList.push(piece);
    // copiedObjects mirrors the objects of the list, so it has to be renewed after each push.
    edit.copiedObjects = edit.copiedObjectList.objects;
}

void emptyClipboard() {
    EditService& edit = editService();
    edit.copiedObjectList = ObjectList();
    edit.copiedObjects.clear();
}

// The piece that stays takes the place of the object: created for undo, in the object's group,
// the focus when the object was.
void keepPiece(UpdateSection& section, const ObjectPtr& object, const ObjectPtr& piece) {
    auto& undo = undoService();
    undo.pushObjectCreate(piece);
    if (object->group) {
        undo.pushObjectGroup(piece);
        Group::setGroup(*piece, object->group);
    }
    // After a cut in the middle the left piece takes the focus first, so the later call for the
    // right piece finds another focus and leaves it there.
    if (section.scene->focus == object) setFocus(section, piece);
}

void dropPiece(UpdateSection& section, const ObjectPtr& piece) {
    // Pushed while the piece still has its layer, which removeFromScene sets to -1.
    toClipboard(piece);
    removeFromScene(*section.scene, *piece);
}

void deleteSource(UpdateSection& section, const ObjectPtr& object) {
    undoService().pushObjectDelete(object);
    removeFromScene(*section.scene, *object);
}

// Splits at from, then the remainder at to: left, middle and right; nothing made on failure.
bool splitTwice(UpdateSection& section, const ObjectPtr& object, int32_t from, int32_t to, ObjectPtr& left,
                ObjectPtr& middle, ObjectPtr& right) {
    // to is the first frame of the right piece: 0..99 split at 30 and 60 gives 0..29, 30..59 and
    // 60..99. rest is a passing object that is removed again in both outcomes and gets no undo
    // item.
    ObjectPtr rest;
    if (!splitInto(section, object, from, left, rest)) return false;
    if (!splitInto(section, rest, to, middle, right)) {
        section.scene->removeObjectNow(left);
        section.scene->removeObjectNow(rest);
        return false;
    }
    section.scene->removeObjectNow(rest);
    return true;
}

// Clears the frame range; true when the timeline must be told once the section closed.
bool clearFrameRange(Scene& scene) {
    if (scene.frameRangeStart == -1 && scene.frameRangeEnd == -1) return false;
    scene.frameRangeStart = scene.frameRangeEnd = -1;
    return true;
}

void notifyRangeCleared(bool cleared) {
    if (!cleared) return;
    if (auto* events = System::Singleton<Event::EventService>::instance()) events->selectionRangeChanged.notify(-1, -1);
}

// Splits at frame; the part on the kept side stays, the other goes to the clipboard.
bool cutAt(UpdateSection& section, const ObjectPtr& object, int32_t frame, bool keepLeft) {
    ObjectPtr left, right;
    // The split comes before the other steps, so a frame that cannot be split adds no undo item
    // and leaves the clipboard as it was.
    if (!splitInto(section, object, frame, left, right)) return false;
    keepPiece(section, object, keepLeft ? left : right);
    deleteSource(section, object);
    dropPiece(section, keepLeft ? right : left);
    return true;
}

// True when a split at frame leaves at least one frame on both sides: for an object at 10..20 that
// is 11 to 20.
bool reaches(const Object& o, int32_t frame) { return o.start < frame && frame <= o.end; }

}  // namespace

bool cutObjectFrom(UpdateSection& section, const ObjectPtr& object, int32_t frame) {
    return cutAt(section, object, frame, true);
}

bool cutObjectBefore(UpdateSection& section, const ObjectPtr& object, int32_t frame) {
    return cutAt(section, object, frame, false);
}

bool cutObjectInside(UpdateSection& section, const ObjectPtr& object, int32_t from, int32_t to) {
    ObjectPtr left, middle, right;
    if (!splitTwice(section, object, from, to, left, middle, right)) return false;
    keepPiece(section, object, left);
    keepPiece(section, object, right);
    deleteSource(section, object);
    dropPiece(section, middle);
    return true;
}

// Opposite of cutObjectInside: the middle stays and two pieces reach the clipboard, left before
// right.
bool clipObjectInside(UpdateSection& section, const ObjectPtr& object, int32_t from, int32_t to) {
    ObjectPtr left, middle, right;
    if (!splitTwice(section, object, from, to, left, middle, right)) return false;
    keepPiece(section, object, middle);
    deleteSource(section, object);
    dropPiece(section, left);
    dropPiece(section, right);
    return true;
}

void cutSelectRange(bool ripple) {
    Scene& scene = currentScene();
    if (scene.frameRangeStart < 0 || scene.frameRangeEnd < 0) return;
    for (int32_t layer = 0; layer <= scene.lastLayer; ++layer) {
        const LayerObjectList& list = scene.getLayerObjectList(layer);
        if (list.layer->lock) continue;
        for (const auto& object : list.objects) {
            // Relies on the list being ordered by start, so nothing further on can touch the
            // range. Objects touching it join the existing selection; the selected test below
            // keeps one from being added twice.
            if (object->start > scene.frameRangeEnd) break;
            if (object->end < scene.frameRangeStart || object->selected) continue;
            scene.selectObject(object);
        }
    }
    // With both range ends set this goes on to cutObjectRange, whose targets are the objects found
    // here and those selected before.
    cutObject(ripple);
}

void cutObject(bool ripple) {
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.empty()) return;
    const Scene& scene = currentScene();
    if (scene.frameRangeStart >= 0 && scene.frameRangeEnd >= 0) {
        System::Log::info("Edit::EditCommand::cutObject", "cut range object num=%d", int(targets.size()));
        cutObjectRange(ripple);
        return;
    }
    System::Log::info("Edit::EditCommand::cutObject", "cut object num=%d", int(targets.size()));
    // Has to run before the deletion, which sets the layers to -1; the ripple below then closes
    // the frames held by the copied list.
    copyObject();
    CommandSection section(kCutFlags);
    for (const auto& object : targets) deleteSource(section, object);
    if (ripple) closeObjectListGaps(section, clipboard().objects);
    clearSelection(*section.scene);
    section.close();
}

void cutObjectRange(bool ripple) {
    std::vector<ObjectPtr> targets = targetObjects();
    Scene& scene = currentScene();
    if (scene.frameRangeStart < 0 || scene.frameRangeEnd < 0 || targets.empty()) return;
    emptyClipboard();
    CommandSection section(kCutFlags);
    // f is the frame after the range. For a range of 30..59, e is 30 and f is 60: an object at
    // 10..80 loses its middle, 10..40 keeps 10..29, 50..80 keeps 60..80, 35..50 goes whole and
    // 70..80 is left alone.
    const int32_t e = scene.frameRangeStart, f = checkedFrame(int64_t(scene.frameRangeEnd) + 1, "cutObjectRange");
    for (const auto& o : targets) {
        if (reaches(*o, e)) {
            if (reaches(*o, f)) cutObjectInside(section, o, e, f);
            else cutObjectFrom(section, o, e);
        } else if (reaches(*o, f)) {
            cutObjectBefore(section, o, f);
        } else if (o->start >= e && o->end < f) {
            toClipboard(o);
            deleteSource(section, o);
        }
    }
    clearSelection(scene);
    bool rangeCleared = false;
    if (ripple) {
        closeObjectListGaps(section, clipboard().objects);
        if (scene.cursorFrame > e) {
            // A cursor inside the removed frames lands on e, and one after them moves back by the
            // range length: with e 30 and f 60, 45 gives 30 and 100 gives 70.
            const int32_t cursor = scene.cursorFrame <= f ? e : scene.cursorFrame - (f - e);
            scene.cursorFrame = std::clamp(cursor, 0, std::max(scene.lastFrame, 0));
            section.set(kCursorFrame);
        }
        // The frames of the range have been closed up after a ripple; without one the range stays
        // set.
        rangeCleared = clearFrameRange(scene);
    }
    section.close();
    notifyRangeCleared(rangeCleared);
}

void trimObject() {
    std::vector<ObjectPtr> targets = targetObjects();
    Scene& scene = currentScene();
    if (scene.frameRangeStart < 0 || scene.frameRangeEnd < 0 || targets.empty()) return;
    System::Log::info("Edit::EditCommand::trimObject", "clip object num=%d", int(targets.size()));
    emptyClipboard();
    CommandSection section(kCutFlags);
    const int32_t e = scene.frameRangeStart, l = checkedFrame(int64_t(scene.frameRangeEnd) + 1, "trimObject");
    // Old layer and frames of the objects that lose their front; the kept part slides back to the
    // old start. They are read before the cut, which sets the layer to -1.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> slides;
    for (const auto& o : targets) {
        const auto where = std::tuple{o->layer, o->start, o->end};
        // An object wholly inside the range, or apart from it, fits none of the three cases and
        // stays untouched.
        if (reaches(*o, e) && reaches(*o, l)) {
            if (clipObjectInside(section, o, e, l)) slides.push_back(where);
        } else if (reaches(*o, e)) {
            if (cutObjectBefore(section, o, e)) slides.push_back(where);
        } else if (reaches(*o, l)) {
            // Losing the tail alone leaves the start in place, so no slide is noted.
            cutObjectFrom(section, o, l);
        }
    }
    clearSelection(scene);
    scene.refreshObjectList();
    for (const auto& [layer, s0, e0] : slides) {
        // Needs the refresh above, so that the search meets the kept piece and not the source or
        // the parts cut off. With range 30..59, an object at 10..80 keeps 30..59, which moves by
        // -20 to 10..39.
        ObjectPtr kept = scene.getLayerObjectList(layer).findNearestObject(s0, e0);
        if (!kept) continue;
        section.undo.pushObjectUpdate(kept);
        shiftObject(scene, *kept, s0 - kept->start);
    }
    const bool rangeCleared = clearFrameRange(scene);
    section.close();
    notifyRangeCleared(rangeCleared);
}

}  // namespace Edit::EditCommand
