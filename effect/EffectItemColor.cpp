/*
 * Reads, writes and compares a colour item, and works out the colour a render uses. Colours are
 * written as six hex digits, and empty text stands for no colour. fromTboParameter sorts its input
 * by key and hands it to the hex or YCbCr reader, or decodes an integer itself. getColorF returns
 * the item's own bytes unless the context asks for the expanded colour; then getOverrideColor
 * searches the object's effect chain.
 */
#include "effect/EffectItemColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Exception.h"
#include "effect/EffectBase.h"
#include "effect/EffectItemNumber.h"

namespace Effect {
namespace {

// Six hex digits rrggbb, blanks around them ignored.
uint32_t parseHexColor(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    uint32_t rgb = 0;
    bool valid = text.size() == 6;
    for (char c : text) {
        int d = hexDigit(c);
        // A bad digit is -1 and gets masked to 15, but the cleared flag makes the call throw after
        // the loop, so that value is not returned.
        if (d < 0) valid = false;
        rgb = rgb << 4 | uint32_t(d & 15);
    }
    if (!valid) throw System::makeException("Media::RGB8::parse", "RGB argument is invalid.");
    return rgb;
}

}  // namespace

void EffectItemColor::copyFrom(const EffectItem& other) {
    const auto& o = other.to<EffectItemColor>();
    red = o.red;
    green = o.green;
    blue = o.blue;
    none = o.none;
}

bool EffectItemColor::equals(const EffectItem& other) const {
    const auto& o = other.to<EffectItemColor>();
    return red == o.red && green == o.green && blue == o.blue && none == o.none;
}

std::string EffectItemColor::toString() const {
    if (none) return {};
    char text[8];
    snprintf(text, sizeof text, "%02x%02x%02x", red, green, blue);
    return text;
}

void EffectItemColor::fromString(std::string_view text) {
    if (text.empty()) {
        red = green = blue = 0;
        none = 1;
        return;
    }
    // Parsing comes before any assignment, so a throw leaves the old colour whole.
    uint32_t rgb = parseHexColor(text);
    red = uint8_t(rgb >> 16);
    green = uint8_t(rgb >> 8);
    blue = uint8_t(rgb);
    none = 0;
}

void EffectItemColor::fromNumber(std::string_view text) {
    int64_t v = 0;
    // Text that is not a whole integer is read as hex instead. For example 16711680 is 0xff0000,
    // so red is 255, green 0 and blue 0.
    if (!tryParseWholeInt(text, v)) return fromString(text);
    red = uint8_t(v >> 16);
    green = uint8_t(v >> 8);
    blue = uint8_t(v);
    none = 0;
}

void EffectItemColor::fromTboParameter(std::string_view text, std::string_view key, const wchar_t*, bool converted) {
    // A value above zero clears the colour; zero or unreadable text leaves the item as it is.
    if (key.starts_with("no_")) {
        int64_t v = 0;
        if (tryParseWholeInt(text, v) && v > 0) {
            red = green = blue = 0;
            none = 1;
        }
        return;
    }
    if (key.starts_with("color_yc")) {
        // fromYCbCrText indexes twelve characters without checking, so other lengths must be
        // dropped here.
        if (text.size() == 12) fromYCbCrText(text);
        return;
    }
    int64_t v = 0;
    if (converted && tryParseWholeInt(text, v)) {
        red = uint8_t(v >> 16);
        green = uint8_t(v >> 8);
        blue = uint8_t(v);
        none = 0;
        return;
    }
    fromString(text);
}

void EffectItemColor::fromYCbCrText(std::string_view text) {
    auto component = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i) {
            int d = hexDigit(text[at + i]);
            if (d < 0) throw System::makeException("Effect::EffectItemColor::fromYCbCrText", "RGB argument is invalid.");
            v = v << 4 | d;
        }
        // The digits 0010 give v = 0x0010, swapped to 0x1000, which is 4096; the signed cast turns
        // 00f8 into -2048.
        return float(int16_t(uint16_t(((v & 0xff) << 8) | (v >> 8))));  // low byte written first
    };
    const float y = component(0), cb = component(4), cr = component(8);
    // This is 255 / 4096, so a Y of 4096 with zero Cb and Cr gives 255 in all three bytes.
    const float k = 0.062255859375f;
    auto byte = [](float x) { return uint8_t(std::clamp<long>(std::lroundf(x), 0, 255)); };
    red = byte((y + 1.402f * cr) * k);
    green = byte((y - 0.344f * cb - 0.714f * cr) * k);
    blue = byte((y + 1.772f * cb) * k);
    none = 0;
}

std::array<float, 4> EffectItemColor::getColorF(const Render::RenderObject* context) const {
    std::array<uint8_t, 3> c = {red, green, blue};
    if (context && context->expandedColor) c = getOverrideColor(*context);
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
}

std::array<uint8_t, 3> EffectItemColor::getOverrideColor(const Render::RenderObject& context) const {
    std::array<uint8_t, 3> own = {red, green, blue};
    if (!context.object) return own;
    const auto& chain = context.object->effects;
    for (size_t e = 0; e < chain.size(); ++e) {
        const auto& items = chain[e]->items;
        auto at = std::find(items.begin(), items.end(), this);
        if (at == items.end()) continue;
        // This item's position among its effect's colour items.
        int32_t n = 0;
        for (auto it = items.begin(); it != at; ++it)
            if ((*it)->type == kItemColor || (*it)->type == kItemColorOptional) ++n;
        size_t next = e + 1;
        // When an output directly follows an input effect, the colour filters are looked for after
        // that output.
        if (chain[e]->kind == kKindInput && next < chain.size() && chain[next]->kind == kKindOutput) ++next;
        // Consecutive filters serve the colour items in order: for the second item n is 1, so the
        // first filter is passed over and the next one used. Another effect ends the run, and the
        // item keeps its own colour.
        for (; next < chain.size() && std::wstring_view(chain[next]->name) == L"拡張色設定"; ++next, --n) {
            if (n > 0) continue;
            std::array<uint8_t, 3> rgb{};
            int32_t c = 0;
            // The first three number items give red, green and blue; a missing one leaves 0.
            for (EffectItem* item : chain[next]->items) {
                if (c == 3) break;
                if (auto* number = dynamic_cast<EffectItemNumber*>(item)) {
                    rgb[size_t(c++)] = uint8_t(std::clamp(nearestInt(number->getValue(context)), 0, 255));
                }
            }
            return rgb;
        }
        return own;
    }
    return own;
}

}  // namespace Effect
