/*
 * Reads palettes from text lines of the form index=colour|name and keeps them in a map under the
 * file's base name. From their named entries it builds a second map, the preset colours, which
 * only reloadPresetColor fills. Whatever changes a palette therefore has to save it and then
 * rebuild the presets, in that order of data flow: file, palette, preset. Lookups and lists hand
 * out pointers into the two maps, and these die when a reload clears the maps.
 */
#include "effect/Palette.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/Dialog.h"
#include "project/EditService.h"
#include "project/UpdateSection.h"

namespace Effect {
namespace {

std::string trimSpaces(std::string text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// "RRGGBB" (spaces around ignored); false for anything else.
bool parseColor(const std::string& field, System::RGBA& color) {
    std::string hex = trimSpaces(field);
    // The length and digit checks come first so that std::stoul cannot throw and the value fits in
    // 24 bits. The lambda takes unsigned char because std::isxdigit is undefined for negative char
    // values.
    if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    const unsigned long rgb = std::stoul(hex, nullptr, 16);
    // For "ff8000" the shifts give 255, 128 and 0, so the colour becomes 1.0, 0.502, 0.0. The file
    // holds no alpha; it is set to 1.
    color = {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f, float(rgb & 0xff) / 255.0f, 1.0f};
    return true;
}

// Takes one line such as "9=ff8000|sunset", which sets entry 9. A line that fails any check is
// dropped without a message and its entry keeps what it had; when an index occurs twice, the later
// valid line wins.
void readPaletteLine(std::string line, std::vector<PaletteColor>& colors) {
    if (line.empty() || line[0] == ';') return;
    auto sides = System::splitString(line, '=');
    if (sides.size() != 2) return;
    int32_t index = 0;
    if (!System::parseInt(sides[0], index) || index < 0 || index >= int32_t(PaletteDefine::kColorCount)) return;
    auto fields = System::splitString(sides[1], '|');
    System::RGBA color;
    if (!parseColor(fields[0], color)) return;
    colors[size_t(index)] = {color, fields.size() >= 2 ? System::fromUtf8(fields[1]) : std::wstring()};
}

}  // namespace

std::vector<PaletteColor> PaletteDefine::loadPaletteFile(const std::wstring& path) {
    std::ifstream in(System::FileName::expanded(path).c_str(), std::ios::binary);
    if (!in) return {};
    // All entries exist before the first line is read, so a file may list its indexes in any order
    // or leave some out. An empty file that opens still gives a full list, which registerPalette
    // tells apart from a failed open.
    std::vector<PaletteColor> colors(kColorCount);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // The moved-from string may be reused because std::getline clears it before it reads the
        // next line.
        readPaletteLine(std::move(line), colors);
    }
    return colors;
}

void PaletteDefine::savePaletteFile(const std::wstring& path, const std::vector<PaletteColor>& colors) {
    std::wstring expanded = System::FileName::expanded(path);
    System::Log::infoW("Effect::PaletteDefine::savePaletteFile", L"save palette file : %s", expanded.c_str());
    std::string text;
    for (size_t i = 0; i < colors.size(); ++i) {
        // The longest text is 20 digits of index, the equals sign, 8 hex digits and the
        // terminator, 30 bytes in all. The name is appended to the string instead, so its length
        // does not matter here.
        char line[32];
        snprintf(line, sizeof line, "%zu=%06x", i, unsigned(System::colorToRGB(colors[i].color)));
        text += line;
        if (!colors[i].name.empty()) text += "|" + System::toUtf8(colors[i].name);
        text += "\r\n";
    }
    System::File file;
    file.open(expanded, System::File::Write);
    file.write(text.data(), text.size());
}

void PaletteDefine::resetColors(Palette& palette) {
    // loadPalettes passes a palette with no colours, so the entries must be made before they are
    // indexed.
    palette.colors.resize(kColorCount);
    for (size_t k = 0; k < 8; ++k) {
        const auto& base = System::Table::kColorNames[k];
        palette.colors[8 * k].name = System::fromUtf8(base.name);
        for (size_t j = 0; j < 8; ++j) {
            // The factor falls from 1 at j = 0 through 0.5 at j = 4 to 0.125 at j = 7, so a row
            // darkens evenly without reaching black unless its base is black.
            const float factor = float(8 - j) * 0.125f;
            palette.colors[8 * k + j].color = {base.color.r * factor, base.color.g * factor, base.color.b * factor, 1.0f};
        }
    }
}

PaletteDefine::SplitName PaletteDefine::splitName(const Palette& palette) {
    // Matches only one dot with text on both sides: "warm.sunset" gives group "warm" and name
    // "sunset", while "a.b.c" and ".x" stay whole and have no group. Being static, the pattern is
    // compiled once.
    static const std::wregex pattern(L"^([^.]+?)\\.([^.]+?)$");
    std::wsmatch match;
    if (std::regex_match(palette.name, match, pattern)) return {match[2].str(), match[1].str()};
    return {palette.name, L""};
}

std::wstring PaletteManager::palettePath(const std::wstring& name) {
    // The name is a file name in the palette folder, never a way out of it nor a device.
    if (!System::FileName::isPlainName(name))
        throw System::makeException("Effect::PaletteManager::palettePath", "invalid palette name.");
    return System::FileName::expanded(L"%Default%\\" + name + L".palette");
}

void PaletteManager::loadPalettes() {
    // Destroys every PaletteDefine, so pointers from findPalette or getPaletteDefineList must not
    // be kept across this call. A Palette itself lives on while someone else shares it.
    palettes_.clear();
    for (const auto& entry : System::File::findFiles(L"%Default%\\*.palette", L"%Default%"))
        registerPalette(entry.path);
    if (palettes_.empty()) {
        auto palette = std::make_shared<Palette>(L"default", std::vector<PaletteColor>{});
        PaletteDefine::resetColors(*palette);
        // Entered in the map before it is saved, so the palette can be used even if writing the
        // file fails.
        palettes_.try_emplace(palette->name, palette);
        savePalette(*palette);
    }
    // Has to come last, since the preset colours are collected from the finished palette map.
    reloadPresetColor();
}

// Adds one palette but leaves the preset colours alone; they show its names after the next
// reloadPresetColor. Exceptions end here in a dialog, so one bad file does not stop the loop in
// loadPalettes.
void PaletteManager::registerPalette(const std::wstring& path) {
    std::wstring expanded = System::FileName::expanded(path);
    try {
        std::wstring name = System::FileName::getBaseName(expanded);
        auto colors = PaletteDefine::loadPaletteFile(expanded);
        if (colors.empty()) return;
        auto palette = std::make_shared<Palette>(name, std::move(colors));
        // try_emplace leaves an existing entry untouched: the palette registered first under a
        // name stays and the later one is reported.
        if (palettes_.try_emplace(name, palette).second) {
            System::Log::infoW("Effect::PaletteManager::registerPalette", L"register palette [%s]", name.c_str());
        } else {
            Dialog::showError(L"Failed to register palette. [%s]\n\n%s", name.c_str(),
                              L"Duplicate params with the same key exist.");
        }
    } catch (const std::exception& e) {
        Dialog::showError("Failed to register palette. [%s]\n\n%s", System::toAnsi(expanded).c_str(), e.what());
    }
}

void PaletteManager::reloadPresetColor() {
    presetColors_.clear();
    for (const auto& [paletteName, define] : palettes_) {
        for (const auto& entry : define.palette->colors) {
            if (entry.name.empty()) continue;
            // A number is drawn for each named entry, even one whose name is already taken, so the
            // orders may have gaps but never repeat within a rebuild.
            const int32_t order = order_++;
            // When a name occurs more than once, the entry met first supplies the colour and the
            // order.
            presetColors_.try_emplace(entry.name, entry.name, order, entry.color);
            System::Log::infoW("Effect::PaletteManager::reloadPresetColor", L"register preset color [%s]",
                               entry.name.c_str());
        }
    }
}

// Reports a failure, including a name that palettePath rejects, by dialog only; the caller is not
// told and the palette in memory stays as it is.
void PaletteManager::savePalette(const Palette& palette) {
    try {
        PaletteDefine::savePaletteFile(palettePath(palette.name), palette.colors);
    } catch (const std::exception&) {
        Dialog::showError(L"パレットの保存に失敗しました");
    }
}

namespace {

// The model's update scope around a change of the preset colours: closing it refreshes the object
// setting window and tells the object-update listeners. No scope without an edit service.
struct ColorUpdate {
    ColorUpdate() {
        if (auto* edit = System::Singleton<Edit::EditService>::instance()) {
            section.emplace(*edit);
            section->panelValues = section->objectChanged = 1;
        }
    }
    // Destroyed with the ColorUpdate at the end of the calling function. Declare the ColorUpdate
    // before the rebuild, so that the scope closes once the new preset colours are in place.
    std::optional<Edit::UpdateSection> section;
};

}  // namespace

void PaletteManager::renamePalette(const std::wstring& oldName, const std::wstring& newName) {
    try {
        // Both names are checked by palettePath before the file is moved. An existing palette file
        // under the new name is replaced.
        if (!MoveFileExW(palettePath(oldName).c_str(), palettePath(newName).c_str(), MOVEFILE_REPLACE_EXISTING))
            throw System::makeLastErrorException("MoveFileEx", "Effect::PaletteManager::renamePalette");
    } catch (const std::exception& e) {
        Dialog::showFailure(e);
    }
    ColorUpdate update;
    // Runs after a failed move too, so the maps match the folder either way.
    loadPalettes();
}

// Writes the name only: a new colour must already be in the entry, and is then saved and published
// here. The string must not be the name member of a palette entry, since the loop below would
// clear it before it is copied.
void PaletteManager::updatePaletteColor(Palette& palette, size_t index, const std::wstring* name) {
    if (index >= palette.colors.size()) return;
    if (name) {
        // The old holders lose the name before the new one gets it, and the target palette is
        // searched as well. Done the other way round, the loop would wipe the name just given.
        for (auto& [otherName, define] : palettes_) {
            bool changed = false;
            for (auto& entry : define.palette->colors)
                if (entry.name == *name) {
                    entry.name.clear();
                    changed = true;
                }
            // The target palette is skipped because it is saved once below, after its entry has
            // its final name.
            if (changed && define.palette.get() != &palette) savePalette(*define.palette);
        }
        palette.colors[index].name = *name;
    } else {
        palette.colors[index].name.clear();
    }
    savePalette(palette);
    ColorUpdate update;
    reloadPresetColor();
}

std::vector<PaletteManager::PaletteEntry> PaletteManager::getPaletteDefineList() {
    std::vector<PaletteEntry> list;
    for (auto& [name, define] : palettes_) {
        auto split = PaletteDefine::splitName(*define.palette);
        // The address stays valid while other palettes are added, because std::unordered_map does
        // not move its elements on a rehash.
        list.push_back({split.name, split.group, &define});
    }
    // Sorting by the full name, not the split one, keeps the palettes of a group together, as they
    // share the prefix "group.".
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return a.define->palette->name < b.define->palette->name; });
    return list;
}

