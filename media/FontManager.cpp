/*
 * Registers the installed font families under their GDI names and finds faces by name, by style or
 * by a character they must contain. registerFont walks the system collection, spreads colliding
 * menu orders, keeps the factory and then settles the default family, so lookups belong after it.
 * getFont returns a face the caller must release, while getFallbackFont returns one that the
 * registry keeps in a cache behind a mutex. When the wanted family is missing, the default is
 * picked by its ability to write the interface language, then by region and localized name.
 */
#include "media/FontManager.h"

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <algorithm>
#include <climits>

#include "core/Exception.h"
#include "core/Text.h"
#include "core/Log.h"
#include "core/SettingValue.h"
#include "media/Direct2DService.h"

namespace Media {
namespace {

using Microsoft::WRL::ComPtr;
constexpr const char* kRegister = "Media::FontManager::registerFont";
constexpr const char* kGetFont = "Media::FontManager::getFont";

// The index of the user's locale in names (found tells it), else of "en-us", else UINT_MAX.
UINT32 chooseName(IDWriteLocalizedStrings* names, const wchar_t* userLocale, bool* localized) {
    // The flag is written only on a match in the user's locale, so a caller that passes one has to
    // set it to false beforehand.
    UINT32 index = UINT_MAX;
    BOOL exists = FALSE;
    if (userLocale && *userLocale) {
        names->FindLocaleName(userLocale, &index, &exists);
        if (exists) {
            if (localized) *localized = true;
            return index;
        }
    }
    names->FindLocaleName(L"en-us", &index, &exists);
    return exists ? index : UINT_MAX;
}

std::wstring readName(IDWriteLocalizedStrings* names, UINT32 index, const char* lengthCall, const char* stringCall) {
    UINT32 length = 0;
    System::checkHResult(names->GetStringLength(index, &length), lengthCall, kRegister);
    // GetStringLength leaves out the terminator but GetString needs room for it: a name of 5
    // characters is read into 6, then cut back to 5.
    std::wstring text(length + 1, L'\0');
    System::checkHResult(names->GetString(index, text.data(), length + 1), stringCall, kRegister);
    text.resize(length);
    return text;
}

// Characters a font must have to write the user interface language; none for languages that any
// font writes.
const wchar_t* uiLanguageSample() {
    // The samples stay within 16-bit characters, because hasCharacters tests one wchar_t at a time
    // and would take a surrogate pair for two characters.
    switch (PRIMARYLANGID(GetUserDefaultUILanguage())) {
        case LANG_JAPANESE: return L"\u3042\u30a2\u4e9c\u6f22";  // hiragana, katakana, kanji
        case LANG_CHINESE: return L"\u4e2d\u6587";
        case LANG_KOREAN: return L"\ud55c\uae00";
        default: return L"";
    }
}

// An empty text is satisfied by every font, which is how languages without a sample let each
// candidate through. A failed query counts as a missing character.
bool hasCharacters(IDWriteFont* font, const wchar_t* text) {
    for (; *text; ++text) {
        BOOL has = FALSE;
        if (FAILED(font->HasCharacter(*text, &has)) || !has) return false;
    }
    return true;
}

// One character as the text the system fallback maps, in the user's locale.
class CharacterSource final : public IDWriteTextAnalysisSource {
public:
    CharacterSource(uint32_t codePoint, const wchar_t* locale) : locale_(locale) {
        // Code points above U+FFFF need a surrogate pair: for U+1F600 the remainder is 0xF600,
        // whose upper bits give 0xD83D and whose low ten bits give 0xDE00.
        if (codePoint >= 0x10000) {
            text_[0] = wchar_t(0xD800 + ((codePoint - 0x10000) >> 10));
            text_[1] = wchar_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
            length_ = 2;
        } else {
            text_[0] = wchar_t(codePoint);
            length_ = 1;
        }
    }
    UINT32 length() const { return length_; }

