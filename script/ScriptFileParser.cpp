/*
 * Turns a script file into named script texts and fills a script owner's data from one of them.
 * Loading stands alone: it reads the bytes, converts them to UTF-8 if asked, then returns the
 * whole file as one entry or cuts it at its "@" lines. An entry then goes to setScript, which
 * stores it through the owner's scriptData and lets the owner read the header. setScriptText is
 * the lighter path for a later change of text.
 */
#include "script/ScriptFileParser.h"

#include <fstream>
#include <sstream>

#include "core/FileName.h"
#include "core/Log.h"
#include "core/Text.h"

namespace Effect {
namespace {

// The file name without folder and last extension.
std::wstring stemOf(const std::wstring& path) {
    // With no backslash the whole path is the name. Only the last dot cuts, so "fx.v2.anm2" gives
    // "fx.v2".
    const size_t slash = path.rfind(L'\\');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::string trimSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    // Text of spaces alone must leave here, since substr from npos would throw. Tabs are kept.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Lines with their ends (LF, CR LF or a lone CR) kept.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF pair is passed over so that its LF ends the line: "a\r\nb\rc" gives
        // "a\r\n", "b\r" and "c".
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            lines.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string withoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}
}  // namespace

std::vector<ScriptEntry> ScriptFileParser::loadScriptFile(const std::wstring& path, bool systemCodePage,
                                                          bool collection) {
    const std::wstring expanded = System::FileName::expanded(path);
    const std::wstring stem = collection ? std::wstring() : stemOf(expanded);
    std::ifstream in(expanded.c_str(), std::ios::binary);
    if (!in) {
        System::Log::warnW("Effect::ScriptFileParser::loadScriptFile", L"script file load faild.\n%s",
                           expanded.c_str());
        return {};
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    // Converted before the split, because section names are decoded from UTF-8 below.
    if (systemCodePage) text = System::toUtf8(System::fromAnsi(text));

    if (!collection && (stem.empty() || stem[0] != L'@')) return {{stem, std::move(text)}};

    std::vector<ScriptEntry> entries;
    ScriptEntry* current = nullptr;
    for (const std::string& line : splitLines(text)) {
        // Lines before the first "@" line belong to no section and are dropped, as is a section
        // whose name is blank.
        if (!line.empty() && line[0] == '@') {
            std::wstring name = System::fromUtf8(trimSpaces(withoutLineEnd(line.substr(1))));
            current = nullptr;
            if (name.empty()) continue;
            // "@Blur" in the file "@Set.anm2" becomes "Blur@Set"; in a collection the stem is
            // empty and the name stays "Blur".
            entries.push_back({name + stem, {}});
            // The pointer holds until the next push_back, and each new "@" line clears it before
            // that.
            current = &entries.back();
        } else if (current) {
            current->text += line;
        }
    }
    return entries;
}

void ScriptFileParser::setScript(ScriptEntry entry, const std::wstring& folder, std::wstring* label,
                                 const char* runtimeName) {
    ScriptData& data = scriptData();
    data.name = std::move(entry.name);
    data.text = std::move(entry.text);
    data.folder = folder;
    data.legacy = runtimeName && std::string_view(runtimeName) == "lua";
    // Runs after the name is stored, since a script effect keeps a pointer into that string, and
    // before the header is read.
    onScriptNamed();
    makeScriptParams(label, runtimeName);
}

void ScriptFileParser::setScriptText(const ScriptEntry& entry) {
    scriptData().text = entry.text;
    // The header is not read again, so name and parameters stay as they are; the shaders compiled
    // from the former text must go.
    scriptData().resetShaderList();
}

}  // namespace Effect
