/*
 * Builds Lua literals from text and from effect items. quoteLuaString treats its input as plain
 * text and escapes it, while quoteStringValue leaves text that already carries escapes alone and
 * falls back to quoteLuaString when needsQuoting objects. itemValueText chooses by item type:
 * names and paths become UTF-8 and go through quoteLuaString, colours and choices go through
 * number.
 */
#include "script/ScriptText.h"

#include <cstdio>

#include "core/Text.h"
#include "effect/EffectItemColor.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemSelect.h"

namespace Plugin {
namespace {

// Steps over a backslash together with the character after it, so a\"b passes as already escaped
// while a"b does not.
bool needsQuoting(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\r' || c == '\n' || c == '\0') return true;
        if (c == '\\' && ++i >= text.size()) return true;  // a backslash that would escape the closing quote
        if (c == '\\' && (text[i] == '\r' || text[i] == '\n')) return true;
    }
    return false;
}

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace

std::string quoteLuaString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\0': out += "\\0"; break;
        case '\r':
            // A CR LF pair is one line break, so the LF is consumed here and only one \n is
            // written.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
            break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string quoteStringValue(const std::string& text) {
    return needsQuoting(text) ? quoteLuaString(text) : "\"" + text + "\"";
}

std::string itemValueText(const Effect::EffectItem& item) {
    using namespace Effect;
    switch (item.type) {
    case kItemFile:
    case kItemFolder: {
        const wchar_t* path = item.type == kItemFile ? item.to<EffectItemFile>().path.c_str()
                                                     : item.to<EffectItemFolder>().path.c_str();
        return quoteLuaString(System::toUtf8(path));
    }
    case kItemFigureSelect: {
        const auto& figure = item.to<EffectItemComboFile>();
        // The list's label wins when the key is known; otherwise the stored path stands in as the
        // name.
        const std::wstring name = figure.key >= 0 && figure.list && figure.list->hasKey(figure.key)
                                      ? figure.list->getLabel(figure.key)
                                      : figure.path;
        return quoteLuaString(System::toUtf8(name));
    }
    case kItemFontSelect: {
        const auto& font = item.to<EffectItemSelect>();
        const bool known = font.list && font.list->hasKey(font.value);
        // A font missing from the list becomes an empty literal, which is still valid Lua.
        return quoteLuaString(known ? System::toUtf8(font.list->getLabel(font.value)) : std::string());
    }
    case kItemColor:
    case kItemColorOptional: {
        const auto& color = item.to<EffectItemColor>();
        if (item.type == kItemColorOptional && color.none) return "nil";
        // Packs the channels as 0xRRGGBB: red 255, green 128, blue 0 gives 16744448.000000.
        return number(color.red * 65536.0 + color.green * 256.0 + color.blue);
    }
    case kItemSelect: return number(item.to<EffectItemSelect>().value);
    // Other item types give no text at all, not even a pair of quotes.
    default: return {};
    }
}

}  // namespace Plugin
