#include "ui/setting/items/EffectItemControlFactory.h"

#include <memory>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemInteger.h"
#include "ui/setting/items/EffectItemCheckControl.h"
#include "ui/setting/items/EffectItemIntegerControl.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/items/EffectItemSelectControl.h"

namespace Component {

namespace {

std::shared_ptr<EffectItemBaseControl> createRow(Effect::EffectItem& item, const std::shared_ptr<Effect::EffectBase>& effect,
                                                 EffectSetting& panel) {
    if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(&item))
        return number->hasControl ? std::make_shared<EffectItemNumberControl>(panel, effect, item) : nullptr;
    if (auto* check = dynamic_cast<Effect::EffectItemCheck*>(&item))
        return check->hasControl ? std::make_shared<EffectItemCheckControl>(panel, effect, item) : nullptr;
    if (dynamic_cast<Effect::EffectItemSelect*>(&item)) return std::make_shared<EffectItemSelectControl>(panel, effect, item);
    if (auto* integer = dynamic_cast<Effect::EffectItemInteger*>(&item); integer && integer->type != Effect::kItemScene &&
                                                                integer->type != Effect::kItemHiddenInteger) {
        if (!integer->hasControl) return nullptr;
        if (integer->type == Effect::kItemLayerRange) return std::make_shared<EffectItemLayerRangeControl>(panel, effect, item);
        return std::make_shared<EffectItemIntegerControl>(panel, effect, item);
    }
    return nullptr;
}

}  // namespace

void installItemControlFactory() { Effect::EffectItem::controlFactory() = &createRow; }

}  // namespace Component
