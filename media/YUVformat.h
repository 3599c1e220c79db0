#pragma once
// Colour-space matrices between YUV and RGB, one row of system.conf's "YUV2RGB" and "RGB2YUV"
// sections per colour space, each giving ready matrices for 8-bit studio, 8-bit full and YC48.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/IniFile.h"

namespace Media::YUVformat {

struct ColorValues {
    // One row: name, minimum height and nine coefficients; the settings' conversion errors name
    // the row's file, line, section and key.
    explicit ColorValues(const System::IniFile::VALUE& value);
    std::wstring name;
    double c[9] = {};
    int32_t minHeight = 0;
};

// matrix x ((texel, 1) + offset) for YUV to RGB; matrix x clamp(texel) + offset for RGB to YUV.
// Each matrix and offset pair is the 80-byte constant block of the conversion shaders.
struct ColorTable {
    struct Block {
        float matrix[4][4];
        float offset[4];
    };
    std::wstring name;
    Block block8;      // 8-bit studio range
    Block block8Full;  // 8-bit full range
    Block block16;     // YC48
    int32_t minHeight = 0;
};
static_assert(sizeof(ColorTable::Block) == 80);

inline std::vector<ColorTable> yuv2rgbTable;
inline std::vector<ColorTable> rgb2yuvTable;
inline std::unordered_map<std::wstring, int> yuv2rgbIndex;
inline std::unordered_map<std::wstring, int> rgb2yuvIndex;

ColorTable makeYuv2RgbEntry(const ColorValues& values);
ColorTable makeRgb2YuvEntry(const ColorValues& values);

void InitializeColorTable();
int findByHeight(const std::vector<ColorTable>& table, int height);
// Position + 1 of the name in the RGB-to-YUV index; 0 for an empty or unknown name.
int findRgb2YuvByName(const std::wstring& name);
// Row of a table for a conversion: name lookup result - 1, by height when negative, capped at the end.
int chooseEntry(const std::vector<ColorTable>& table, int positionPlusOne, int height);

// Names of the YUV -> RGB conversions in table order (a YUV item's index n names entry n - 1).
inline std::vector<std::wstring> conversionNames() {
    std::vector<std::wstring> names;
    for (const auto& table : yuv2rgbTable) names.push_back(table.name);
    return names;
}

}  // namespace Media::YUVformat
