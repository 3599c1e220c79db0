/*
 * Finds the picture a font stores for a glyph and draws it at the pen position. The constructor
 * takes hold of the picture tables, find looks a glyph up in them, and draw sends the result to
 * the SVG or the bitmap path. An Image only points into a font table, so it must not outlive the
 * GlyphImageTable that returned it. Format::None marks a failed lookup, and a false from draw
 * tells the caller to draw the outline instead. Table contents are read through TableReader, whose
 * bounds checks let damaged fonts end in a failed lookup.
 */
#include "media/TextGlyphImage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/Exception.h"
#include "core/Log.h"
#include "media/ImageService.h"
#include "media/SvgRenderer.h"

namespace Media {
namespace {

constexpr const char* kGlyphImagePlace = "Media::GlyphImageTable::draw";

// DirectWrite wants the first letter in the lowest byte: 's','b','i','x' gives 0x78696273. This is
// the reverse of the tags read out of the tables with u32, as in sbixFormat.
constexpr uint32_t tableTag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Big-endian reads that see a value past the end of the table as absent.
struct TableReader {
    const uint8_t* data;
    uint32_t size;
    // Offsets are 64 bits wide so that sums of 32-bit values from the font cannot wrap round and
    // pass the test.
    bool has(uint64_t offset, uint64_t length) const { return offset + length <= size; }
    // An absent value reads as 0, so a count beyond the table gives an empty loop, and lookups
    // treat a zero length as no picture.
    uint32_t u8(uint64_t at) const { return has(at, 1) ? data[at] : 0; }
    // Bearings are signed: the byte 0xF6 reads as -10.
    int32_t s8(uint64_t at) const { return int8_t(u8(at)); }
    uint32_t u16(uint64_t at) const { return has(at, 2) ? uint32_t(data[at]) << 8 | data[at + 1] : 0; }
    int32_t s16(uint64_t at) const { return int16_t(u16(at)); }
    uint32_t u32(uint64_t at) const {
        return has(at, 4) ? uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3]
                          : 0;
    }
};

// The picture format a bitmap strike's or sbix's data names; None for others (masks, the
// platform's own compressed forms).
GlyphImageTable::Format sbixFormat(uint32_t graphicType) {
    switch (graphicType) {
        case 0x706E6720: return GlyphImageTable::Format::Png;   // "png "
        case 0x6A706720: return GlyphImageTable::Format::Jpeg;  // "jpg "
        case 0x74696666: return GlyphImageTable::Format::Tiff;  // "tiff"
        default: return GlyphImageTable::Format::None;
    }
}

// Where a glyph's data lies in the bitmap data table for one index subtable, and the subtable's
// shared big metrics (formats 2 and 5); false when the subtable does not hold the glyph.
struct BitmapLocation {
    uint64_t offset = 0, length = 0;
    uint32_t imageFormat = 0;
    int64_t metrics = -1;  // offset of the subtable's big glyph metrics in the location table
};

// The caller must have checked that the glyph lies in first..last, since glyph - first is
// unsigned. The subtable opens with 8 bytes (index format, image format, data offset), and the
// layout of the body after them depends on the index format.
bool locateBitmap(const TableReader& cblc, uint64_t subtable, uint32_t first, uint32_t last, uint16_t glyph,
                  BitmapLocation& at) {
    const uint32_t indexFormat = cblc.u16(subtable);
    at.imageFormat = cblc.u16(subtable + 2);
    const uint64_t dataOffset = cblc.u32(subtable + 4);
    const uint64_t body = subtable + 8;
    const uint32_t i = glyph - first;
    switch (indexFormat) {
        case 1: case 3: {
            const uint64_t width = indexFormat == 1 ? 4 : 2;
            // A picture ends where the next one starts, so entry i + 1 must be present too. With
            // 2-byte entries and i = 2, the entries at body + 4 and body + 6 are read; values 300
            // and 450 give 150 bytes at dataOffset + 300.
            if (!cblc.has(body + (i + 1) * width, width)) return false;
            auto offset = [&](uint32_t k) { return width == 4 ? cblc.u32(body + k * 4) : cblc.u16(body + k * 2); };
            at.offset = dataOffset + offset(i);
            const uint64_t end = dataOffset + offset(i + 1);
            // Equal offsets are how the table says that a glyph inside the range has no picture.
            if (end <= at.offset) return false;
            at.length = end - at.offset;
            return true;
        }
        // All pictures have one size here and need no offsets: with imageSize 1000, the glyph
        // three after first starts at dataOffset + 3000.
        case 2: {
            const uint64_t imageSize = cblc.u32(body);
            at.metrics = int64_t(body + 4);
            at.offset = dataOffset + imageSize * i;
            at.length = imageSize;
            return imageSize > 0 && glyph <= last;
        }
        case 4: {
            const uint32_t count = cblc.u32(body);
            // Pairs of glyph and offset for a sparse range. The bounds test covers pair k + 1
            // because its offset ends the picture of pair k; a closing pair follows the last
            // counted one.
            for (uint32_t k = 0; k < count && cblc.has(body + 4 + (k + 1) * 4, 4); ++k) {
                if (cblc.u16(body + 4 + k * 4) != glyph) continue;
                at.offset = dataOffset + cblc.u16(body + 4 + k * 4 + 2);
                const uint64_t end = dataOffset + cblc.u16(body + 4 + (k + 1) * 4 + 2);
                if (end <= at.offset) return false;
                at.length = end - at.offset;
                return true;
            }
            return false;
        }
        case 5: {
            const uint64_t imageSize = cblc.u32(body);
            at.metrics = int64_t(body + 4);
            // The shared metrics fill the 8 bytes between the image size and this count. A glyph's
            // place k in the list that follows, not its number, selects its picture.
            const uint32_t count = cblc.u32(body + 12);
            for (uint32_t k = 0; k < count && cblc.has(body + 16 + k * 2, 2); ++k)
                if (cblc.u16(body + 16 + k * 2) == glyph) {
                    at.offset = dataOffset + imageSize * k;
                    at.length = imageSize;
                    return imageSize > 0;
                }
            return false;
        }
        default: return false;
    }
}

// A gzip-compressed SVG document inflated, up to kMaxSvgBytes; empty when it is broken or larger.
constexpr size_t kMaxSvgBytes = 8u << 20;
std::string inflateGlyphDocument(const uint8_t* data, uint32_t size) {
    std::string out;
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer rather than its own
    // format.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return out;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = size;
    int result = Z_OK;
    while (result == Z_OK && out.size() < kMaxSvgBytes) {
        const size_t done = out.size();
        // The buffer grows by at most 64 KB a round, then shrinks to what inflate really wrote, so
        // the next round appends directly after it.
        out.resize(std::min(done + 65536, kMaxSvgBytes));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        stream.avail_out = uInt(out.size() - done);
        result = inflate(&stream, Z_NO_FLUSH);
        out.resize(done + (out.size() - done - stream.avail_out));
    }
    inflateEnd(&stream);
    // Only a stream that reached its end counts. Cut-off or damaged data and a document stopped by
    // the size limit leave another result, and the caller takes the empty string as broken.
    if (result != Z_STREAM_END) out.clear();
    return out;
}

}  // namespace

