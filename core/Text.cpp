/*
 * Converts between UTF-16, UTF-8 and the ANSI code page, and formats, parses, splits, trims and
 * shortens text. Conversions and printf-style formatting mostly work in two passes: the first call
 * measures, the second fills a string of exactly that size. The wide and the narrow fitting
 * functions share fitLines, which gets its cutting rule and its notes as callables, and formatText
 * passes its result through that path. The one object kept between calls is the compiled
 * placeholder pattern.
 */
#include "core/Text.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace System {
namespace {

// The length is passed explicitly, so the view needs no terminator, embedded NULs are converted
// like other characters, and the returned size counts no terminator. Empty input returns early
// because the system call treats a length of 0 as an error.
std::string narrow(UINT codePage, std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring widen(UINT codePage, std::string_view text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

// Runs a strto* conversion: false when nothing was converted or the result is out of range.
template <class T, class F>
bool convert(const std::string& text, T& out, F f) {
    const char* start = text.c_str();
    char* end = nullptr;
    // The strto* functions set errno on a range error but do not clear it on success, so a stale
    // ERANGE would otherwise reject a good number. On failure out keeps its old value.
    errno = 0;
    T value = f(start, &end);
    if (end == start || errno == ERANGE) return false;
    out = value;
    return true;
}

// The pattern is compiled once, on first use. The lazy group ends at the nearest closing brace, so
// "{a}{b}" gives two names, and it needs at least one character, so "{}" alone is no placeholder.
const std::wregex& placeholderPattern() {
    static const std::wregex pattern(L"\\{(.+?)\\}");
    return pattern;
}

// The sign is split off first, so the fields are computed from a positive value and -0.5 still
// shows its minus. Fractions are cut, not rounded: 3725.5 gives s = 3725, hence "01:02:05", with
// ".50" when centiseconds are wanted. Hours are not wrapped at 24.
void formatTime(wchar_t (&out)[16], double seconds, bool centiseconds) {
    double magnitude = std::fabs(seconds);
    long long s = static_cast<long long>(magnitude);
    const wchar_t* sign = seconds < 0 ? L"-" : L"";
    int hours = int(s / 3600), minutes = int(s % 3600 / 60), secs = int(s % 60);
    if (centiseconds)
        _snwprintf(out, 15, L"%s%02d:%02d:%02d.%02d", sign, hours, minutes, secs,
                   int(static_cast<long long>(magnitude * 100) % 100));
    else
        _snwprintf(out, 15, L"%s%02d:%02d:%02d", sign, hours, minutes, secs);
    // _snwprintf writes no terminator when the text fills or exceeds its 15 characters, so the
    // last element is set by hand.
    out[15] = L'\0';
}

}  // namespace

// Asks the length of the whole NUL-terminated text first; 1 or less (empty input or failure)
// gives an empty output.
template <class From, class To, class Convert>
void convertTerminated(const From* text, To& out, Convert convert) {
    out.clear();
    if (!text) return;
    // With an input length of -1 the count includes the terminator: "abc" gives 4, the buffer is
    // filled with 4 units, and the final resize to 3 drops the NUL.
    int n = convert(text, nullptr, 0);
    if (n <= 1) return;
    out.resize(size_t(n));
    convert(text, out.data(), n);
    out.resize(size_t(n - 1));
}

std::string toAnsi(std::wstring_view text) { return narrow(CP_ACP, text); }
std::wstring fromAnsi(std::string_view text) { return widen(CP_ACP, text); }
std::string toUtf8(std::wstring_view text) { return narrow(CP_UTF8, text); }
std::wstring fromUtf8(std::string_view text) { return widen(CP_UTF8, text); }

void utf8ToWide(const char* text, std::wstring& out) {
    convertTerminated(text, out, [](const char* in, wchar_t* o, int n) {
        return MultiByteToWideChar(CP_UTF8, 0, in, -1, o, n);
    });
}

void wideToUtf8(const wchar_t* text, std::string& out) {
    convertTerminated(text, out, [](const wchar_t* in, char* o, int n) {
        return WideCharToMultiByte(CP_UTF8, 0, in, -1, o, n, nullptr, nullptr);
    });
}

void ansiToWide(const char* text, std::wstring& out) {
    convertTerminated(text, out, [](const char* in, wchar_t* o, int n) {
        return MultiByteToWideChar(CP_ACP, 0, in, -1, o, n);
    });
}

int compareNatural(const std::wstring& a, const std::wstring& b) {
    constexpr DWORD flags =
        NORM_IGNORECASE | NORM_IGNORESYMBOLS | SORT_DIGITSASNUMBERS | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH;
    auto compare = [&](const wchar_t* locale) {
        return CompareStringEx(locale, flags, a.c_str(), int(a.size()), b.c_str(), int(b.size()), nullptr, nullptr, 0);
    };
    int result = compare(LOCALE_NAME_SYSTEM_DEFAULT);
    // CompareStringEx returns 0 only for failure; equal texts give CSTR_EQUAL, so they do not
    // trigger the second attempt.
    if (result == 0) {
        // Some systems do not know the default-locale alias; the locale's own name works there.
        wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
        if (GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH)) result = compare(name);
    }
    return result == CSTR_LESS_THAN ? -1 : result == CSTR_GREATER_THAN ? 1 : 0;
}

std::string formatDoubleNarrow(double value) {
    int n = snprintf(nullptr, 0, "%f", value);  // up to ~317 characters for the largest doubles
    // One extra character holds the terminator that snprintf writes; it is dropped again before
    // the zeros are trimmed. A tiny value such as 0.0000001 prints as "0.000000" and ends as "0".
    std::string text(size_t(n > 0 ? n : 0) + 1, '\0');
    if (n > 0) snprintf(text.data(), text.size(), "%f", value);
    text.resize(size_t(n > 0 ? n : 0));
    trimDecimalZero(text);
    return text;
}

std::wstring formatDouble(double value) {
    std::string text = formatDoubleNarrow(value);
    return std::wstring(text.begin(), text.end());  // "%f" writes ASCII only
}

bool parseInt(const std::string& text, int32_t& out) {
    // Read as 64 bits because long has only 32 on Windows; "3000000000" therefore converts and is
    // then refused by the range check, leaving out unchanged.
    long long value = 0;
    if (!convert(text, value, [](const char* s, char** e) { return std::strtoll(s, e, 10); })) return false;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = int32_t(value);
    return true;
}

bool parseFloat(const std::string& text, float& out) {
    return convert(text, out, [](const char* s, char** e) { return std::strtof(s, e); });
}

bool parseDouble(const std::string& text, double& out) {
    return convert(text, out, [](const char* s, char** e) { return std::strtod(s, e); });
}

void replaceAll(std::wstring& text, std::wstring_view search, std::wstring_view replacement) {
    // An empty search text would be found at every position, so the loop would never end.
    if (search.empty()) return;
    for (size_t pos = text.find(search); pos != std::wstring::npos; pos = text.find(search, pos)) {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
}

void expandPlaceholders(std::wstring& text, const std::function<std::wstring(const std::wstring&)>& lookup) {
    // The matches are iterated over a copy because replaceAll edits text, which would invalidate
    // iterators into it. The whole match, braces included, is what gets replaced, and lookup runs
    // once per match, even for a repeated name.
    const std::wstring copy = text;
    for (std::wsregex_iterator it(copy.begin(), copy.end(), placeholderPattern()), end; it != end; ++it) {
        std::wstring name = (*it)[1].matched ? (*it)[1].str() : std::wstring();
        replaceAll(text, it->str(), lookup(name));
    }
}

// substr shortens the count to what is there, so a text shorter than the prefix compares unequal,
// and an empty prefix matches everything.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

void trimSpace(std::wstring& text) {
    size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return;
    size_t last = text.find_last_not_of(L' ');
    text = text.substr(first, last - first + 1);
}

// The unsigned cast makes bytes from 128 up count as text instead of negative control values. The
// NUL is below 32 and ends the loop too. On "ab,cd" with a comma, out becomes "ab" and the result
// points at "c"; at the end of a line the position stays on the stopping byte, so further calls
// give empty fields without running past it.
const char* readField(std::string& out, const char* pos, char delimiter) {
    const char* start = pos;
    while (static_cast<unsigned char>(*pos) >= 32 && *pos != delimiter) ++pos;
    out.assign(start, pos);
    return *pos == delimiter ? pos + 1 : pos;
}

const char* readTrimmedField(std::string& out, const char* pos, char delimiter) {
    while (*pos == ' ') ++pos;
    // Trailing spaces are removed from out only afterwards, so trimming does not affect the
    // returned position.
    const char* next = readField(out, pos, delimiter);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return next;
}

const char* skipField(const char* pos, char delimiter) {
    while (static_cast<unsigned char>(*pos) >= 32 && *pos != delimiter) ++pos;
    return *pos == delimiter ? pos + 1 : pos;
}

// There is always one more part than there are delimiters: "a,,b" gives "a", "" and "b", a
// trailing delimiter gives a last empty part, and an empty text gives one empty part.
std::vector<std::string> splitString(std::string_view text, char delimiter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(delimiter, start)) != std::string_view::npos; start = end + 1)
        parts.emplace_back(text.substr(start, end - start));
    parts.emplace_back(text.substr(start));
    return parts;
}

