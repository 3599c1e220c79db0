#pragma once
// Reading the "--" directive lines of a script: the walk over the lines (block comments
// skipped) and the name, field and value forms the directives share.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Effect::Header {

// Calls f for each line (without its line end) that begins with "--" and is not inside a
// "--[[" block comment.
void forEachDirective(std::string_view text, const std::function<void(std::string_view line)>& f);

// The name of a directive whose word has `wordLength` bytes: the text after "@" when "@" follows
// the word, else the text after the leading "--"; up to ":" or a control byte, spaces trimmed.
// `at` tells which form it was.
std::string directiveName(std::string_view line, size_t wordLength, bool& at);
// Everything after the first ":" (empty without one).
std::string_view afterColon(std::string_view line);
// The comma-separated fields after the first ":", each trimmed; a control byte ends the line.
std::vector<std::string> fields(std::string_view line);
// Field i, or empty.
std::string field(const std::vector<std::string>& list, size_t i);
// The text from after the first "," following the ":" up to ";" or the end, trimmed.
std::string valueAfterLabel(std::string_view line);
std::string trim(std::string_view text);
// Splits at every occurrence of the separator.
std::vector<std::string> split(const std::string& text, char separator);

}  // namespace Effect::Header
