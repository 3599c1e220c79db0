/*
 * Edits a whole-number item with one slider, in a plain form and in a layer-range form chosen by a
 * constructor flag. The slider's begin callback opens an undo step and records the old state, its
 * change callback writes the item through an update section, and its end callback commits the
 * step. So setValue itself records nothing and relies on the begin callback having run before it.
 */
#include "ui/setting/items/EffectItemIntegerControl.h"

#include <algorithm>

#include "core/Singleton.h"
#include "effect/EffectItemNumber.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "ui/setting/EditFrame.h"
#include "ui/setting/SettingComponent.h"
#include "ui/setting/panel/EffectSetting.h"

namespace Component {

EffectItemIntegerControl::EffectItemIntegerControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                                   Effect::EffectItem& item)
    : EffectItemIntegerControl(panel, std::move(effect), item, false) {}

EffectItemIntegerControl::EffectItemIntegerControl(EffectSetting& panel, std::shared_ptr<Effect::EffectBase> effect,
                                                   Effect::EffectItem& item, bool layerRange)
    : EffectItemControl(panel, std::move(effect), item, settingWindow().itemHeight() + 2), layerRange_(layerRange) {
    addLabel();
    slider_ = std::make_unique<Control::SliderInputControl>(inner_, headerWidth_ + margin_, 0, 0);
    const SettingComponent::Settings& settings = settingWindow().settings;
    Control::SliderInputControl& s = *slider_;
    // The plain form accepts typed expressions; the layer range gets neither the calculator nor
    // the character filter, but shows its zero as dashes.
    if (!layerRange_) {
        s.calculator = true;
        s.edit().filter.emplace(L"[0-9+\\-.*/%^()]");
        s.positionCursor = settings.sliderCursorHidden == 0;
    } else {
        s.zeroText = L"---";
    }
    s.hiddenCursorDrag = settings.slideMouseHidden != 0;
    s.noButtons = settings.sliderButtonHidden != 0;
    // The default is zero moved into the range: 1 to 10 gives 1, -5 to 5 gives 0. Taking the
    // larger of the two limits as the upper bound keeps std::clamp defined if the maximum is below
    // the minimum.
    s.setRange(std::clamp(0, item_.minimum, std::max(item_.minimum, item_.maximum)), item_.minimum, item_.maximum, 1);
    s.edit().addEdit(EffectSetting::getFocusGroupList());
    // What is recorded must match what setValue touches: the object's layer range for that form,
    // the effect otherwise.
    s.beginFunction = [this](Control::SliderInputControl&) {
        Undo::UndoService& undo = *System::Singleton<Undo::UndoService>::instance();
        undo.openStep();
        if (layerRange_) undo.pushObjectLayerRange(object());
        else undo.pushEffectUpdate(effect_);
    };
    s.changeFunction = [this](Control::SliderInputControl& slider) { setValue(slider.getValue()); };
    s.endFunction = [](Control::SliderInputControl&) { System::Singleton<Undo::UndoService>::instance()->commit(); };
    addPart(s);
    reloadValue();
}

EffectItemIntegerControl::~EffectItemIntegerControl() { slider_.reset(); }

void EffectItemIntegerControl::reloadValue() { slider_->setValue(double(item_.value)); }

void EffectItemIntegerControl::setValue(double x) {
    auto shown = object();
    auto* edit = System::Singleton<Edit::EditService>::instance();
    EditFrame frame;
    Edit::UpdateSection section(*edit);
    section.objectChanged = 1;
    section.timeControlWindow = 1;
    section.target = shown;
    item_.value = Effect::nearestInt(x);
    // A new layer range also concerns the scene, so the object lists are flagged and the object
    // marked; both pointers are tested because either may be null.
    if (layerRange_ && shown && edit->currentScene) {
        section.objectLists = 1;
        edit->currentScene->markObjectChanged(*shown);
    }
    section.close();
}

}  // namespace Component
