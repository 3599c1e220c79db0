#pragma once
// Objects grouped together. Members hold the group by shared pointer, the group knows its
// members without owning them, so the group lives as long as one member does.
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/Hash.h"

namespace Edit {

class Object;
class LayerObjectManager;

class Group {
public:
    struct PointerHash {
        size_t operator()(const Object* p) const { return System::fnv1a(&p, sizeof p); }
    };

    // Puts an object into a group (or into none), leaving its previous group first.
    static void setGroup(Object& object, std::shared_ptr<Group> group);
    // The members that are in the scene, found through their layers' lists.
    std::vector<std::shared_ptr<Object>> getObjectList(const LayerObjectManager& scene) const;

    std::unordered_set<Object*, PointerHash> members;
};

}  // namespace Edit
