#pragma once
// The vertical forms of glyphs read from a font's own GSUB table: the single substitutions of
// its "vert" features (then "vrt2"), as vertical writing draws them. Reads the table in place
// through TryGetFontTable; a font without the table or the features keeps its glyphs.
#include <dwrite.h>

#include <cstdint>

namespace Media {

class VerticalGlyphTable {
public:
    // The vertical variant of glyph in face, or glyph itself.
    static uint16_t getVariant(IDWriteFontFace* face, uint16_t glyph);
    // The same on a GSUB table's bytes (for fonts read elsewhere).
    static uint16_t getVariant(const uint8_t* table, uint32_t size, uint16_t glyph);
};

}  // namespace Media
