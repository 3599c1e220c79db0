#include "core/Text.h"

#include <windows.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace System {
namespace {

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
    errno = 0;
    T value = f(start, &end);
    if (end == start || errno == ERANGE) return false;
    out = value;
    return true;
}

const std::wregex& placeholderPattern() {
    static const std::wregex pattern(L"\\{(.+?)\\}");
    return pattern;
}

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
    out[15] = L'\0';
}

}  // namespace

// Asks the length of the whole NUL-terminated text first; 1 or less (empty input or failure)
// gives an empty output.
template <class From, class To, class Convert>
void convertTerminated(const From* text, To& out, Convert convert) {
    out.clear();
    if (!text) return;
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
    if (result == 0) {
        // Some systems do not know the default-locale alias; the locale's own name works there.
        wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
        if (GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH)) result = compare(name);
    }
    return result == CSTR_LESS_THAN ? -1 : result == CSTR_GREATER_THAN ? 1 : 0;
}

std::string formatDoubleNarrow(double value) {
    int n = snprintf(nullptr, 0, "%f", value);  // up to ~317 characters for the largest doubles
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
    if (search.empty()) return;
    for (size_t pos = text.find(search); pos != std::wstring::npos; pos = text.find(search, pos)) {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
}

void expandPlaceholders(std::wstring& text, const std::function<std::wstring(const std::wstring&)>& lookup) {
    const std::wstring copy = text;
    for (std::wsregex_iterator it(copy.begin(), copy.end(), placeholderPattern()), end; it != end; ++it) {
        std::wstring name = (*it)[1].matched ? (*it)[1].str() : std::wstring();
        replaceAll(text, it->str(), lookup(name));
    }
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

void trimSpace(std::wstring& text) {
    size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return;
    size_t last = text.find_last_not_of(L' ');
    text = text.substr(first, last - first + 1);
}

const char* readField(std::string& out, const char* pos, char delimiter) {
    const char* start = pos;
    while (static_cast<unsigned char>(*pos) >= 32 && *pos != delimiter) ++pos;
    out.assign(start, pos);
    return *pos == delimiter ? pos + 1 : pos;
}

const char* readTrimmedField(std::string& out, const char* pos, char delimiter) {
    while (*pos == ' ') ++pos;
    const char* next = readField(out, pos, delimiter);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return next;
}

const char* skipField(const char* pos, char delimiter) {
    while (static_cast<unsigned char>(*pos) >= 32 && *pos != delimiter) ++pos;
    return *pos == delimiter ? pos + 1 : pos;
}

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

std::wstring formatText(const wchar_t* format, ...) {
    wchar_t buffer[1024];
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(buffer, 1023, format, args);
    va_end(args);
    buffer[(n < 0 || n >= 1023) ? 1023 : n] = L'\0';
    return buffer;
}

void formatTimeCentiseconds(wchar_t (&out)[16], double seconds) { formatTime(out, seconds, true); }
void formatTimeSeconds(wchar_t (&out)[16], double seconds) { formatTime(out, seconds, false); }

void trimDecimalZero(std::string& number) {
    if (number.find('.') == std::string::npos) return;
    while (!number.empty() && number.back() == '0') number.pop_back();
    if (!number.empty() && number.back() == '.') number.pop_back();
}

}  // namespace System
