/*
 * Lays out a text with inline control tags line by line and draws the characters whose time has
 * come. layoutText drives a run: layoutLine takes the text character by character, hands a "<" to
 * parseTag, and places, draws and advances past the others, while the pen, the text cursor and
 * displayTime carry the state between these steps. The first complete run measures the lines,
 * extents and margins; later runs reuse them, which is what makes alignment possible. In
 * individual mode the glyphs go into separate boxes of an atlas, which createCharacterBuffers cuts
 * apart afterwards.
 */
#include "media/TextDraw.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <stdexcept>

#include "media/FontManager.h"
#include "media/RGB8.h"
#include "media/ResourceBuffer.h"
#include "media/TextGlyphImage.h"

namespace Media {
namespace {

// One lookup is shared by all texts. It is created on first use, so it can be set at any point of
// the program's start.
TextDraw::ColorLookup& colorLookup() {
    static TextDraw::ColorLookup lookup;
    return lookup;
}

// The tag text after a "<" (up to and with its first ">") matched against pattern; length is
// the matched text's.
bool matchTag(const TextDraw::TagText& tag, const std::wregex& pattern, std::wcmatch& match, size_t& length) {
    if (!std::regex_search(tag.first, tag.last, match, pattern, std::regex_constants::match_continuous)) return false;
    length = size_t(match.length(0));
    return true;
}

std::wregex tagPattern(const wchar_t* expression) { return std::wregex(expression, std::regex::ECMAScript); }

// The sign decides: "+10" and "-10" move from the current value, "10" sets it. A negative absolute
// value can therefore not be written.
bool isRelative(const std::wstring& value) { return !value.empty() && (value[0] == L'+' || value[0] == L'-'); }

}  // namespace

void TextDraw::setColorLookup(ColorLookup lookup) { colorLookup() = std::move(lookup); }

TextDraw::TextDraw(Params params) : params_(std::move(params)) {
    // Reads params_, because the parameter has been moved from by now.
    family_ = params_.family.empty() ? FontManager::defaultFamily() : params_.family;
}

TextDraw::~TextDraw() = default;

void TextDraw::resetLayout() {
    setFont(family_, params_.size, params_.size * params_.outlineRatio, params_.bold, params_.italic, strikeThrough_);
    setColors(params_.textColor, params_.decorationColor);
    // Speed is in characters per second: 20 gives 0.05 seconds for each. Zero or less makes the
    // characters appear without delay.
    secondsPerCharacter_ = params_.speed > 0 ? 1.0 / params_.speed : 0;
    cursor_ = 0;
    // Lies before any position a tag can have, so the first "<" searches for its ">".
    tagClose_ = 0;
    fontName_ = family_;
    penX_ = penY_ = penZ_ = 0;
    // Once measured, these values are results that the run builds on. Keeping firstVisible_ lets a
    // run pass over characters that a clear tag further on has already removed.
    if (!measured) {
        extentX = extentY = marginLeft = marginRight = marginTop = marginBottom = 0;
        firstVisible_ = 0;
    }
    // Vertical lines go from right to left, so a measured text starts at its right edge. While
    // measuring, the width is unknown and the pen goes from 0 into negative values.
    if (params_.vertical) penX_ = measured ? extentX : 0;
    sinceWait_ = characterIndex = lineIndex_ = 0;
    displayTime = 0;
    atlasY_ = atlasWidth = atlasHeight = 0;
    characters.clear();
}

// With a null target nothing is drawn by layoutLine, but the text is still measured and timed.
void TextDraw::layoutText(RenderTargetDirect3D* target) {
    target_ = target;
    resetLayout();
    for (;;) {
        bool lineFeed = layoutLine();
        pushLine();
        nextLine();
        flushStrikeLine();
        // A measured run may stop after the line in which the time is passed, since nothing later
        // would be drawn. The measuring run has to reach the end of the text to record all lines.
        if (measured && displayTime > params_.time) break;
        if (!lineFeed) break;
    }
    flushGlyphs();
    measured = true;
    target_ = nullptr;
}

// The extent is taken before the spacing is added, so none is counted after the last line. With
// size 20 and spacing 5 the pen goes to 25 and then 50, while the extent is 20 and then 45.
void TextDraw::nextLine() {
    if (params_.vertical) {
        float x = penX_ - line_.size;
        extentX = std::max(extentX, -x);
        penX_ = x - params_.lineSpacing;
    } else {
        float y = penY_ + line_.size;
        extentY = std::max(extentY, y);
        penY_ = y + params_.lineSpacing;
    }
}

void TextDraw::beginLine() {
    if (hasRecord()) {
        const Line& record = lines[size_t(lineIndex_)];
        line_ = record;
        float extent = params_.vertical ? extentY : extentX;
        // Shares out the free room: with extent 300, length 100 and alignment 0.5 the line starts
        // 100 after its recorded start. This needs the final extent, so a line without a record
        // starts at 0.
        penAlong() = record.length > 0 ? record.start + (extent - record.length) * params_.alignment : record.start;
    } else {
        line_ = {face_.lineHeight, face_.baseline, 0, 0};
        penAlong() = 0;
    }
    inLine_ = 0;
    // A line fills one row of the atlas. pushLine must have added up the last row before these are
    // cleared.
    atlasX_ = rowTallest_ = 0;
}

void TextDraw::pushLine() {
    if (!hasRecord()) {
        line_.length = penAlong();
        lines.push_back(line_);
    }
    ++lineIndex_;
    atlasWidth = std::max(atlasWidth, atlasX_);
    atlasY_ += rowTallest_;
    atlasHeight = std::max(atlasHeight, atlasY_);
}

// Returns true after a line feed and false at the end of the text. A null character inside the
// text counts as its end.
bool TextDraw::layoutLine() {
    beginLine();
    const std::wstring& text = params_.text;
    for (;;) {
        wchar_t c = cursor_ < text.size() ? text[cursor_] : 0;
        if (c == 0) return false;
        ++cursor_;
        if (c == L'\n') return true;
        uint32_t codePoint = c;
        if (c == L'<') {
            // A "<" that begins no valid tag falls through and is placed like any other character.
            if (parseTag()) continue;
        } else if (c < 32) {
            continue;
        } else if (c >= 0xD800 && c <= 0xDBFF && cursor_ < text.size() && text[cursor_] >= 0xDC00 &&
                   text[cursor_] <= 0xDFFF) {
            // Joins the two halves of a surrogate pair: D83D and DE00 give 0x3D * 0x400 + 0x200 +
            // 0x10000 = 0x1F600. A high half without its partner keeps its own value.
            codePoint = (uint32_t(c) - 0xD800) * 0x400 + (uint32_t(text[cursor_]) - 0xDC00) + 0x10000;
            ++cursor_;
        }
        // Spacing goes before a character rather than after it, so a line neither begins nor ends
        // with it.
        if (inLine_ > 0) penAlong() += params_.characterSpacing;
        placeGlyph(codePoint);
        // A character appears before its own duration is added: at 0.05 seconds each, the first
        // shows at 0 and the fourth at 0.15. It must be drawn before advance moves the pen away.
        if (characterIndex >= firstVisible_ && params_.time >= displayTime && target_) drawCharacter();
        advance();
        displayTime += secondsPerCharacter_;
        ++inLine_;
        ++characterIndex;
        ++sinceWait_;
    }
}

void TextDraw::placeGlyph(uint32_t codePoint) {
    if (!params_.vertical) {
        glyph_.setGlyph(glyphFaceFor(codePoint), codePoint);
        glyph_.originY = line_.baseline;
        if (!measured) {
            // A glyph reaching past the left edge pushes the line in: with left -3 and the pen at
            // 0, both the pen and line_.start become 3. The start is recorded, so later runs begin
            // there. The margins are worked out after this shift.
            if (glyph_.left + penX_ < 0) {
                line_.start -= glyph_.left;
                penX_ -= glyph_.left;
            }
            marginLeft = std::max(marginLeft, margin_ - glyph_.left - penX_);
            marginRight = std::max(marginRight, shadowMargin_ - glyph_.right);
            marginTop = std::max(marginTop, margin_ - glyph_.top - penY_);
            marginBottom = std::max(marginBottom, shadowMargin_ - glyph_.bottom);
        }
    } else {
        glyph_.setGlyphVertical(glyphFaceFor(codePoint), codePoint, line_.baseline);
        if (!measured) {
            // The same shift as in horizontal text, here along the vertical pen.
            if (penY_ + glyph_.top < 0) {
                line_.start -= glyph_.top;
                penY_ -= glyph_.top;
            }
            marginTop = std::max(marginTop, margin_ - glyph_.top - penY_);
            marginBottom = std::max(marginBottom, shadowMargin_ - glyph_.bottom);
            marginRight = std::max(marginRight, shadowMargin_ + penX_ - glyph_.right);
            marginLeft = std::max(marginLeft, margin_ - glyph_.left);
        }
    }
    placeBox();
}

const Resource::FontFace& TextDraw::glyphFaceFor(uint32_t codePoint) {
    // glyphFace_ has to name the same face as the returned reference on every path, so the
    // fallback sets it again below.
    glyphFace_ = &face_;
    // Spaces and control characters need no picture, so no other font is searched for them.
    if (codePoint <= L' ') return face_;
    try {
        if (face_.glyphIndex(codePoint, "Media::TextDraw::glyphFaceFor") != 0) return face_;
    } catch (const std::exception&) {
        return face_;
    }
    IDWriteFont* font = FontManager::Get().getFallbackFont(codePoint, bold_, italic_);
    if (!font) return face_;  // no installed font has it: the font's own missing-glyph box
    // Setting up a face is repeated only when font, size or direction differ, so a run of
    // characters from one fallback font shares it.
    if (font != fallbackFont_ || fallbackFace_.size != currentSize_ || fallbackFace_.vertical != params_.vertical) {
        fallbackFace_.setFont(font, currentSize_, false, params_.vertical);
        fallbackFont_ = font;
    }
    glyphFace_ = &fallbackFace_;
    return fallbackFace_;
}

void TextDraw::placeBox() {
    float along = params_.vertical ? face_.lineHeight : glyph_.advanceX;
    float across = params_.vertical ? glyph_.advanceY : face_.lineHeight;
    // Corners and sizes are rounded up to whole pixels, so that neighbouring boxes do not overlap
    // and can be copied as whole-pixel rectangles. A width of 20.3 takes 21, and the next box
    // starts there. Boxes go from left to right for vertical text too.
    boxX_ = std::ceil(atlasX_);
    boxY_ = std::ceil(atlasY_);
    boxW_ = std::ceil(glyph_.rightOverhang + glyph_.leftOverhang + shadowMargin_ + margin_ + along);
    atlasX_ += boxW_;
    boxH_ = std::ceil(glyph_.bottomOverhang + glyph_.topOverhang + shadowMargin_ + margin_ + across);
    rowTallest_ = std::max(rowTallest_, boxH_);
}

void TextDraw::drawCharacter() {
    if (!individual) return drawGlyph(marginLeft + penX_, marginTop + penY_);
    // kx and ky lead from the box corner to the glyph's pen position. In horizontal text the
    // baseline difference lets a small glyph on a tall line sit by its own face's baseline, so its
    // box need not be as tall as the line.
    float kx = glyph_.leftOverhang + margin_, ky = glyph_.topOverhang + shadowMargin_;
    if (params_.vertical)
        kx += face_.baseline - line_.baseline + line_.size;
    else
        ky += face_.baseline - line_.baseline;
    // Stores the centre of the box in text coordinates: width 40, kx 6 and pen 100 give 20 + 100 -
    // 6 = 114.
    characters.push_back({characterIndex, float(displayTime), int32_t(boxX_), int32_t(boxY_), int32_t(boxW_),
                          int32_t(boxH_), boxW_ * 0.5f + penX_ - kx, boxH_ * 0.5f + penY_ - ky, penZ_});
    drawGlyph(kx + boxX_, ky + boxY_);
}

// The extents are raised after every character and not only at line ends, so they also cover
// places reached by a position tag and lines that a clear tag ends without nextLine.
void TextDraw::advance() {
    if (params_.vertical) {
        penY_ += glyph_.advanceY;
        extentY = std::max(extentY, penY_);
        extentX = std::max(extentX, line_.size - penX_);
    } else {
        penX_ += glyph_.advanceX;
        extentX = std::max(extentX, penX_);
        extentY = std::max(extentY, penY_ + line_.size);
    }
}

void TextDraw::growLineForFace() {
    // A recorded line already has its final height. While measuring, a line only grows, so it ends
    // with the metrics of its tallest face.
    if (!hasRecord() && face_.lineHeight > line_.size) {
        line_.size = face_.lineHeight;
        line_.baseline = face_.baseline;
    }
}

// ---- control tags

bool TextDraw::parseTag() {
    const std::wstring& text = params_.text;
    if (cursor_ >= text.size()) return false;
    wchar_t kind = text[cursor_];
    // The strike line gathered so far is flushed before the tag can change colour, font or pen
    // position.
    if (kind == L'#' || kind == L'@' || kind == L'p' || kind == L's') flushStrikeLine();
    // Every tag ends at the first ">" after its "<": the expressions are matched on that span of
    // the text itself, and the next ">" is looked for again only once the cursor passes it, so
    // many "<" cost no more than the text is long.
    if (tagClose_ != std::wstring::npos && tagClose_ < cursor_) tagClose_ = text.find(L'>', cursor_);
    // Without a closing ">" in reach the "<" is ordinary text. Once the search has found none, it
    // is not repeated for the rest of the run.
    if (tagClose_ == std::wstring::npos || tagClose_ - cursor_ >= kMaxTagLength) return false;
    const TagText tag{text.data() + cursor_, text.data() + tagClose_ + 1};
    size_t length = 0;
    bool matched = false;
    // The patterns let through numbers such as "." or ones with far too many digits; std::stof and
    // std::stod throw on those, and the tag is then shown as text.
    try {
        switch (kind) {
            case L'#': matched = tagColor(tag, length); break;
            case L'@': matched = tagFont(tag, length); break;
            case L's': matched = tagSize(tag, length); break;
            case L'p': matched = tagPosition(tag, length); break;
            case L'r': matched = tagSpeed(tag, length); break;
            case L'w': matched = tagWait(tag, length); break;
            case L'c': matched = tagClear(tag, length); break;
            default: return false;
        }
    } catch (const std::invalid_argument&) {
        return false;
    } catch (const std::out_of_range&) {
        return false;
    }
    if (matched) cursor_ += length;
    // A line feed right after a clear tag is swallowed, so that the new page does not begin with
    // an empty line.
    if (matched && kind == L'c' && cursor_ < text.size() && text[cursor_] == L'\n') ++cursor_;
    return matched;
}

bool TextDraw::parseTagColor(const std::wstring& value, D2D1_COLOR_F& color) const {
    // The value comes without a hash, since the one in the tag is its kind letter: "#FF0000"
    // arrives as "FF0000".
    static const std::wregex hex(L"^[0-9a-fA-F]{6}$");
    if (std::regex_match(value, hex)) {
        auto c = RGB8::parse(value);
        color = {c.r, c.g, c.b, 1};
        return true;
    }
    D2D1_COLOR_F named;
    // An unknown name leaves color as the caller set it, and the tag still counts as valid.
    if (colorLookup() && colorLookup()(value, named)) color = named;
    return true;
}

bool TextDraw::tagColor(const TagText& tag, size_t& length) {
    static const std::wregex pattern = tagPattern(L"^#([^,>]*)?(?:,([^,>]*))?>");
    std::wcmatch m;
    if (!matchTag(tag, pattern, m, length)) return false;
    // Colours do not affect the layout, so a run without a target just consumes the tag.
    if (!target_) return true;
    // Starting from the parameters means that an omitted part restores its default: "#,00FF00"
    // resets the text colour and sets the decoration.
    D2D1_COLOR_F text = params_.textColor, decoration = params_.decorationColor;
    if (m[1].matched && m[1].length() > 0) parseTagColor(m[1].str(), text);
    if (m[2].matched && m[2].length() > 0) parseTagColor(m[2].str(), decoration);
    setColors(text, decoration);
    return true;
}

bool TextDraw::tagFont(const TagText& tag, size_t& length) {
    static const std::wregex pattern = tagPattern(L"^@([^>]*)?>");
    std::wcmatch m;
    if (!matchTag(tag, pattern, m, length)) return false;
    // An empty name returns to the text's own family.
    fontName_ = m[1].matched && m[1].length() > 0 ? m[1].str() : family_;
    // Keeps the size and outline in force, while bold and italic go back to the parameters.
    setFont(fontName_, currentSize_, outlineWidth_, params_.bold, params_.italic, strikeThrough_);
    growLineForFace();
    return true;
}

bool TextDraw::tagSize(const TagText& tag, size_t& length) {
    static const std::wregex pattern = tagPattern(L"^s([*+-]?[0-9.]+)?(?:,([^,>]*))?(?:,([BIS]*))?(?:,([0-9.]+))?>");
    std::wcmatch m;
    if (!matchTag(tag, pattern, m, length)) return false;
    // From a current size of 20, "s*1.5" gives 30, "s+4" gives 24 and "s12" gives 12; without a
    // number the size returns to the parameter.
    float size = params_.size;
    if (m[1].matched) {
        std::wstring value = m[1].str();
        if (value[0] == L'*')
            size = std::stof(value.substr(1)) * currentSize_;
        else if (isRelative(value))
            size = currentSize_ + std::stof(value);
        else
            size = std::stof(value);
    }
    size = std::clamp(size, 1.0f, 1000.0f);
    if (m[2].matched && m[2].length() > 0) fontName_ = m[2].str();
    bool bold = params_.bold, italic = params_.italic, strike = strikeThrough_;
    // A style part replaces all three settings, so an empty one turns them all off. Without it,
    // bold and italic return to the parameters and strike-through stays as it is.
    if (m[3].matched) {
        std::wstring style = m[3].str();
        bold = style.find(L'B') != std::wstring::npos;
        italic = style.find(L'I') != std::wstring::npos;
        strike = style.find(L'S') != std::wstring::npos;
    }
    // A given outline is held to at most the new size; the default one follows the parameter size
    // instead.
    float outline = m[4].matched ? std::min(std::stof(m[4].str()), size) : params_.outlineRatio * params_.size;
    setFont(fontName_, size, outline, bold, italic, strike);
    growLineForFace();
    return true;
}

bool TextDraw::tagPosition(const TagText& tag, size_t& length) {
    static const std::wregex pattern = tagPattern(L"^p([+-]?[0-9.]+)?(?:,([+-]?[0-9.]+))?(?:,([+-]?[0-9.]+))?>");
    std::wcmatch m;
    if (!matchTag(tag, pattern, m, length)) return false;
    // Both x and y are needed; "p10" alone is shown as text.
    if (!m[1].matched || !m[2].matched) return false;
    auto move = [](float& pen, const std::wstring& value) {
        float v = std::stof(value);
        pen = isRelative(value) ? pen + v : v;
    };
    // Works on copies, so a number that cannot be parsed leaves the pen where it was.
    float x = penX_, y = penY_, z = penZ_;
    move(x, m[1].str());
    move(y, m[2].str());
    if (m[3].matched) move(z, m[3].str());
    penX_ = x, penY_ = y, penZ_ = z;
    return true;
}

bool TextDraw::tagSpeed(const TagText& tag, size_t& length) {
    static const std::wregex pattern = tagPattern(L"^r([0-9.]+)?>");
    std::wcmatch m;
    if (!matchTag(tag, pattern, m, length)) return false;
    // A tag without a number restores the parameter's speed. "r0" makes the characters after it
    // appear together.
    double speed = m[1].matched ? std::stod(m[1].str()) : params_.speed;
    secondsPerCharacter_ = speed > 0 ? 1.0 / speed : 0;
    return true;
}

void TextDraw::addWait(const std::wstring& value) {
    // "*0.2" after 5 characters adds 5 * 0.2 = 1 second and restarts the count; a plain number
    // adds that many seconds and lets the count go on.
    if (value[0] == L'*') {
        double n = std::stod(value.substr(1));
        displayTime += sinceWait_ * n;
        sinceWait_ = 0;
    } else {
        displayTime += std::stod(value);
    }
}

bool TextDraw::tagWait(const TagText& tag, size_t& length) {
    static const std::wregex pattern = tagPattern(L"^w([*]?[0-9.]+)>");
    std::wcmatch m;
    if (!matchTag(tag, pattern, m, length)) return false;
    addWait(m[1].str());
    return true;
}

bool TextDraw::tagClear(const TagText& tag, size_t& length) {
    static const std::wregex pattern = tagPattern(L"^c([*]?[0-9.]+)?>");
    std::wcmatch m;
    if (!matchTag(tag, pattern, m, length)) return false;
    if (m[1].matched) addWait(m[1].str());
    sinceWait_ = 0;
    // The wait in the tag is already added, so "c2" clears two seconds later. Only a clear whose
    // time has come hides the characters before it.
    if (params_.time >= displayTime) firstVisible_ = std::max(firstVisible_, characterIndex);
    // Ends the line as a line feed would, so the line numbers match the records in later runs. It
    // must come before beginLine, which reads the next record.
    pushLine();
    if (params_.vertical)
        penX_ = measured ? extentX : 0;
    else
        penY_ = 0;
    // The new page uses the atlas rows from the top again; atlasHeight keeps the tallest page.
    atlasY_ = 0;
    beginLine();
    return true;
}

// ---- atlas

void TextDraw::createCharacterBuffers(ResourceBuffer& atlas, CharacterCallback callback) {
    for (const auto& c : characters) {
        auto buffer = std::make_unique<ResourceBuffer>(uint32_t(c.boxWidth), uint32_t(c.boxHeight));
        // A box that does not fit in the atlas is passed over without a callback, so there may be
        // fewer calls than characters.
        if (atlas.width < uint32_t(c.boxX + c.boxWidth) || atlas.height < uint32_t(c.boxY + c.boxHeight)) continue;
        buffer->copyRect(atlas, uint32_t(c.boxX), uint32_t(c.boxY), uint32_t(c.boxWidth), uint32_t(c.boxHeight));
        // The margins are added only here, because a measuring run can still raise them after a
        // character has been recorded.
        callback(std::move(buffer), c.index, c.time, marginLeft + c.centerX, marginTop + c.centerY, c.z);
    }
}

}  // namespace Media
