/*
 * Draws the heading of an item group and folds or unfolds the rows below it. The fold state is not
 * kept in the row but in the hide byte of an item, so it survives the rebuild that each toggle
 * causes. The arrow button, the label and the row itself all lead to toggle, which flips the byte
 * and has the panel make its rows again; the new heading then reads the state in its constructor.
 */
#include "ui/setting/items/EffectItemGroupLabelControl.h"

#include "effect/EffectBase.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"

namespace Component {

namespace {

// Static, because the button keeps a pointer to the shape. The folded arrow runs from (0.4, 0.3)
// over (0.6, 0.5) to (0.4, 0.7), thus pointing right.
const Media::IconShape& chevron(bool folded) {
    static const Media::IconShape right{{}, {}, {{{0.4f, 0.3f}, {0.6f, 0.5f}, 0.1f}, {{0.6f, 0.5f}, {0.4f, 0.7f}, 0.1f}}};
    static const Media::IconShape down{{}, {}, {{{0.3f, 0.4f}, {0.5f, 0.6f}, 0.1f}, {{0.5f, 0.6f}, {0.7f, 0.4f}, 0.1f}}};
    return folded ? right : down;
}

// The item whose hide byte holds the fold state of the label.
Effect::EffectItem* stateItem(const Effect::EffectBase& effect, Effect::EffectItem* item) {
    if (item) return item;
    return effect.items.empty() ? nullptr : effect.items.front();
}

}  // namespace

EffectItemGroupLabelControl::EffectItemGroupLabelControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                                         Effect::EffectItem* item)
    : EffectItemBaseControl(panel, std::move(effect), settingWindow().itemHeight() + 2), item_(item) {
    const int32_t u = settingWindow().itemHeight();
    button_ = std::make_unique<Control::IconButtonControl>(inner_, 0, 0, u, 0);
    button_->icon = &chevron(folded());
    button_->clickFunction = [this](Control::ButtonControl&) { toggle(); };
    addPart(*button_);
    // The item's own name is used only when it is a group label; a null item or one of another
    // type puts the effect's display name in the heading.
    const std::wstring text = item_ && item_->type == Effect::kItemGroupLabel
                                  ? Effect::translatedEffectText(item_->name, effect_->name)
                                  : Effect::translatedEffectName(effect_->getDisplayName());
    label_ = std::make_unique<Label>(inner_, u + 2, 0, 0, 0, text, 2);
    label_->clickFunction = [this] { toggle(); };
    addPart(*label_);
    clickAction = [this] { toggle(); };
}

EffectItemGroupLabelControl::~EffectItemGroupLabelControl() { button_.reset(); }

// An effect without items has nowhere to keep the state and counts as unfolded.
bool EffectItemGroupLabelControl::folded() const {
    const Effect::EffectItem* state = stateItem(*effect_, item_);
    return state && state->hide != 0;
}

void EffectItemGroupLabelControl::toggle() {
    Effect::EffectItem* state = stateItem(*effect_, item_);
    if (!state) return;
    state->hide = state->hide ? 0 : 1;
    // Both references are taken now, because panel_ can no longer be read through this row once
    // the rows are rebuilt.
    EffectSetting& owner = panel_;
    SettingComponent& w = settingWindow();
    // The rows, this one included, are rebuilt: nothing of this row is touched afterwards.
    owner.createItemControls();
    w.layoutEffectSettings();
    w.procMove();
    w.paint();
}

}  // namespace Component
