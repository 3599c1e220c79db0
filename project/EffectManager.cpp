/*
 * Keeps the rules for the ordered effect list of an object and reads values out of its number
 * items. Behind an input at index 0 the output belongs at index 1 and filters follow; without an
 * input, a filter or a control takes the top. setEffectByDefine hands a definition to the setter
 * for its kind, which checks it against effects[0] and throws on a mismatch. addEffectByName
 * builds on that: it sets the effect, gives it default item data, then fits its number items to
 * the object's sections. The move functions shift filters only, so an input and its output keep
 * their places.
 */
#include "project/EffectManager.h"

#include <cwchar>

#include "core/Exception.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "project/Object.h"

namespace Edit {
namespace {

// Item values play no part, so an effect whose items were edited can still count as the same one.
bool sameEffect(const Effect::EffectBase& a, const Effect::EffectBase& b) { return a.name == b.name; }

}  // namespace

// The whole name must match, parentheses included. setControlEffect stores the answer in
// controlsLayers, so a name altered on one side only would turn that flag off.
bool isLayerControlName(std::wstring_view name) {
    return name == L"グループ制御" || name == L"カメラ制御" || name == L"グループ制御(音声)" ||
           name == L"時間制御(オブジェクト)";
}

// The top effect picks the group of numbers (1 to 3 input, 4 to 6 filter object, 7 to 9 filter, 10
// control) and the media picks the number within it. Throws on an empty list and on a top of
// another kind, such as an output.
int32_t EffectManager::getObjectType() const {
    if (effects.empty()) throw System::makeException("Edit::EffectManager::getObjectType", "not exist effect.");
    const Effect::EffectBase& top = *effects[0];
    if (top.kind == Effect::kKindInput) {
        const int32_t out = effects.size() > 1 ? effects[1]->media : 0;
        // The second effect decides before the top does: video there gives 1 even if the input's
        // own media is audio.
        if (out == Effect::kMediaVideo) return 1;
        if (out == Effect::kMediaAudio || top.media == Effect::kMediaAudio) return 2;
        return 3;
    }
    // Tested before the kind, so a top with this name gives 4 to 6 whatever its kind. The media
    // comes from the effect behind it, or from the top itself when it stands alone.
    if (std::wcscmp(top.name, kFilterObjectName) == 0) {
        const int32_t media = (effects.size() > 1 ? effects[1] : effects[0])->media;
        return media == Effect::kMediaVideo ? 4 : media == Effect::kMediaAudio ? 5 : 6;
    }
    if (top.kind == Effect::kKindFilter)
        return top.media == Effect::kMediaVideo ? 7 : top.media == Effect::kMediaAudio ? 8 : 9;
    if (top.kind == Effect::kKindControl) return 10;
    throw System::makeException("Edit::EffectManager::getObjectType", "illegal top effect.");
}

// Returns the first match, or -1, which callers must rule out before they use it as an index.
int32_t EffectManager::findEffectIndex(const std::function<bool(const EffectPtr&)>& predicate) const {
    for (size_t i = 0; i < effects.size(); ++i)
        if (predicate(effects[i])) return int32_t(i);
    return -1;
}

void EffectManager::moveEffectUp(const Effect::EffectBase* effect) {
    int32_t i = findEffectIndex([&](const EffectPtr& e) { return e.get() == effect; });
    // i > 0 rules out both the first place and "not found". Both neighbours must be filters: in
    // input, output, A, B, moving B up gives input, output, B, A, and a second call changes
    // nothing.
    if (i > 0 && effects[size_t(i)]->kind == Effect::kKindFilter && effects[size_t(i - 1)]->kind == Effect::kKindFilter)
        std::swap(effects[size_t(i)], effects[size_t(i - 1)]);
}

void EffectManager::moveEffectDown(const Effect::EffectBase* effect) {
    int32_t i = findEffectIndex([&](const EffectPtr& e) { return e.get() == effect; });
    // i >= 0 has to come first, since -1 + 1 would otherwise pass the size test as index 0.
    if (i >= 0 && size_t(i + 1) < effects.size() && effects[size_t(i)]->kind == Effect::kKindFilter &&
        effects[size_t(i + 1)]->kind == Effect::kKindFilter)
        std::swap(effects[size_t(i)], effects[size_t(i + 1)]);
}

// Carries the last effect forward by swaps with its neighbour, which keeps the order of the
// others. With input, output, A, B, X and before = A, X passes B, then A, and stops at input,
// output, X, A, B. If before isn't met, X stops behind the nearest effect that is not a filter, or
// at index 0.
void EffectManager::moveLastEffectToTop(const Effect::EffectBase* effect, const Effect::EffectBase* before) {
    if (effects.empty() || effects.back().get() != effect || effect->kind != Effect::kKindFilter) return;
    for (int32_t j = int32_t(effects.size()) - 2; j >= 0; --j) {
        if (effects[size_t(j)]->kind != Effect::kKindFilter) return;
        std::swap(effects[size_t(j)], effects[size_t(j + 1)]);
        if (effects[size_t(j + 1)].get() == before) return;
    }
}

// Values sit on the section borders, so there is one more than there are sections: 3 sections need
// 4 values.
void EffectManager::setNumberItemsSection(const std::vector<Effect::EffectItem*>& items, int32_t sectionCount) {
    for (Effect::EffectItem* item : items)
        if (item->type == Effect::kItemNumber) item->to<Effect::EffectItemNumber>().resizeValues(sectionCount + 1);
}

void EffectManager::setNumberItemsSection(int32_t sectionCount) {
    for (const auto& effect : effects) setNumberItemsSection(effect->items, sectionCount);
}

Effect::EffectItem* EffectManager::findItem(std::wstring_view effectName, std::wstring_view itemName,
                                            int32_t n) const {
    for (const auto& effect : effects) {
        if (effectName != effect->name) continue;
        // n-- comes last in the condition, so only full matches count down, and the count runs on
        // across effects of the same name. With two such effects holding the item once each, n = 1
        // finds the item of the second.
        for (Effect::EffectItem* item : effect->items)
            if (item->name == itemName && item->type <= 198 && n-- == 0) return item;
    }
    return nullptr;
}

// The copies gather in a local list first, so an exception on the way leaves the other manager as
// it was. Each copy is a new instance, not a shared pointer; the three flags are carried over
// separately from the item data.
void EffectManager::copyEffectsTo(EffectManager& other) const {
    std::vector<EffectPtr> copies;
    for (const auto& effect : effects) {
        EffectPtr copy = createEffectInstance(findEffectDefine(effect->name));
        copy->setItemData(*effect);
        copy->disable = effect->disable;
        copy->displayHide = effect->displayHide;
        copy->displayLock = effect->displayLock;
        copies.push_back(std::move(copy));
    }
    other.effects = std::move(copies);
    other.controlsLayers = controlsLayers;
}

void EffectManager::forEachNumberItem(const std::function<void(Effect::EffectItemNumber&)>& f) const {
    for (const auto& effect : effects)
        for (Effect::EffectItem* item : effect->items)
            if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) f(*number);
}

