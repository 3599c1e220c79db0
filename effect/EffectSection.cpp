/*
 * Section bodies are handled as an ordered list of key and value lines, read from and written to
 * ini files with their order kept. A second part answers lookups of legacy names through one
 * replaceable function shared by the whole program. That function is normally backed by a config
 * file, and until one is installed lookups find nothing.
 */
#include "effect/EffectSection.h"

#include <algorithm>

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
    // The first line wins when a key occurs twice. The returned pointer is valid only while the
    // lines are not changed.
    for (const auto& [k, v] : lines)
        if (k == key) return &v;
    return nullptr;
}

int32_t IniSection::getIntOr(std::string_view key, int32_t fallback) const {
    const std::string* value = find(key);
    // A missing or empty value gives the fallback, but a malformed one throws, as does a number
    // outside 32 bits such as 2147483648.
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

IniSection readIniSection(const System::IniFile::SectionRef& section) {
    std::vector<std::pair<int32_t, const std::pair<const std::string, System::IniFile::VALUE>*>> ordered;
    for (const auto& entry : section.values()) ordered.emplace_back(entry.second.line, &entry);
    // The parsed values are not kept in file order, so the stored line numbers restore it.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    IniSection body;
    for (const auto& [line, entry] : ordered) body.add(entry->first, entry->second.text);
    return body;
}

void writeIniSection(System::IniFile::Save& writer, std::string_view sectionName, const IniSection& body) {
    writer.writeSection(sectionName);
    for (const auto& [key, value] : body.lines) writer.writeValue(key, std::string_view(value));
}

void LegacyNames::installFromConfig(System::IniFile* effectConfig) {
    if (!effectConfig) {
        setLookup(nullptr);
        return;
    }
    // Only the pointer is captured, so the config must outlive the lookup, or the lookup must be
    // cleared first by passing null. A key with an empty value yields an empty string, not
    // nullopt.
    setLookup([effectConfig](std::string_view section, std::string_view key) -> std::optional<std::string> {
        if (!effectConfig->hasSection(section)) return std::nullopt;
        const auto& values = effectConfig->getSection(section).values();
        auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second.text;
    });
}

void LegacyNames::setLookup(Lookup lookup) { lookupSlot() = std::move(lookup); }

std::optional<std::string> LegacyNames::find(std::string_view section, std::string_view key) {
    const auto& lookup = lookupSlot();
    // Calling an empty std::function would throw, so this check makes a cleared lookup mean "not
    // found".
    if (!lookup) return std::nullopt;
    return lookup(section, key);
}

}  // namespace Effect
