#pragma once
// Colour glyphs a font keeps as pictures: PNG, JPEG or TIFF images and premultiplied BGRA bitmaps of
// its bitmap strikes (CBLC/CBDT and sbix tables) and SVG documents (SVG table), read straight from
// the font's tables through DirectWrite's table access. Direct2D contexts without colour-bitmap and
// SVG glyph-run drawing draw such glyphs through this: the picture is decoded and drawn as a bitmap
// at the glyph's place and size. The tables are untrusted input: every offset is checked against
// the table's length, and pictures larger than kMaxEdge pixels are refused.
#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>

namespace Media {

class GlyphImageTable {
public:
    enum class Format { None, Png, Jpeg, Tiff, Bgra, Svg };
    struct Image {
        Format format = Format::None;
        const uint8_t* data = nullptr;  // inside the font's table
        uint32_t size = 0;
        float ppem = 0;  // the strike's size in pixels per em; SVG: the font's units per em
        // Bitmaps: the picture's left edge and its top (bitmap strikes) or bottom (sbix) edge
        // against the glyph origin, in strike pixels, y up.
        float bearingX = 0, bearingY = 0;
        bool fromBottom = false;
        uint32_t width = 0, height = 0;  // BGRA bitmaps only
        uint16_t firstGlyph = 0, lastGlyph = 0;  // SVG: the glyphs the document holds
    };
    static constexpr uint32_t kMaxEdge = 2048;

    explicit GlyphImageTable(IDWriteFontFace* face);
    ~GlyphImageTable();
    GlyphImageTable(const GlyphImageTable&) = delete;
    GlyphImageTable& operator=(const GlyphImageTable&) = delete;

    // The glyph's design metrics read from the font's hmtx and vmtx tables, for fonts whose
    // platform metrics come back empty (fonts of pictures under some DirectWrite versions): the
    // advances and the leading bearings, the ink taken to reach the far ends. False when the
    // tables are missing.
    static bool readDesignMetrics(IDWriteFontFace* face, uint16_t glyph, DWRITE_GLYPH_METRICS& metrics);

    // The font holds pictures for some of its glyphs.
    bool empty() const { return !cblc_.data && !sbix_.data && !svg_.data; }
    // The glyph's picture for drawing at size pixels per em: from the smallest strike at least
    // that size, else the largest; an SVG document before bitmaps. None when the glyph has none.
    Image find(uint16_t glyph, float size) const;
    // Draws the glyph's picture (found by find) at the origin (x, y) and em size size into the
    // context; false when it cannot be drawn (the glyph then takes the outline path).
    bool draw(ID2D1DeviceContext* context, const Image& image, uint16_t glyph, float size, float x, float y) const;

private:
    struct Table {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        void* context = nullptr;
    };
    void open(uint32_t tag, Table& table);
    Image findSvg(uint16_t glyph) const;
    Image findBitmap(uint16_t glyph, float size) const;
    Image findSbix(uint16_t glyph, float size) const;
    bool drawBitmap(ID2D1DeviceContext* context, const Image& image, float size, float x, float y) const;
    bool drawSvg(ID2D1DeviceContext* context, const Image& image, uint16_t glyph, float size, float x, float y) const;

    Microsoft::WRL::ComPtr<IDWriteFontFace> face_;
    Table cblc_, cbdt_, sbix_, svg_;
    uint16_t unitsPerEm_ = 1000;
    uint32_t glyphCount_ = 0;
};

}  // namespace Media
