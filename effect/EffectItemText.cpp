/*
 * Text items convert between their wide text and the UTF-8 form used in files, and can shrink an
 * edit to its changed middle for undo. The multi-line item escapes backslashes and line breaks so
 * that its text fits on one line, while the string item converts without escaping. makeUndoDiff
 * cuts a pair of items down, and copyFrom later puts such a part back between the ends of the
 * current text.
 */
#include "effect/EffectItemText.h"

#include "core/Text.h"

namespace Effect {
void EffectItemText::copyFrom(const EffectItem& other) {
    const auto& o = other.to<EffectItemText>();
    if (o.prefix == 0 && o.suffix == 0) {
        text = o.text;
        return;
    }
    const size_t p = std::min(size_t(o.prefix), text.size());
    // The suffix may only use what the prefix left over, so the two ends never overlap. With the
    // text "abXcd", prefix 2, suffix 2 and the part "YZ", the result is "abYZcd".
    const size_t s = std::min(size_t(o.suffix), text.size() - p);
    text = text.substr(0, p) + o.text + text.substr(text.size() - s);
}

std::string EffectItemText::escape(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\\') {
            out += L"\\\\";
        } else if (c == L'\r' || c == L'\n') {
            // A CR LF pair counts as one break, so after a round trip CR LF and a lone CR both
            // come back as LF.
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            out += L"\\n";
        } else {
            out += c;
        }
    }
    return System::toUtf8(out);
}

std::wstring EffectItemText::unescape(std::string_view value) {
    std::wstring text = System::fromUtf8(value), out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash before another character, or at the very end, stays as it is. Doubled
        // backslashes are consumed as a pair, so an "n" after them remains a letter.
        if (text[i] == L'\\' && i + 1 < text.size() && (text[i + 1] == L'\\' || text[i + 1] == L'n')) {
            out += text[++i] == L'n' ? L'\n' : L'\\';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string EffectItemText::toString() const { return escape(text); }

void EffectItemText::fromString(std::string_view value) { text = unescape(value); }

void EffectItemText::fromTboParameter(std::string_view value, std::string_view key, const wchar_t*, bool) {
    if (key != "text") return fromString(value);
    std::wstring decoded;
    for (size_t at = 0; at + 4 <= value.size(); at += 4) {
        int d[4];
        for (int k = 0; k < 4; ++k) d[k] = hexDigit(value[at + size_t(k)]);
        if (d[0] < 0 || d[1] < 0 || d[2] < 0 || d[3] < 0) break;
        // The first two digits are the low byte: "4230" gives 0x42 | 0x30 << 8 = 0x3042.
        wchar_t unit = wchar_t((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8);
        if (unit == 0) break;
        decoded += unit;
    }
    text = std::move(decoded);
}

void EffectItemText::makeUndoDiff(EffectItemText& oldItem, EffectItemText& newItem) {
    const std::wstring& a = oldItem.text;
    const std::wstring& b = newItem.text;
    size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    if (p == a.size() && p == b.size()) return;
    // The suffix stops at the prefix so that no character is counted twice: for "aa" and "aaa" the
    // prefix is 2 and the suffix 0, which leaves "" and "a".
    size_t s = 0;
    while (a.size() - s > p && b.size() - s > p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
    for (EffectItemText* item : {&oldItem, &newItem}) {
        item->text = item->text.substr(p, item->text.size() - p - s);
        item->prefix = int32_t(p);
        item->suffix = int32_t(s);
    }
}

std::string EffectItemString::toString() const { return System::toUtf8(text); }

void EffectItemString::fromString(std::string_view value) { text = System::fromUtf8(value); }

}  // namespace Effect
