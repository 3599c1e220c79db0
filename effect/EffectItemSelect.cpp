/*
 * Choice items keep an integer key as their value but write the label to text, and this code
 * converts between the two. A SharedList owns the labels and finds them by key through a sorted
 * map and in reverse through a hash index. Reading text looks the label up again, and
 * fromTboParameter also takes short numeric keys. Font items share one list, filled from the font
 * registry on first use.
 */
#include "effect/EffectItemSelect.h"

#include <wrl/client.h>

#include "core/Exception.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "media/FontManager.h"
#include "media/Direct2DService.h"

namespace Effect {

void EffectItemSelect::SharedList::addItem(int32_t key, std::wstring label) {
    if (!entries_.count(key)) {
        // The map stores pointers to the texts, so they live in a std::list, whose elements stay
        // put as others are added. A vector could move them and leave the pointers dangling.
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
    return translatedEffectText(getLabel(key), translationContext);
}

std::string EffectItemSelect::toString() const { return System::toUtf8(list->getLabel(value)); }

void EffectItemSelect::fromString(std::string_view text) {
    std::wstring label = System::fromUtf8(text);
    // An unknown label leaves the value as it was. The check has to come first because getValue
    // throws for such a label.
    if (!list->contains(label)) return;
    int32_t key = list->getValue(label);
    value = list->hasKey(key) ? key : list->smallestKey();
}

void EffectItemSelect::fromTboParameter(std::string_view text, std::string_view, const wchar_t*, bool) {
    int64_t key = 0;
    // Text of one or two characters that parses as a number is a key: "7" selects key 7, or the
    // smallest key if the list has no 7. "100" is too long for this and is looked up as a label.
    if (text.size() <= 2 && tryParseWholeInt(text, key)) {
        value = list->hasKey(int32_t(key)) ? int32_t(key) : list->smallestKey();
        return;
    }
    fromString(text);
}

namespace {

// The Direct2D service's font registry, or (in tools and tests that run without it) one filled
// the same way on first use.
const Media::FontManager& fontRegistry() {
    if (auto* direct2D = System::Singleton<Media::Direct2DService>::instance()) return *direct2D;
    static const std::unique_ptr<Media::FontManager> local = [] {
        auto registry = std::make_unique<Media::FontManager>();
        Microsoft::WRL::ComPtr<IDWriteFactory> factory;
        if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                          reinterpret_cast<IUnknown**>(factory.GetAddressOf()))))
            registry->registerFont(factory.Get());
        return registry;
    }();
    return *local;
}

}  // namespace

const std::shared_ptr<EffectItemSelect::SharedList>& EffectItemFontSelect::getFontList() {
    // The list is filled only once, so fonts registered after the first call do not appear in it
    // and a key keeps its font while the program runs.
    static const std::shared_ptr<SharedList> list = [] {
        auto fonts = SharedList::createSharedList();
        auto defines = fontRegistry().getFontList();
        for (size_t i = 0; i < defines.size(); ++i) fonts->addItem(int32_t(i), defines[i]->name);
        return fonts;
    }();
    return list;
}

int32_t EffectItemFontSelect::defaultFontKey() {
    const auto& list = getFontList();
    // The configured family, or the installed one that stands for it when it is missing.
    const std::wstring& family = fontRegistry().defaultFamilyName();
    // Key 0, the first font, is the fallback when the family is not listed, where getValue alone
    // would throw.
    return list->contains(family) ? list->getValue(family) : 0;
}

EffectItemFontSelect::EffectItemFontSelect(ItemList& owner, std::wstring name, const wchar_t* fontName)
    : EffectItemSelect(owner, std::move(name), 0, getFontList(), kItemFontSelect) {
    value = fontName ? list->getValue(fontName) : defaultFontKey();
}

}  // namespace Effect
