#pragma once
// The time-control setting window. First form: not shown; its targets are listed and labelled.
#include <memory>
#include <string>
#include <vector>

#include "ui/setting/SettingTarget.h"

namespace Component {

class EffectTimeSettingComponent {
public:
    EffectTimeSettingComponent() = default;
    EffectTimeSettingComponent(const EffectTimeSettingComponent&) = delete;
    EffectTimeSettingComponent& operator=(const EffectTimeSettingComponent&) = delete;
    void show() {}

    // The number items of the object whose movement follows a time curve, in chain and item
    // order; of a linked set only its first member.
    static std::vector<TimeTarget> listTargets(const std::shared_ptr<Edit::Object>& object);
    // "<effect> [<item>,<linked items>...]", the linked items from the target on, wrapping around.
    static std::wstring getTargetLabel(const TimeTarget& target);
};

}  // namespace Component
