#pragma once
// One layer of a scene: its objects sorted by first frame (after every refresh), the layer's
// settings and the index of the objects that control the layers after them.
#include <cstdint>
#include <memory>
#include <vector>

#include "project/Layer.h"

namespace Edit {

class Object;

class LayerObjectList {
public:
    struct ControlEntry {
        int32_t start, end, range;  // range: following layers the object acts on
    };

    explicit LayerObjectList(int32_t index) : layer(std::make_shared<Layer>(index)) {}

    // Positions in `objects`: the first object whose end is not before `frame`, the first whose
    // start is after `frame` (bisections over the sorted list).
    size_t lowerBound(int32_t frame) const;
    size_t upperBound(int32_t frame) const;
    std::shared_ptr<Object> lowerBoundObject(int32_t frame) const;
    std::shared_ptr<Object> upperBoundObject(int32_t frame) const;
    // The object that covers the frame (both ends inclusive), or an empty pointer.
    const std::shared_ptr<Object>& getObjectAtFrame(int32_t frame) const;
    // The objects from the first whose end is not before `from` while their start is not after `to`.
    std::vector<std::shared_ptr<Object>> getObjectsInRange(int32_t from, int32_t to) const;
    // The object just before `object` (the last one starting before it), or none.
    std::shared_ptr<Object> previousObject(const Object& object) const;
    // Among the objects that meet from..to, the one with its start or end nearest the middle.
    std::shared_ptr<Object> findNearestObject(int32_t from, int32_t to) const;
    // Detaches the layer (index -1) and installs a fresh one at the same index.
    std::shared_ptr<Layer> resetLayer();
    void removeObject(const Object* object);

    std::vector<std::shared_ptr<Object>> objects;
    uint8_t needsSort = 0;          // an object was added or changed its frames
    uint8_t needsPurge = 0;         // an object left the layer
    uint8_t needsControlIndex = 0;  // a layer-controlling object was added, moved or changed
    std::shared_ptr<Layer> layer;
    std::vector<ControlEntry> controlIndex;
};

}  // namespace Edit