EffectManager::ValueMap EffectManager::getItemValuesAtFrame(Scene* scene, const std::shared_ptr<Object>& object,
                                                            int32_t frame, bool interpolate) {
    Render::RenderObject context;
    context.scene = scene;
    context.layer = object->layer;
    context.frame = frame;
    context.time = frame;
    context.setObject(object);
    // The context of an item whose movement runs over the whole object: one section.
    Render::SectionTime whole;
    // At least 1, because it divides the offset below. Start 100 and end 199 give length 99, so
    // frame 199 has offset 99 and ratio 1.
    whole.length = std::max(object->end - object->start, 1);
    whole.offset = frame - object->start;
    whole.ratio = whole.offset / whole.length;

    ValueMap values;
    object->forEachNumberItem([&](Effect::EffectItemNumber& item) {
        Effect::EffectItemNumber::SectionValue entry;
        const bool overWhole = item.flags & Effect::EffectItemNumber::kIgnoreMidpoints;
        if (!item.movement->timeControl) {
            entry.value = item.getValue(context);
        } else if (interpolate) {
            const auto& s = context.section;
            const double from = item.valueAt(s.index), to = item.valueAt(s.index + 1);
            // A straight line between the two border values of the current section, without asking
            // the movement: a quarter of the way from 10 to 30 gives 15.
            entry.value = from + s.offset / s.length * (to - from);
        } else {
            entry.value = item.getValue(context);
            // Items that ignore midpoints get their index from the single section spanning the
            // object, the others from the section at this frame.
            entry.index = item.movement->getSectionIndex(item, overWhole ? whole : context.section);
        }
        values[&item] = entry;
    });
    return values;
}

