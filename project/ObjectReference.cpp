/*
 * Keeps a shared hold on one object and, when that hold changes, passes the layer concerned to a
 * handler, if one was given.
 */
#include "project/ObjectReference.h"

#include "project/Object.h"

namespace Edit {

void ObjectReference::set(const std::shared_ptr<Object>& object) {
    if (!object) {
        clear();
        return;
    }
    if (object == object_) return;
    if (object_ && object_->layer != object->layer) clear();
    object_ = object;
    if (handler_) handler_(object->layer);
}

void ObjectReference::clear() {
    if (!object_) return;
    // Read before the reset, which may destroy the object when this was its last owner.
    const int32_t layer = object_->layer;
    object_.reset();
    if (handler_) handler_(layer);
}

void ObjectReference::Control::clear() {
    if (!object || object->layer == -1) return;
    std::shared_ptr<Object> dropped = std::move(object);
    object.reset();
    first = 0;
    second = -1;
    if (handler_) handler_(dropped, dropped->layer);
}

}  // namespace Edit
