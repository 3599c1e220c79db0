#pragma once
// The fonts the program offers by name.
// First form: the system's font families, listed once through DirectWrite and sorted naturally.
#include <string>
#include <vector>

namespace Media {

class FontManager {
public:
    // Font family names in natural order, listed on first use.
    static const std::vector<std::wstring>& getFontList();
    // The family used when none is given ("DefaultFamily" of the style "Font" section).
    static const std::wstring& defaultFamily();
    static void setDefaultFamily(std::wstring family);
};

}  // namespace Media
