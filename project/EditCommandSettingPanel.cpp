// The commands of the object setting window's header rows and section gauge: switching an
// effect on and off, locking it, the object's target and clipping flags, and spacing the
// midpoints of an object evenly.
#include "core/Log.h"
#include "effect/EffectBase.h"
#include "project/EditCommand.h"
#include "project/EditCommandFrame.h"
#include "project/Object.h"
#include "project/UndoService.h"

namespace Edit::EditCommand {
namespace {

constexpr uint32_t kValueFlags = kPanelValues | kTimeControl | kColorWindow | kObjectChanged;
constexpr uint32_t kObjectFlags = kPanelRebuild | kTimeControl | kColorWindow | kTextWindow | kObjectChanged;

// One step that records the object's flags and lets `set` change them.
template <class Set>
void setObjectFlag(const ObjectPtr& object, const char* place, const char* format, bool enable, Set set) {
    if (!object) return;
    System::Log::info(place, format, object->layer, object->start, int(enable));
    CommandSection section(kObjectFlags);
    section.target = object;
    section.undo.pushObjectFlag(object);
    set(*object);
    section.close();
}

}  // namespace

void setEnableEffect(const ObjectPtr& object, const std::shared_ptr<Effect::EffectBase>& effect, bool enable) {
    if (!object || !effect) return;
    System::Log::infoW("Edit::EditCommand::setEnableEffect", L"set enable effect [%s] layer=%d frame=%d enable=%d",
                       effect->name, object->layer, object->start, int(enable));
    CommandSection section(kValueFlags);
    section.target = object;
    section.undo.pushEffectUpdate(effect);
    effect->disable = enable ? 0 : 1;
    section.close();
}

void setLockEffect(const ObjectPtr& object, const std::shared_ptr<Effect::EffectBase>& effect, bool lock) {
    if (!object || !effect) return;
    System::Log::infoW("Edit::EditCommand::setLockEffect", L"set lock effect [%s] layer=%d frame=%d lock=%d",
                       effect->name, object->layer, object->start, int(lock));
    CommandSection section(kValueFlags);
    section.target = object;
    section.undo.pushEffectUpdate(effect);
    effect->displayLock = lock ? 1 : 0;
    // An input's output follows its lock.
    if (effect->kind == Effect::kKindInput && object->effects.size() >= 2) {
        const auto& output = object->effects[1];
        section.undo.pushEffectUpdate(output);
        output->displayLock = effect->displayLock;
    }
    section.close();
}

void setEnableGroupObject(const ObjectPtr& object, bool enable) {
    setObjectFlag(object, "Edit::EditCommand::setEnableGroupObject", "set enable group layer=%d frame=%d enable=%d",
                  enable, [enable](Object& o) { o.groupControl = enable ? 1 : 0; });
}

void setEnableClippingObject(const ObjectPtr& object, bool enable) {
    setObjectFlag(object, "Edit::EditCommand::setEnableClippingObject",
                  "set enable clipping layer=%d frame=%d enable=%d", enable, [enable](Object& o) {
                      o.clipping = enable ? 1 : 0;
                      if (enable) o.camera = 0;
                  });
}

void setEnableCameraObject(const ObjectPtr& object, bool enable) {
    setObjectFlag(object, "Edit::EditCommand::setEnableCameraObject", "set enable camera layer=%d frame=%d enable=%d",
                  enable, [enable](Object& o) {
                      o.camera = enable ? 1 : 0;
                      if (enable) o.clipping = 0;
                  });
}

void changeSectionSpaceEvenly(const ObjectPtr& object) {
    if (!object) return;
    System::Log::info("Edit::EditCommand::changeSectionSpaceEvenly", "change section space evenly");
    CommandSection section(kObjectLists | kPanelSection | kTimeControl | kObjectChanged);
    section.target = object;
    section.undo.pushObjectUpdate(object);
    const int32_t n = int32_t(object->sections.size());
    const int64_t length = int64_t(object->end) - object->start + 1;
    for (int32_t i = 0; i < n; ++i) object->sections[size_t(i)] = int32_t((i + 1) * length / (n + 1));
    section.close();
}

}  // namespace Edit::EditCommand
