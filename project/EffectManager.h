#pragma once
// The effect chain of an object: entry 0 the top effect (input, control, filter object or a lone
// filter), entry 1 the output of an input object, then the filters in order. Keeps the chain's
// shape when effects are set from registry definitions and offers the chain-wide operations.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "effect/SectionValue.h"

namespace Effect {
class EffectBase;
class EffectDefine;
class EffectItem;
class EffectItemNumber;
}  // namespace Effect

namespace Edit {

class Object;
class Scene;

class EffectManager {
public:
    using EffectPtr = std::shared_ptr<Effect::EffectBase>;
    using ValueMap = Effect::SectionValueMap;

    // Object kinds: 1 video, 2 audio, 3 both (input objects); 4..6 filter objects, 7..9 lone
    // filters by media; 10 control objects.
    int32_t getObjectType() const;
    int32_t findEffectIndex(const std::function<bool(const EffectPtr&)>& predicate) const;

    // Sets the define's effect into the chain by its kind; gives the entry that now holds it.
    EffectPtr setEffectByDefine(Effect::EffectDefine& define);
    EffectPtr setInputEffect(Effect::EffectDefine& define);
    EffectPtr setOutputEffect(Effect::EffectDefine& define);
    EffectPtr setFilterEffect(Effect::EffectDefine& define);
    EffectPtr setControlEffect(Effect::EffectDefine& define);
    // Drops the entries that no longer suit the input and gives an input object its output.
    void setOutputEffectByInput();

    void moveEffectUp(const Effect::EffectBase* effect);
    void moveEffectDown(const Effect::EffectBase* effect);
    // Moves a just appended filter up in front of `before` (or to the top of its run of filters).
    void moveLastEffectToTop(const Effect::EffectBase* effect, const Effect::EffectBase* before);

    // Resizes every number item of the list to sectionCount + 1 points.
    static void setNumberItemsSection(const std::vector<Effect::EffectItem*>& items, int32_t sectionCount);
    void setNumberItemsSection(int32_t sectionCount);
    Effect::EffectItem* findItem(std::wstring_view effectName, std::wstring_view itemName, int32_t n) const;
    // Replaces the other chain by new instances carrying this chain's values and flags.
    void copyEffectsTo(EffectManager& other) const;

    // Every number item's value at a frame of the object.
    static ValueMap getItemValuesAtFrame(Scene* scene, const std::shared_ptr<Object>& object, int32_t frame,
                                         bool interpolate);
    // Every number item's stored value at a section point, keyed by this chain's items or by the
    // items at the same places of `other`.
    ValueMap getItemValuesAtSection(const Object& object, int32_t section, const EffectManager* other) const;
    // The effect that places the object: the output after an input, else the top effect; null
    // for an empty chain or an input without output.
    EffectPtr getMoveEffect() const;
    // Calls f for every number item of every effect, in chain order.
    void forEachNumberItem(const std::function<void(Effect::EffectItemNumber&)>& f) const;

    uint8_t controlsLayers = 0;  // the control effect acts on the layers that follow
    std::vector<EffectPtr> effects;

protected:
    EffectManager() = default;
    ~EffectManager() = default;
    EffectManager(const EffectManager&) = default;
    EffectManager& operator=(const EffectManager&) = default;
};

// The registry's definition of an effect name; throws "not found effect.".
Effect::EffectDefine& findEffectDefine(std::wstring_view name);
// A new instance of a definition: made by its template and sharing the template's resources.
EffectManager::EffectPtr createEffectInstance(const Effect::EffectDefine& define);

// The names of the controls that act on the layers after their object.
bool isLayerControlName(std::wstring_view name);
inline constexpr const wchar_t* kFilterObjectName = L"フィルタオブジェクト";

}  // namespace Edit
