// The header of an effect script: each directive line becomes a parameter item, the filter-object
// flag, the runtime, the menu label or the information text.
#include <cstring>
#include <stdexcept>

#include "core/Log.h"
#include "core/Text.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectItemSelect.h"
#include "media/FigureList.h"
#include "script/ScriptEffect.h"
#include "script/ScriptHeader.h"
#include "script/ScriptService.h"

namespace Effect {
namespace {

using namespace Header;

// Turns the directive lines at the head of a script into items and settings on the effect.
// makeScriptParams clears the chosen runtime, walks the lines and hands them one by one to
// readDirective, which matches the start of the line against this table and builds the matching
// item. Value text goes on to readValueItem and dialog lists to readDialog. The helpers report bad
// input by throwing standard exceptions, which end the walk in makeScriptParams; it logs the
// message and still settles on a runtime.
constexpr const char* kDirectives[] = {"--track",  "--check", "--color",  "--file",   "--folder",
                                       "--font",   "--figure", "--value", "--text",   "--string",
                                       "--select", "--dialog", "--param", "--data",   "--group",
                                       "--filter", "--script", "--label", "--information"};

[[noreturn]] void throwKeyError() { throw std::out_of_range("invalid unordered_map<K, T> key"); }

double numberOr(const std::string& text, double fallback) { return text.empty() ? fallback : parseDouble(text); }
int32_t integerOr(const std::string& text, int32_t fallback) { return text.empty() ? fallback : parseInt(text); }

// A hexadecimal colour, "0x" allowed.
uint32_t parseHex(std::string text) {
    // The prefix goes only when something precedes the digits as "0x", so "0xff" and "ff" both
    // give 255, while a bare "0x" is left empty and throws below.
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
    if (text.empty()) throw std::invalid_argument("invalid stoi argument");
    uint32_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        // Reading stops at the first character that is no hex digit, so "ff,1" gives 255. Beyond
        // eight digits the unsigned value wraps and keeps the last eight.
        if (digit < 0) break;
        value = value * 16 + uint32_t(digit);
    }
    // Tells text with no leading digit at all, such as "red", from a real zero; both leave value
    // at 0.
    if (hexDigit(text[0]) < 0) throw std::invalid_argument("invalid stoi argument");
    return value;
}

std::string unquoted(const std::string& value) {
    // The length test keeps a lone quote mark, which is both front and back, from being cut as a
    // pair.
    return value.size() >= 2 && value.front() == '"' && value.back() == '"' ? value.substr(1, value.size() - 2) : value;
}

// Turns the two characters backslash and n into one line feed and leaves other backslashes alone.
// Working on the UTF-8 bytes is sound because bytes of multibyte characters never equal either
// one.
std::wstring withLineFeeds(const std::string& value) {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else {
            text += value[i];
        }
    }
    return System::fromUtf8(text);
}

const wchar_t* knownFigure(const std::wstring& name) {
    // The exception leaves readDirective and so ends the reading of the whole header, not just of
    // this item.
    if (name.empty() || !Resource::FigureList::shared().choices()->contains(name)) throwKeyError();
    // The pointer is into the caller's string, so that string must outlive its use; callers keep
    // it in a local.
    return name.c_str();
}

}  // namespace

void ScriptEffect::makeScriptParams(std::wstring* label, const char* runtimeName) {
    ScriptData& data = scriptData();
    // Without the reset, a runtime from an earlier header would survive and block the fallback at
    // the end.
    data.runtime.reset();
    // The count of items present before the header is read. The handler adds the number of
    // parameters to it, which relies on parameters_ starting empty and on one item per parameter:
    // with 2 kept and 3 finished, a half-made sixth item is cut and 5 remain.
    const size_t kept = items.size();
    try {
        forEachDirective(data.text, [&](std::string_view line) { readDirective(line, label); });
    } catch (const std::exception& e) {
        // Items of the failing line that listed themselves before the error are dropped.
        items.resize(std::min(items.size(), kept + parameters_.size()));
        System::Log::warnW("Effect::ScriptEffect::makeScriptParams", L"script params load faild [%s]\n%s",
                           data.name.c_str(), System::fromAnsi(e.what()).c_str());
    }
    // Runs after a failed header too, and only when no "--script" line has set a runtime.
    if (!data.runtime) data.runtime = Plugin::ScriptService::tryFindScriptPlugin(runtimeName);
}