std::vector<std::wstring> splitWideString(std::wstring_view text, wchar_t delimiter) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(delimiter, start)) != std::wstring_view::npos; start = end + 1)
        parts.emplace_back(text.substr(start, end - start));
    parts.emplace_back(text.substr(start));
    return parts;
}

std::string formatStringV(const char* format, va_list args) {
    va_list counting;
    // Measuring consumes the argument list, so it works on a copy and leaves args intact for the
    // second pass.
    va_copy(counting, args);
    const int n = vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (n <= 0) return {};
    std::string text(size_t(n), '\0');
    vsnprintf(text.data(), size_t(n) + 1, format, args);
    return text;
}

std::wstring formatWideV(const wchar_t* format, va_list args) {
    va_list counting;
    va_copy(counting, args);
    const int n = _vscwprintf(format, counting);
    va_end(counting);
    if (n <= 0) return {};
    std::wstring text(size_t(n), L'\0');
    const int written = _vsnwprintf(text.data(), size_t(n) + 1, format, args);
    // A negative result means that the output failed or was cut, and gives an empty text.
    text.resize(written < 0 ? 0 : std::min(size_t(written), text.size()));
    return text;
}

std::wstring formatText(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = formatWideV(format, args);
    va_end(args);
    return fitText(text, 1023);
}