    // No reference is counted here, since AddRef and Release are constant; the object must
    // therefore outlive the call it is passed to.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteTextAnalysisSource)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }  // lives on the caller's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // A position at or past the end answers null and length 0 with S_OK, which tells DirectWrite
    // that the text is over.
    HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 position, const WCHAR** text, UINT32* length) override {
        *text = position < length_ ? text_ + position : nullptr;
        *length = position < length_ ? length_ - position : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 position, const WCHAR** text, UINT32* length) override {
        *text = position > 0 && position <= length_ ? text_ : nullptr;
        *length = position > 0 && position <= length_ ? position : 0;
        return S_OK;
    }
    DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override {
        return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
    }
    // The locale holds for the rest of the text, so the length is the number of units left from
    // position. The string is the caller's buffer and has to live as long as this object.
    HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32 position, UINT32* length, const WCHAR** locale) override {
        *length = position < length_ ? length_ - position : 0;
        *locale = locale_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNumberSubstitution(UINT32, UINT32* length, IDWriteNumberSubstitution** substitution) override {
        *length = 0;
        *substitution = nullptr;
        return S_OK;
    }

private:
    wchar_t text_[2] = {};
    UINT32 length_ = 0;
    const wchar_t* locale_;
};

}  // namespace

// The cache also holds null for characters without a fallback, hence the test. The registered
// fonts drop their own references in ~FontDefine.
FontManager::~FontManager() {
    for (auto& [key, font] : fallbacks_)
        if (font) font->Release();
    if (factory_) factory_->Release();
}

// The base receives fontName before it is moved into name, as bases are initialized ahead of
// members. registration keeps the number given here even when order is changed later, so it can
// break ties in separateMenuOrders.
FontDefine::FontDefine(std::wstring fontName, IDWriteFont* face, int32_t order, bool localized)
    : Menu::MenuDefineBase("Font", fontName, order, L"", localized),
      name(std::move(fontName)),
      font(face),
      registration(order),
      localized(localized) {
    // The caller keeps its own reference; this one is paired with the Release in the destructor.
    font->AddRef();
}

FontDefine::~FontDefine() { font->Release(); }

// The registry is a base of the Direct2D service, so the two share one object and one lifetime.
FontManager& FontManager::Get() { return Direct2DService::Get(); }

std::wstring FontManager::defaultFamily() {
    const std::wstring& family = Setting::defaultFontFamily.get();
    return family.empty() ? L"Yu Gothic UI" : family;
}

void FontManager::registerFont(IDWriteFactory* factory) {
    wchar_t userLocale[85] = L"";
    // Without a user locale the empty string makes chooseName go straight to "en-us".
    if (GetUserDefaultLocaleName(userLocale, 85) == 0) userLocale[0] = 0;
    ComPtr<IDWriteFontCollection> collection;
    System::checkHResult(factory->GetSystemFontCollection(&collection, FALSE), "writeFactory->GetSystemFontCollection",
                         kRegister);
    UINT32 count = collection->GetFontFamilyCount();
    fonts_.reserve(count);
    for (UINT32 i = 0; i < count; ++i) {
        std::wstring familyName;
        // Each family is tried on its own, so one that fails is skipped and the others still
        // register. familyName is filled by registerFamily as soon as it is known, which lets the
        // warning name the family; a failure before that passes without a message.
        try {
            ComPtr<IDWriteFontFamily> family;
            System::checkHResult(collection->GetFontFamily(i, &family), "collection->GetFontFamily", kRegister);
            registerFamily(family.Get(), userLocale, familyName);
        } catch (const std::exception&) {
            if (!familyName.empty())
                System::Log::warnW(kRegister, L"register font failed family=%s", familyName.c_str());
        }
    }
    // This needs the complete set of fonts, since it compares neighbours across the whole menu
    // order.
    separateMenuOrders();
    factory_ = factory;
    factory_->AddRef();
    // The choice reads fonts_ and so has to follow the registration loop.
    chooseDefaultName();
}

