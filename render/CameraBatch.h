#pragma once
// The objects a camera control holds back during the section walk: each with a copy of the render
// context as the walk met it and the depth key its flush orders it by.
#include <memory>
#include <vector>

#include "render/RenderObject.h"

namespace Render {

struct CameraBatchEntry {
    RenderObject context;
    std::shared_ptr<Edit::Object> object;
    float key = 1000000000.0f;
};

class CameraBatch {
public:
    std::vector<CameraBatchEntry> entries;
};

// The queueing order of a camera batch's 3-D entries: larger keys first, equal keys in walk order;
// a key that is not a number goes last.
void sortByDepthKey(std::vector<CameraBatchEntry*>& entries);

}  // namespace Render
