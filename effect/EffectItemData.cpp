/*
 * Turns two kinds of item into text and back: a fixed-size byte block as hex digits, and a YUV
 * conversion choice as a name with an optional number after a comma. The byte block ignores text
 * of the wrong length, whereas the YUV reader resets both fields before it looks at the text. In
 * both, fromString depends on the exact layout that toString writes.
 */
#include "effect/EffectItemData.h"

#include <cstring>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/Text.h"
#include "media/YUVformat.h"

namespace Effect {
EffectItemData::EffectItemData(ItemList& owner, std::wstring name, size_t size, const void* initial)
    : EffectItem(owner, kItemData, std::move(name)) {
    if (size > 1024) throw System::makeException("Effect::EffectItemData::EffectItemData", "invalid data size");
    data.resize(size);
    // Without initial bytes the block stays zeroed; otherwise initial must point to at least size
    // readable bytes.
    if (initial) std::memcpy(data.data(), initial, size);
}

void EffectItemData::copyFrom(const EffectItem& other) {
    const auto& o = other.to<EffectItemData>();
    data = o.data;
    // Only the pointer is copied, so both items then refer to the same object.
    attached = o.attached;
}

std::string EffectItemData::toString() const {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(data.size() * 2);
    for (uint8_t b : data) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

void EffectItemData::fromString(std::string_view text) {
    if (text.size() != data.size() * 2) return;
    for (size_t i = 0; i < data.size(); ++i) {
        int high = hexDigit(text[2 * i]), low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            System::Log::warn("Effect::EffectItemData::fromString", "invalid hex format");
            return;
        }
        // Bytes before a bad pair are already overwritten: 01zz read into two bytes stores 1 in
        // the first and leaves the second.
        data[i] = uint8_t(high << 4 | low);
    }
}

void EffectItemYUV::copyFrom(const EffectItem& other) {
    const auto& o = other.to<EffectItemYUV>();
    conversion = o.conversion;
    second = o.second;
}

bool EffectItemYUV::equals(const EffectItem& other) const {
    const auto& o = other.to<EffectItemYUV>();
    return conversion == o.conversion && second == o.second;
}

std::string EffectItemYUV::toString() const {
    if (conversion == 0 && second == 0) return {};
    std::string text;
    const auto& names = Media::YUVformat::conversionNames();
    if (conversion != 0)
        text = conversion >= 1 && conversion <= int32_t(names.size()) ? System::toUtf8(names[size_t(conversion - 1)])
                                                                       : System::toUtf8(L"自動");
    // The comma is written even without a name, so a second of 3 alone becomes ",3" and reads back
    // as a number.
    if (second != 0) text.append(1, ',').append(std::to_string(second));
    return text;
}

void EffectItemYUV::fromString(std::string_view text) {
    conversion = second = 0;
    if (text.empty()) return;
    size_t comma = text.find(',');
    std::wstring first = System::fromUtf8(text.substr(0, comma));
    if (!first.empty()) {
        const auto& names = Media::YUVformat::conversionNames();
        // An unknown name matches nothing and leaves conversion at 0.
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == first) conversion = int32_t(i + 1);
    }
    if (comma != std::string_view::npos) {
        try {
            second = parseInt(text.substr(comma + 1));
        } catch (const std::exception&) {
            // a malformed count leaves it at 0
        }
    }
}

}  // namespace Effect
