#pragma once
// Colours and paints as SVG files write them: "#rgb", "#rrggbb", "rgb()" in numbers or percents,
// the named colours of the CSS colour list, "currentColor", "none" and "url(#id) fallback".
#include <d2d1_1.h>
#include <d2d1helper.h>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>

namespace Media::SvgPaint {

// Numbers of an attribute text: separated by blanks or commas, exponents allowed.
class NumberReader {
public:
    // A bound stops the reading at the first number beyond it.
    explicit NumberReader(std::wstring text, float bound = HUGE_VALF)
        : text_(std::move(text)), p_(text_.c_str()), bound_(bound) {}
    NumberReader(const NumberReader&) = delete;
    NumberReader& operator=(const NumberReader&) = delete;
    bool next(float& value) {
        skip();
        if (!*p_) return false;
        // Only the number's own characters are converted: the C library's wide conversion copies
        // the whole rest of the text first, so long path data cost the square of its length.
        number_.clear();
        for (const wchar_t* q = p_; number_.size() < kMaxNumberLength && isNumberCharacter(*q); ++q)
            number_.push_back(char(*q));
        char* end = nullptr;
        const double v = std::strtod(number_.c_str(), &end);
        const size_t used = size_t(end - number_.c_str());
        if (used == 0 || !(std::fabs(v) <= bound_)) return false;
        p_ += used;
        value = float(v);
        return true;
    }
    // A flag of an arc: one digit, possibly without separator.
    bool flag(bool& value) {
        skip();
        if (*p_ != L'0' && *p_ != L'1') return false;
        value = *p_++ == L'1';
        return true;
    }
    void skip() {
        while (*p_ && (std::iswspace(*p_) || *p_ == L',')) ++p_;
    }
    const wchar_t* position() const { return p_; }
    void advance() { ++p_; }

private:
    static constexpr size_t kMaxNumberLength = 1024;
    static bool isNumberCharacter(wchar_t c) {
        return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.' || c == L'e' || c == L'E';
    }

    std::wstring text_;
    const wchar_t* p_;
    float bound_;
    std::string number_;
};

// The first number of a text, or the fallback.
inline float number(const std::wstring& text, float fallback = 0) {
    NumberReader reader(text);
    float value = fallback;
    return reader.next(value) ? value : fallback;
}

struct Paint {
    enum Type { kUnset, kNone, kColor, kCurrent, kUrl, kOther };
    Type type = kUnset;
    D2D1_COLOR_F color{0, 0, 0, 1};
    std::wstring id;               // kUrl: the paint server's id
    Type fallback = kNone;         // kUrl: what a missing server gives (kNone, kColor or kCurrent)
};

// The colour of a text; false when it names none.
bool parseColor(const std::wstring& text, D2D1_COLOR_F& color);
Paint parsePaint(const std::wstring& text);
// A transform list ("translate(1 2) scale(3)"); the later item applies first.
D2D1_MATRIX_3X2_F parseTransform(const std::wstring& text);

std::wstring lower(std::wstring text);
std::wstring trim(const std::wstring& text);

}  // namespace Media::SvgPaint
