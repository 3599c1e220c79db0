#pragma once
// Text items: a multi-line text (escaped on one line in files) and a one-line string.
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemText : public EffectItem {
public:
    EffectItemText(ItemList& owner, std::wstring name, std::wstring text = {})
        : EffectItem(owner, kItemText, std::move(name)), text(std::move(text)) {}

    // Applies an undo part (prefix or suffix set) onto the current text, else copies the text whole.
    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override { return text == other.to<EffectItemText>().text; }
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemText(*this));
    }
    std::string toString() const override;
    void fromString(std::string_view value) override;
    // The key "text" of legacy sections holds UTF-16 code units as hex, low byte first.
    void fromTboParameter(std::string_view value, std::string_view key, const wchar_t* effectName,
                          bool converted) override;

    // Backslashes doubled, every line break written as backslash and "n".
    static std::string escape(std::wstring_view text);
    static std::wstring unescape(std::string_view text);
    // Leaves in both items only the changed middle of an edit, recording the unchanged ends.
    static void makeUndoDiff(EffectItemText& oldItem, EffectItemText& newItem);

    std::wstring text;
    int32_t prefix = 0;  // unchanged leading characters of an undo part
    int32_t suffix = 0;  // unchanged trailing characters of an undo part

protected:
    EffectItemText(const EffectItemText&) = default;
};

class EffectItemString : public EffectItem {
public:
    EffectItemString(ItemList& owner, std::wstring name, std::wstring text = {}, uint8_t type = kItemString)
        : EffectItem(owner, type, std::move(name)), text(std::move(text)) {}

    void copyFrom(const EffectItem& other) override { text = other.to<EffectItemString>().text; }
    bool equals(const EffectItem& other) const override { return text == other.to<EffectItemString>().text; }
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemString(*this));
    }
    std::string toString() const override;
    void fromString(std::string_view value) override;

    std::wstring text;

protected:
    EffectItemString(const EffectItemString&) = default;
};

}  // namespace Effect
