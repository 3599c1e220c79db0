#pragma once
// The registry of the installed fonts, filled once at start-up by the Direct2D service (its first
// base): one entry per GDI family name of every upright face, named in the user's language when
// the family has such a name, with the menu settings of each font; and the lookup of a face by
// name, bold and italic for glyph drawing.
#include <dwrite.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/MenuDefine.h"

namespace Media {

class FontDefine : public Menu::MenuDefineBase {
public:
    FontDefine(std::wstring name, IDWriteFont* font, int32_t order, bool localized);
    ~FontDefine() override;
    std::wstring getName() const override { return name; }

    std::wstring name;
    IDWriteFont* font;     // one reference held
    int32_t registration;  // the default order: the place in which registration met the face
    bool localized;        // the family has a name in the user's language
};

class FontManager {
public:
    // A registered font as the default family's choice sees it.
    struct DefaultCandidate {
        std::wstring name;
        bool localized;        // named in the user's language
        bool writesLanguage;   // has the characters of the user interface language
    };
    // The default family among candidates in name order: the configured name when it is one of
    // them, else, of those that write the language, the first whose name carries the regional
    // form tag ("JP" of a Japanese user for the CJK families, whose glyph forms differ by
    // region), else the first named in the user's language, else the first; the configured name
    // when none writes it.
    static std::wstring chooseDefaultFamily(const std::vector<DefaultCandidate>& candidates,
                                            const std::wstring& configured, const std::wstring& formTag);
    // The regional form tag of the user interface language ("JP", "KR", "SC", "TC", "HK"), or
    // empty.
    static std::wstring languageFormTag();

    FontManager() = default;
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // The Direct2D service's registry.
    static FontManager& Get();
    // "DefaultFamily" of the style's "Font" section.
    static std::wstring defaultFamily();

    void registerFont(IDWriteFactory* factory);
    // The face for a name (the default family when the name is unknown); the caller owns it.
    IDWriteFont* getFont(const std::wstring& name, bool bold, bool italic) const;
    // The registered name that stands for the default family: the configured one when it is
    // installed, else the first font (in name order) that covers the user interface language.
    const std::wstring& defaultFamilyName() const { return defaultName_; }
    // A face that has a glyph for the character, for text whose font lacks it; none when no
    // installed font has one. Owned by the registry.
    IDWriteFont* getFallbackFont(uint32_t codePoint, bool bold, bool italic) const;
    // Every entry in natural order of the names, and in the users' menu order.
    std::vector<FontDefine*> getFontList() const;
    std::vector<FontDefine*> getFontMenuList() const;

private:
    void registerFamily(IDWriteFontFamily* family, const wchar_t* userLocale, std::wstring& familyName);
    // Orders stored by an earlier run with other fonts can collide with new defaults: each entry
    // that shares or undercuts its predecessor's order (ties by registration) moves behind it.
    void separateMenuOrders();
    void chooseDefaultName();
    IDWriteFont* findFallbackFont(uint32_t codePoint) const;
    IDWriteFont* mapCharacter(uint32_t codePoint) const;

    std::unordered_map<std::wstring, std::unique_ptr<FontDefine>> fonts_;
    int32_t nextOrder_ = 0;
    std::wstring defaultName_;
    IDWriteFactory* factory_ = nullptr;  // the registering factory (the shared one)
    // Fallback faces by code point and style; filled from render threads.
    mutable std::mutex fallbackMutex_;
    mutable std::unordered_map<uint32_t, IDWriteFont*> fallbacks_;  // one reference each
};

}  // namespace Media
