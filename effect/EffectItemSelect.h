#pragma once
// Choice items over a shared list of (key, label) entries: a drop-down, a row of buttons and
// the font choice.
#include <list>
#include <map>
#include <unordered_map>

#include "effect/EffectItem.h"

namespace Effect {

class EffectItemSelect : public EffectItem {
public:
    // One choice list, shared by every item, clone and control that shows it.
    class SharedList {
    public:
        static std::shared_ptr<SharedList> createSharedList() { return std::make_shared<SharedList>(); }

        SharedList() = default;
        // The choices of a static table of (value, label) entries; a repeated value keeps its first label.
        template <class Table>
        explicit SharedList(const Table& table) {
            for (const auto& entry : table) addItem(entry.value, entry.label);
            rebuildIndex();
        }

        // Adds a choice when the key is new (an existing key keeps its first label).
        void addItem(int32_t key, std::wstring label);
        // Label -> key in ascending key order; the lowest key of a repeated label wins.
        void rebuildIndex();
        // Throws "invalid unordered_map<K, T> key" for an unknown label.
        int32_t getValue(const std::wstring& label) const;
        bool contains(const std::wstring& label) const { return index_.count(label) != 0; }
        bool hasKey(int32_t key) const { return entries_.count(key) != 0; }
        // The label of a key; throws "invalid map<K, T> key" for an unknown key.
        const std::wstring& getLabel(int32_t key) const;
        // The label translated for display under the list's translation context.
        std::wstring getName(int32_t key) const;
        int32_t smallestKey() const { return entries_.empty() ? 0 : entries_.begin()->first; }
        const std::map<int32_t, const std::wstring*>& entries() const { return entries_; }

        std::wstring translationContext;

    private:
        std::map<int32_t, const std::wstring*> entries_;
        std::unordered_map<std::wstring, int32_t> index_;
        std::list<std::wstring> labels_;  // owned texts; stable addresses
    };

    EffectItemSelect(ItemList& owner, std::wstring name, int32_t value, std::shared_ptr<SharedList> list,
                     uint8_t type = kItemSelect)
        : EffectItem(owner, type, std::move(name)), list(std::move(list)), value(value) {}

    void copyFrom(const EffectItem& other) override { value = other.to<EffectItemSelect>().value; }
    bool equals(const EffectItem& other) const override { return value == other.to<EffectItemSelect>().value; }
    std::unique_ptr<EffectItem> clone() const override {
        return std::unique_ptr<EffectItem>(new EffectItemSelect(*this));
    }
    std::string toString() const override;
    void fromString(std::string_view text) override;
    void fromTboParameter(std::string_view text, std::string_view key, const wchar_t* effectName,
                          bool converted) override;

    std::shared_ptr<SharedList> list;
    int32_t value;

protected:
    EffectItemSelect(const EffectItemSelect&) = default;
};

class EffectItemSelectButton : public EffectItemSelect {
public:
    EffectItemSelectButton(ItemList& owner, std::wstring name, int32_t value, std::shared_ptr<SharedList> list)
        : EffectItemSelect(owner, std::move(name), value, std::move(list), kItemSelectButton) {}

    float layout[2] = {0.0f, 0.0f};  // read by the button row
};

// A font out of the fonts the program offers.
class EffectItemFontSelect : public EffectItemSelect {
public:
    // Without a name the default family is chosen; an unknown name throws.
    EffectItemFontSelect(ItemList& owner, std::wstring name, const wchar_t* fontName = nullptr);

    // Built once, on first use, from the font manager: key i is the i-th font.
    static const std::shared_ptr<SharedList>& getFontList();
    static int32_t defaultFontKey();
};

}  // namespace Effect
