#pragma once
// One font at one size for glyph drawing (FontFace: the DirectWrite face and its metrics scaled to
// pixels) and one character's glyph in it (FontGlyph: glyph index and scaled design metrics,
// upright or in its vertical form).
#include <dwrite_1.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "media/ComResource.h"

namespace Resource {

class FontFace {
public:
    void setFont(const std::wstring& family, float size, bool bold, bool italic, bool strikeThrough, bool vertical);
    // The same for a face already chosen (a fallback for characters the family lacks).
    void setFont(IDWriteFont* font, float size, bool strikeThrough, bool vertical);
    IDWriteFontFace1* get() const { return face.object; }
    // A character's glyph and a glyph's design metrics, asked of the face once each: every call
    // costs tens of microseconds on some platforms, seconds a frame for thousands of characters.
    uint16_t glyphIndex(uint32_t codePoint, const char* place) const;
    const DWRITE_GLYPH_METRICS& designMetrics(uint16_t index, const char* place) const;

    Media::ComResource<IDWriteFontFace1> face;
    float size = 0;
    bool vertical = false;
    float lineHeight = 0;
    float baseline = 0;  // from the top of the line
    float strikeThroughThickness = 0;  // 0: strike-through off
    float strikeThroughPosition = 0;   // above the baseline
    float scale = 0;                   // pixels per design unit

private:
    mutable std::unordered_map<uint32_t, uint16_t> indices_;
    mutable std::unordered_map<uint16_t, DWRITE_GLYPH_METRICS> metrics_;
};

struct FontGlyph {
    void setGlyph(const FontFace& face, uint32_t codePoint);
    // The vertical form; lineBaseline centres the glyph in its column.
    void setGlyphVertical(const FontFace& face, uint32_t codePoint, float lineBaseline);

    float advanceX = 0, advanceY = 0;
    float originX = 0, originY = 0;
    float left = 0, right = 0, top = 0, bottom = 0;
    float leftOverhang = 0, rightOverhang = 0, topOverhang = 0, bottomOverhang = 0;
    uint32_t codePoint = 0;
    uint16_t index = 0;
    DWRITE_GLYPH_METRICS metrics{};

private:
    void readMetrics(const FontFace& face, const char* place);
};

}  // namespace Resource
