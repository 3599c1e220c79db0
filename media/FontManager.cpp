#include "media/FontManager.h"

#include <windows.h>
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
    std::wstring text(length + 1, L'\0');
    System::checkHResult(names->GetString(index, text.data(), length + 1), stringCall, kRegister);
    text.resize(length);
    return text;
}

}  // namespace

FontDefine::FontDefine(std::wstring fontName, IDWriteFont* face, int32_t order, bool localized)
    : Menu::MenuDefineBase("Font", fontName, order, L"", localized),
      name(std::move(fontName)),
      font(face),
      registration(order) {
    font->AddRef();
}

FontDefine::~FontDefine() { font->Release(); }

FontManager& FontManager::Get() { return Direct2DService::Get(); }

std::wstring FontManager::defaultFamily() {
    const std::wstring& family = Setting::defaultFontFamily.get();
    return family.empty() ? L"Yu Gothic UI" : family;
}

void FontManager::registerFont(IDWriteFactory* factory) {
    wchar_t userLocale[85] = L"";
    if (GetUserDefaultLocaleName(userLocale, 85) == 0) userLocale[0] = 0;
    ComPtr<IDWriteFontCollection> collection;
    System::checkHResult(factory->GetSystemFontCollection(&collection, FALSE), "writeFactory->GetSystemFontCollection",
                         kRegister);
    UINT32 count = collection->GetFontFamilyCount();
    fonts_.reserve(count);
    for (UINT32 i = 0; i < count; ++i) {
        std::wstring familyName;
        try {
            ComPtr<IDWriteFontFamily> family;
            System::checkHResult(collection->GetFontFamily(i, &family), "collection->GetFontFamily", kRegister);
            registerFamily(family.Get(), userLocale, familyName);
        } catch (const std::exception&) {
            if (!familyName.empty())
                System::Log::warnW(kRegister, L"register font failed family=%s", familyName.c_str());
        }
    }
    separateMenuOrders();
}

void FontManager::separateMenuOrders() {
    std::vector<FontDefine*> list;
    for (const auto& [name, define] : fonts_) list.push_back(define.get());
    std::sort(list.begin(), list.end(), [](FontDefine* a, FontDefine* b) {
        return a->order != b->order ? a->order < b->order : a->registration < b->registration;
    });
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
        if (font->GetStyle() != DWRITE_FONT_STYLE_NORMAL) continue;
        ComPtr<IDWriteLocalizedStrings> gdiNames;
        BOOL exists = FALSE;
        System::checkHResult(font->GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_WIN32_FAMILY_NAMES, &gdiNames, &exists),
                             "font->GetInformationalStrings", kRegister);
        std::wstring name = familyName;
        if (exists && gdiNames)
            name = readName(gdiNames.Get(), chooseName(gdiNames.Get(), userLocale, nullptr), "fontNames->GetStringLength",
                            "fontNames->GetString");
        int32_t order = nextOrder_++;
        if (fonts_.contains(name)) continue;
        fonts_.emplace(name, std::make_unique<FontDefine>(name, font.Get(), order, localized));
        System::Log::infoW(kRegister, L"register font [%s]%c", name.c_str(), localized ? L'*' : L' ');
    }
}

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
    System::checkHResult(collection->FindFamilyName(defaultFamily().c_str(), &index, &exists),
                         "collection->FindFamilyName", kGetFont);
    ComPtr<IDWriteFontFamily> family;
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
    std::sort(list.begin(), list.end(), [](FontDefine* a, FontDefine* b) { return a->order < b->order; });
    return list;
}

}  // namespace Media
