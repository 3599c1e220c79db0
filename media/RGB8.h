#pragma once
// Colour values: the three-byte colour of items, palettes and controls, its six-digit text, the
// float colour of drawing (laid out like D2D1_COLOR_F) and the HSV conversions. All stateless.
#include <cstdint>
#include <string>

#include "core/IniFile.h"

namespace Media {

// Hue as a fraction of a full turn, saturation and value in 0..1.
struct HSV {
    float h = 0, s = 0, v = 0;
};

struct RGB8 {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const RGB8&) const = default;

    // "rrggbb" in lower case.
    static std::string toString(const RGB8& color);
    // Six hex digits (blanks around ignored) into color; other lengths leave it unchanged.
    // Throws "RGB argument is invalid." for an empty or blank text.
    static void parseHex(const std::string& text, RGB8& color);
    static void parseHex(const std::wstring& text, RGB8& color);
    // Six (alpha 1) or eight hex digits, blanks around ignored; throws for anything else.
    static System::RGBA parse(const std::string& text);
    static System::RGBA parse(const std::wstring& text);
    static RGB8 fromFloat(float r, float g, float b);
    static HSV toHSV(float r, float g, float b);
    static System::RGBA fromHSV(const HSV& hsv);
};

}  // namespace Media