EffectManager::ValueMap EffectManager::getItemValuesAtSection(const Object& object, int32_t section,
                                                              const EffectManager* other) const {
    ValueMap values;
    const int32_t count = object.sectionCount();
    for (size_t e = 0; e < effects.size(); ++e) {
        const auto& list = effects[e]->items;
        for (size_t i = 0; i < list.size(); ++i) {
            auto* item = dynamic_cast<Effect::EffectItemNumber*>(list[i]);
            if (!item) continue;
            const int32_t n = int32_t(item->values.size());
            // With 3 sections and 4 values, section 2 reads value 2, and section 3 or above reads
            // the last, value 3. An item with only 2 values reads value 0 for sections below 3 and
            // value 1 from there on.
            const int32_t index = (n < 2 || section <= 0) ? 0 : section >= count ? n - 1 : n == count + 1 ? section : 0;
            const double value = item->valueAt(index);
            const Effect::EffectItemNumber* key = item;
            if (other) {
                // The values are read here but filed under the item at the same effect and item
                // position in the other manager. Positions it lacks, or where it holds no number
                // item, are left out.
                key = nullptr;
                if (e < other->effects.size() && i < other->effects[e]->items.size())
                    key = dynamic_cast<Effect::EffectItemNumber*>(other->effects[e]->items[i]);
                if (!key) continue;
            }
            values[key] = {value, -1};
        }
    }
    return values;
}

}  // namespace Edit

