#include "effect/EffectItemSelect.h"

#include "core/Exception.h"
#include "core/Text.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"

namespace Effect {

void EffectItemSelect::SharedList::addItem(int32_t key, std::wstring label) {
    if (!entries_.count(key)) {
        labels_.push_back(std::move(label));
        entries_.emplace(key, &labels_.back());
    }
    rebuildIndex();
}

void EffectItemSelect::SharedList::rebuildIndex() {
    for (const auto& [key, label] : entries_) index_.try_emplace(*label, key);
}

int32_t EffectItemSelect::SharedList::getValue(const std::wstring& label) const {
    auto it = index_.find(label);
    if (it == index_.end())
        throw System::makeException("Effect::EffectItemSelect::SharedList::getValue", "invalid unordered_map<K, T> key");
    return it->second;
}

const std::wstring& EffectItemSelect::SharedList::getLabel(int32_t key) const {
    auto it = entries_.find(key);
    if (it == entries_.end())
        throw System::makeException("Effect::EffectItemSelect::SharedList::getLabel", "invalid map<K, T> key");
    return *it->second;
}

std::wstring EffectItemSelect::SharedList::getName(int32_t key) const {
    return getLabel(key);  // shown as is while no language file is active
}

std::string EffectItemSelect::toString() const { return System::toUtf8(list->getLabel(value)); }

void EffectItemSelect::fromString(std::string_view text) {
    std::wstring label = System::fromUtf8(text);
    if (!list->contains(label)) return;
    int32_t key = list->getValue(label);
    value = list->hasKey(key) ? key : list->smallestKey();
}

void EffectItemSelect::fromTboParameter(std::string_view text, std::string_view, const wchar_t*, bool) {
    int64_t key = 0;
    if (text.size() <= 2 && tryParseWholeInt(text, key)) {
        value = list->hasKey(int32_t(key)) ? int32_t(key) : list->smallestKey();
        return;
    }
    fromString(text);
}

const std::shared_ptr<EffectItemSelect::SharedList>& EffectItemFontSelect::getFontList() {
    // Filled from the font registry once it exists; empty (and asked again) before that.
    static std::shared_ptr<SharedList> list = SharedList::createSharedList();
    static bool filled = false;
    if (!filled && System::Singleton<Media::Direct2DService>::instance()) {
        auto defines = Media::FontManager::Get().getFontList();
        for (size_t i = 0; i < defines.size(); ++i) list->addItem(int32_t(i), defines[i]->name);
        filled = true;
    }
    return list;
}

int32_t EffectItemFontSelect::defaultFontKey() {
    const auto& list = getFontList();
    std::wstring family = Media::FontManager::defaultFamily();
    return list->contains(family) ? list->getValue(family) : 0;
}

EffectItemFontSelect::EffectItemFontSelect(ItemList& owner, std::wstring name, const wchar_t* fontName)
    : EffectItemSelect(owner, std::move(name), 0, getFontList(), kItemFontSelect) {
    value = fontName ? list->getValue(fontName) : defaultFontKey();
}

}  // namespace Effect