GlyphImageTable::GlyphImageTable(IDWriteFontFace* face) : face_(face) {
    DWRITE_FONT_METRICS metrics{};
    face->GetMetrics(&metrics);
    // The em size later divides the text size in drawSvg, so a font that reports 0 is raised to 1.
    unitsPerEm_ = std::max<uint16_t>(metrics.designUnitsPerEm, 1);
    glyphCount_ = face->GetGlyphCount();
    open(tableTag('C', 'B', 'L', 'C'), cblc_);
    if (cblc_.data) open(tableTag('C', 'B', 'D', 'T'), cbdt_);
    // Location and data tables are useful only as a pair. Without the data table the location
    // table is given back and cleared, so findBitmap can test cblc_ alone and the destructor does
    // not release it twice.
    if (!cbdt_.data) {
        if (cblc_.context) face_->ReleaseFontTable(cblc_.context);
        cblc_ = {};
    }
    open(tableTag('s', 'b', 'i', 'x'), sbix_);
    open(tableTag('S', 'V', 'G', ' '), svg_);
}

GlyphImageTable::~GlyphImageTable() {
    for (Table* t : {&cblc_, &cbdt_, &sbix_, &svg_})
        if (t->context) face_->ReleaseFontTable(t->context);
}

// A table that is kept stays locked through its context until the destructor. The call can succeed
// for a table that does not exist, hence the separate tests, and a context that came without a
// usable table is released at once.
void GlyphImageTable::open(uint32_t tag, Table& table) {
    const void* data = nullptr;
    UINT32 size = 0;
    void* context = nullptr;
    BOOL exists = FALSE;
    if (SUCCEEDED(face_->TryGetFontTable(tag, &data, &size, &context, &exists)) && exists && data && size)
        table = {static_cast<const uint8_t*>(data), size, context};
    else if (context)
        face_->ReleaseFontTable(context);
}

