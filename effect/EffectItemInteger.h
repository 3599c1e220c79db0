#pragma once
// Integer items: a plain integer, a scene id and a count of following layers.
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemInteger : public EffectItem {
public:
    EffectItemInteger(ItemList& owner, std::wstring name, int32_t value, int32_t minimum, int32_t maximum,
                      uint8_t type = kItemInteger)
        : EffectItem(owner, type, std::move(name)), value(value), minimum(minimum), maximum(maximum) {}

    // The word after the value and the range travel with it.
    void copyFrom(const EffectItem& other) override {
        const auto& o = other.to<EffectItemInteger>();
        value = o.value;
        second = o.second;
        minimum = o.minimum;
        maximum = o.maximum;
    }
    bool equals(const EffectItem& other) const override { return value == other.to<EffectItemInteger>().value; }
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemInteger(*this));
    }
    std::string toString() const override { return std::to_string(value); }
    // Not clamped: the range is only the control's.
    void fromString(std::string_view text) override { value = parseInt(text); }

    int32_t value;
    int32_t second = 0;
    int32_t minimum;
    int32_t maximum;
    uint8_t hasControl = 1;
    int32_t control[2] = {0, 0};  // the track item of media inputs sets the first to 1 for several tracks

protected:
    EffectItemInteger(const EffectItemInteger&) = default;
};

class EffectItemScene : public EffectItemInteger {
public:
    EffectItemScene(ItemList& owner, std::wstring name, int32_t sceneId = 0)
        : EffectItemInteger(owner, std::move(name), sceneId, 0, 1000000, kItemScene) {}
};

// The number of following layers a control effect governs; 0 means every layer below.
class EffectItemLayerRange : public EffectItemInteger {
public:
    EffectItemLayerRange(ItemList& owner, std::wstring name, int32_t value, int32_t maximum = 1000)
        : EffectItemInteger(owner, std::move(name), value, 0, maximum, kItemLayerRange) {}
};

}  // namespace Effect
