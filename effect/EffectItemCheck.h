#pragma once
// Yes/no items: a check box, a toggle button and the script check whose value is an integer.
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemCheck : public EffectItem {
public:
    EffectItemCheck(ItemList& owner, std::wstring name, bool value, uint8_t type = kItemCheck)
        : EffectItem(owner, type, std::move(name)), value(value) {}

    void copyFrom(const EffectItem& other) override { value = other.to<EffectItemCheck>().value; }
    bool equals(const EffectItem& other) const override { return value == other.to<EffectItemCheck>().value; }
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemCheck(*this));
    }
    std::string toString() const override { return value ? "1" : "0"; }
    void fromString(std::string_view text) override { value = parseInt(text) != 0; }

    uint8_t value;
    uint8_t hasControl = 1;  // the control exists only when set

protected:
    EffectItemCheck(const EffectItemCheck&) = default;
};

class EffectItemCheckButton : public EffectItemCheck {
public:
    EffectItemCheckButton(ItemList& owner, std::wstring name, bool value)
        : EffectItemCheck(owner, std::move(name), value, kItemCheckButton) {}

    float layout[2] = {0.0f, 0.0f};  // the share of the row the button takes; an empty one is the whole row
};

class EffectItemCheckInteger : public EffectItemCheck {
public:
    EffectItemCheckInteger(ItemList& owner, std::wstring name, bool value)
        : EffectItemCheck(owner, std::move(name), value, kItemCheckInteger) {}
};

}  // namespace Effect