void FontManager::chooseDefaultName() {
    const std::wstring configured = defaultFamily();
    if (fonts_.contains(configured)) {
        defaultName_ = configured;
        return;
    }
    const wchar_t* sample = uiLanguageSample();
    std::vector<DefaultCandidate> candidates;
    // getFontList sorts by name, and chooseDefaultFamily takes the first match of each kind, so
    // this order decides between equal candidates.
    for (FontDefine* define : getFontList())
        candidates.push_back({define->name, define->localized, hasCharacters(define->font, sample)});
    defaultName_ = chooseDefaultFamily(candidates, configured, languageFormTag());
    if (defaultName_ != configured) System::Log::infoW(kRegister, L"default font [%s]", defaultName_.c_str());
}

std::wstring FontManager::chooseDefaultFamily(const std::vector<DefaultCandidate>& candidates,
                                              const std::wstring& configured, const std::wstring& formTag) {
    // The tag counts only as a whole word after a space: "JP" matches at the end of "Noto Sans CJK
    // JP", but not inside "Sans JPX" nor at the very start of a name. The search goes on after a
    // rejected hit, because a later one may still qualify.
    auto carriesTag = [&formTag](const std::wstring& name) {
        if (formTag.empty()) return false;
        for (size_t at = name.find(formTag); at != std::wstring::npos; at = name.find(formTag, at + 1)) {
            const size_t end = at + formTag.size();
            if (at > 0 && name[at - 1] == L' ' && (end == name.size() || name[end] == L' ')) return true;
        }
        return false;
    };
    const DefaultCandidate *tagged = nullptr, *localized = nullptr, *first = nullptr;
    // One pass remembers the first candidate of each rank, and the ranks are weighed only
    // afterwards. The configured name wins at once, even if it cannot write the language.
    for (const DefaultCandidate& c : candidates) {
        if (c.name == configured) return configured;
        if (!c.writesLanguage) continue;
        if (!tagged && carriesTag(c.name)) tagged = &c;
        if (!localized && c.localized) localized = &c;
        if (!first) first = &c;
    }
    const DefaultCandidate* chosen = tagged ? tagged : localized ? localized : first;
    // With no candidate left the configured name is returned although it is not registered;
    // getFont copes with that by looking it up again.
    return chosen ? chosen->name : configured;
}

std::wstring FontManager::languageFormTag() {
    const LANGID language = GetUserDefaultUILanguage();
    switch (PRIMARYLANGID(language)) {
        case LANG_JAPANESE: return L"JP";
        case LANG_KOREAN: return L"KR";
        case LANG_CHINESE:
            // Macau shares the Hong Kong tag, and Chinese sublanguages not listed here fall to the
            // simplified form.
            switch (SUBLANGID(language)) {
                case SUBLANG_CHINESE_HONGKONG:
                case SUBLANG_CHINESE_MACAU: return L"HK";
                case SUBLANG_CHINESE_TRADITIONAL: return L"TC";
                default: return L"SC";
            }
        default: return L"";
    }
}

// The search runs once for each character and style, and a null result is cached too, so a
// character that no font has is not searched again. The lock stays held during the search, so two
// threads cannot both fill one key. The returned face belongs to the cache and must not be
// released by the caller.
IDWriteFont* FontManager::getFallbackFont(uint32_t codePoint, bool bold, bool italic) const {
    // Code points end at 0x10FFFF and use 21 bits, which leaves bits 24 and 25 free for the style:
    // bold U+4E9C becomes 0x01004E9C.
    const uint32_t key = codePoint | (bold ? 1u << 24 : 0) | (italic ? 1u << 25 : 0);
    std::lock_guard lock(fallbackMutex_);
    if (auto found = fallbacks_.find(key); found != fallbacks_.end()) return found->second;
    IDWriteFont* font = nullptr;
    if (IDWriteFont* regular = findFallbackFont(codePoint)) {
        if (!bold && !italic) {
            // The reference returned by findFallbackFont passes to the cache here; on the styled
            // path it is released once the matching face has been fetched.
            font = regular;
        } else {
            ComPtr<IDWriteFontFamily> family;
            // Bold is taken relative to the regular face: 400 becomes 600, and 900 would be 1100
            // but stops at 999, the top of DirectWrite's range.
            int weight = std::clamp(int(regular->GetWeight()) + (bold ? 200 : 0), 1, 999);
            if (FAILED(regular->GetFontFamily(&family)) ||
                FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT(weight), regular->GetStretch(),
                                                    italic ? DWRITE_FONT_STYLE_ITALIC : regular->GetStyle(), &font)))
                font = nullptr;
            regular->Release();
            if (!font) return fallbacks_[key] = nullptr;
        }
    }
    return fallbacks_[key] = font;
}

