/*
 * Answers frame queries about one layer by bisecting its object vector and, where a span is asked
 * for, walking on from the position found. The bisections need starts and ends that both ascend,
 * so the list must be sorted and its objects must not overlap. Nothing here sorts or looks at the
 * flags.
 */
#include "project/LayerObjectList.h"

#include <algorithm>
#include <cstdlib>

#include "project/Object.h"

namespace Edit {

// Compares ends, so the result is either the object covering the frame or the next one after it.
// With objects 0..9 and 20..29, frame 9 gives 0, frame 10 gives 1 and frame 30 gives 2, the list's
// size.
size_t LayerObjectList::lowerBound(int32_t frame) const {
    return size_t(std::partition_point(objects.begin(), objects.end(),
                                       [&](const std::shared_ptr<Object>& o) { return o->end < frame; }) -
                  objects.begin());
}

size_t LayerObjectList::upperBound(int32_t frame) const {
    return size_t(std::partition_point(objects.begin(), objects.end(),
                                       [&](const std::shared_ptr<Object>& o) { return o->start <= frame; }) -
                  objects.begin());
}

std::shared_ptr<Object> LayerObjectList::lowerBoundObject(int32_t frame) const {
    size_t i = lowerBound(frame);
    return i < objects.size() ? objects[i] : nullptr;
}

const std::shared_ptr<Object>& LayerObjectList::getObjectAtFrame(int32_t frame) const {
    // Lets the method return a reference even when nothing covers the frame.
    static const std::shared_ptr<Object> none;
    const size_t i = lowerBound(frame);
    return i < objects.size() && objects[i]->start <= frame ? objects[i] : none;
}

std::shared_ptr<Object> LayerObjectList::upperBoundObject(int32_t frame) const {
    size_t i = upperBound(frame);
    return i < objects.size() ? objects[i] : nullptr;
}

std::vector<std::shared_ptr<Object>> LayerObjectList::getObjectsInRange(int32_t from, int32_t to) const {
    std::vector<std::shared_ptr<Object>> found;
    for (size_t i = lowerBound(from); i < objects.size() && objects[i]->start <= to; ++i) found.push_back(objects[i]);
    return found;
}

std::shared_ptr<Object> LayerObjectList::previousObject(const Object& object) const {
    const size_t i = size_t(std::partition_point(objects.begin(), objects.end(),
                                                 [&](const std::shared_ptr<Object>& o) { return o->start < object.start; }) -
                            objects.begin());
    return i > 0 ? objects[i - 1] : nullptr;
}

std::shared_ptr<Object> LayerObjectList::findNearestObject(int32_t from, int32_t to) const {
    const int32_t middle = (from + to) / 2;
    std::shared_ptr<Object> best;
    int32_t bestDistance = 0;
    for (size_t i = lowerBound(from); i < objects.size() && objects[i]->start <= to; ++i) {
        const auto& o = objects[i];
        int32_t distance = std::min(std::abs(o->start - middle), std::abs(o->end - middle));
        // The strict comparison keeps the earlier object on a tie.
        if (!best || distance < bestDistance) best = o, bestDistance = distance;
    }
    return best;
}

std::shared_ptr<Layer> LayerObjectList::resetLayer() {
    const int32_t index = layer->index;
    layer->index = -1;
    layer = std::make_shared<Layer>(index);
    return layer;
}

void LayerObjectList::removeObject(const Object* object) {
    // The rest keep their order, so no new sort is needed; the object's own layer number is left
    // to the caller.
    std::erase_if(objects, [&](const std::shared_ptr<Object>& o) { return o.get() == object; });
}

}  // namespace Edit
