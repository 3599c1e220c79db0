#include "ui/setting/EffectTextSettingComponent.h"

#include "effects/object/TextInput.h"
#include "project/Object.h"

namespace Component {

TextTarget EffectTextSettingComponent::getTextItem(const std::shared_ptr<Edit::Object>& object) {
    if (!object || object->effects.empty()) return {};
    const auto& effect = object->effects.front();
    if (effect->name != Effect::TextInput::kName) return {};  // the registered name, by identity
    for (Effect::EffectItem* item : effect->items)
        if (item->type == Effect::kItemText) return {object, effect, &item->to<Effect::EffectItemText>()};
    return {};
}

}  // namespace Component
