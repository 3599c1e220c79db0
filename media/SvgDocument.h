#pragma once
// An SVG file drawn as a figure: loaded, found to use one fill colour or several, recoloured when
// it uses one, and drawn at a pixel size into a new GPU image buffer. Lives inside one call.
#include <d2d1_1.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Media {

class ResourceBuffer;

class SvgDocument {
public:
    // The file drawn at width x height; monochrome drawings take the colour's red, green and blue.
    // format 0: the effect pixel format. Nothing when the file cannot be loaded or drawn.
    static std::unique_ptr<ResourceBuffer> createBuffer(const std::wstring& path, uint32_t width, uint32_t height,
                                                        const D2D1_COLOR_F& color, uint32_t format = 0);
    // The extension, lower-cased, is exactly "svg".
    static bool isSvgFile(const std::wstring& path);
    // The file loads as an SVG document.
    static bool canLoadFile(const std::wstring& path);
};

}  // namespace Media
