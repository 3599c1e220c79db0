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

// Legacy parameter names: the "OldScript.<effect name>" sections of "effect.conf", which map a
// legacy key to the name of the item it stands for now.
class LegacyNames {
public:
    // (section, legacy key) -> item name, or nothing.
    using Lookup = std::function<std::optional<std::string>(std::string_view section, std::string_view key)>;

    // The settings service installs the lookup into "effect.conf" when it starts.
    static void setLookup(Lookup lookup);
    static std::optional<std::string> find(std::string_view section, std::string_view key);
};

}  // namespace Effect