// Reads the advance and leading bearings straight from the font's tables, in design units. The
// horizontal tables are required; the vertical ones are optional. The trailing bearings stay 0, as
// these tables hold only the leading ones.
bool GlyphImageTable::readDesignMetrics(IDWriteFontFace* face, uint16_t glyph, DWRITE_GLYPH_METRICS& metrics) {
    // The advance and the leading bearing of the glyph in a metrics table whose long records
    // count is at offset 34 of its header table; false when either table is missing.
    auto read = [&](uint32_t headerTag, uint32_t metricsTag, uint32_t& advance, int32_t& bearing) {
        const void *header = nullptr, *table = nullptr;
        UINT32 headerSize = 0, tableSize = 0;
        void *headerContext = nullptr, *tableContext = nullptr;
        BOOL exists = FALSE;
        bool found = false;
        if (SUCCEEDED(face->TryGetFontTable(headerTag, &header, &headerSize, &headerContext, &exists)) && exists &&
            SUCCEEDED(face->TryGetFontTable(metricsTag, &table, &tableSize, &tableContext, &exists)) && exists) {
            const TableReader h{static_cast<const uint8_t*>(header), headerSize};
            const TableReader t{static_cast<const uint8_t*>(table), tableSize};
            const uint32_t longs = h.u16(34);
            if (longs > 0 && t.has(uint64_t(longs) * 4, 0)) {
                // Glyphs past the long records share the last advance and have only a 2-byte
                // bearing each, stored after those records. With 3 long records, glyph 5 takes its
                // advance from byte 8 and its bearing from byte 12 + 2 * 2 = 16.
                const uint32_t last = std::min<uint32_t>(glyph, longs - 1);
                advance = t.u16(uint64_t(last) * 4);
                bearing = glyph < longs ? t.s16(uint64_t(glyph) * 4 + 2) : t.s16(uint64_t(longs) * 4 + uint64_t(glyph - longs) * 2);
                found = true;
            }
        }
        // Each context is released on its own, since the header table may have opened when the
        // metrics table did not.
        if (headerContext) face->ReleaseFontTable(headerContext);
        if (tableContext) face->ReleaseFontTable(tableContext);
        return found;
    };
    uint32_t advance = 0;
    int32_t bearing = 0;
    if (!read(tableTag('h', 'h', 'e', 'a'), tableTag('h', 'm', 't', 'x'), advance, bearing)) return false;
    DWRITE_FONT_METRICS font{};
    face->GetMetrics(&font);
    metrics = {};
    metrics.advanceWidth = advance;
    metrics.leftSideBearing = bearing;
    // The line height stands in for the vertical advance when the font has no vertical tables:
    // ascent 1638 and descent 410 give 2048.
    metrics.advanceHeight = uint32_t(font.ascent) + font.descent;
    metrics.verticalOriginY = font.ascent;
    if (read(tableTag('v', 'h', 'e', 'a'), tableTag('v', 'm', 't', 'x'), advance, bearing)) {
        metrics.advanceHeight = advance;
        metrics.topSideBearing = bearing;
        metrics.verticalOriginY = font.ascent + bearing;
    }
    return true;
}

// The order is a preference: an SVG document scales to any size, so it wins over the bitmap
// strikes, and sbix comes last.
GlyphImageTable::Image GlyphImageTable::find(uint16_t glyph, float size) const {
    if (Image svg = findSvg(glyph); svg.format != Format::None) return svg;
    if (Image bitmap = findBitmap(glyph, size); bitmap.format != Format::None) return bitmap;
    return findSbix(glyph, size);
}

