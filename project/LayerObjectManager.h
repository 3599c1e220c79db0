#pragma once
// The layer part of a scene: one record per layer index with its sorted objects. Changes only
// set flags; refreshObjectList puts the flagged lists back in order once per update section.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/IniFile.h"
#include "project/LayerObjectList.h"

namespace Edit {

class Group;
class Object;

// Group numbers of one file: objects with the same number share one new group.
using GroupNumbering = std::unordered_map<int32_t, std::shared_ptr<Group>>;

class LayerObjectManager {
public:
    LayerObjectManager();
    ~LayerObjectManager();
    LayerObjectManager(const LayerObjectManager&) = delete;
    LayerObjectManager& operator=(const LayerObjectManager&) = delete;

    // The record of a layer; an index out of range gives one shared empty record to read.
    const LayerObjectList& getLayerObjectList(int32_t index) const;
    // The record of a layer, growing the list; throws for an index outside 0..kMaxLayer.
    LayerObjectList& layerAt(int32_t index);
    int32_t layerCount() const { return int32_t(layers.size()); }
    void growLayerList(int32_t index);
    void clearAllLayers();
    std::shared_ptr<Layer> insertLayer(int32_t position, std::shared_ptr<Layer> layer = {});
    std::shared_ptr<Layer> deleteLayer(int32_t index);
    bool moveLayer(int32_t from, int32_t to);

    std::shared_ptr<Object> createObject(const std::wstring& effectName, int32_t layer, int32_t start, int32_t end);
    std::shared_ptr<Object> createEmptyObject(int32_t layer, int32_t start, int32_t end);
    // Takes an object back out of its layer's list at once (a reader's failed object).
    void removeObjectNow(const std::shared_ptr<Object>& object);
    void setObjectLayer(const std::shared_ptr<Object>& object, int32_t layer);
    // Marks the object's layer for re-sorting (and its control index for a controlling object).
    void markObjectChanged(const Object& object);
    void refreshObjectList();
    // callback(start, end, last) for every controlling object before `layer` that reaches it
    // and overlaps from..to.
    void enumObjectInRange(int32_t layer, int32_t from, int32_t to,
                           const std::function<void(int32_t, int32_t, bool)>& callback) const;

    // Length changes of an object on this scene.
    int32_t resizeObjectLength(Object& object, int32_t length, bool keepEnd);
    void changeObjectLength(Object& object, int32_t length);
    void changeSectionLength(Object& object, int32_t section, int32_t length);
    void updateObjectFrameSection(Object& object, int32_t newStart, int32_t newEnd);

    // Moves a new object's span past the objects that cover its start (keeping its length) and
    // cuts its end before the next object, as a new object made at a frame is placed.
    void fitNewObjectSpan(int32_t layer, int64_t& start, int64_t& end) const;
    // The first start from `start` on where `length` + 1 frames are free on the layer.
    int64_t findFreeStart(int32_t layer, int64_t start, int64_t length) const;
    // Places the object of an alias file (section "Object") at the frame, or from there on at the
    // first free place when shifting is allowed; its length comes from the file's frame list or
    // ends at defaultEnd. The effect form (sections "Effect.N") makes a new object from the frame.
    // The effect names are checked first; a failure leaves the scene as it was.
    std::shared_ptr<Object> loadObjectAliasFile(System::IniFile& file, int32_t layer, int32_t frame,
                                                int32_t defaultEnd, bool shift);
    std::shared_ptr<Object> loadObjectAliasFileEffect(System::IniFile& file, int32_t layer, int32_t frame,
                                                      int32_t defaultEnd);
    // Reads one object section of a project or scene file into this scene.
    std::shared_ptr<Object> loadObjectIniFile(System::IniFile& file, const std::string& section,
                                              GroupNumbering& groups);

    // The largest layer index the model holds; files naming a larger one are refused.
    static constexpr int32_t kMaxLayer = 9999;

    int32_t lastLayer = 0;  // highest layer that holds an object
    int32_t lastFrame = 0;  // largest end frame of the objects
    // Counts the refreshes of the lists: a view that drew one object's change alone knows from
    // it whether objects came, went or moved since.
    uint64_t listGeneration = 0;
    std::vector<std::unique_ptr<LayerObjectList>> layers;

private:
    // The first frame of the object after `object` on its layer, or INT32_MAX.
    int32_t nextObjectStart(const Object& object) const;
    int32_t previousObjectEnd(const Object& object) const;
};

}  // namespace Edit
