#pragma once
// The Direct2D style resources of the user interface and of drawing: the four stroke styles
// (addressed by position), the two GDI fonts of native controls, and the solid and gradient
// brushes made from the "Color" keys of "style.conf" (the caller owns each brush it gets).
#include <d2d1_1.h>
#include <windows.h>

#include <array>
#include <cstddef>

#include "media/ComResource.h"

namespace Resource {

class StrokeStyleList {
public:
    enum Position : size_t { kDotted = 0, kDashed = 1, kRound = 2, kBevel = 3 };

    StrokeStyleList();
    ID2D1StrokeStyle* get(size_t position) { return styles[position].createResource(); }

    std::array<Media::ComResource<ID2D1StrokeStyle>, 4> styles;
};

// Normal (400) and bold (700) fonts of the "Control" style key, made at construction.
class GdiFontList {
public:
    GdiFontList();
    ~GdiFontList();
    GdiFontList(const GdiFontList&) = delete;
    GdiFontList& operator=(const GdiFontList&) = delete;

    HFONT normal = nullptr;
    HFONT bold = nullptr;
};

struct ColorBrush {
    static ID2D1SolidColorBrush* create(ID2D1RenderTarget* target, const D2D1_COLOR_F& color);
    // The key of the "Color" section read as one colour.
    static ID2D1SolidColorBrush* create(ID2D1RenderTarget* target, const char* key);
    // The colour at position min(index, count - 1) of the key's "," separated list.
    static ID2D1SolidColorBrush* create(ID2D1RenderTarget* target, const char* key, size_t index);
};

struct GradientBrush {
    // Two stops (0: first, 1: second), gamma 2.2, clamped; start and end points are left at (0, 0).
    static ID2D1LinearGradientBrush* create(ID2D1RenderTarget* target, const D2D1_COLOR_F& first,
                                            const D2D1_COLOR_F& second);
    // First and last colour of the key's list.
    static ID2D1LinearGradientBrush* createFromStyle(ID2D1RenderTarget* target, const char* key);
    // From the last colour with its alpha times factor, to that colour.
    static ID2D1LinearGradientBrush* createFromStyleAlpha(ID2D1RenderTarget* target, const char* key, float factor);
};

}  // namespace Resource