GlyphImageTable::Image GlyphImageTable::findSvg(uint16_t glyph) const {
    Image image;
    if (!svg_.data) return image;
    const TableReader svg{svg_.data, svg_.size};
    const uint64_t list = svg.u32(2);
    const uint32_t count = svg.u16(list);
    // Records are sorted by glyph: a binary search over them.
    uint32_t low = 0, high = count;
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        // Records of 12 bytes follow the 2-byte count: with 5 records the search starts at mid =
        // 2, which lies at list + 26.
        const uint64_t record = list + 2 + uint64_t(mid) * 12;
        if (!svg.has(record, 12)) return image;
        const uint32_t first = svg.u16(record), last = svg.u16(record + 2);
        if (glyph < first) high = mid;
        else if (glyph > last) low = mid + 1;
        else {
            // Document offsets count from the start of the list, not of the table.
            const uint64_t offset = list + svg.u32(record + 4), length = svg.u32(record + 8);
            if (!length || !svg.has(offset, length)) return image;
            image.format = Format::Svg;
            image.data = svg_.data + offset;
            image.size = uint32_t(length);
            // Documents are drawn in font units, so the em size serves as their pixels per em and
            // size / ppem is the right scale for them too.
            image.ppem = unitsPerEm_;
            image.firstGlyph = uint16_t(first), image.lastGlyph = uint16_t(last);
            return image;
        }
    }
    return image;
}

GlyphImageTable::Image GlyphImageTable::findBitmap(uint16_t glyph, float size) const {
    Image image;
    if (!cblc_.data) return image;
    const TableReader cblc{cblc_.data, cblc_.size}, cbdt{cbdt_.data, cbdt_.size};
    // The strike to use: the smallest at least size pixels per em that holds the glyph, else the
    // largest holding it.
    const uint32_t strikes = std::min<uint32_t>(cblc.u32(4), 256);
    int64_t chosen = -1;
    uint32_t chosenPpem = 0;
    for (uint32_t s = 0; s < strikes; ++s) {
        const uint64_t record = 8 + uint64_t(s) * 48;
        if (!cblc.has(record, 48)) break;
        const uint32_t start = cblc.u16(record + 40), end = cblc.u16(record + 42), ppem = cblc.u8(record + 44);
        if (glyph < start || glyph > end || ppem == 0) continue;
        // While the chosen strike is too small a larger one replaces it; once it is large enough
        // only a smaller one that still suffices does. For size 50 and strikes 32, 64 and 128 the
        // choice goes 32, 64 and stays; for size 200 it ends at 128.
        const bool better = chosen < 0 || (chosenPpem < size ? ppem > chosenPpem : (ppem >= size && ppem < chosenPpem));
        if (better) chosen = record, chosenPpem = ppem;
    }
    if (chosen < 0) return image;
    const uint32_t bitDepth = cblc.u8(chosen + 46);
    const uint64_t array = cblc.u32(chosen);
    const uint32_t subtables = std::min<uint32_t>(cblc.u32(chosen + 8), 65536);
    for (uint32_t k = 0; k < subtables; ++k) {
        const uint64_t entry = array + uint64_t(k) * 8;
        if (!cblc.has(entry, 8)) break;
        const uint32_t first = cblc.u16(entry), last = cblc.u16(entry + 2);
        if (glyph < first || glyph > last) continue;
        BitmapLocation at;
        // The subtable offset in an entry counts from the start of the array, while the location
        // found counts from the start of the data table.
        if (!locateBitmap(cblc, array + cblc.u32(entry + 4), first, last, glyph, at) || !cbdt.has(at.offset, at.length))
            return image;
        const uint64_t o = at.offset;
        image.ppem = float(chosenPpem);
        // Metrics inside the data (small: 5 bytes, big: 8) or in the location table (big).
        auto bigFrom = [&](const TableReader& r, uint64_t m) {
            // Small and big metrics begin with the same four bytes, so one reader serves both; the
            // rest of the big form, for vertical text, is not used.
            image.height = r.u8(m), image.width = r.u8(m + 1);
            image.bearingX = float(r.s8(m + 2)), image.bearingY = float(r.s8(m + 3));
        };
        uint64_t payload = 0, payloadLength = 0;
        switch (at.imageFormat) {
            case 17: bigFrom(cbdt, o); payload = o + 9, payloadLength = cbdt.u32(o + 5); break;
            case 18: bigFrom(cbdt, o); payload = o + 12, payloadLength = cbdt.u32(o + 8); break;
            case 19:
                // These pictures carry no metrics of their own, so they need an index subtable of
                // format 2 or 5, the ones that set at.metrics.
                if (at.metrics < 0) return image;
                bigFrom(cblc, uint64_t(at.metrics));
                payload = o + 4, payloadLength = cbdt.u32(o);
                break;
            // Uncompressed premultiplied BGRA rows of 32-bit strikes.
            case 1: case 2: if (bitDepth != 32) return image; bigFrom(cbdt, o); payload = o + 5; break;
            case 6: case 7: if (bitDepth != 32) return image; bigFrom(cbdt, o); payload = o + 8; break;
            case 5:
                if (bitDepth != 32 || at.metrics < 0) return image;
                bigFrom(cblc, uint64_t(at.metrics));
                payload = o;
                break;
            default: return image;
        }
        if (at.imageFormat >= 17) {
            // The length written in the data is checked against the range the index gave, so a
            // wrong one cannot reach into the next glyph or past the table.
            if (!payloadLength || payload + payloadLength > o + at.length) return image;
            image.format = Format::Png;
        } else {
            // Raw pixels carry no length, so it follows from the metrics: 136 x 128 pixels at 4
            // bytes are 69632 bytes. A zero width or height is refused here.
            payloadLength = uint64_t(image.width) * image.height * 4;
            if (!payloadLength || payload + payloadLength > o + at.length) return image;
            image.format = Format::Bgra;
        }
        image.data = cbdt_.data + payload;
        image.size = uint32_t(payloadLength);
        return image;
    }
    return image;
}

