/*
 * Holds detached copies of objects, tests where they fit into a scene and creates them there, or
 * builds such a list from an alias file. getRange condenses the objects into one frame span per
 * layer, and the placement tests read only those spans, so it has to run before them. A failed
 * test moves the offset it was given, which lets a caller repeat the call until it succeeds.
 * Pasting clears the spans, so another placement test needs getRange again.
 */
#include "project/ObjectList.h"

#include <algorithm>
#include <string>

#include "core/Exception.h"
#include "core/IniFile.h"
#include "core/Singleton.h"
#include "project/EditService.h"
#include "project/Group.h"
#include "project/LayerObjectManager.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"

namespace Edit {
namespace {

const LayerObjectManager& displayedScene() {
    auto* edit = System::Singleton<EditService>::instance();
    if (!edit || !edit->currentScene) throw System::makeException("Edit::ObjectList::canPlace", "no current scene.");
    return *edit->currentScene;
}

}  // namespace

// The copy holds the group pointer but is not entered among the members, so the group's own object
// set stays as it was while the list can still tell which copies belong together.
void ObjectList::push(const std::shared_ptr<Object>& object) {
    auto copy = std::make_shared<Object>();
    object->copyTo(*copy);
    copy->group = object->group;  // tells which copies belonged together; not a member
    objects.push_back(std::move(copy));
}

void ObjectList::getRange() {
    if (objects.empty()) {
        minLayer = maxLayer = minFrame = maxFrame = 0;
        return;
    }
    minLayer = maxLayer = objects[0]->layer;
    minFrame = objects[0]->start;
    maxFrame = objects[0]->end;
    for (const auto& object : objects) {
        // The first object of a layer opens its span and later ones widen it: objects 10..20 and
        // 40..50 on one layer become the single span 10..50, so the gap between them counts as
        // occupied.
        auto [it, added] = layerRanges.try_emplace(object->layer, Span{object->start, object->end});
        if (added) {
            minLayer = std::min(minLayer, object->layer);
            maxLayer = std::max(maxLayer, object->layer);
        } else {
            it->second.start = std::min(it->second.start, object->start);
            it->second.end = std::max(it->second.end, object->end);
        }
        minFrame = std::min(minFrame, object->start);
        maxFrame = std::max(maxFrame, object->end);
    }
}

// Stops at the first layer that collides, so after false the new frameOffset is untested on the
// other layers and the call must be repeated. Without spans nothing can collide and the result is
// true.
bool ObjectList::canPlace(const LayerObjectManager& scene, int32_t layerOffset, int32_t& frameOffset) const {
    for (const auto& [layer, span] : layerRanges) {
        const LayerObjectList& record = scene.getLayerObjectList(layer + layerOffset);
        const size_t i = record.upperBound(span.end + frameOffset);
        if (i == 0) continue;
        const Object& before = *record.objects[i - 1];
        if (before.end >= span.start + frameOffset) {
            // Sets the offset so that the span begins one frame after the blocking object: for a
            // span starting at 10 and an object ending at 15, offset 0 becomes 6 and the span
            // starts at 16.
            frameOffset += before.end - span.start - frameOffset + 1;
            return false;
        }
    }
    return true;
}

bool ObjectList::canPlace(int32_t layerOffset, int32_t& frameOffset) const {
    return canPlace(displayedScene(), layerOffset, frameOffset);
}

// Each call starts with a fresh frame offset of 0, and the shift canPlace works out is discarded:
// here a collision is answered by trying the next layer, not a later frame.
bool ObjectList::canPlaceAtLayer(const LayerObjectManager& scene, int32_t& layerOffset) const {
    int32_t frameOffset = 0;
    if (canPlace(scene, layerOffset, frameOffset)) return true;
    ++layerOffset;
    return false;
}

bool ObjectList::canPlaceAtLayer(int32_t& layerOffset) const { return canPlaceAtLayer(displayedScene(), layerOffset); }

std::shared_ptr<Object> ObjectList::pasteToScene(UpdateSection& section, int32_t layerOffset, int32_t frameOffset,
                                                 bool focusFirst) {
    auto* undo = System::Singleton<Undo::UndoService>::instance();
    if (undo) undo->begin(section);
    Scene& scene = *section.scene;
    // Maps each source group to one new group, so copies that belonged together are grouped again
    // among themselves and not with the originals.
    std::unordered_map<const Group*, std::shared_ptr<Group>> groups;
    std::shared_ptr<Object> first;
    for (const auto& p : objects) {
        const int32_t layer = p->layer + layerOffset;
        std::shared_ptr<Object> object = scene.createEmptyObject(layer, p->start + frameOffset, p->end + frameOffset);
        p->copyTo(*object);
        // copyTo has just overwritten the layer and frames with those of the source, so the moved
        // position must be set again; it comes before the undo entry, which thus sees the final
        // place.
        object->layer = layer;
        object->start = p->start + frameOffset;
        object->end = p->end + frameOffset;
        if (undo) undo->pushObjectCreate(object);
        if (p->group) {
            // Recorded before setGroup, while the object is not yet in the new group.
            if (undo) undo->pushObjectGroup(object);
            auto& group = groups[p->group.get()];
            if (!group) group = std::make_shared<Group>();
            Group::setGroup(*object, group);
        }
        if (!first) {
            first = object;
            if (focusFirst && scene.focus != object) {
                scene.focus = object;
                section.focusChanged = 1;
            }
        }
    }
    layerRanges.clear();
    return first;
}

// Marks what a paste changes, then closes the update section once the objects exist. Gives null
// without an edit service, and also when the list is empty.
std::shared_ptr<Object> ObjectList::paste(int32_t layerOffset, int32_t frameOffset, bool focusFirst) {
    auto* edit = System::Singleton<EditService>::instance();
    if (!edit) return nullptr;
    UpdateSection section(*edit);
    section.objectLists = 1;
    section.objectChanged = 1;
    section.layerChanged = 1;
    auto first = pasteToScene(section, layerOffset, frameOffset, focusFirst);
    section.close();
    return first;
}

// Reads sections "0", "1" and so on up to the first missing number; a file without section "0"
// gives an empty list, not null. A bad layer or frame list throws, and the list built so far is
// discarded.
std::unique_ptr<ObjectList> ObjectList::loadFromIni(System::IniFile& file) {
    constexpr const char* place = "Edit::LayerObjectManager::pushObjectAliasFileToObjectList";
    auto list = std::make_unique<ObjectList>();
    GroupNumbering groups;
    for (int n = 0;; ++n) {
        const std::string name = std::to_string(n);
        System::IniFile::SectionRef in = file.getSection(name);
        if (!in.exists()) break;
        const int32_t layer = in.getValue("layer").toInt();
        if (layer < 0 || layer > LayerObjectManager::kMaxLayer) throw System::makeException(place, "invalid layer number.");
        std::vector<int32_t> frames = parseFrameList(in.findValue("frame").text);
        if (frames.size() < 2) throw System::makeException(place, "not enough frame number list.");
        if (frames.back() < frames.front()) throw System::makeException(place, "invalid frame number list.");
        // Only the inner points are sorted; the first and last entries remain start and end.
        // "0,60,30,99" is thus read as points 30 and 60 in 0..99, and addSectionFrames then
        // rejects repeated points or points outside the object.
        std::sort(frames.begin() + 1, frames.end() - 1);
        auto object = std::make_shared<Object>();
        object->layer = layer;
        object->start = frames.front();
        object->end = frames.back();
        object->loadIniFile(in);
        object->addSectionFrames(frames, 1, frames.size() - 1, 0);
        // Number 0 or no entry means ungrouped; objects with the same number share one group.
        if (int32_t number = in.findValue("group").toIntOr(0)) {
            auto& group = groups[number];
            if (!group) group = std::make_shared<Group>();
            Group::setGroup(*object, group);
        }
        // Must follow addSectionFrames, as the effect items are fitted to the section count.
        object->loadEffectIniFile(file, name);
        // push stores a copy, and the object read here leaves its group when it is destroyed at
        // the end of the pass.
        list->push(object);
    }
    return list;
}

}  // namespace Edit
