/*
 * Reads colours, paints and transform lists from the text of SVG attributes, keeping no state
 * between calls. parsePaint sorts out keywords and url(...) references itself and leaves the rest
 * to parseColor, which tries hex digits, then the rgb functions, then the table of names. For what
 * follows a url(...), parsePaint calls itself to find the fallback. Unreadable text is reported
 * differently by each: parseColor returns false, parsePaint gives kOther, and parseTransform keeps
 * the items read so far.
 */
#include "media/SvgPaint.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <iterator>

namespace Media::SvgPaint {
namespace {

// A row of the colour table: a lower-case name and its colour as 0xRRGGBB, without alpha. A new
// row must go where wcscmp would order it, as "darkgray", "darkgreen", "darkgrey" do; out of
// place, it can make itself or other names impossible to find.
struct Named {
    const wchar_t* name;
    uint32_t rgb;
};

// Sorted by name for the binary search.
constexpr Named kNamed[] = {
    {L"aliceblue", 0xF0F8FF}, {L"antiquewhite", 0xFAEBD7}, {L"aqua", 0x00FFFF}, {L"aquamarine", 0x7FFFD4},
    {L"azure", 0xF0FFFF}, {L"beige", 0xF5F5DC}, {L"bisque", 0xFFE4C4}, {L"black", 0x000000},
    {L"blanchedalmond", 0xFFEBCD}, {L"blue", 0x0000FF}, {L"blueviolet", 0x8A2BE2}, {L"brown", 0xA52A2A},
    {L"burlywood", 0xDEB887}, {L"cadetblue", 0x5F9EA0}, {L"chartreuse", 0x7FFF00}, {L"chocolate", 0xD2691E},
    {L"coral", 0xFF7F50}, {L"cornflowerblue", 0x6495ED}, {L"cornsilk", 0xFFF8DC}, {L"crimson", 0xDC143C},
    {L"cyan", 0x00FFFF}, {L"darkblue", 0x00008B}, {L"darkcyan", 0x008B8B}, {L"darkgoldenrod", 0xB8860B},
    {L"darkgray", 0xA9A9A9}, {L"darkgreen", 0x006400}, {L"darkgrey", 0xA9A9A9}, {L"darkkhaki", 0xBDB76B},
    {L"darkmagenta", 0x8B008B}, {L"darkolivegreen", 0x556B2F}, {L"darkorange", 0xFF8C00}, {L"darkorchid", 0x9932CC},
    {L"darkred", 0x8B0000}, {L"darksalmon", 0xE9967A}, {L"darkseagreen", 0x8FBC8F}, {L"darkslateblue", 0x483D8B},
    {L"darkslategray", 0x2F4F4F}, {L"darkslategrey", 0x2F4F4F}, {L"darkturquoise", 0x00CED1},
    {L"darkviolet", 0x9400D3}, {L"deeppink", 0xFF1493}, {L"deepskyblue", 0x00BFFF}, {L"dimgray", 0x696969},
    {L"dimgrey", 0x696969}, {L"dodgerblue", 0x1E90FF}, {L"firebrick", 0xB22222}, {L"floralwhite", 0xFFFAF0},
    {L"forestgreen", 0x228B22}, {L"fuchsia", 0xFF00FF}, {L"gainsboro", 0xDCDCDC}, {L"ghostwhite", 0xF8F8FF},
    {L"gold", 0xFFD700}, {L"goldenrod", 0xDAA520}, {L"gray", 0x808080}, {L"green", 0x008000},
    {L"greenyellow", 0xADFF2F}, {L"grey", 0x808080}, {L"honeydew", 0xF0FFF0}, {L"hotpink", 0xFF69B4},
    {L"indianred", 0xCD5C5C}, {L"indigo", 0x4B0082}, {L"ivory", 0xFFFFF0}, {L"khaki", 0xF0E68C},
    {L"lavender", 0xE6E6FA}, {L"lavenderblush", 0xFFF0F5}, {L"lawngreen", 0x7CFC00}, {L"lemonchiffon", 0xFFFACD},
    {L"lightblue", 0xADD8E6}, {L"lightcoral", 0xF08080}, {L"lightcyan", 0xE0FFFF},
    {L"lightgoldenrodyellow", 0xFAFAD2}, {L"lightgray", 0xD3D3D3}, {L"lightgreen", 0x90EE90},
    {L"lightgrey", 0xD3D3D3}, {L"lightpink", 0xFFB6C1}, {L"lightsalmon", 0xFFA07A}, {L"lightseagreen", 0x20B2AA},
    {L"lightskyblue", 0x87CEFA}, {L"lightslategray", 0x778899}, {L"lightslategrey", 0x778899},
    {L"lightsteelblue", 0xB0C4DE}, {L"lightyellow", 0xFFFFE0}, {L"lime", 0x00FF00}, {L"limegreen", 0x32CD32},
    {L"linen", 0xFAF0E6}, {L"magenta", 0xFF00FF}, {L"maroon", 0x800000}, {L"mediumaquamarine", 0x66CDAA},
    {L"mediumblue", 0x0000CD}, {L"mediumorchid", 0xBA55D3}, {L"mediumpurple", 0x9370DB},
    {L"mediumseagreen", 0x3CB371}, {L"mediumslateblue", 0x7B68EE}, {L"mediumspringgreen", 0x00FA9A},
    {L"mediumturquoise", 0x48D1CC}, {L"mediumvioletred", 0xC71585}, {L"midnightblue", 0x191970},
    {L"mintcream", 0xF5FFFA}, {L"mistyrose", 0xFFE4E1}, {L"moccasin", 0xFFE4B5}, {L"navajowhite", 0xFFDEAD},
    {L"navy", 0x000080}, {L"oldlace", 0xFDF5E6}, {L"olive", 0x808000}, {L"olivedrab", 0x6B8E23},
    {L"orange", 0xFFA500}, {L"orangered", 0xFF4500}, {L"orchid", 0xDA70D6}, {L"palegoldenrod", 0xEEE8AA},
    {L"palegreen", 0x98FB98}, {L"paleturquoise", 0xAFEEEE}, {L"palevioletred", 0xDB7093},
    {L"papayawhip", 0xFFEFD5}, {L"peachpuff", 0xFFDAB9}, {L"peru", 0xCD853F}, {L"pink", 0xFFC0CB},
    {L"plum", 0xDDA0DD}, {L"powderblue", 0xB0E0E6}, {L"purple", 0x800080}, {L"rebeccapurple", 0x663399},
    {L"red", 0xFF0000}, {L"rosybrown", 0xBC8F8F}, {L"royalblue", 0x4169E1}, {L"saddlebrown", 0x8B4513},
    {L"salmon", 0xFA8072}, {L"sandybrown", 0xF4A460}, {L"seagreen", 0x2E8B57}, {L"seashell", 0xFFF5EE},
    {L"sienna", 0xA0522D}, {L"silver", 0xC0C0C0}, {L"skyblue", 0x87CEEB}, {L"slateblue", 0x6A5ACD},
    {L"slategray", 0x708090}, {L"slategrey", 0x708090}, {L"snow", 0xFFFAFA}, {L"springgreen", 0x00FF7F},
    {L"steelblue", 0x4682B4}, {L"tan", 0xD2B48C}, {L"teal", 0x008080}, {L"thistle", 0xD8BFD8},
    {L"tomato", 0xFF6347}, {L"turquoise", 0x40E0D0}, {L"violet", 0xEE82EE}, {L"wheat", 0xF5DEB3},
    {L"white", 0xFFFFFF}, {L"whitesmoke", 0xF5F5F5}, {L"yellow", 0xFFFF00}, {L"yellowgreen", 0x9ACD32},
};

// Each byte is scaled to the range 0 to 1, so 0xFF8000 gives 1, about 0.502 and 0. Alpha is always
// 1, as neither hex colours nor names carry one here.
D2D1_COLOR_F fromRgb(uint32_t v) {
    return {float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255, float(v & 255) / 255, 1};
}

// Skips the leading "#", so the text must not be empty. The check is needed because wcstoul would
// stop quietly at a bad digit and also accept a sign or "0x". A lone "#" passes here and is
// refused later by its length.
bool isHex(const std::wstring& text) {
    return std::all_of(text.begin() + 1, text.end(), [](wchar_t c) { return std::iswxdigit(c) != 0; });
}

// "rgb(r, g, b)" or "rgba(r, g, b, a)", each channel a number or a percent.
bool parseFunction(const std::wstring& text, D2D1_COLOR_F& color) {
    // Expects text already trimmed and in lower case, with the name directly before the
    // parenthesis. Both names are read alike, so "rgb" may carry a fourth value and "rgba" may
    // lack one.
    const size_t open = text.find(L'(');
    if (open == std::wstring::npos) return false;
    const std::wstring name = text.substr(0, open);
    if (name != L"rgb" && name != L"rgba") return false;
    const wchar_t* p = text.c_str() + open + 1;
    // Values that are not given keep these defaults: black channels and full opacity.
    float c[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        while (*p && (std::iswspace(*p) || *p == L',' || *p == L'/')) ++p;
        if (!*p || *p == L')') break;
        wchar_t* end = nullptr;
        const double v = std::wcstod(p, &end);
        // No number where one was due, such as a word, refuses the whole colour; without this
        // check p would not move on.
        if (end == p) return false;
        p = end;
        const bool percent = *p == L'%';
        if (percent) ++p;
        // Colour channels run to 255 and alpha to 1, while a percent means the same for both:
        // "128" gives about 0.502, and "50%" gives 0.5 as channel or as alpha. The clamp then
        // brings 300, which is 1.18, back to 1.
        c[i] = float(i == 3 ? (percent ? v / 100 : v) : (percent ? v / 100 : v / 255));
        c[i] = std::clamp(c[i], 0.0f, 1.0f);
    }
    // Written only on success, so a refused text leaves the caller's colour as it was.
    color = {c[0], c[1], c[2], c[3]};
    return true;
}

}  // namespace

// Works one character at a time, so the length stays the same and an offset in the lowered copy
// also fits the original; parsePaint depends on this after matching "url(".
std::wstring lower(std::wstring text) {
    for (auto& c : text) c = wchar_t(std::towlower(c));
    return text;
}

std::wstring trim(const std::wstring& text) {
    // If a first character to keep exists, so does a last one, so testing first alone is enough.
    size_t first = text.find_first_not_of(L" \t\r\n"), last = text.find_last_not_of(L" \t\r\n");
    return first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
}

bool parseColor(const std::wstring& raw, D2D1_COLOR_F& color) {
    const std::wstring text = lower(trim(raw));
    if (text.empty()) return false;
    if (text[0] == L'#') {
        if (!isHex(text)) return false;
        const uint32_t v = uint32_t(std::wcstoul(text.c_str() + 1, nullptr, 16));
        if (text.size() == 4) {
            // Each short digit is doubled: "#f80" gives 0xFF0000 + 0x8800 + 0 = 0xFF8800. The
            // sizes tested here and below count the "#"; other lengths are refused, eight digits
            // with alpha among them.
            color = fromRgb(((v >> 8) & 15) * 0x110000 + ((v >> 4) & 15) * 0x1100 + (v & 15) * 0x11);
            return true;
        }
        if (text.size() == 7) {
            color = fromRgb(v);
            return true;
        }
        return false;
    }
    if (parseFunction(text, color)) return true;
    // lower_bound gives the first name not before the text, which need not be equal: "bluish"
    // lands on "brown". Hence the comparison that follows, and the test for the end, where "zinc"
    // would land.
    const auto it = std::lower_bound(std::begin(kNamed), std::end(kNamed), text,
                                     [](const Named& n, const std::wstring& t) { return std::wcscmp(n.name, t.c_str()) < 0; });
    if (it == std::end(kNamed) || text != it->name) return false;
    color = fromRgb(it->rgb);
    return true;
}

// A transform list; "A B" applies B first.
D2D1_MATRIX_3X2_F parseTransform(const std::wstring& text) {
    D2D1::Matrix3x2F total = D2D1::Matrix3x2F::Identity();
    size_t at = 0;
    while (at < text.size()) {
        // The closing parenthesis is sought from the opening one on, so a stray ")" before it does
        // not count. An item that is never closed ends the list, and the items before it still
        // apply.
        const size_t open = text.find(L'(', at), close = text.find(L')', open == std::wstring::npos ? at : open);
        if (open == std::wstring::npos || close == std::wstring::npos) break;
        const std::wstring name = trim(text.substr(at, open - at));
        // The name is cut from the end of the previous item, so the comma in "scale(2),
        // rotate(45)" is still in front of "rotate" and has to be skipped.
        const size_t first = name.find_first_not_of(L", ");
        const std::wstring cleaned = first == std::wstring::npos ? name : name.substr(first);
        NumberReader reader(text.substr(open + 1, close - open - 1));
        // Missing arguments stay 0, so rotate(45) turns about the origin. Where 0 is not the right
        // default, count decides: scale(2) uses 2 for both axes.
        float v[6] = {};
        int count = 0;
        while (count < 6 && reader.next(v[count])) ++count;
        // An unknown name, or a matrix without six numbers, leaves the identity, so that item
        // changes nothing. Direct2D takes the angles of Rotation and Skew in degrees, as SVG
        // writes them, so they pass unconverted.
        D2D1::Matrix3x2F m = D2D1::Matrix3x2F::Identity();
        if (cleaned == L"matrix" && count == 6) m = D2D1::Matrix3x2F(v[0], v[1], v[2], v[3], v[4], v[5]);
        else if (cleaned == L"translate") m = D2D1::Matrix3x2F::Translation(v[0], count > 1 ? v[1] : 0);
        else if (cleaned == L"scale") m = D2D1::Matrix3x2F::Scale(v[0], count > 1 ? v[1] : v[0]);
        else if (cleaned == L"rotate") m = D2D1::Matrix3x2F::Rotation(v[0], D2D1::Point2F(v[1], v[2]));
        else if (cleaned == L"skewX") m = D2D1::Matrix3x2F::Skew(v[0], 0);
        else if (cleaned == L"skewY") m = D2D1::Matrix3x2F::Skew(0, v[0]);
        // With "translate(10,0) scale(2)", x = 3 becomes 6 and then 16; total * m would give 26.
        total = m * total;  // row vectors: the later item applies first
        at = close + 1;
    }
    return total;
}

Paint parsePaint(const std::wstring& raw) {
    Paint paint;
    const std::wstring text = trim(raw);
    // Keywords are matched in the lowered copy, while the id is cut from the original text,
    // because ids are case-sensitive.
    const std::wstring low = lower(text);
    // Empty text and "inherit" both give a default-made Paint, so the caller cannot tell them
    // apart.
    if (low.empty() || low == L"inherit") return paint;
    if (low == L"none") {
        paint.type = Paint::kNone;
    } else if (low == L"currentcolor") {
        paint.type = Paint::kCurrent;
    } else if (low.rfind(L"url(", 0) == 0) {
        const size_t close = text.find(L')');
        if (close == std::wstring::npos) return paint.type = Paint::kOther, paint;
        std::wstring id = trim(text.substr(4, close - 4));
        // The last character goes together with the opening quote; a lone quote gives an empty id
        // instead of a size that wraps below zero.
        if (!id.empty() && (id.front() == L'"' || id.front() == L'\'')) id = id.substr(1, id.size() >= 2 ? id.size() - 2 : 0);
        paint.type = Paint::kUrl;
        // "url('#sky')" has become "#sky" by now and is stored as "sky"; an id without "#" is
        // stored whole.
        paint.id = !id.empty() && id[0] == L'#' ? id.substr(1) : id;
        // The remaining text is shorter each time, so the recursion ends. Only a colour or
        // currentcolor is accepted from it; after "url(#a) none" the fallback keeps its default.
        const Paint fallback = parsePaint(text.substr(close + 1));
        if (fallback.type == Paint::kColor || fallback.type == Paint::kCurrent) {
            paint.fallback = fallback.type;
            paint.color = fallback.color;
        }
    } else if (parseColor(text, paint.color)) {
        paint.type = Paint::kColor;
    } else {
        // Text that is present but not understood stays distinct from empty text, which returned
        // earlier.
        paint.type = Paint::kOther;
    }
    return paint;
}

}  // namespace Media::SvgPaint