GlyphImageTable::Image GlyphImageTable::findSbix(uint16_t glyph, float size) const {
    Image image;
    if (!sbix_.data || glyph >= glyphCount_) return image;
    const TableReader sbix{sbix_.data, sbix_.size};
    const uint32_t strikes = std::min<uint32_t>(sbix.u32(4), 256);
    // Like bitmap strikes: the smallest strike at least size that has a picture, else the largest.
    int64_t chosen = -1;
    uint32_t chosenPpem = 0;
    uint64_t chosenStart = 0, chosenEnd = 0;
    for (uint32_t s = 0; s < strikes; ++s) {
        const uint64_t strike = sbix.u32(8 + uint64_t(s) * 4);
        const uint32_t ppem = sbix.u16(strike);
        // A strike holds one offset per glyph plus a closing one, after 4 bytes of header; the
        // test covers entry glyph + 1, which ends the picture.
        if (!ppem || !sbix.has(strike + 4 + (uint64_t(glyph) + 1) * 4, 4)) continue;
        uint32_t g = glyph;
        uint64_t start = strike + sbix.u32(strike + 4 + uint64_t(g) * 4);
        uint64_t end = strike + sbix.u32(strike + 4 + (uint64_t(g) + 1) * 4);
        // A "dupe" names the glyph whose picture this one repeats (followed once).
        if (end >= start + 10 && sbix.u32(start + 4) == 0x64757065) {
            g = sbix.u16(start + 8);
            if (g >= glyphCount_) continue;
            start = strike + sbix.u32(strike + 4 + uint64_t(g) * 4);
            end = strike + sbix.u32(strike + 4 + (uint64_t(g) + 1) * 4);
        }
        // The first 8 bytes are the two origin offsets and the type, so a picture needs more than
        // that. A repeat that names another repeat has no picture type and drops out here, and the
        // strike is passed over.
        if (end <= start + 8 || !sbix.has(start, end - start) || sbixFormat(sbix.u32(start + 4)) == Format::None) continue;
        const bool better = chosen < 0 || (chosenPpem < size ? ppem > chosenPpem : (ppem >= size && ppem < chosenPpem));
        if (better) chosen = strike, chosenPpem = ppem, chosenStart = start, chosenEnd = end;
    }
    if (chosen < 0) return image;
    image.format = sbixFormat(sbix.u32(chosenStart + 4));
    image.ppem = float(chosenPpem);
    image.bearingX = float(sbix.s16(chosenStart));
    image.bearingY = float(sbix.s16(chosenStart + 2));
    // The vertical offset of sbix places the lower edge of the picture, whereas that of the bitmap
    // tables places the upper edge; drawBitmap needs to know which.
    image.fromBottom = true;
    image.data = sbix_.data + chosenStart + 8;
    image.size = uint32_t(chosenEnd - chosenStart - 8);
    return image;
}

