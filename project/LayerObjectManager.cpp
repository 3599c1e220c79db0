/*
 * Keeps a scene's layers and the objects on them, and places, resizes and loads objects. Edits
 * write an object's frames or layer at once but mostly just flag the layer's record;
 * refreshObjectList then purges, sorts and rebuilds the control index, and sets lastLayer and
 * lastFrame. Until that refresh, neighbour lookups and enumObjectInRange may work on an outdated
 * order or index. The loaders work out the span first, then create the object and fill it, and
 * take it out again when filling throws. Objects taken out get layer -1.
 */
#include "project/LayerObjectManager.h"

#include <algorithm>
#include <climits>

#include "core/Exception.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemInteger.h"
#include "project/Group.h"
#include "project/Object.h"

namespace Edit {
namespace {

// Larger than kMaxLayer, so an object with this range reaches each later layer and is not reported
// as ending on one of them.
constexpr int32_t kAllFollowingLayers = 1000000;

// Scales boundaries to a new length; gives the last scaled boundary (0 without boundaries).
int32_t scaleSections(std::vector<int32_t>& sections, float ratio) {
    // Each boundary lands at least one frame after the one before it, so no section collapses when
    // the length shrinks. Boundaries 10 and 20 with ratio 0.01 both truncate to 0 and become 1 and
    // 2; the result 2 tells the caller how much room they need.
    int32_t prev = 0;
    for (int32_t& b : sections) {
        b = std::max(prev + 1, int32_t(float(b) * ratio));
        prev = b;
    }
    return prev;
}

// A range value of 0 means no limit, as does an object without effects or without a range item. An
// exception also falls back to that, so one bad object cannot stop refreshObjectList halfway.
int32_t layerRangeOf(Object& object) {
    try {
        if (object.effects.empty()) return kAllFollowingLayers;
        Effect::EffectItemLayerRange* range = object.effects[0]->getLayerRange();
        return range && range->value != 0 ? range->value : kAllFollowingLayers;
    } catch (const std::exception&) {  // logged when thrown
        return kAllFollowingLayers;
    }
}

}  // namespace

LayerObjectManager::LayerObjectManager() { layers.push_back(std::make_unique<LayerObjectList>(0)); }

// Objects are shared and may outlive the manager; -1 keeps them from naming a layer that is gone.
LayerObjectManager::~LayerObjectManager() {
    for (auto& record : layers)
        for (auto& object : record->objects) object->layer = -1;
}

const LayerObjectList& LayerObjectManager::getLayerObjectList(int32_t index) const {
    static const LayerObjectList empty(-1);
    return index >= 0 && index < layerCount() ? *layers[size_t(index)] : empty;
}

LayerObjectList& LayerObjectManager::layerAt(int32_t index) {
    // Checked before growing, so a wild index cannot make the list allocate records for it.
    if (index < 0 || index > kMaxLayer)
        throw System::makeException("Edit::LayerObjectManager::layerAt", "invalid layer number.");
    growLayerList(index);
    return *layers[size_t(index)];
}

// Records are held by pointer, so references to them stay valid while the vector grows.
void LayerObjectManager::growLayerList(int32_t index) {
    while (index >= layerCount()) layers.push_back(std::make_unique<LayerObjectList>(layerCount()));
}

void LayerObjectManager::clearAllLayers() {
    for (auto& record : layers)
        for (auto& object : record->objects) object->layer = -1;
    layers.clear();
    // Layer 0 is put back because the list holds at least one record from construction on.
    layers.push_back(std::make_unique<LayerObjectList>(0));
    refreshObjectList();
}

std::shared_ptr<Layer> LayerObjectManager::insertLayer(int32_t position, std::shared_ptr<Layer> layer) {
    // Takes the record just after the last used layer and moves it into place, which pushes the
    // layers between down by one. With lastLayer 4 and position 2, record 5 becomes 2 and 2..4
    // become 3..5. When moveLayer refuses, because the position is the same or out of range, the
    // record stays at lastLayer + 1. lastLayer is the value of the latest refresh.
    int32_t i = lastLayer + 1;
    growLayerList(i);
    if (moveLayer(i, position)) i = position;
    LayerObjectList& record = *layers[size_t(i)];
    if (!layer) return record.resetLayer();
    record.layer = std::move(layer);
    return record.layer;
}

std::shared_ptr<Layer> LayerObjectManager::deleteLayer(int32_t index) {
    LayerObjectList& removed = layerAt(index);
    for (auto& object : removed.objects) object->layer = -1;
    removed.objects.clear();
    // Cleared directly instead of flagged, so enumObjectInRange stops reporting the removed
    // objects before the next refresh.
    removed.controlIndex.clear();
    // The emptied record travels to the end and the layers after it close up: deleting 2 with
    // lastLayer 4 turns 3 and 4 into 2 and 3, and the empty one becomes 4. For the last layer
    // itself moveLayer returns false and the index is used as it is.
    int32_t at = moveLayer(index, lastLayer) ? lastLayer : index;
    return layers[size_t(at)]->resetLayer();
}

bool LayerObjectManager::moveLayer(int32_t from, int32_t to) {
    if (from == to || from < 0 || to < 0 || from >= layerCount() || to >= layerCount()) return false;
    const int32_t step = to > from ? 1 : -1;
    // Exchanges neighbours one step at a time, so the layers passed shift by one and keep their
    // order: moving 1 to 3 turns the order 1, 2, 3 into 2, 3, 1.
    for (int32_t i = from; i != to; i += step) {
        auto& a = layers[size_t(i)];
        auto& b = layers[size_t(i + step)];
        for (auto& object : a->objects)
            if (object->layer == i) object->layer = i + step;
        for (auto& object : b->objects)
            if (object->layer == i + step) object->layer = i;
        // The records carry their layers with them, so the indexes are exchanged too and each
        // layer's index again matches its position.
        std::swap(a->layer->index, b->layer->index);
        std::swap(a, b);
    }
    return true;
}

std::shared_ptr<Object> LayerObjectManager::createObject(const std::wstring& effectName, int32_t layer,
                                                         int32_t start, int32_t end) {
    std::shared_ptr<Object> object = createEmptyObject(layer, start, end);
    try {
        object->addEffectByName(effectName);
    } catch (...) {
        // The object is already in the list when the effect fails to load; it is taken out before
        // the exception goes on.
        removeObjectNow(object);
        throw;
    }
    return object;
}

std::shared_ptr<Object> LayerObjectManager::createEmptyObject(int32_t layer, int32_t start, int32_t end) {
    LayerObjectList& record = layerAt(layer);
    auto object = std::make_shared<Object>();
    object->layer = layer;
    object->start = start;
    object->end = end;
    // Appended at the end whatever its start; the list is out of order until the next refresh.
    record.objects.push_back(object);
    record.needsSort = 1;
    // Set for each new object, since its effects are added only after this method returns.
    record.needsControlIndex = 1;
    return object;
}

void LayerObjectManager::removeObjectNow(const std::shared_ptr<Object>& entry) {
    // Held apart from the argument: that may be the list's own entry, which the erase fills with
    // the next object, and that one would lose its layer instead.
    const std::shared_ptr<Object> object = entry;
    // An object on no layer, or on one beyond the list, has no entry to erase.
    if (object->layer >= 0 && object->layer < layerCount()) {
        LayerObjectList& record = *layers[size_t(object->layer)];
        record.removeObject(object.get());
        record.needsControlIndex = 1;
    }
    object->layer = -1;
}

void LayerObjectManager::setObjectLayer(const std::shared_ptr<Object>& object, int32_t layer) {
    // Fetched first: an invalid layer throws here, before the object or its old record is touched.
    LayerObjectList& target = layerAt(layer);
    if (object->layer >= 0 && object->layer < layerCount()) {
        LayerObjectList& old = *layers[size_t(object->layer)];
        // The old list keeps its entry for now. The refresh finds it by the layer number that no
        // longer matches and drops it there, which spares callers that are walking the old list an
        // erase under them.
        old.needsPurge = 1;
        if (object->controlsLayers) old.needsControlIndex = 1;
    }
    object->layer = layer;
    target.needsSort = 1;
    if (object->controlsLayers) target.needsControlIndex = 1;
    target.objects.push_back(object);
}

void LayerObjectManager::markObjectChanged(const Object& object) {
    // An object that is on no layer has no list to flag, so callers need not check first.
    if (object.layer < 0 || object.layer >= layerCount()) return;
    LayerObjectList& record = *layers[size_t(object.layer)];
    record.needsSort = 1;
    if (object.controlsLayers) record.needsControlIndex = 1;
}

// The steps depend on each other: purging first keeps departed objects out of the sort and the
// index, and the control index takes its order from the sorted list. Records without flags cost
// only the update of lastLayer and lastFrame.
void LayerObjectManager::refreshObjectList() {
    ++listGeneration;
    lastLayer = 0;
    lastFrame = 0;
    for (int32_t i = 0; i < layerCount(); ++i) {
        LayerObjectList& record = *layers[size_t(i)];
        if (record.needsPurge) {
            std::erase_if(record.objects, [&](const std::shared_ptr<Object>& o) { return o->layer != i; });
            record.needsPurge = 0;
        }
        if (record.needsSort) {
            // Stable, so objects with equal starts stay in the order in which they were added.
            std::stable_sort(record.objects.begin(), record.objects.end(),
                             [](const auto& a, const auto& b) { return a->start < b->start; });
            record.needsSort = 0;
        }
        if (record.needsControlIndex) {
            // The entries are copies of frames and range, so moving a controlling object has no
            // effect on lookups until the index is rebuilt here.
            record.controlIndex.clear();
            for (auto& object : record.objects)
                if (object->controlsLayers)
                    record.controlIndex.push_back({object->start, object->end, layerRangeOf(*object)});
            record.needsControlIndex = 0;
        }
        if (!record.objects.empty()) {
            // The last object of a sorted list without overlaps also has the largest end, so one
            // look per layer is enough.
            lastFrame = std::max(lastFrame, record.objects.back()->end);
            lastLayer = i;
        }
    }
}

void LayerObjectManager::enumObjectInRange(int32_t layer, int32_t from, int32_t to,
                                           const std::function<void(int32_t, int32_t, bool)>& callback) const {
    // Only layers before the asked one can control it. An object on layer 2 with range 3 reaches
    // layers 3 to 5: for layer 5 the callback gets true as its last argument, for layer 4 false,
    // and for layer 6 it is not called. The sum is taken in 64 bits because the range comes from
    // an effect's value.
    for (int32_t i = 0; i < layer && i < layerCount(); ++i) {
        const auto& index = layers[size_t(i)]->controlIndex;
        auto it = std::partition_point(index.begin(), index.end(),
                                       [&](const LayerObjectList::ControlEntry& e) { return e.end < from; });
        for (; it != index.end() && it->start <= to; ++it)
            if (int64_t(i) + it->range >= layer) callback(it->start, it->end, int64_t(i) + it->range == layer);
    }
}

int32_t LayerObjectManager::nextObjectStart(const Object& object) const {
    const LayerObjectList& record = getLayerObjectList(object.layer);
    // Searches by start alone, so the object itself is passed over and need not be in the list.
    auto next = record.upperBoundObject(object.start);
    return next ? next->start : INT32_MAX;
}

int32_t LayerObjectManager::previousObjectEnd(const Object& object) const {
    const LayerObjectList& record = getLayerObjectList(object.layer);
    // The first object not ending before this start is normally the object itself, so the entry
    // before it is the neighbour. INT32_MIN stands for no neighbour.
    size_t i = record.lowerBound(object.start);
    return i > 0 ? record.objects[i - 1]->end : INT32_MIN;
}

// Returns the number of section boundaries and changes nothing when there are some; otherwise
// returns 0, also when the neighbour allowed less than was asked. keepEnd moves the start instead
// of the end. Shrinking cannot hit a neighbour, so only growing is limited: start 10 with length 5
// gives end 14, or 12 when the next object starts at 13.
int32_t LayerObjectManager::resizeObjectLength(Object& object, int32_t length, bool keepEnd) {
    if (!object.sections.empty()) return int32_t(object.sections.size());
    // Both ends count, so a length of n frames spans n - 1; lengths below 2 give a single frame.
    const int32_t d = length >= 2 ? length - 1 : 0;
    if (object.start + d == object.end) return 0;
    if (d < object.end - object.start) {
        if (keepEnd) object.start = object.end - d;
        else object.end = object.start + d;
    } else if (keepEnd) {
        object.start = int32_t(std::max(int64_t(object.end) - d, int64_t(previousObjectEnd(object)) + 1));
    } else {
        object.end = int32_t(std::min(int64_t(object.start) + d, int64_t(nextObjectStart(object)) - 1));
    }
    return 0;
}

void LayerObjectManager::changeObjectLength(Object& object, int32_t length) {
    // Widened because the missing neighbour is INT32_MAX and the sums around it could leave 32
    // bits.
    const int64_t limit = int64_t(nextObjectStart(object)) - 1;
    const int32_t newEnd = int32_t(std::min(int64_t(object.start) + length - 1, limit));
    if (newEnd == object.end) return;
    // Works on a copy, so the early return below leaves the object as it was.
    std::vector<int32_t> scaled = object.sections;
    // The lower bound of 1 avoids a division by zero for an object of one frame.
    const float ratio = float(newEnd - object.start) / float(std::max(object.end - object.start, 1));
    const int32_t prev = scaleSections(scaled, ratio);
    // The end must lie after the last boundary, even if that makes the object longer than asked.
    // For 0..99 with boundaries 50 and 60 and length 2, newEnd is 1, the boundaries become 1 and
    // 2, and the end becomes 3.
    const int32_t finalEnd = std::max(object.start + prev + 1, newEnd);
    if (finalEnd > limit) return;  // the sections do not fit before the next object
    object.sections = std::move(scaled);
    object.end = finalEnd;
    markObjectChanged(object);
}

void LayerObjectManager::changeSectionLength(Object& object, int32_t section, int32_t length) {
    // There is one more section than there are boundaries; the last section ends at the object's
    // end, so an index equal to the count is valid.
    if (section < 0 || section > int32_t(object.sections.size())) return;
    const int32_t current = object.sectionLength(section);
    const int64_t limit = int64_t(nextObjectStart(object)) - 1;
    // The wanted growth is cut at the next object before it is applied, so boundaries and end move
    // by the same amount.
    const int32_t newEnd = int32_t(std::min(int64_t(object.end) + std::max(length, 1) - current, limit));
    const int32_t delta = newEnd - object.end;
    // Boundary k closes section k, so this one and all later ones move and the later sections keep
    // their lengths. Lengthening section 0 by 5 turns boundaries 10 and 20 into 15 and 25.
    for (size_t k = size_t(section); k < object.sections.size(); ++k) object.sections[k] += delta;
    object.end = newEnd;
    markObjectChanged(object);
}

void LayerObjectManager::updateObjectFrameSection(Object& object, int32_t newStart, int32_t newEnd) {
    // Boundaries are relative to the start, so a plain move leaves them untouched.
    if (object.sections.empty() || newEnd - newStart == object.end - object.start) {
        object.start = newStart;
        object.end = newEnd;
        markObjectChanged(object);
        return;
    }
    // Rounding and the one-frame minimum can push the last boundary onto the new end, so smaller
    // scales are tried until it fits. For 0..99 with boundaries 97 and 98 resized to 0..3, m = 3
    // gives 2 and 3, which does not fit; m = 2 gives 1 and 2, which does. With too many boundaries
    // for the span each m fails and the object stays unchanged.
    for (int32_t m = newEnd - newStart; m >= 0; --m) {
        std::vector<int32_t> scaled = object.sections;
        const int32_t prev = scaleSections(scaled, float(m) / float(std::max(object.end - object.start, 1)));
        if (newStart + prev < newEnd) {
            object.sections = std::move(scaled);
            object.start = newStart;
            object.end = newEnd;
            markObjectChanged(object);
            return;
        }
    }
    throw System::makeException("Edit::LayerObjectManager::updateObjectFrameSection", "invalid object range");
}

std::shared_ptr<Object> LayerObjectManager::loadObjectIniFile(System::IniFile& file, const std::string& section,
                                                              GroupNumbering& groups) {
    constexpr const char* place = "Edit::LayerObjectManager::loadObjectIniFile";
    System::IniFile::SectionRef values = file.getSection(section);
    const int32_t layer = values.getValue("layer").toInt();
    // Layer and frames are checked before the object is created, so these failures have nothing to
    // undo.
    if (layer < 0 || layer > kMaxLayer) throw System::makeException(place, "invalid layer number.");
    std::vector<int32_t> frames = parseFrameList(values.getValue("frame").text);
    if (frames.size() < 2) throw System::makeException(place, "not enough frame number list.");
    if (frames.back() < frames.front()) throw System::makeException(place, "invalid frame number list.");

    std::shared_ptr<Object> object = createEmptyObject(layer, frames.front(), frames.back());
    try {
        object->loadIniFile(values);
        // Inner frames in ascending order append instead of inserting at the front each time.
        std::sort(frames.begin() + 1, frames.end() - 1);
        // The first and last frames are already the object's span; the ones between are scene
        // frames here, hence the offset 0.
        object->addSectionFrames(frames, 1, frames.size() - 1, 0);
        // A missing number or 0 means the object belongs to no group.
        if (int32_t number = values.findValue("group").toIntOr(0)) {
            auto& group = groups[number];
            if (!group) group = std::make_shared<Group>();
            Group::setGroup(*object, group);
        }
        object->loadEffectIniFile(file, section);
    } catch (...) {
        removeObjectNow(object);
        throw;
    }
    return object;
}

// Objects 0..9 and 20..29 with a new span 5..24: the first covers the start, so the span moves to
// 10..29, and the second then cuts it to 10..19. 64 bits let the span run past the last valid
// frame; frameInRange rejects it afterwards.
void LayerObjectManager::fitNewObjectSpan(int32_t layer, int64_t& start, int64_t& end) const {
    const LayerObjectList& list = getLayerObjectList(layer);
    for (size_t i = list.lowerBound(int32_t(std::clamp<int64_t>(start, INT32_MIN, INT32_MAX))); i < list.objects.size();
         ++i) {
        const Object& o = *list.objects[i];
        if (start < o.start) {
            end = std::min<int64_t>(end, int64_t(o.start) - 1);
            return;
        }
        // The end moves by the same distance as the start, so it must be worked out before the
        // start changes.
        end += o.end - start + 1;
        start = int64_t(o.end) + 1;
    }
}

// Unlike fitNewObjectSpan it does not shorten: a gap that is too small is skipped. With objects
// 0..9 and 20..29, start 5 and length 19, the gap at 10 would need frames up to 29, so the result
// is 30.
int64_t LayerObjectManager::findFreeStart(int32_t layer, int64_t start, int64_t length) const {
    const LayerObjectList& list = getLayerObjectList(layer);
    for (size_t i = list.lowerBound(int32_t(std::clamp<int64_t>(start, INT32_MIN, INT32_MAX))); i < list.objects.size();
         ++i) {
        const Object& o = *list.objects[i];
        if (start + length < o.start) break;
        start = std::max<int64_t>(start, int64_t(o.end) + 1);
    }
    return start;
}

namespace {

int32_t frameInRange(int64_t frame) {
    if (frame < 0 || frame > INT32_MAX)
        throw System::makeException("Edit::LayerObjectManager::loadObjectAliasFile", "frame out of range.");
    return int32_t(frame);
}

}  // namespace

// Without shifting an object already in the span refuses the alias; with shifting a short alias
// moves past the objects at its start and is cut before the next one.
std::shared_ptr<Object> LayerObjectManager::loadObjectAliasFile(System::IniFile& file, int32_t layer, int32_t frame,
                                                                int32_t defaultEnd, bool shift) {
    constexpr const char* place = "Edit::LayerObjectManager::loadObjectAliasFile";
    if (!file.hasSection("Object")) throw System::makeException(place, "no object section.");
    System::IniFile::SectionRef values = file.getSection("Object");
    std::vector<int32_t> frames = parseFrameList(values.findValue("frame").text);
    // No list at all is accepted and means the end is defaultEnd; a single frame is not.
    if (frames.size() == 1 || (frames.size() >= 2 && frames.back() < frames.front()))
        throw System::makeException(place, "invalid frame number list.");
    // Runs before anything is created, so a bad effect name leaves the scene untouched.
    Object::checkEffectSections(file, "Object");
    // An object of the alias's own length is at least two frames long.
    int64_t start = frame;
    // Only the distance in the file counts: a list of 100 and 149 placed at frame 10 gives 10..59.
    int64_t end = frames.size() >= 2 ? start + std::max<int64_t>(int64_t(frames.back()) - frames.front(), 1)
                                     : int64_t(defaultEnd);
    if (!shift) {
        const int32_t from = int32_t(std::clamp<int64_t>(start, INT32_MIN, INT32_MAX));
        const int32_t to = int32_t(std::clamp<int64_t>(end, INT32_MIN, INT32_MAX));
        if (layer >= 0 && getLayerObjectList(layer).findNearestObject(from, to))
            throw System::makeException(place, "object overlap");
    } else if (frames.size() < 3) {
        fitNewObjectSpan(layer, start, end);  // shortened before the next object
    } else {
        // Section points keep their distances: the whole span moves on to the first gap.
        const int64_t length = end - start;
        start = findFreeStart(layer, start, length);
        end = start + length;
    }
    if (end < start) throw System::makeException(place, "invalid frame number list.");
    std::shared_ptr<Object> object = createEmptyObject(layer, frameInRange(start), frameInRange(end));
    try {
        object->loadIniFile(values);
        // Inner frames are moved from the file's position to the new one: for a list 100, 120, 149
        // placed at 10 the offset is -90 and the inner frame becomes 30.
        if (frames.size() > 2) object->addSectionFrames(frames, 1, frames.size() - 1, object->start - frames.front());
        object->loadEffectIniFile(file, "Object");
        object->setOutputEffectByInput();
    } catch (...) {
        removeObjectNow(object);
        throw;
    }
    return object;
}

std::shared_ptr<Object> LayerObjectManager::loadObjectAliasFileEffect(System::IniFile& file, int32_t layer,
                                                                      int32_t frame, int32_t defaultEnd) {
    Object::checkEffectSections(file, "Effect");
    int64_t start = frame, end = defaultEnd;
    // This form has no frame list, so the span is fitted into the free space in the same way as a
    // short alias with shifting.
    fitNewObjectSpan(layer, start, end);
    std::shared_ptr<Object> object = createEmptyObject(layer, frameInRange(start), frameInRange(end));
    try {
        object->loadEffectIniFile(file, "Effect");
        object->setOutputEffectByInput();
    } catch (...) {
        removeObjectNow(object);
        throw;
    }
    return object;
}

}  // namespace Edit