// ---- Rules that create effects through the registry ----
namespace Edit {

Effect::EffectDefine& findEffectDefine(std::wstring_view name) { return Effect::EffectService::current().findEffect(name); }

EffectManager::EffectPtr createEffectInstance(const Effect::EffectDefine& define) { return define.createInstance(); }

// The result may be an effect that was already in the list: setting the input or output already in
// place returns it, while a filter is appended each time.
EffectManager::EffectPtr EffectManager::setEffectByDefine(Effect::EffectDefine& define) {
    switch (define.templateEffect->kind) {
    case Effect::kKindInput: return setInputEffect(define);
    case Effect::kKindOutput: return setOutputEffect(define);
    case Effect::kKindFilter: return setFilterEffect(define);
    case Effect::kKindControl: return setControlEffect(define);
    default: throw System::makeException("Edit::EffectManager::setEffectByDefine", "invalid effect type.");
    }
}

EffectManager::EffectPtr EffectManager::setInputEffect(Effect::EffectDefine& define) {
    constexpr const char* place = "Edit::EffectManager::setInputEffect";
    const Effect::EffectBase& templ = *define.templateEffect;
    if (effects.empty()) {
        effects.push_back(createEffectInstance(define));
        // The input must already be in the list here: setOutputEffect checks the output against
        // effects[0] and appends it at index 1.
        setOutputEffect(define.getOutputEffect());
        return effects[0];
    }
    if (effects[0]->kind != Effect::kKindInput) throw System::makeException(place, "different effect type.");
    if (sameEffect(*effects[0], templ)) return effects[0];
    const uint8_t objectMedia = effects[0]->objectMedia;
    for (size_t i = 1; i < effects.size(); ++i)
        if (effects[i]->media == Effect::kMediaNone || !Effect::isMediaCompatible(effects[i]->media, objectMedia))
            throw System::makeException(place, "different filter effect type.");
    // Reached only after the checks, so a refused input leaves the list unchanged. Only index 0 is
    // replaced; the output and filters behind it stay the same instances.
    effects[0] = createEffectInstance(define);
    return effects[0];
}

EffectManager::EffectPtr EffectManager::setOutputEffect(Effect::EffectDefine& define) {
    constexpr const char* place = "Edit::EffectManager::setOutputEffect";
    const Effect::EffectBase& templ = *define.templateEffect;
    if (effects.empty()) {
        // Only a video output can start an empty list, and only if it names a default input to go
        // in front of it.
        const Effect::EffectDefine* input = templ.getDefaultInputEffect();
        if (templ.media != Effect::kMediaVideo || !input) throw System::makeException(place, "not exist input effect.");
        effects.push_back(createEffectInstance(*input));
    }
    if (effects[0]->kind != Effect::kKindInput || templ.media == Effect::kMediaNone ||
        !Effect::isMediaCompatible(templ.media, effects[0]->objectMedia))
        throw System::makeException(place, "different effect type.");
    if (effects.size() == 1) {
        effects.push_back(createEffectInstance(define));
    } else if (effects[1]->kind != Effect::kKindOutput) {
        // The output was dropped while filters stayed: the new output goes in front of them.
        effects.insert(effects.begin() + 1, createEffectInstance(define));
    } else if (!sameEffect(*effects[1], templ)) {
        effects[1] = createEffectInstance(define);
    }
    return effects[1];
}

// An empty list takes any filter, which then becomes the top and gives the object a type from 7 to
// 9.
EffectManager::EffectPtr EffectManager::setFilterEffect(Effect::EffectDefine& define) {
    const Effect::EffectBase& templ = *define.templateEffect;
    if (!effects.empty() &&
        (templ.media == Effect::kMediaNone || !Effect::isMediaCompatible(templ.media, effects[0]->objectMedia)))
        throw System::makeException("Edit::EffectManager::setFilterEffect", "different effect type.");
    effects.push_back(createEffectInstance(define));
    return effects.back();
}

EffectManager::EffectPtr EffectManager::setControlEffect(Effect::EffectDefine& define) {
    if (!effects.empty()) {
        if (effects[0]->kind != Effect::kKindControl || effects[0]->objectMedia != Effect::kMediaNone)
            throw System::makeException("Edit::EffectManager::setControlEffect", "can not change control effect.");
        // A control replaces the whole list, and only where the top is a control without object
        // media.
        effects.clear();
    }
    // Set anew on each change, so replacing a layer control with another control also clears the
    // flag.
    controlsLayers = isLayerControlName(define.templateEffect->name);
    effects.push_back(createEffectInstance(define));
    return effects.back();
}

void EffectManager::setOutputEffectByInput() {
    if (effects.empty()) return;
    const EffectPtr input = effects[0];
    const uint8_t a = input->objectMedia;
    // Without an output at index 1 the input's own media stands in, so the second test below
    // repeats the first.
    const uint8_t d = effects.size() >= 2 && effects[1]->kind == Effect::kKindOutput ? effects[1]->media : a;
    // The output is tested like the filters, so one that does not fit the input goes too.
    // setOutputEffect below then puts the input's default output at index 1, in front of the
    // filters that stayed.
    std::erase_if(effects, [&](const EffectPtr& e) {
        return e != input && !(Effect::isMediaCompatible(e->media, a) && Effect::isMediaCompatible(e->media, d));
    });
    if (input->kind == Effect::kKindInput && (effects.size() < 2 || effects[1]->kind != Effect::kKindOutput))
        setOutputEffect(findEffectDefine(input->name).getOutputEffect());
}

EffectManager::EffectPtr Object::addEffectByName(const std::wstring& effectName, const Effect::EffectBase* before) {
    Effect::EffectDefine& define = findEffectDefine(effectName);
    // Must be read before setEffectByDefine, which fills the list.
    const bool wasEmpty = effects.empty();
    EffectPtr entry = setEffectByDefine(define);
    if (entry->kind != Effect::kKindOutput) {
        define.loadDefaultEffectFile();
        entry->setItemData(*define.templateEffect);
    }
    // A first input brings its output along, but only the input is returned, so the output gets
    // its item data and section count here.
    if (wasEmpty && entry->kind == Effect::kKindInput && effects.size() > 1) {
        const EffectPtr& output = effects[1];
        if (define.defaultOutput && sameEffect(*define.defaultOutput, *output)) {
            output->setItemData(*define.defaultOutput);
        } else {
            Effect::EffectDefine& outputDefine = findEffectDefine(output->name);
            outputDefine.loadDefaultEffectFile();
            output->setItemData(*outputDefine.templateEffect);
        }
        setNumberItemsSection(output->items, sectionCount());
    }
    // Comes after setItemData, so the number items end up with the count this object needs,
    // whatever the defaults held.
    setNumberItemsSection(entry->items, sectionCount());
    if (before) moveLastEffectToTop(entry.get(), before);
    return entry;
}

// An input, a control or a lone filter at the top stays. An output may go, leaving input and
// filters; setOutputEffect can later insert a new one at index 1. An effect not in the list
// changes nothing.
void Object::removeEffect(const Effect::EffectBase* effect) {
    if (effects.empty()) return;
    if (effects.front().get() == effect) {
        // a leading filter goes only when a filter follows to take the top
        if (effect->kind != Effect::kKindFilter || effects.size() < 2 || effects[1]->kind != Effect::kKindFilter)
            return;
        moveEffectDown(effect);
    }
    std::erase_if(effects, [&](const EffectPtr& e) { return e.get() == effect; });
}

// With an input on top this is the effect behind it, otherwise the top itself. Callers must expect
// null for an empty list and for an input standing alone.
EffectManager::EffectPtr EffectManager::getMoveEffect() const {
    if (effects.empty()) return nullptr;
    if (effects[0]->kind != Effect::kKindInput) return effects[0];
    return effects.size() > 1 ? effects[1] : nullptr;
}

}  // namespace Edit
