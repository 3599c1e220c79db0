/*
 * Walks a script's text line by line, hands its directive lines to a callback, and cuts names,
 * fields and values out of one such line. The walk passes views into the caller's text, so a line
 * is valid only while that text lives; the cutters that return strings copy. Nothing here keeps
 * state, and a missing part gives an empty result instead of an error.
 */
#include "script/ScriptHeader.h"

namespace Effect::Header {
namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 32; }

size_t lineEnd(std::string_view text, size_t start) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    return end;
}

size_t nextLine(std::string_view text, size_t end) {
    // Taken together the two tests step over "\r\n" as one line end, and over a lone "\r" or "\n"
    // as well. At the end of the text the position stays, which ends the walk.
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    return end;
}

}  // namespace

void forEachDirective(std::string_view text, const std::function<void(std::string_view line)>& f) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = lineEnd(text, start);
        const std::string_view line = text.substr(start, end - start);
        if (line.substr(0, 4) == "--[[") {
            // The rest of the line that holds "]]" is skipped with the comment. Without a "]]"
            // only this line is skipped and the walk goes on.
            const size_t close = text.find("]]", start);
            if (close != std::string_view::npos) end = lineEnd(text, close);
        } else if (line.substr(0, 2) == "--") {
            f(line);
        }
        start = nextLine(text, end);
    }
}

std::string trim(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string directiveName(std::string_view line, size_t wordLength, bool& at) {
    at = line.size() > wordLength && line[wordLength] == '@';
    // The "@" form skips the word, the plain form keeps it: with a word length of 7, "--label@
    // Foo:1" gives "Foo" and "--label:1" gives "label".
    size_t i = at ? wordLength + 1 : 2;
    while (at && i < line.size() && line[i] == ' ') ++i;
    size_t end = i;
    while (end < line.size() && line[end] != ':' && !isControl(line[end])) ++end;
    return trim(line.substr(i, end - i));
}

std::string_view afterColon(std::string_view line) {
    const size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

std::vector<std::string> fields(std::string_view line) {
    std::vector<std::string> list;
    const std::string_view rest = afterColon(line);
    // A line without ":" and one that ends in ":" both leave `rest` empty, so the colon itself is
    // looked for: "--param" gives no field, "--param:" one empty field.
    if (line.find(':') == std::string_view::npos) return list;
    std::string current;
    for (char c : rest) {
        if (isControl(c)) break;
        if (c == ',') {
            list.push_back(trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    list.push_back(trim(current));
    return list;
}

std::string field(const std::vector<std::string>& list, size_t i) { return i < list.size() ? list[i] : std::string(); }

std::string valueAfterLabel(std::string_view line) {
    std::string_view rest = afterColon(line);
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return {};
    rest = rest.substr(comma + 1);
    // "--x:Size, 5 ;note" gives "5". Without ";" the find gives npos, and substr then takes all
    // that is left.
    return trim(rest.substr(0, rest.find(';')));
}

std::vector<std::string> split(const std::string& text, char separator) {
    // Starting with one part makes n separators give n + 1 parts, so an empty text gives one empty
    // part.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

}  // namespace Effect::Header
