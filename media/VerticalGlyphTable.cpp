/*
 * Finds a glyph's vertical form in the bytes of a font's GSUB table. The search goes from the
 * feature list to the lookups of each matching feature, then to their subtables, whose coverage
 * tables say whether the glyph is listed. The first substitution found is the answer; without one
 * the glyph stays as it is. The script list is passed over, so a matching feature counts whatever
 * script or language it is registered for.
 */
#include "media/VerticalGlyphTable.h"

#include <optional>

namespace Media {
namespace {

// Big-endian reads that stay inside the table: anything outside reads as 0.
class Reader {
public:
    Reader(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
    uint16_t u16(uint32_t at) const { return at + 2 <= size_ ? uint16_t(data_[at] << 8 | data_[at + 1]) : 0; }
    uint32_t u32(uint32_t at) const { return uint32_t(u16(at)) << 16 | u16(at + 2); }
    uint32_t tag(uint32_t at) const { return u32(at); }

private:
    const uint8_t* data_;
    uint32_t size_;
};

// Packs the first letter highest, as the font stores tags, so the result compares directly with
// Reader::tag: "vert" is 0x76657274.
constexpr uint32_t makeTag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// The coverage index of glyph, or nothing.
std::optional<uint16_t> coverageIndex(const Reader& r, uint32_t coverage, uint16_t glyph) {
    uint16_t format = r.u16(coverage), count = r.u16(coverage + 2);
    for (uint16_t i = 0; i < count; ++i) {
        if (format == 1 && r.u16(coverage + 4 + i * 2) == glyph) return i;
        if (format == 2) {
            // A range holds its first glyph, last glyph and the index of the first: for 100 to 110
            // starting at index 5, glyph 103 has index 8.
            uint32_t range = coverage + 4 + i * 6;
            uint16_t start = r.u16(range), end = r.u16(range + 2);
            if (glyph >= start && glyph <= end) return uint16_t(r.u16(range + 4) + glyph - start);
        }
    }
    return std::nullopt;
}

std::optional<uint16_t> singleSubstitution(const Reader& r, uint32_t subtable, uint16_t glyph) {
    auto index = coverageIndex(r, subtable + r.u16(subtable + 2), glyph);
    if (!index) return std::nullopt;
    uint16_t format = r.u16(subtable);
    // The delta is signed and the sum wraps at 16 bits: glyph 500 with 0xFFF6, which is -10,
    // becomes 490.
    if (format == 1) return uint16_t(glyph + int16_t(r.u16(subtable + 4)));
    if (format == 2 && *index < r.u16(subtable + 4)) return r.u16(subtable + 6 + *index * 2);
    return std::nullopt;
}

std::optional<uint16_t> applyLookup(const Reader& r, uint32_t lookup, uint16_t glyph) {
    uint16_t type = r.u16(lookup), count = r.u16(lookup + 4);
    for (uint16_t s = 0; s < count; ++s) {
        uint32_t subtable = lookup + r.u16(lookup + 6 + s * 2);
        uint16_t subtype = type;
        if (type == 7) {  // extension: the real subtable lies at a 32-bit offset
            // The offset counts from the extension subtable's own start, so the real type has to
            // be read before subtable moves.
            subtype = r.u16(subtable + 2);
            subtable += r.u32(subtable + 4);
        }
        if (subtype != 1) continue;
        if (auto result = singleSubstitution(r, subtable, glyph)) return result;
    }
    return std::nullopt;
}

std::optional<uint16_t> applyFeature(const Reader& r, uint32_t featureTag, uint16_t glyph) {
    uint32_t featureList = r.u16(6), lookupList = r.u16(8);  // after the version and the script list
    for (uint16_t f = 0, n = r.u16(featureList); f < n; ++f) {
        uint32_t record = featureList + 2 + f * 6;
        if (r.tag(record) != featureTag) continue;
        // Feature offsets count from the start of the feature list and lookup offsets from that of
        // the lookup list, not from the table's.
        uint32_t feature = featureList + r.u16(record + 4);
        for (uint16_t l = 0, m = r.u16(feature + 2); l < m; ++l) {
            uint16_t lookupIndex = r.u16(feature + 4 + l * 2);
            if (auto result = applyLookup(r, lookupList + r.u16(lookupList + 2 + lookupIndex * 2), glyph)) return result;
        }
    }
    return std::nullopt;
}

}  // namespace

uint16_t VerticalGlyphTable::getVariant(const uint8_t* table, uint32_t size, uint16_t glyph) {
    Reader r(table, size);
    // The header up to and including the lookup list's offset takes 10 bytes.
    if (size < 10) return glyph;
    for (uint32_t tag : {makeTag("vert"), makeTag("vrt2")})
        if (auto result = applyFeature(r, tag, glyph)) return *result;
    return glyph;
}

uint16_t VerticalGlyphTable::getVariant(IDWriteFontFace* face, uint16_t glyph) {
    const void* data = nullptr;
    UINT32 size = 0;
    void* context = nullptr;
    BOOL exists = FALSE;
    if (FAILED(face->TryGetFontTable(DWRITE_MAKE_OPENTYPE_TAG('G', 'S', 'U', 'B'), &data, &size, &context, &exists)))
        return glyph;
    // The variant is worked out before the release, because data points to font memory that is
    // valid only until then.
    uint16_t result = exists ? getVariant(static_cast<const uint8_t*>(data), size, glyph) : glyph;
    if (exists) face->ReleaseFontTable(context);
    return result;
}

}  // namespace Media
