/*
 * Loads a DirectWrite face at one size and turns its design-unit metrics into pixels, for the line
 * and for single glyphs. Setting a font by family asks the font manager for a face and goes on to
 * the overload that takes one, which replaces the held face, empties both glyph caches and
 * computes scale and line metrics. A glyph is set after that: code point to glyph index, index to
 * design metrics, metrics times scale.
 */
#include "media/FontFace.h"

#include <wrl/client.h>

#include "core/Exception.h"
#include "media/FontManager.h"
#include "media/TextGlyphImage.h"
#include "media/VerticalGlyphTable.h"

namespace Resource {
namespace {

constexpr const char* kSetFont = "Resource::FontFace::setFont";

}  // namespace

uint16_t FontFace::glyphIndex(uint32_t codePoint, const char* place) const {
    if (const auto it = indices_.find(codePoint); it != indices_.end()) return it->second;
    uint16_t index = 0;
    System::checkHResult(get()->GetGlyphIndicesW(&codePoint, 1, &index), "fontFace->GetGlyphIndicesW", place);
    // A character the face lacks yields index 0 without an error, and that 0 is cached like a real
    // glyph.
    return indices_[codePoint] = index;
}

const DWRITE_GLYPH_METRICS& FontFace::designMetrics(uint16_t index, const char* place) const {
    if (const auto it = metrics_.find(index); it != metrics_.end()) return it->second;
    DWRITE_GLYPH_METRICS metrics{};
    System::checkHResult(get()->GetDesignGlyphMetrics(&index, 1, &metrics, FALSE), "fontFace->GetDesignGlyphMetrics",
                         place);
    // DirectWrite versions that cannot read fonts of pictures give no advance: where the font's
    // own metrics table has one, that table is read instead.
    if (DWRITE_GLYPH_METRICS own{};
        metrics.advanceWidth == 0 && Media::GlyphImageTable::readDesignMetrics(get(), index, own) && own.advanceWidth != 0)
        metrics = own;
    // The reference points into the map: later insertions leave it valid, but the next setFont
    // clears the map and ends it.
    return metrics_[index] = metrics;
}

void FontFace::setFont(const std::wstring& family, float fontSize, bool bold, bool italic, bool strikeThrough,
                       bool isVertical) {
    Microsoft::WRL::ComPtr<IDWriteFont> font;
    // getFont hands over a reference, so Attach takes it without adding another.
    font.Attach(Media::FontManager::Get().getFont(family, bold, italic));
    setFont(font.Get(), fontSize, strikeThrough, isVertical);
}

void FontFace::setFont(IDWriteFont* font, float fontSize, bool strikeThrough, bool isVertical) {
    Media::ComResource<IDWriteFontFace> plain;
    System::checkHResult(font->CreateFontFace(&plain.object), "font->CreateFontFace", kSetFont);
    IDWriteFontFace* created = plain.createResource();  // no face: "resource generator not set."
    IDWriteFontFace1* next = nullptr;
    System::checkHResult(created->QueryInterface(__uuidof(IDWriteFontFace1), reinterpret_cast<void**>(&next)),
                         "fontFace->QueryInterface", kSetFont);
    // The old face goes only once the new interface is in hand, so a failed query leaves the
    // previous font in place.
    if (face.object) face.object->Release();
    face.object = next;
    // Both caches hold answers of the old face, whose glyph numbers mean nothing in the new one.
    indices_.clear(), metrics_.clear();
    size = fontSize;
    vertical = isVertical;

    DWRITE_FONT_METRICS1 m{};
    face.object->GetMetrics(&m);
    // At size 20 with 2048 units per em, an ascent of 1800 units puts the baseline at about 17.6
    // pixels.
    scale = size / m.designUnitsPerEm;
    if (vertical) {
        lineHeight = size;
        baseline = size * 0.5f;
    } else {
        baseline = m.ascent * scale;
        lineHeight = (m.ascent + m.descent + m.lineGap) * scale;
    }
    strikeThroughPosition = m.strikethroughPosition * scale;
    strikeThroughThickness = strikeThrough ? m.strikethroughThickness * scale : 0;
}

void FontGlyph::readMetrics(const FontFace& face, const char* place) {
    metrics = face.designMetrics(index, place);
    float s = face.scale;
    advanceX = metrics.advanceWidth * s;
    advanceY = metrics.advanceHeight * s;
    originX = originY = 0;
    left = metrics.leftSideBearing * s;
    right = metrics.rightSideBearing * s;
    top = metrics.topSideBearing * s;
    bottom = metrics.bottomSideBearing * s;
    // A negative bearing is ink outside the advance box: a left of -3 gives a leftOverhang of 3, a
    // left of 2 gives 0.
    leftOverhang = left < 0 ? -left : 0;
    rightOverhang = right < 0 ? -right : 0;
    topOverhang = top < 0 ? -top : 0;
    bottomOverhang = bottom < 0 ? -bottom : 0;
}

void FontGlyph::setGlyph(const FontFace& face, uint32_t cp) {
    constexpr const char* place = "Resource::FontGlyph::setGlyph";
    codePoint = cp;
    index = face.glyphIndex(cp, place);
    readMetrics(face, place);
}

void FontGlyph::setGlyphVertical(const FontFace& face, uint32_t cp, float lineBaseline) {
    constexpr const char* place = "Resource::FontGlyph::setGlyphVertical";
    codePoint = cp;
    // The font's own GSUB table: DirectWrite's vertical-variant call is not usable everywhere.
    index = Media::VerticalGlyphTable::getVariant(face.get(), face.glyphIndex(cp, place));
    readMetrics(face, place);
    originY = metrics.verticalOriginY * face.scale;
    // With an advance of 20 and a line baseline of 10 this gives -20.
    originX = -(advanceX * 0.5f) - lineBaseline;
}

}  // namespace Resource
