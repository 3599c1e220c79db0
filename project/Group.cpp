/*
 * Keeps an object's group pointer and the group's member set in step, and finds the shared
 * pointers of members through their layers.
 */
#include "project/Group.h"

#include "project/LayerObjectManager.h"
#include "project/Object.h"

namespace Edit {

void Group::setGroup(Object& object, std::shared_ptr<Group> group) {
    // Must precede the assignment, which may release the old group's last owner.
    if (object.group) object.group->members.erase(&object);
    object.group = std::move(group);
    if (object.group) object.group->members.insert(&object);
}

std::vector<std::shared_ptr<Object>> Group::getObjectList(const LayerObjectManager& scene) const {
    std::vector<std::shared_ptr<Object>> list;
    for (Object* member : members) {
        if (member->layer < 0) continue;
        if (auto found = scene.getLayerObjectList(member->layer).findNearestObject(member->start, member->start))
            list.push_back(std::move(found));
    }
    return list;
}

}  // namespace Edit
