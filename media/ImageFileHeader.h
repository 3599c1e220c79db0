#pragma once
// The picture size an image file declares in its header (PNG, GIF, BMP, JPEG), read from the
// first bytes without decoding, so an impossible size is refused before a decoder allocates it.
#include <cstdint>
#include <string>

namespace Media {

// True with the declared width and height when the file starts as one of those formats and
// its header gives a size; false for anything else (the decoder then decides).
bool readDeclaredImageSize(const std::wstring& path, uint64_t& width, uint64_t& height);

}  // namespace Media
