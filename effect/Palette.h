#pragma once
// Colour palettes of 64 colours kept in "%Default%\<name>.palette", and the preset colours:
// every named palette entry, listed in the colour menus by name.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Hash.h"
#include "core/IniFile.h"
#include "effect/MenuDefine.h"

namespace Effect {

struct PaletteColor {
    System::RGBA color;
    std::wstring name;  // empty: a plain colour; else the preset colour's name
};

struct Palette {
    Palette(std::wstring name, std::vector<PaletteColor> colors) : name(std::move(name)), colors(std::move(colors)) {}
    std::wstring name;
    std::vector<PaletteColor> colors;
};

class PaletteDefine {
public:
    static constexpr size_t kColorCount = 64;

    explicit PaletteDefine(std::shared_ptr<Palette> palette) : palette(std::move(palette)) {}

    // The 64 entries of a palette file, or an empty list when it cannot be opened.
    static std::vector<PaletteColor> loadPaletteFile(const std::wstring& path);
    static void savePaletteFile(const std::wstring& path, const std::vector<PaletteColor>& colors);
    // Eight rows of eight shades of white, red, yellow, green, aqua, blue, magenta and black,
    // each row's first entry named after its colour.
    static void resetColors(Palette& palette);
    struct SplitName {
        std::wstring name, group;
    };
    // "group.name" places a palette in a group; any other name has none.
    static SplitName splitName(const Palette& palette);

    std::shared_ptr<Palette> palette;
};

class PresetColorDefine : public Menu::MenuDefineBase {
public:
    PresetColorDefine(std::wstring name, int32_t order, System::RGBA color)
        : MenuDefineBase("Color", name, order, L"", true), color(color), name(std::move(name)) {}
    std::wstring getName() const override { return name; }

    System::RGBA color;
    std::wstring name;
};

class PaletteManager {
public:
    struct PaletteEntry {
        std::wstring name, group;
        PaletteDefine* define;
    };

    PaletteManager() = default;
    PaletteManager(const PaletteManager&) = delete;
    PaletteManager& operator=(const PaletteManager&) = delete;

    // Reads every palette file; writes the palette "default" when there is none.
    void loadPalettes();
    void registerPalette(const std::wstring& path);
    void reloadPresetColor();
    void savePalette(const Palette& palette);
    void renamePalette(const std::wstring& oldName, const std::wstring& newName);
    // Names one entry (a name exists at most once over all palettes) or clears its name.
    void updatePaletteColor(Palette& palette, size_t index, const std::wstring* name);

    std::vector<PaletteEntry> getPaletteDefineList();
    std::vector<std::wstring> getPaletteGroupList();
    std::vector<PresetColorDefine*> getPresetColorDefineList();
    std::vector<std::wstring> getPresetColorLabelList();
    PaletteDefine* findPalette(const std::wstring& name);
    const PresetColorDefine* findPresetColor(const std::wstring& name) const;

    static std::wstring palettePath(const std::wstring& name);

private:
    std::unordered_map<std::wstring, PaletteDefine, System::Fnv1aHash, std::equal_to<>> palettes_;
    std::unordered_map<std::wstring, PresetColorDefine, System::Fnv1aHash, std::equal_to<>> presetColors_;
    int32_t order_ = 0;  // never reset: default orders keep growing over reloads
};

}  // namespace Effect
