#include "ui/setting/EffectTimeSettingComponent.h"

#include <algorithm>

#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "project/Object.h"

namespace Component {
namespace {

// The members of the item's linked set, or none when it moves alone.
const std::vector<Effect::EffectItemNumber*>* linkedSet(const Effect::EffectItemNumber& item) {
    if (!item.group || !item.group->linked || item.group->items.size() < 2) return nullptr;
    return &item.group->items;
}

}  // namespace

std::vector<TimeTarget> EffectTimeSettingComponent::listTargets(const std::shared_ptr<Edit::Object>& object) {
    std::vector<TimeTarget> targets;
    if (!object) return targets;
    for (const auto& effect : object->effects) {
        for (Effect::EffectItem* item : effect->items) {
            if (item->type != Effect::kItemNumber) continue;
            auto* number = dynamic_cast<Effect::EffectItemNumber*>(item);
            if (!number || !number->movement || !number->movement->timeControl) continue;
            const auto* set = linkedSet(*number);
            if (set && set->front() != number) continue;
            targets.push_back({object, effect, number});
        }
    }
    return targets;
}

std::wstring EffectTimeSettingComponent::getTargetLabel(const TimeTarget& target) {
    if (!target) return {};
    const std::wstring& effectName = target.effect->name;
    std::wstring label = getTargetEffectName(*target.object, *target.effect) + L" [";
    const auto* set = linkedSet(*target.item);
    if (!set) {
        label += Effect::translatedEffectText(target.item->name, effectName);
    } else {
        size_t first = size_t(std::find(set->begin(), set->end(), target.item) - set->begin());
        if (first == set->size()) first = 0;
        for (size_t n = 0; n < set->size(); ++n) {
            if (n) label += L",";
            label += Effect::translatedEffectText((*set)[(first + n) % set->size()]->name, effectName);
        }
    }
    return label + L"]";
}

}  // namespace Component