void ScriptEffect::readDirective(std::string_view line, std::wstring* label) {
    size_t word = 0;
    const char* directive = nullptr;
    for (const char* candidate : kDirectives)
        if (line.substr(0, std::strlen(candidate)) == candidate) {
            directive = candidate;
            word = std::strlen(candidate);
            break;
        }
    if (!directive) return;
    const std::string_view kind(directive + 2);
    bool at = false;
    // The kinds listed here carry no variable name, so directiveName is skipped and at stays false
    // for them.
    const std::string name = word && kind != "dialog" && kind != "param" && kind != "group" && kind != "filter" &&
                                     kind != "script" && kind != "label" && kind != "information"
                                 ? directiveName(line, word, at)
                                 : std::string();
    const auto list = fields(line);
    const std::wstring first = System::fromUtf8(field(list, 0));
    const std::string local = "@local " + name;

    if (kind == "track") {
        // The fallback is the float 0.1 widened to double, which is slightly more than the double
        // 0.1.
        const double step = list.size() > 4 && !list[4].empty() ? parseDouble(list[4]) : double(0.1f);
        // The script's field order differs from the argument order: "Size,0,100,50" passes 50,
        // then 0, then 100, then the step.
        addParameter<EffectItemNumber>(at ? local : name, first, numberOr(field(list, 3), 0),
                                       numberOr(field(list, 1), 0), numberOr(field(list, 2), 0), step);
    } else if (kind == "check") {
        const std::string value = field(list, 1);
        // The literal words true and false are recognised only for the at form; there, a number or
        // an empty value makes a CheckInteger item instead.
        if (at && (value == "true" || value == "false"))
            addParameter<EffectItemCheck>(local, first, value == "true");
        else if (at)
            addParameter<EffectItemCheckInteger>(local, first, integerOr(value, 0) != 0);
        else
            addParameter<EffectItemCheck>(name, first, integerOr(value, 0) != 0);
    } else if (kind == "color") {
        // A lone field is the colour itself and gets the stock label; only a filled second field
        // turns the first into a label.
        const bool labelled = !field(list, 1).empty();
        const std::string value = labelled ? field(list, 1) : field(list, 0);
        const std::wstring itemLabel = labelled ? first : L"色";
        if (value.empty() || value == "nil")
            addParameter<EffectItemColor>(local, itemLabel, 0u, kItemColorOptional).none = 1;
        else
            addParameter<EffectItemColor>(local, itemLabel, parseHex(value));
    } else if (kind == "file") {
        createFileItem(local, first.empty() ? L"ファイル" : first);
    } else if (kind == "folder") {
        addParameter<EffectItemFolder>(local, first);
    } else if (kind == "font") {
        const std::wstring font = System::fromUtf8(field(list, 1));
        if (font.empty() || !EffectItemFontSelect::getFontList()->contains(font)) throwKeyError();
        addParameter<EffectItemFontSelect>(local, first, font.c_str());
    } else if (kind == "figure") {
        const std::wstring figure = System::fromUtf8(field(list, 1));
        addParameter<EffectItemFigureSelect>(local, first, knownFigure(figure));
    } else if (kind == "value") {
        readValueItem(local, first, valueAfterLabel(line));
    } else if (kind == "text") {
        createTextItem(local, first, withLineFeeds(valueAfterLabel(line)));
    } else if (kind == "string") {
        addParameter<EffectItemString>(local, first, withLineFeeds(valueAfterLabel(line)), kItemScriptString);
    } else if (kind == "select") {
        const auto head = split(field(list, 0), '=');
        // "Mode=5" gives the label Mode and default 5. With no "=", or more than one, the whole
        // field is the label and the default is 0.
        const bool withDefault = head.size() == 2;
        int32_t value = withDefault ? parseInt(head[1]) : 0;
        auto choices = EffectItemSelect::SharedList::createSharedList();
        // The local name hides the member, hence this->.
        choices->translationContext = this->name;
        for (size_t i = 1; i < list.size() && !list[i].empty(); ++i) {
            const auto pair = split(list[i], '=');
            // An entry that is not one text=number pair ends the list; the choices before it stay.
            if (pair.size() != 2) break;
            choices->addItem(parseInt(pair[1]), System::fromUtf8(pair[0]));
        }
        choices->rebuildIndex();
        // A default missing from the choices falls back to the smallest key: with A=1,B=2 and
        // default 5, value becomes 1.
        if (!choices->entries().empty() && !choices->hasKey(value)) value = choices->smallestKey();
        addParameter<EffectItemSelect>(local, System::fromUtf8(withDefault ? head[0] : field(list, 0)), value,
                                       choices);
    } else if (kind == "dialog") {
        readDialog(line);
    } else if (kind == "param") {
        std::string_view rest = afterColon(line);
        // Reads "a=1;b=2" as key and value pairs, the key doubling as label. The first "=" splits
        // a pair, so "a=b=c" gives a the value "b=c"; a ";" always ends the value.
        while (!rest.empty()) {
            const size_t equals = rest.find('=');
            const std::string key(rest.substr(0, equals));
            if (key.empty() || equals == std::string_view::npos) break;
            rest = rest.substr(equals + 1);
            const size_t end = rest.find(';');
            readValueItem(key, System::fromUtf8(key), trim(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    } else if (kind == "data") {
        const int32_t size = integerOr(field(list, 0), 0);
        if (size >= 1) createDataItem("data." + name, size_t(size));
    } else if (kind == "group") {
        // The running parameter count goes into the key so that groups with the same label, met at
        // different counts, get different keys.
        createGroupLabelItem("group." + std::to_string(parameters_.size()) + field(list, 0), first,
                             field(list, 1) == "false");
    } else if (kind == "filter") {
        if (this->kind == kKindFilter) filterObject = 1;
    } else if (kind == "script") {
        // The view need not end in a null character, so it is copied to a string that lives until
        // the call returns.
        scriptData().runtime = Plugin::ScriptService::current().findScriptPlugin(std::string(afterColon(line)).c_str());
    } else if (kind == "label") {
        if (label) *label = System::fromUtf8(afterColon(line));
    } else if (kind == "information") {
        scriptData().information = System::fromUtf8(afterColon(line));
    }
}

// Sorts a value by its outer characters: "abc" in quotes is a string, {1,2} a table, both stored
// without the enclosing pair, and the rest is an expression. Empty or one-character text is an
// expression too.
void ScriptEffect::readValueItem(const std::string& key, const std::wstring& label, const std::string& value) {
    const size_t n = value.size();
    if (n >= 2 && value.front() == '"' && value.back() == '"')
        addParameter<EffectItemString>(key, label, System::fromUtf8(value.substr(1, n - 2)), kItemString);
    else if (n >= 2 && value.front() == '{' && value.back() == '}')
        addParameter<EffectItemString>(key, label, System::fromUtf8(value.substr(1, n - 2)), kItemScriptTable);
    else
        addParameter<EffectItemString>(key, label, System::fromUtf8(value), kItemScriptExpression);
}

// Walks entries of the form label,name=value separated by ";". A malformed entry ends the walk
// without an error and keeps the items already added, whereas a bad number or figure name can
// throw.
void ScriptEffect::readDialog(std::string_view line) {
    std::string_view rest = afterColon(line);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        if (comma == std::string_view::npos) break;
        std::string label = trim(rest.substr(0, comma));
        if (label.empty()) break;
        rest = rest.substr(comma + 1);
        const size_t equals = rest.find('=');
        if (equals == std::string_view::npos) break;
        std::string name(rest.substr(0, equals));
        if (name.empty()) break;
        // "local x" and "x" name the same variable, so the keyword is dropped before the key is
        // made.
        if (name.rfind("local ", 0) == 0) name.erase(0, 6);
        rest = rest.substr(equals + 1);
        const size_t end = rest.find(';');
        const std::string value = trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

        // The last four bytes of the label choose the item: "Show/chk,local s=1" gives a ticked
        // check labelled Show under the key "@s". Labels with no known suffix keep their full text
        // and a key without "@".
        const std::string suffix = label.size() >= 4 ? label.substr(label.size() - 4) : std::string();
        const std::wstring shortLabel = System::fromUtf8(label.substr(0, label.size() - std::min<size_t>(4, label.size())));
        if (suffix == "/chk") {
            addParameter<EffectItemCheckInteger>("@" + name, shortLabel, integerOr(value, 0) != 0);
        } else if (suffix == "/col") {
            const std::string hex = unquoted(value);
            addParameter<EffectItemColor>("@" + name, shortLabel, hex.empty() ? 0u : parseHex(hex));
        } else if (suffix == "/fig") {
            const std::wstring figure = System::fromUtf8(unquoted(value));
            addParameter<EffectItemFigureSelect>("@" + name, shortLabel, knownFigure(figure));
        } else {
            readValueItem(name, System::fromUtf8(label), value);
        }
    }
}

}  // namespace Effect