bool GlyphImageTable::draw(ID2D1DeviceContext* context, const Image& image, uint16_t glyph, float size, float x,
                           float y) const {
    if (image.format == Format::None) return false;
    try {
        return image.format == Format::Svg ? drawSvg(context, image, glyph, size, x, y)
                                           : drawBitmap(context, image, size, x, y);
    } catch (const std::exception& e) {
        // A broken picture in the font: the glyph takes the outline path.
        System::Log::warn(kGlyphImagePlace, "glyph %u: %s", unsigned(glyph), e.what());
        return false;
    }
}

bool GlyphImageTable::drawBitmap(ID2D1DeviceContext* context, const Image& image, float size, float x, float y) const {
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
    if (image.format == Format::Bgra) {
        if (image.width > kMaxEdge || image.height > kMaxEdge) return false;
        const D2D1_BITMAP_PROPERTIES properties{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
        System::checkHResult(static_cast<ID2D1RenderTarget*>(context)->CreateBitmap(
                                 {image.width, image.height}, image.data, image.width * 4, &properties, &bitmap),
                             "context->CreateBitmap", kGlyphImagePlace);
    } else {
        bitmap.Attach(ImageService::Get().loadFromMemory(image.data, image.size, context, kGlyphImagePlace, kMaxEdge));
    }
    // The size is taken from the decoded bitmap because findSbix leaves width and height unset.
    const D2D1_SIZE_U pixels = bitmap->GetPixelSize();
    const float scale = size / image.ppem;
    const float left = x + image.bearingX * scale;
    // With y pointing down, a strike of 160 drawn at size 40 has scale 0.25; a picture 160 high
    // with a lower edge at -20 then runs from y - 35 to y + 5. For the other formats bearingY is
    // the height of the top edge above the baseline.
    const float top = image.fromBottom ? y - (image.bearingY + float(pixels.height)) * scale : y - image.bearingY * scale;
    const D2D1_RECT_F placed{left, top, left + float(pixels.width) * scale, top + float(pixels.height) * scale};
    static_cast<ID2D1RenderTarget*>(context)->DrawBitmap(bitmap.Get(), &placed, 1.0f,
                                                         D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
    return true;
}

bool GlyphImageTable::drawSvg(ID2D1DeviceContext* context, const Image& image, uint16_t glyph, float size, float x,
                              float y) const {
    // Declared outside the branch because text may point into it until the drawing is done.
    std::string inflated;
    const void* text = image.data;
    uint32_t length = image.size;
    // 1F 8B are the first two bytes of gzip data; a document without them is taken as plain text.
    if (image.size >= 2 && image.data[0] == 0x1F && image.data[1] == 0x8B) {
        inflated = inflateGlyphDocument(image.data, image.size);
        if (inflated.empty()) throw System::makeException(kGlyphImagePlace, "broken compressed svg document");
        text = inflated.data(), length = uint32_t(inflated.size());
    }
    SvgRenderer document(text, length);
    // Unpainted shapes of a glyph are black, as SVG has them (figures get white instead).
    if (!document.root.property(L"fill")) document.root.fill = {SvgRenderer::Paint::kUnset};
    // A document of several glyphs draws the element of this one: the others are hidden.
    if (image.firstGlyph != image.lastGlyph) {
        const std::wstring own = L"glyph" + std::to_wstring(glyph);
        // A document that lacks the element for this glyph draws nothing, and false sends the
        // glyph to the outline path.
        if (!document.ids.count(own)) return false;
        for (auto& child : document.root.children)
            if (child.id != own && child.id.rfind(L"glyph", 0) == 0) child.properties[L"display"] = L"none";
    }
    // Glyph documents are laid out in font units, y down from the baseline at the origin.
    D2D1_MATRIX_3X2_F world;
    context->GetTransform(&world);
    const float scale = size / image.ppem;
    // Scaling comes first, then the move to the pen, then the transform already on the context.
    // With 2048 units per em and size 32, the point (1024, -512) lands at x + 16, y - 8 before
    // that last transform.
    const D2D1::Matrix3x2F placement = D2D1::Matrix3x2F::Scale(scale, scale) * D2D1::Matrix3x2F::Translation(x, y) *
                                       D2D1::Matrix3x2F::ReinterpretBaseType(&world)[0];
    document.draw(context, image.ppem, image.ppem, placement);
    context->SetTransform(world);
    return true;
}

}  // namespace Media
