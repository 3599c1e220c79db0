/*
 * Builds the label text of an edit target and records the colour target's effects for undo.
 */
#include "ui/setting/SettingTarget.h"

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemColor.h"
#include "project/Object.h"
#include "project/UndoService.h"

namespace Component {

std::wstring getTargetEffectName(const Edit::Object& object, const Effect::EffectBase& effect) {
    const Effect::EffectBase* named = &effect;
    // An output effect is labelled by the head of the chain; with an empty chain it keeps its own
    // name.
    if (effect.kind == Effect::kKindOutput && !object.effects.empty()) named = object.effects.front().get();
    std::wstring name = named->name;
    return Effect::translatedEffectText(name, name);
}

std::wstring ColorTarget::getName() const {
    // An incomplete target has an empty label.
    if (!item || !effect || !object) return {};
    std::wstring text = getTargetEffectName(*object, *effect);
    text += L" [";
    text += Effect::translatedEffectText(item->name, effect->name);
    text += L"]";
    if (!sameEffects.empty()) {
        const wchar_t* several = L"複数";
        auto* translate = System::Singleton<Translate::TranslateService>::instance();
        // The suffix is translated just while a language is active; otherwise the literal stands.
        if (Translate::active && translate) several = translate->effect().translate(several);
        text += L" (";
        text += several;
        text += L")";
    }
    return text;
}

// Has to run before the effects are changed, so that their old state is what gets recorded. A
// missing target effect does not stop the others.
void ColorTarget::pushUndo(Undo::UndoService& undo) const {
    if (effect) undo.pushEffectUpdate(effect);
    for (const auto& same : sameEffects) undo.pushEffectUpdate(same);
}

}  // namespace Component
