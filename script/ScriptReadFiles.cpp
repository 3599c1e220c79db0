#include "script/ScriptReadFiles.h"

#include <cctype>

#include "core/FileName.h"
#include "core/Text.h"

namespace Plugin {
namespace {

struct Token {
    enum Kind { kName, kString, kPunct, kOther } kind;
    std::string text;  // a string's value with its escapes read
};

// The level of a long bracket "[==[" at position i (its count of "="), or -1 when there is none.
int longBracketLevel(std::string_view text, size_t i) {
    if (i >= text.size() || text[i] != '[') return -1;
    size_t j = i + 1;
    while (j < text.size() && text[j] == '=') ++j;
    return j < text.size() && text[j] == '[' ? int(j - i - 1) : -1;
}

// The text of a long bracket of that level starting at i; i moves past its end (or the text's).
std::string readLongBracket(std::string_view text, size_t& i, int level) {
    size_t start = i + size_t(level) + 2;
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
    const std::string close = "]" + std::string(size_t(level), '=') + "]";
    const size_t end = text.find(close, start);
    if (end == std::string_view::npos) {
        i = text.size();
        return std::string(text.substr(std::min(start, text.size())));
    }
    i = end + close.size();
    return std::string(text.substr(start, end - start));
}

// A quoted string at i with its escapes read; i moves past the closing quote.
std::string readQuoted(std::string_view text, size_t& i) {
    const char quote = text[i++];
    std::string value;
    while (i < text.size() && text[i] != quote && text[i] != '\n') {
        char c = text[i++];
        if (c != '\\' || i >= text.size()) {
            value += c;
            continue;
        }
        c = text[i++];
        switch (c) {
        case 'a': value += '\a'; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'v': value += '\v'; break;
        case 'x': {
            int code = 0, digits = 0;
            while (digits < 2 && i < text.size() && std::isxdigit(uint8_t(text[i]))) {
                const char h = char(std::tolower(uint8_t(text[i++])));
                code = code * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
                ++digits;
            }
            value += char(code);
            break;
        }
        default:
            if (std::isdigit(uint8_t(c))) {
                int code = c - '0';
                for (int digits = 1; digits < 3 && i < text.size() && std::isdigit(uint8_t(text[i])); ++digits)
                    code = code * 10 + (text[i++] - '0');
                value += char(code);
            } else {
                value += c;  // \\ \" \' and a line break stand for themselves
            }
        }
    }
    if (i < text.size()) ++i;
    return value;
}

// The text as Lua reads it: names, strings, one-character punctuation and the rest; comments
// left out.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = uint8_t(text[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (text.substr(i, 2) == "--") {
            i += 2;
            if (const int level = longBracketLevel(text, i); level >= 0) readLongBracket(text, i, level);
            else i = std::min(text.find('\n', i), text.size());
        } else if (c == '"' || c == '\'') {
            tokens.push_back({Token::kString, readQuoted(text, i)});
        } else if (const int level = longBracketLevel(text, i); level >= 0) {
            tokens.push_back({Token::kString, readLongBracket(text, i, level)});
        } else if (std::isalpha(c) || c == '_') {
            const size_t start = i;
            while (i < text.size() && (std::isalnum(uint8_t(text[i])) || text[i] == '_')) ++i;
            tokens.push_back({Token::kName, std::string(text.substr(start, i - start))});
        } else if (std::isdigit(c)) {
            while (i < text.size() && (std::isalnum(uint8_t(text[i])) || text[i] == '.' || text[i] == '_')) ++i;
            tokens.push_back({Token::kOther, {}});
        } else {
            tokens.push_back({Token::kPunct, std::string(1, char(c))});
            ++i;
        }
    }
    return tokens;
}

bool isPunct(const std::vector<Token>& tokens, size_t i, char c) {
    return i < tokens.size() && tokens[i].kind == Token::kPunct && tokens[i].text[0] == c;
}

// The arguments of the call whose argument list starts at i: each a string constant, or null
// for any other expression.
std::vector<const std::string*> callArguments(const std::vector<Token>& tokens, size_t i) {
    std::vector<const std::string*> arguments;
    if (i < tokens.size() && tokens[i].kind == Token::kString) return {&tokens[i].text};  // f"text"
    if (!isPunct(tokens, i, '(')) return arguments;
    int depth = 0;
    size_t first = i + 1;
    for (size_t j = first; j < tokens.size(); ++j) {
        const bool open = isPunct(tokens, j, '(') || isPunct(tokens, j, '{') || isPunct(tokens, j, '[');
        const bool close = isPunct(tokens, j, ')') || isPunct(tokens, j, '}') || isPunct(tokens, j, ']');
        if (open) ++depth;
        if (close && depth > 0) {
            --depth;
            continue;
        }
        if (depth > 0 || !(close || isPunct(tokens, j, ','))) continue;
        if (j > first) arguments.push_back(j == first + 1 && tokens[first].kind == Token::kString ? &tokens[first].text : nullptr);
        if (close) break;
        first = j + 1;
    }
    return arguments;
}

}  // namespace

bool isScriptLoadType(std::string_view name) {
    for (const char* type : {"image", "movie", "figure", "plane", "text", "textlayout", "framebuffer", "tempbuffer",
                             "layer", "before"})
        if (name == type) return true;
    return false;
}

std::wstring resolveScriptPath(const std::string& path, const std::wstring* folder) {
    std::wstring wide = System::fromUtf8(path);
    // A drive and a separator make the path absolute, with either separator as Windows takes it.
    if (wide.find(L":\\") != std::wstring::npos || wide.find(L":/") != std::wstring::npos || !folder) return wide;
    return *folder + L"\\" + wide;
}

std::vector<std::wstring> listScriptReadFiles(std::string_view text, const std::wstring* folder) {
    std::vector<std::wstring> files;
    auto resolved = [&](const std::string* path) {
        if (path && !path->empty()) files.push_back(resolveScriptPath(*path, folder));
    };
    auto asGiven = [&](const std::string* path) {  // SVG figures are opened by the name as written
        if (path && !path->empty()) files.push_back(System::fromUtf8(*path));
    };
    const std::vector<Token> tokens = tokenize(text);
    for (size_t i = 0; i + 3 < tokens.size(); ++i) {
        if (tokens[i].kind != Token::kName || tokens[i].text != "obj" || !isPunct(tokens, i + 1, '.') ||
            tokens[i + 2].kind != Token::kName)
            continue;
        const std::string& function = tokens[i + 2].text;
        const auto arguments = callArguments(tokens, i + 3);
        auto argument = [&](size_t n) { return n < arguments.size() ? arguments[n] : nullptr; };
        if (function == "load" && argument(0)) {
            const std::string& type = *argument(0);
            if (type == "image" || type == "movie") resolved(argument(1));
            else if (type == "figure") asGiven(argument(1));
            else if (!isScriptLoadType(type)) {
                // A value alone is a file when it has an extension (an SVG file as written).
                const std::wstring extension = System::FileName::getExtension(System::fromUtf8(type));
                if (extension == L"svg") asGiven(argument(0));
                else if (!extension.empty()) resolved(argument(0));
            }
        } else if (function == "getaudio") {
            if (argument(1) && *argument(1) != "audiobuffer") resolved(argument(1));
        } else if (function == "copybuffer") {
            for (const std::string* value : arguments)
                if (value && value->starts_with("image:")) {
                    const std::string path = value->substr(6);
                    resolved(&path);
                }
        }
    }
    return files;
}

}  // namespace Plugin
