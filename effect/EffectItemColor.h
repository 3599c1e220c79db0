#pragma once
// A colour item: three bytes, and a flag for "no colour" (kind 15 offers to leave it unset).
#include <array>

#include "effect/EffectItem.h"
#include "render/RenderObject.h"

namespace Effect {

class EffectItemColor : public EffectItem {
public:
    EffectItemColor(ItemList& owner, std::wstring name, uint32_t rgb, uint8_t type = kItemColor)
        : EffectItem(owner, type, std::move(name)),
          red(uint8_t(rgb >> 16)), green(uint8_t(rgb >> 8)), blue(uint8_t(rgb)) {}

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemColor(*this));
    }
    std::string toString() const override;
    void fromString(std::string_view text) override;
    // A decimal integer whose bits 16..23 are red, 8..15 green and 0..7 blue.
    void fromNumber(std::string_view text) override;
    void fromTboParameter(std::string_view text, std::string_view key, const wchar_t* effectName,
                          bool converted) override;
    // The legacy "color_yc" form: Y, Cb and Cr as four hex digits each, low byte first.
    void fromYCbCrText(std::string_view text);

    // Red, green, blue in 0..1 and alpha 1; an extended-colour filter after the effect overrides it.
    std::array<float, 4> getColorF(const Render::RenderObject* context) const;
    // The colour, or that of the matching "拡張色設定" filter that follows the item's effect.
    std::array<uint8_t, 3> getOverrideColor(const Render::RenderObject& context) const;

    uint8_t red, green, blue;
    uint8_t none = 0;  // no colour chosen

protected:
    EffectItemColor(const EffectItemColor&) = default;
};

}  // namespace Effect
