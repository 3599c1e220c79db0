#include "media/FontManager.h"

#include <dwrite.h>
#include <windows.h>
#include <wrl/client.h>

#include <algorithm>

namespace Media {
namespace {

std::wstring& defaultFamilyText() {
    static std::wstring family = L"Yu Gothic UI";
    return family;
}

int compareNatural(const std::wstring& a, const std::wstring& b) {
    int r = CompareStringEx(L"!x-sys-default-locale",
                            NORM_IGNOREWIDTH | NORM_IGNOREKANATYPE | SORT_DIGITSASNUMBERS | NORM_IGNORESYMBOLS |
                                NORM_IGNORECASE,
                            a.c_str(), int(a.size()), b.c_str(), int(b.size()), nullptr, nullptr, 0);
    return r == CSTR_LESS_THAN ? -1 : r == CSTR_GREATER_THAN ? 1 : 0;
}

std::vector<std::wstring> listSystemFamilies() {
    std::vector<std::wstring> names;
    Microsoft::WRL::ComPtr<IDWriteFactory> factory;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(factory.GetAddressOf()))))
        return names;
    Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
    if (FAILED(factory->GetSystemFontCollection(&collection, FALSE))) return names;
    for (UINT32 i = 0, n = collection->GetFontFamilyCount(); i < n; ++i) {
        Microsoft::WRL::ComPtr<IDWriteFontFamily> family;
        Microsoft::WRL::ComPtr<IDWriteLocalizedStrings> familyNames;
        if (FAILED(collection->GetFontFamily(i, &family)) || FAILED(family->GetFamilyNames(&familyNames))) continue;
        UINT32 index = 0;
        BOOL exists = FALSE;
        familyNames->FindLocaleName(L"en-us", &index, &exists);
        if (!exists) index = 0;
        UINT32 length = 0;
        if (FAILED(familyNames->GetStringLength(index, &length))) continue;
        std::wstring name(length + 1, L'\0');
        if (FAILED(familyNames->GetString(index, name.data(), length + 1))) continue;
        name.resize(length);
        names.push_back(std::move(name));
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::wstring& a, const std::wstring& b) { return compareNatural(a, b) < 0; });
    return names;
}

}  // namespace

const std::vector<std::wstring>& FontManager::getFontList() {
    static const std::vector<std::wstring> list = listSystemFamilies();
    return list;
}

const std::wstring& FontManager::defaultFamily() { return defaultFamilyText(); }

void FontManager::setDefaultFamily(std::wstring family) { defaultFamilyText() = std::move(family); }

}  // namespace Media