// Walks from the start, since in a double-byte code page a trail byte cannot be told from a lead
// byte by looking at it alone. With UTF-8 and three-byte characters, a limit of 7 gives 6.
size_t ansiPrefixLength(std::string_view text, size_t limit) {
    const UINT codePage = GetACP();
    size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        size_t step = 1;
        if (codePage == CP_UTF8) step = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        else if (IsDBCSLeadByteEx(codePage, c)) step = 2;
        if (at + step > limit) break;
        at += step;
    }
    // A character cut off at the end of the text can carry the position beyond it, hence the
    // bound.
    return std::min(at, text.size());
}

namespace {

size_t widePrefixLength(std::wstring_view text, size_t limit) {
    size_t at = std::min(limit, text.size());
    if (at > 0 && at < text.size() && IS_HIGH_SURROGATE(text[at - 1])) --at;  // a pair stays whole
    return at;
}

// Keeps the whole lines of text that fit in limit together with the note counting the
// non-empty lines left out; cuts the first line when not even it fits.
template <class S, class Prefix, class LinesNote, class UnitsNote>
S fitLines(const S& text, size_t limit, Prefix prefix, LinesNote moreLines, UnitsNote moreUnits) {
    using C = typename S::value_type;
    if (text.size() <= limit) return text;
    std::vector<size_t> ends;  // the end of each line
    for (size_t p = 0; (p = text.find(C('\n'), p)) != S::npos; ++p) ends.push_back(p);
    ends.push_back(text.size());
    // Counted from the back, so filled[i] covers line i and everything after it; the extra last
    // entry stays 0 and stands for no lines left.
    std::vector<size_t> filled(ends.size() + 1, 0);  // non-empty lines from each line on
    for (size_t i = ends.size(); i-- > 0;) {
        const size_t start = i == 0 ? 0 : ends[i - 1] + 1;
        // A line holding only the carriage return of a CR LF pair counts as blank.
        const bool blank = ends[i] == start || (ends[i] == start + 1 && text[start] == C('\r'));
        filled[i] = filled[i + 1] + (blank ? 0 : 1);
    }
    auto note = [&](size_t from) { return filled[from] ? S(1, C('\n')) + moreLines(filled[from]) : S(); };
    size_t kept = 0;
    // Four lines of 10 characters with limit 35 end at 10, 21, 32 and 43; with a wide note of 8
    // characters, keeping two needs 29 and keeping three needs 40, so two stay and the note counts
    // 2. The search goes on after a miss because the note vanishes once only blank lines remain,
    // so a longer beginning may still fit.
    for (size_t k = 1; k < ends.size() && ends[k - 1] <= limit; ++k)
        if (ends[k - 1] + note(k).size() <= limit) kept = k;
    if (kept > 0) return text.substr(0, ends[kept - 1]) + note(kept);
    const S first = text.substr(0, ends[0]);
    const S after = note(1);
    // The count left out is not known before the cut, so room is reserved for the largest possible
    // one, the whole line. A single line of 2000 characters with limit 1023 reserves 12, keeps
    // 1011 and reports 989. The comparison below keeps the unsigned subtraction from wrapping.
    const size_t reserve = after.size() + moreUnits(first.size()).size();
    const size_t at = prefix(first, limit > reserve ? limit - reserve : 0);
    return first.substr(0, at) + moreUnits(first.size() - at) + after;
}

}  // namespace

