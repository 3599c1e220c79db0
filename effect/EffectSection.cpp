#include "effect/EffectSection.h"

#include "core/Exception.h"
#include "effect/EffectItem.h"

namespace Effect {
namespace {

LegacyNames::Lookup& lookupSlot() {
    static LegacyNames::Lookup lookup;
    return lookup;
}

}  // namespace

const std::string* IniSection::find(std::string_view key) const {
    for (const auto& [k, v] : lines)
        if (k == key) return &v;
    return nullptr;
}

int32_t IniSection::getIntOr(std::string_view key, int32_t fallback) const {
    const std::string* value = find(key);
    if (!value || value->empty()) return fallback;
    int64_t v = 0;
    if (!tryParseWholeInt(*value, v) || v < INT32_MIN || v > INT32_MAX)
        throw System::makeException("System::IniFile::VALUE::toIntOr", "ini file parameter invalid format(int).",
                                    std::string(key).c_str());
    return int32_t(v);
}

std::string IniSection::toText() const {
    std::string text;
    for (const auto& [k, v] : lines) text += k + "=" + v + "\r\n";
    return text;
}

void LegacyNames::setLookup(Lookup lookup) { lookupSlot() = std::move(lookup); }

std::optional<std::string> LegacyNames::find(std::string_view section, std::string_view key) {
    const auto& lookup = lookupSlot();
    if (!lookup) return std::nullopt;
    return lookup(section, key);
}

}  // namespace Effect
