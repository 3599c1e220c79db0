#pragma once
// Item events sent to an object's input the way the setting panel, the timeline and the edit
// commands send them: inside an update section of the object's scene.
#include <memory>

#include "effect/EffectBase.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"

namespace Test {

inline bool sendItemEvent(Edit::EditService& edit, const std::shared_ptr<Edit::Scene>& scene,
                          const std::shared_ptr<Edit::Object>& object, Effect::ItemEvent event) {
    Edit::UpdateSection section(edit);
    section.scene = scene;
    section.objectLists = 1;  // the sender's own edits (a dragged edge) need new lists
    event.section = &section;
    event.object = object;
    event.effect = object->effects[0];
    return object->effects[0]->onItemEvent(event);
}

}  // namespace Test
