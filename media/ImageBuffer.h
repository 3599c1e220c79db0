#pragma once
// A picture in main memory: rows aligned to 32 bytes, its pixel format named by a DXGI code
// (107 for YUY2), and its conversions to and from the DIB rows of the plug-in interface.
#include <d2d1.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/AlignedBuffer.h"
#include "media/ComResource.h"

namespace Media {

inline constexpr uint32_t kFormatYUY2 = 107;
// Not a DXGI code: rows already laid out as a bottom-up 24-bit DIB (blue, green, red; rows padded
// to 4 bytes), as the device packs them for writers of RGB24 frames.
inline constexpr uint32_t kFormatBgr24Dib = 0x10000 | 88;

// Throws, naming the size, when a picture of width x height is larger than the device's
// largest texture; readers call it before they decode or allocate anything.
void checkImageSize(uint64_t width, uint64_t height, const char* place);

class ImageBuffer {
public:
    static std::shared_ptr<ImageBuffer> create(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch = 0);

    void allocate(uint32_t width, uint32_t height, uint32_t pitch = 0);
    uint32_t getDefaultPitchSize() const;
    static void getBitmapInfoHeader(BITMAPINFOHEADER& header, uint32_t format, uint32_t width, uint32_t height);
    void convertFrom(const BITMAPINFOHEADER& header, const void* bits);
    void convertTo(const BITMAPINFOHEADER& header, void* bits) const;
    // Rows of 4-byte (Y, U, V, unused) pixels into YUY2; the odd pixel's chroma is dropped.
    void packYuy2(const void* source, uint32_t width, uint32_t height, uint32_t sourcePitch);
    void saveToJpegFile(const std::wstring& path, uint32_t quality) const;
    // A bitmap of the target holding these pixels, in BGRA order when format names it, else RGBA.
    std::unique_ptr<ComResource<ID2D1Bitmap>> createRenderTargetBitmap(ID2D1RenderTarget* target,
                                                                       D2D1_ALPHA_MODE alphaMode) const;

    uint8_t* row(uint32_t y) { return data.pointer + size_t(y) * pitch; }
    const uint8_t* row(uint32_t y) const { return data.pointer + size_t(y) * pitch; }

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t format = 0;
    System::AlignedBuffer data;
};

}  // namespace Media
