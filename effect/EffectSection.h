#pragma once
// The body of one ini section as an effect writes and reads it: (key, value) lines in UTF-8, in
// file order. The ini file reader and writer fill and take these bodies; the effect never sees
// the file.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/IniFile.h"

namespace Effect {

struct IniSection {
    std::vector<std::pair<std::string, std::string>> lines;

    void add(std::string key, std::string value) { lines.emplace_back(std::move(key), std::move(value)); }
    // The value of the first line with that key, or null.
    const std::string* find(std::string_view key) const;
    // The integer value of a key, or the fallback when the key is missing or empty; a malformed
    // value throws "ini file parameter invalid format(int).".
    int32_t getIntOr(std::string_view key, int32_t fallback) const;
    // "key=value" lines, each ended by CR LF.
    std::string toText() const;
};

// The adapters between a section of an ini file and the body an effect reads and writes:
// the lines of a read section in file order, and a body written under a section header.
IniSection readIniSection(const System::IniFile::SectionRef& section);
void writeIniSection(System::IniFile::Save& writer, std::string_view sectionName, const IniSection& body);

// Legacy parameter names: the "OldScript.<effect name>" sections of "effect.conf", which map a
// legacy key to the name of the item it stands for now.
class LegacyNames {
public:
    // (section, legacy key) -> item name, or nothing.
    using Lookup = std::function<std::optional<std::string>(std::string_view section, std::string_view key)>;

    // The registry installs the lookup into "effect.conf" when it starts (installFromConfig).
    static void setLookup(Lookup lookup);
    static std::optional<std::string> find(std::string_view section, std::string_view key);
    // Looks legacy names up in that configuration document (null: no lookup).
    static void installFromConfig(System::IniFile* effectConfig);
};

}  // namespace Effect
