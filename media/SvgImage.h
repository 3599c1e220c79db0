#pragma once
// What the SVG renderer needs to place pictures: the "preserveAspectRatio" fit of a box of
// content into a viewport (used by viewBoxes and <image>), and the encoded bytes an <image>
// names, from a base64 data URI or from a file at or below the drawing's own folder.
#include <d2d1.h>
#include <d2d1helper.h>

#include <cstdint>
#include <string>

namespace Media::SvgImage {

struct AspectRatio {
    bool none = false;   // stretched to the viewport
    bool slice = false;  // covers the viewport (meet: fits inside it)
    float alignX = 0.5f, alignY = 0.5f;  // 0 min, 0.5 mid, 1 max
};

// "[defer] <align> [meet | slice]"; an unreadable text gives the default, xMidYMid meet.
AspectRatio parseAspectRatio(const std::wstring& text);

// Maps content (left, top, right, bottom) into the viewport as the aspect ratio says.
D2D1::Matrix3x2F fit(const D2D1_RECT_F& content, const D2D1_RECT_F& viewport, const AspectRatio& ratio);

// The most bytes of an encoded picture: what the decoder takes from memory.
inline constexpr uint32_t kMaxPictureBytes = UINT32_MAX;

// The encoded picture an href names: "data:[type][;base64],..." decoded, or a relative or absolute
// path of a file inside folder (a reference out of it, or with no folder, gives nothing, as a
// drawing must not read files elsewhere); empty when there is none or it cannot be read.
std::string readHref(const std::wstring& href, const std::wstring& folder);
// The full path of the file an href names inside folder, as readHref would read it; empty for a
// data URI or a reference readHref refuses.
std::wstring hrefFile(const std::wstring& href, const std::wstring& folder);

}  // namespace Media::SvgImage
