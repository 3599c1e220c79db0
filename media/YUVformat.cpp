/*
 * Turns rows of system.conf into colour matrices for the conversions between YUV and RGB.
 * InitializeColorTable fills both tables and their name indexes and has to run before chooseEntry,
 * which gives -1 for an empty table. Range scaling is folded into each matrix, so a conversion
 * needs one multiplication and one offset. Lookups pass a position plus one, leaving 0 to mean a
 * choice by height.
 */
#include "media/YUVformat.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/Text.h"
#include "media/SystemConfReader.h"

namespace Media::YUVformat {
namespace {

std::vector<std::string> splitComma(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

ColorTable::Block block(const double rows[3][4], double scale, const float offset[4]) {
    ColorTable::Block b{};
    // The scale touches the three colour rows alone; the last row stays 0, 0, 0, 1 and passes the
    // fourth component through.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) b.matrix[r][c] = float(rows[r][c] * scale);
    b.matrix[3][3] = 1;
    std::copy(offset, offset + 4, b.offset);
    return b;
}

void readSection(const char* section, std::vector<ColorTable>& table, std::unordered_map<std::wstring, int>& index,
                 ColorTable (*make)(const ColorValues&)) {
    table.clear();
    index.clear();
    // Keys have to run from 0 without a gap: 0, 1 and 3 give two rows. A row's key is therefore
    // also its table position.
    for (int i = 0; i < 100; ++i) {
        std::string key = std::to_string(i);
        const System::IniFile::VALUE* value = findSystemConfValue(section, key.c_str());
        if (!value) break;
        ColorValues values(*value);
        table.push_back(make(values));
        // emplace keeps the first row when a name occurs twice.
        index.emplace(values.name, i);
        System::Log::infoW("Media::YUVformat::InitializeColorTable", L"[%hs] %d: %s", section, i, values.name.c_str());
    }
}

}  // namespace

ColorValues::ColorValues(const System::IniFile::VALUE& value) {
    std::vector<System::IniFile::VALUE> pieces = value.split(",");
    // One name, one height and nine coefficients make 11.
    if (pieces.size() != 11)
        throw System::makeFormatException("Media::YUVformat::ColorValues::ColorValues", "yuv color setting invalid",
                                          L"%s", value.makePlaceText().c_str());
    name = pieces[0].toString();
    minHeight = pieces[1].toInt();
    for (int i = 0; i < 9; ++i) c[i] = pieces[2 + i].toDouble();
}

ColorTable makeYuv2RgbEntry(const ColorValues& v) {
    const double* c = v.c;
    // The YUY2 texel arrives as (Cb, Y, Cr); YC48 as (Y, Cb, Cr) divided by 32767.
    const double swapped[3][4] = {{c[1], c[0], c[2], 0}, {c[4], c[3], c[5], 0}, {c[7], c[6], c[8], 0}};
    // Studio luma spans 219 steps and chroma 224. White at 235 becomes (235 - 16) / 255 * 255 /
    // 219 = 1.
    const double studio[3][4] = {{c[1] * 255 / 224, c[0] * 255 / 219, c[2] * 255 / 224, 0},
                                 {c[4] * 255 / 224, c[3] * 255 / 219, c[5] * 255 / 224, 0},
                                 {c[7] * 255 / 224, c[6] * 255 / 219, c[8] * 255 / 224, 0}};
    const double plain[3][4] = {{c[0], c[1], c[2], 0}, {c[3], c[4], c[5], 0}, {c[6], c[7], c[8], 0}};
    const float offset8[4] = {float(-128.0 / 255), float(-16.0 / 255), float(-128.0 / 255), 0};
    const float offset8Full[4] = {float(-128.0 / 255), 0, float(-128.0 / 255), 0};
    const float zero[4] = {};
    ColorTable t;
    t.name = v.name;
    t.block8 = block(studio, 1, offset8);
    t.block8Full = block(swapped, 1, offset8Full);
    // YC48 holds 1.0 as 4096, which arrives as 4096 / 32767; the scale brings it back to 1.
    t.block16 = block(plain, 32767.0 / 4096, zero);
    t.minHeight = v.minHeight;
    return t;
}

ColorTable makeRgb2YuvEntry(const ColorValues& v) {
    const double* c = v.c;
    // Here the range belongs to the output, so whole rows are scaled: luma 1 becomes 219 / 255,
    // and the offset lifts it to 235 / 255.
    const double studio[3][4] = {{c[0] * 219 / 255, c[1] * 219 / 255, c[2] * 219 / 255, 0},
                                 {c[3] * 224 / 255, c[4] * 224 / 255, c[5] * 224 / 255, 0},
                                 {c[6] * 224 / 255, c[7] * 224 / 255, c[8] * 224 / 255, 0}};
    const double plain[3][4] = {{c[0], c[1], c[2], 0}, {c[3], c[4], c[5], 0}, {c[6], c[7], c[8], 0}};
    const float offset8[4] = {float(16.0 / 255), float(128.0 / 255), float(128.0 / 255), 0};
    const float offset8Full[4] = {0, float(128.0 / 255), float(128.0 / 255), 0};
    const float zero[4] = {};
    ColorTable t;
    t.name = v.name;
    t.block8 = block(studio, 1, offset8);
    t.block8Full = block(plain, 1, offset8Full);
    t.block16 = block(plain, 4096 / 32767.0, zero);
    t.minHeight = v.minHeight;
    return t;
}

void InitializeColorTable() {
    readSection("YUV2RGB", yuv2rgbTable, yuv2rgbIndex, makeYuv2RgbEntry);
    readSection("RGB2YUV", rgb2yuvTable, rgb2yuvIndex, makeRgb2YuvEntry);
    if (yuv2rgbTable.empty() || rgb2yuvTable.empty())
        throw System::makeException("Media::YUVformat::InitializeColorTable", "no yuv color setting");
}

int findByHeight(const std::vector<ColorTable>& table, int height) {
    if (table.size() < 2) return 0;
    // Row 0 is the fallback even when its own minimum is above the height. With minimums 0 and
    // 720, height 480 gives row 0 and 1080 gives row 1; among equal minimums the later row wins.
    int best = 0;
    for (int i = 1; i < int(table.size()); ++i)
        if (height >= table[i].minHeight && table[i].minHeight >= table[best].minHeight) best = i;
    return best;
}

int findRgb2YuvByName(const std::wstring& name) {
    if (name.empty()) return 0;
    auto found = rgb2yuvIndex.find(name);
    return found == rgb2yuvIndex.end() ? 0 : found->second + 1;
}

int chooseEntry(const std::vector<ColorTable>& table, int positionPlusOne, int height) {
    // Position 3 means row 2; in a table of two rows it is capped to row 1.
    int index = positionPlusOne - 1;
    if (index < 0) index = findByHeight(table, height);
    return std::min(index, int(table.size()) - 1);
}

}  // namespace Media::YUVformat
