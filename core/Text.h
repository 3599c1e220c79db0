#pragma once
// Text encodings shared by the whole program: UTF-16 for the user interface and paths,
// the system ANSI code page for exception and log texts, UTF-8 for file contents; and the
// small text helpers whose exact edge behaviour footers, headers and settings rely on.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace System {

std::string toAnsi(std::wstring_view text);
std::wstring fromAnsi(std::string_view text);
std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);

// Conversions of NUL-terminated texts that replace out entirely. An empty input, or one the
// system cannot convert, leaves out empty; bad sequences become replacement characters (no
// strict flag), so callers that must refuse bad text check it first.
void utf8ToWide(const char* text, std::wstring& out);
inline void utf8ToWide(const std::string& text, std::wstring& out) { utf8ToWide(text.c_str(), out); }
void wideToUtf8(const wchar_t* text, std::string& out);
void ansiToWide(const char* text, std::wstring& out);

// Order of names as the user reads them under the system's default locale: case, symbols,
// kana type and width ignored, digit runs compared as numbers ("2" before "10"). -1, 0 or 1;
// 0 when the system comparison fails.
int compareNatural(const std::wstring& a, const std::wstring& b);

// "%f" without trailing zeros and then a trailing full stop: 1.5 -> "1.5", 2 -> "2", 100 -> "100";
// texts without a full stop ("inf", "nan") stay as they are. Holds the longest "%f" text.
std::wstring formatDouble(double value);
std::string formatDoubleNarrow(double value);

// Number conversions with the standard library's rules (leading white space, sign, trailing
// text ignored); false when no number was read or it does not fit.
bool parseInt(const std::string& text, int32_t& out);
bool parseFloat(const std::string& text, float& out);
bool parseDouble(const std::string& text, double& out);

// Replaces every occurrence, resuming after each inserted replacement (so it always ends).
void replaceAll(std::wstring& text, std::wstring_view search, std::wstring_view replacement);
// Replaces every "{name}" by lookup(name); text that lookup returns is not searched again.
void expandPlaceholders(std::wstring& text, const std::function<std::wstring(const std::wstring&)>& lookup);
bool startsWith(std::string_view text, std::string_view prefix);
// Strips U+0020 at both ends; a text of spaces only is left as it is.
void trimSpace(std::wstring& text);

// Field readers over NUL-terminated header lines: a field ends at the delimiter or at the first
// byte below 32; the result is the position after the delimiter, or of the stopping byte.
const char* readTrimmedField(std::string& out, const char* pos, char delimiter);
const char* readField(std::string& out, const char* pos, char delimiter);
const char* skipField(const char* pos, char delimiter);

std::vector<std::string> splitString(std::string_view text, char delimiter);
inline std::vector<std::string> splitComma(std::string_view text) { return splitString(text, ','); }
std::vector<std::wstring> splitWideString(std::wstring_view text, wchar_t delimiter);

// initial, then separator and element for every element of [first, last).
template <class It>
std::wstring joinWideString(It first, It last, std::wstring initial, wchar_t separator) {
    for (; first != last; ++first) {
        initial += separator;
        initial += *first;
    }
    return initial;
}

// printf into a text of any length (nothing is cut); an invalid format gives an empty text.
std::string formatStringV(const char* format, va_list args);
std::wstring formatWideV(const wchar_t* format, va_list args);
// printf into at most 1023 wide characters, held there by fitText.
std::wstring formatText(const wchar_t* format, ...);

// Holds a text to a bound fixed for it (a box's text, a menu item, a tooltip) without a silent
// cut: whole lines are kept while they fit and a last line "…ほか N 行" counts the lines left out;
// a first line longer than the bound keeps its beginning and ends in "…(N 文字省略)".
std::wstring fitText(const std::wstring& text, size_t limit);
// The same for ANSI texts (exception texts), bounded in bytes and cut only between characters,
// with the notes "... (N more lines)" and "... (N more bytes)".
std::string fitAnsiText(const std::string& text, size_t limit);
// The longest beginning of an ANSI text of at most limit bytes that ends between characters.
size_t ansiPrefixLength(std::string_view text, size_t limit);
// "[-]hh:mm:ss.cc" and "[-]hh:mm:ss" into 16 characters (at most 15 kept).
void formatTimeCentiseconds(wchar_t (&out)[16], double seconds);
void formatTimeSeconds(wchar_t (&out)[16], double seconds);
// "1.500000" -> "1.5", "2.000000" -> "2"; a text without "." is left as it is.
void trimDecimalZero(std::string& number);

}  // namespace System