// The system's fallback where it maps the character to a font that has it; otherwise the first
// registered font in name order, the user's own language first, that has it.
IDWriteFont* FontManager::findFallbackFont(uint32_t codePoint) const {
    if (IDWriteFont* mapped = mapCharacter(codePoint)) return mapped;
    std::vector<FontDefine*> list = getFontList();
    // The partition is stable, so name order survives within the localized fonts and within the
    // rest.
    std::stable_partition(list.begin(), list.end(), [](FontDefine* define) { return define->localized; });
    for (FontDefine* define : list) {
        BOOL has = FALSE;
        if (SUCCEEDED(define->font->HasCharacter(codePoint, &has)) && has) {
            // The list only borrows the fonts; the added reference makes this result owned, as the
            // one from mapCharacter is.
            define->font->AddRef();
            return define->font;
        }
    }
    return nullptr;
}

// Returns an owned face in normal weight and style, or null to make findFallbackFont search the
// registry. Null covers a system without IDWriteFactory2, a failed mapping and a call made before
// registerFont has stored the factory.
IDWriteFont* FontManager::mapCharacter(uint32_t codePoint) const {
    ComPtr<IDWriteFactory2> factory2;
    ComPtr<IDWriteFontFallback> fallback;
    if (!factory_ || FAILED(factory_->QueryInterface(__uuidof(IDWriteFactory2), reinterpret_cast<void**>(factory2.GetAddressOf()))) ||
        FAILED(factory2->GetSystemFontFallback(&fallback)) || !fallback)
        return nullptr;
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = L"";
    if (GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) == 0) wcscpy(locale, L"en-us");
    CharacterSource source(codePoint, locale);
    UINT32 mapped = 0;
    FLOAT scale = 1;
    ComPtr<IDWriteFont> font;
    if (FAILED(fallback->MapCharacters(&source, 0, source.length(), nullptr, nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                       DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, &mapped, &font, &scale)) ||
        !font || mapped == 0)
        return nullptr;
    BOOL has = FALSE;
    if (FAILED(font->HasCharacter(codePoint, &has)) || !has) return nullptr;  // a mapping without the glyph
    return font.Detach();
}

void FontManager::separateMenuOrders() {
    std::vector<FontDefine*> list;
    for (const auto& [name, define] : fonts_) list.push_back(define.get());
    std::sort(list.begin(), list.end(), [](FontDefine* a, FontDefine* b) {
        return a->order != b->order ? a->order < b->order : a->registration < b->registration;
    });
    // The comparison uses the predecessor's order after it may have moved, so shifts carry on down
    // the list: 3, 3, 4 becomes 3, 4, 5. The INT32_MAX test keeps the addition from overflowing.
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i]->order <= list[i - 1]->order && list[i - 1]->order < INT32_MAX) list[i]->order = list[i - 1]->order + 1;
}

