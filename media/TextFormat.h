#pragma once
// DirectWrite text formats of the user interface, made from the "Font" keys of "style.conf"
// ("size[,family]") on first use, with their cached line height and trimming sign; and the text
// layouts the controls measure texts with.
#include <dwrite.h>

#include <cstdint>
#include <functional>
#include <string>

#include "media/ComResource.h"

namespace Resource {

// A "Font" key of the style read as a size and a family (the default family when none is given).
struct FontStyle {
    float size = 0;
    std::wstring family;
    static FontStyle read(const char* key);
};

class TextFormat {
public:
    TextFormat() = default;
    explicit TextFormat(Media::ComResource<IDWriteTextFormat>::Generator generator);
    ~TextFormat();
    TextFormat(const TextFormat&) = delete;
    TextFormat& operator=(const TextFormat&) = delete;

    // A new format of the family and size: normal weight, style and stretch, no wrapping.
    static IDWriteTextFormat* create(const std::wstring& family, float size);
    // The format of a "Font" key of the style.
    static void createFromStyle(const char* key, IDWriteTextFormat** out);

    IDWriteTextFormat* get() { return format.createResource(); }
    std::wstring getName();
    IDWriteInlineObject* getTrimmingSign();
    // The height of one line, measured once on the empty text.
    float getHeight();

    Media::ComResource<IDWriteTextFormat> format;
    float lineHeight = 0;
    IDWriteInlineObject* trimmingSign = nullptr;
};

struct TextLayout {
    // A layout of the text (length 0: up to the terminating zero) in a 65536-pixel square; the
    // caller owns it.
    static IDWriteTextLayout* create(IDWriteTextFormat* format, const wchar_t* text, uint32_t length = 0);
    static DWRITE_TEXT_METRICS getMetrics(IDWriteTextLayout* layout);
};

}  // namespace Resource