// Groups appear in the order of their first palette in the sorted list, each once.
std::vector<std::wstring> PaletteManager::getPaletteGroupList() {
    std::vector<std::wstring> groups;
    for (const auto& entry : getPaletteDefineList())
        if (!entry.group.empty() && std::find(groups.begin(), groups.end(), entry.group) == groups.end())
            groups.push_back(entry.group);
    return groups;
}

std::vector<PresetColorDefine*> PaletteManager::getPresetColorDefineList() {
    std::vector<PresetColorDefine*> list;
    for (auto& [name, define] : presetColors_) list.push_back(&define);
    // The hash map has no useful order, so the order numbers restore the sequence in which the
    // entries were read.
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->order < b->order; });
    return list;
}

std::vector<std::wstring> PaletteManager::getPresetColorLabelList() {
    std::vector<std::wstring> labels;
    for (auto* define : getPresetColorDefineList())
        if (!define->label.empty() && std::find(labels.begin(), labels.end(), define->label) == labels.end())
            labels.push_back(define->label);
    return labels;
}

PaletteDefine* PaletteManager::findPalette(const std::wstring& name) {
    auto it = palettes_.find(name);
    return it == palettes_.end() ? nullptr : &it->second;
}

// Gives null for an unknown name; a found pointer holds until the next reloadPresetColor.
const PresetColorDefine* PaletteManager::findPresetColor(const std::wstring& name) const {
    auto it = presetColors_.find(name);
    return it == presetColors_.end() ? nullptr : &it->second;
}

}  // namespace Effect