void FontManager::registerFamily(IDWriteFontFamily* family, const wchar_t* userLocale, std::wstring& familyName) {
    ComPtr<IDWriteLocalizedStrings> familyNames;
    System::checkHResult(family->GetFamilyNames(&familyNames), "family->GetFamilyNames", kRegister);
    bool localized = false;
    UINT32 index = chooseName(familyNames.Get(), userLocale, &localized);
    familyName = readName(familyNames.Get(), index, "familyNames->GetStringLength", "familyNames->GetString");
    for (UINT32 f = 0, n = family->GetFontCount(); f < n; ++f) {
        ComPtr<IDWriteFont> font;
        System::checkHResult(family->GetFont(f, &font), "family->GetFont", kRegister);
        // Italic and oblique faces get no entry of their own; getFont reaches them through the
        // family of the upright one.
        if (font->GetStyle() != DWRITE_FONT_STYLE_NORMAL) continue;
        ComPtr<IDWriteLocalizedStrings> gdiNames;
        BOOL exists = FALSE;
        System::checkHResult(font->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES, &gdiNames, &exists),
                             "font->GetInformationalStrings", kRegister);
        // The GDI name can differ between faces of one family, so a single family may yield
        // several entries. The family name serves where a face has no GDI name.
        std::wstring name = familyName;
        if (exists && gdiNames)
            name = readName(gdiNames.Get(), chooseName(gdiNames.Get(), userLocale, nullptr), "fontNames->GetStringLength",
                            "fontNames->GetString");
        // The number is used up even when the name turns out to be taken, so duplicates leave
        // gaps; the first face met under a name keeps it.
        int32_t order = nextOrder_++;
        if (fonts_.contains(name)) continue;
        fonts_.emplace(name, std::make_unique<FontDefine>(name, font.Get(), order, localized));
        System::Log::infoW(kRegister, L"register font [%s]%c", name.c_str(), localized ? L'*' : L' ');
    }
}

// The caller owns the result on every path: the plain registered face gets an added reference, and
// GetFirstMatchingFont returns a new one.
IDWriteFont* FontManager::getFont(const std::wstring& name, bool bold, bool italic) const {
    IDWriteFont* result = nullptr;
    if (auto found = fonts_.find(name); found != fonts_.end()) {
        IDWriteFont* font = found->second->font;
        if (!bold && !italic) {
            font->AddRef();
            return font;
        }
        ComPtr<IDWriteFontFamily> family;
        System::checkHResult(font->GetFontFamily(&family), "font->GetFontFamily", kGetFont);
        int weight = font->GetWeight();
        if (bold) weight = std::clamp(weight + 200, 1, 999);
        System::checkHResult(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT(weight), font->GetStretch(),
                                                          italic ? DWRITE_FONT_STYLE_ITALIC : font->GetStyle(), &result),
                             "family->GetFirstMatchingFont", kGetFont);
        return result;
    }
    ComPtr<IDWriteFontCollection> collection;
    System::checkHResult(Direct2DService::Get().writeFactory()->GetSystemFontCollection(&collection, FALSE),
                         "Direct2DService::Get().writeFactory->GetSystemFontCollection", kGetFont);
    UINT32 index = 0;
    BOOL exists = FALSE;
    // An unknown name leads to the default family in three steps: the configured family if the
    // collection has it, else the registered default, else the first family of the collection.
    System::checkHResult(collection->FindFamilyName(defaultFamily().c_str(), &index, &exists),
                         "collection->FindFamilyName", kGetFont);
    ComPtr<IDWriteFontFamily> family;
    auto covering = exists ? fonts_.end() : fonts_.find(defaultName_);
    if (covering != fonts_.end())  // the configured family is not installed
        System::checkHResult(covering->second->font->GetFontFamily(&family), "font->GetFontFamily", kGetFont);
    else
        System::checkHResult(collection->GetFontFamily(exists ? index : 0, &family), "collection->GetFontFamily", kGetFont);
    System::checkHResult(family->GetFirstMatchingFont(bold ? DWRITE_FONT_WEIGHT(600) : DWRITE_FONT_WEIGHT_NORMAL,
                                                      DWRITE_FONT_STRETCH_NORMAL,
                                                      italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, &result),
                         "family->GetFirstMatchingFont", kGetFont);
    return result;
}

std::vector<FontDefine*> FontManager::getFontList() const {
    std::vector<FontDefine*> list;
    for (const auto& [name, define] : fonts_) list.push_back(define.get());
    std::sort(list.begin(), list.end(), [](FontDefine* a, FontDefine* b) { return System::compareNatural(a->name, b->name) < 0; });
    return list;
}

std::vector<FontDefine*> FontManager::getFontMenuList() const {
    std::vector<FontDefine*> list;
    for (const auto& [name, define] : fonts_) list.push_back(define.get());
    // Sorts by order alone, which relies on separateMenuOrders having removed ties.
    std::sort(list.begin(), list.end(), [](FontDefine* a, FontDefine* b) { return a->order < b->order; });
    return list;
}

}  // namespace Media
