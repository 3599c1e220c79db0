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

std::string toAnsi(std::wstring_view text) { return narrow(CP_ACP, text); }
std::wstring fromAnsi(std::string_view text) { return widen(CP_ACP, text); }
std::string toUtf8(std::wstring_view text) { return narrow(CP_UTF8, text); }
std::wstring fromUtf8(std::string_view text) { return widen(CP_UTF8, text); }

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