// Lengths are UTF-16 units, so a character stored as a surrogate pair counts as two, both in the
// limit and in the note.
std::wstring fitText(const std::wstring& text, size_t limit) {
    return fitLines(
        text, limit, [](const std::wstring& line, size_t room) { return widePrefixLength(line, room); },
        [](size_t n) { return L"…ほか " + std::to_wstring(n) + L" 行"; },
        [](size_t n) { return L"…(" + std::to_wstring(n) + L" 文字省略)"; });
}

std::string fitAnsiText(const std::string& text, size_t limit) {
    return fitLines(
        text, limit, [](const std::string& line, size_t room) { return ansiPrefixLength(line, room); },
        [](size_t n) { return "... (" + std::to_string(n) + " more lines)"; },
        [](size_t n) { return "... (" + std::to_string(n) + " more bytes)"; });
}

void formatTimeCentiseconds(wchar_t (&out)[16], double seconds) { formatTime(out, seconds, true); }
void formatTimeSeconds(wchar_t (&out)[16], double seconds) { formatTime(out, seconds, false); }

void trimDecimalZero(std::string& number) {
    // Without this test the zeros of a whole number would go as well, turning "100" into "1".
    if (number.find('.') == std::string::npos) return;
    while (!number.empty() && number.back() == '0') number.pop_back();
    if (!number.empty() && number.back() == '.') number.pop_back();
}

}  // namespace System
