/*
 * Chooses the row control for an effect item from the item's dynamic class and offers that choice
 * to the item framework as a function pointer. The row builder runs down a chain of casts, returns
 * the first match as a shared row bound to the panel, the effect and the item, and returns null
 * where no row is to be shown. The installer stores the builder's address in the slot that
 * controlFactory() returns by reference, so it has to run before items are asked for their rows.
 */
#include "ui/setting/items/EffectItemControlFactory.h"

#include <memory>

#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemData.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemText.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "effect/EffectItemInteger.h"
#include "ui/setting/items/EffectItemButtonControl.h"
#include "ui/setting/items/EffectItemCheckControl.h"
#include "ui/setting/items/EffectItemColorControl.h"
#include "ui/setting/items/EffectItemComboFileControl.h"
#include "ui/setting/items/EffectItemFileControl.h"
#include "ui/setting/items/EffectItemIntegerControl.h"
#include "ui/setting/items/EffectItemNumberControl.h"
#include "ui/setting/items/EffectItemSelectControl.h"
#include "ui/setting/items/EffectItemStringControl.h"

namespace Component {

namespace {

// The order of the tests matters: a dynamic_cast also succeeds for classes derived from the one
// named, so a class that derives from another in the chain must be tested before it, or it gets
// the base's row.
std::shared_ptr<EffectItemBaseControl> createRow(Effect::EffectItem& item, const std::shared_ptr<Effect::EffectBase>& effect,
                                                 EffectSetting& panel) {
    // With hasControl false the result is null at once; the item does not go on to the later
    // tests.
    if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(&item))
        return number->hasControl ? std::make_shared<EffectItemNumberControl>(panel, effect, item) : nullptr;
    if (auto* button = dynamic_cast<Effect::EffectItemCheckButton*>(&item))
        return button->hasControl ? std::make_shared<EffectItemCheckButtonControl>(panel, effect, item) : nullptr;
    if (auto* check = dynamic_cast<Effect::EffectItemCheck*>(&item))
        return check->hasControl ? std::make_shared<EffectItemCheckControl>(panel, effect, item) : nullptr;
    if (dynamic_cast<Effect::EffectItemFontSelect*>(&item))
        return std::make_shared<EffectItemFontSelectControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemSelectButton*>(&item))
        return std::make_shared<EffectItemSelectButtonControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemSelect*>(&item)) return std::make_shared<EffectItemSelectControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemColor*>(&item)) return std::make_shared<EffectItemColorControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemString*>(&item)) return std::make_shared<EffectItemStringControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemText*>(&item)) return std::make_shared<EffectItemTextControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemFile*>(&item)) return std::make_shared<EffectItemFileControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemFolder*>(&item)) return std::make_shared<EffectItemFolderControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemComboFile*>(&item))
        return std::make_shared<EffectItemComboFileControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemMaskSelect*>(&item)) return std::make_shared<EffectItemMaskControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemMediaFile*>(&item))
        return std::make_shared<EffectItemMediaFileControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemButton*>(&item)) return std::make_shared<EffectItemButtonControl>(panel, effect, item);
    if (dynamic_cast<Effect::EffectItemScene*>(&item)) return std::make_shared<EffectItemSceneControl>(panel, effect, item);
    // The class alone does not decide here: an integer item typed as scene or hidden ends with no
    // row. The null test comes first because the type is read through the cast pointer.
    if (auto* integer = dynamic_cast<Effect::EffectItemInteger*>(&item); integer && integer->type != Effect::kItemScene &&
                                                                integer->type != Effect::kItemHiddenInteger) {
        if (!integer->hasControl) return nullptr;
        // The layer range shares its class with plain integers, so the type field tells them
        // apart.
        if (integer->type == Effect::kItemLayerRange) return std::make_shared<EffectItemLayerRangeControl>(panel, effect, item);
        return std::make_shared<EffectItemIntegerControl>(panel, effect, item);
    }
    // A class without a test above ends here silently, so a new item class shows no row until it
    // is added to the chain.
    return nullptr;
}

}  // namespace

// createRow is local to this source, so the stored pointer is the way to reach it. Calling this
// twice just stores the same address again.
void installItemControlFactory() { Effect::EffectItem::controlFactory() = &createRow; }

}  // namespace Component
