/*
 * Allocates pictures in main memory and converts their rows to and from DIB rows, with YUY2
 * packing, JPEG saving and Direct2D bitmaps beside that. The kForms table supplies the default
 * pitch for allocate and the bit count for getBitmapInfoHeader; convertFrom and convertTo choose a
 * branch by that bit count together with the image's format. The format must be set before
 * allocate, as create does, and the rows allocated before a conversion fills them. Formats 87 and
 * 88 are flipped on the way, as their DIBs are bottom-up; the others keep their row order.
 */
#include "media/ImageBuffer.h"

#include <algorithm>
#include <cstring>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "media/ImageService.h"
#include "media/ResourceBuffer.h"

namespace Media {
namespace {

// The first character goes into the lowest byte, so "YUY2" gives 0x32595559; the fifth element is
// the literal's terminator.
constexpr uint32_t fourcc(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

// bytesPerPixel is the size in an ImageBuffer row, bitCount the size in the DIB. They differ where
// a conversion drops a channel: format 13 has 8 bytes here and 48 bits there. A bitCount of 0
// marks a format without a DIB form.
struct DibForm {
    uint32_t format, bytesPerPixel, bitCount, compression;
};

const DibForm kForms[] = {
    {10, 8, 64, fourcc("HF64")}, {11, 8, 64, fourcc("PA64")}, {13, 8, 48, fourcc("YC48")}, {28, 4, 0, 0},
    {87, 4, 32, BI_RGB},         {88, 4, 24, BI_RGB},         {kFormatYUY2, 2, 16, fourcc("YUY2")}, {kFormatBgr24Dib, 3, 24, BI_RGB},
};

const DibForm* findForm(uint32_t format) {
    for (const DibForm& f : kForms)
        if (f.format == format) return &f;
    return nullptr;
}

// DIB rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
uint32_t dibRowBytes(uint32_t bitCount, uint32_t width) { return (bitCount / 8 * width + 3) & ~3u; }

}  // namespace

// The 64-bit arguments let a size declared in a file be checked before it is narrowed, so a huge
// value cannot wrap into range.
void checkImageSize(uint64_t width, uint64_t height, const char* place) {
    if (width <= kMaxBufferSize && height <= kMaxBufferSize) return;
    const std::wstring size = std::to_wstring(width) + L"x" + std::to_wstring(height);
    throw System::makeFormatException(place, "image size is out of range.", L"%s (largest %u)", size.c_str(),
                                      kMaxBufferSize);
}

std::shared_ptr<ImageBuffer> ImageBuffer::create(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch) {
    auto image = std::make_shared<ImageBuffer>();
    image->format = format;
    image->allocate(width, height, pitch);
    return image;
}

// The default pitch is worked out from format and the width stored just before, so that order
// matters. A pitch other than 0 is taken as given and must cover a whole row.
void ImageBuffer::allocate(uint32_t newWidth, uint32_t newHeight, uint32_t newPitch) {
    checkImageSize(newWidth, newHeight, "Media::ImageBuffer::allocate");
    width = newWidth;
    height = newHeight;
    pitch = newPitch ? newPitch : getDefaultPitchSize();
    const uint64_t size = uint64_t(height) * pitch;
    // The product is formed in 64 bits, and the margin of 31 keeps the rounding below from
    // wrapping past 32 bits.
    if (size > UINT32_MAX - 31)
        throw System::makeException("Media::ImageBuffer::allocate", "image size is out of range.");
    data.allocMemory((uint32_t(size) + 31) & ~31u);  // capacity a multiple of 32
    // size counts the rows without the rounding: 3 rows of 36 bytes give 108, within a capacity of
    // 128.
    data.size = uint32_t(size);
}

uint32_t ImageBuffer::getDefaultPitchSize() const {
    const DibForm* form = findForm(format);
    if (!form)
        throw System::makeFormatException("Media::ImageBuffer::getDefaultPitchSize", "image format not supported.",
                                          L"dxgi format = %d", int(format));
    // Format 88 at 5 pixels needs 20 bytes and gets 32. This padding is wider than a DIB's, so an
    // image that must hold exact DIB rows has to be given its pitch.
    return (form->bytesPerPixel * width + 31) & ~31u;
}

void ImageBuffer::getBitmapInfoHeader(BITMAPINFOHEADER& header, uint32_t format, uint32_t width, uint32_t height) {
    const DibForm* form = findForm(format);
    if (!form || !form->bitCount)
        throw System::makeFormatException("Media::ImageBuffer::getBitmapInfoHeader", "image format not supported.",
                                          L"dxgi format = %d", int(format));
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = LONG(width);
    header.biHeight = LONG(height);
    header.biPlanes = 1;
    header.biBitCount = WORD(form->bitCount);
    header.biCompression = form->compression;
    header.biSizeImage = dibRowBytes(form->bitCount, width) * height;
}

namespace {

// One row of 3-byte pixels into 4-byte pixels with a zero fourth byte. Each pixel is one 32-bit
// load masked to its three bytes; the row's last pixel is read byte by byte, as its fourth byte
// may lie past the row.
void expandBgr24(const uint8_t* s, uint8_t* d, uint32_t width) {
    // Without this, width - 1 below would wrap around for an empty row.
    if (width == 0) return;
    for (uint32_t x = 0; x + 1 < width; ++x) {
        uint32_t v;
        std::memcpy(&v, s + 3 * size_t(x), 4);
        v &= 0x00FFFFFFu;
        std::memcpy(d + 4 * size_t(x), &v, 4);
    }
    const uint8_t* last = s + 3 * size_t(width - 1);
    const uint32_t v = uint32_t(last[0]) | uint32_t(last[1]) << 8 | uint32_t(last[2]) << 16;
    std::memcpy(d + 4 * size_t(width - 1), &v, 4);
}

}  // namespace

// The DIB's row length comes from the header, but rows and pixels are counted by the image, so the
// image must already be allocated at the DIB's size.
void ImageBuffer::convertFrom(const BITMAPINFOHEADER& header, const void* bits) {
    const auto* src = static_cast<const uint8_t*>(bits);
    uint32_t dibRow = dibRowBytes(header.biBitCount, uint32_t(header.biWidth));
    auto dibRowAt = [&](uint32_t i) { return src + size_t(i) * dibRow; };
    uint32_t bits_ = header.biBitCount;
    if (bits_ == 16 && format == kFormatYUY2) {
        // The two sides are padded differently: 6 pixels are 12 bytes in the DIB and 32 here at
        // the default pitch, so the shorter length bounds the copy.
        for (uint32_t y = 0; y < height; ++y) std::memcpy(row(y), dibRowAt(y), std::min(dibRow, pitch));
    } else if (bits_ == 24 && format == 88) {
        // Image row 0 is the DIB's last row: with a height of 4, rows 0 to 3 read DIB rows 3 to 0.
        for (uint32_t y = 0; y < height; ++y) expandBgr24(dibRowAt(height - 1 - y), row(y), width);
    } else if (bits_ == 32 && format == 87) {
        for (uint32_t y = 0; y < height; ++y) std::memcpy(row(y), dibRowAt(height - 1 - y), width * 4);
    } else if (bits_ == 48 && format == 13) {
        for (uint32_t y = 0; y < height; ++y) {
            const auto* s = reinterpret_cast<const int16_t*>(dibRowAt(y));
            auto* d = reinterpret_cast<int16_t*>(row(y));
            for (uint32_t x = 0; x < width; ++x, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 0;
            }
        }
    } else if (bits_ == 64 && (format == 10 || format == 11)) {
        if (pitch == 8 * width)
            std::memcpy(row(0), src, size_t(height) * pitch);
        else
            for (uint32_t y = 0; y < height; ++y) std::memcpy(row(y), dibRowAt(y), width * 8);
    } else {
        System::Log::warn("Media::ImageBuffer::convertFrom", "can not convert DIB image data. bit=%d fcc=%04x",
                          int(bits_), unsigned(header.biCompression));
        // A pairing without a branch gives a zeroed image and a warning, not an exception, so no
        // uninitialised pixels are left.
        std::memset(data.pointer, 0, data.size);
    }
}

// Reverses convertFrom, with one more case: rows in kFormatBgr24Dib are already bottom-up and are
// copied unflipped. bits must have room for height rows of the header's padded length; a pairing
// without a branch leaves it untouched.
void ImageBuffer::convertTo(const BITMAPINFOHEADER& header, void* bits) const {
    auto* dst = static_cast<uint8_t*>(bits);
    uint32_t dibRow = dibRowBytes(header.biBitCount, uint32_t(header.biWidth));
    auto dibRowAt = [&](uint32_t i) { return dst + size_t(i) * dibRow; };
    uint32_t bits_ = header.biBitCount;
    if (bits_ == 16 && format == kFormatYUY2) {
        for (uint32_t y = 0; y < height; ++y) std::memcpy(dibRowAt(y), row(y), width * 2);
    } else if (bits_ == 24 && format == kFormatBgr24Dib) {
        for (uint32_t y = 0; y < height; ++y) std::memcpy(dibRowAt(y), row(y), std::min(dibRow, pitch));
    } else if (bits_ == 24 && format == 88) {
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* s = row(y);
            uint8_t* d = dibRowAt(height - 1 - y);
            for (uint32_t x = 0; x < width; ++x, s += 4, d += 3) std::memcpy(d, s, 3);
        }
    } else if (bits_ == 32 && format == 87) {
        for (uint32_t y = 0; y < height; ++y) std::memcpy(dibRowAt(height - 1 - y), row(y), width * 4);
    } else if (bits_ == 48 && format == 13) {
        for (uint32_t y = 0; y < height; ++y) {
            const auto* s = reinterpret_cast<const int16_t*>(row(y));
            auto* d = reinterpret_cast<int16_t*>(dibRowAt(y));
            for (uint32_t x = 0; x < width; ++x, s += 4, d += 3) std::memcpy(d, s, 6);
        }
    } else if (bits_ == 64 && (format == 10 || format == 11)) {
        if (dibRow == pitch)
            std::memcpy(dst, row(0), size_t(height) * pitch);
        else
            for (uint32_t y = 0; y < height; ++y) std::memcpy(dibRowAt(y), row(y), width * 8);
    }
}

// Two pixels become Y0 U0 Y1 V0. With w = 3 the second step writes Y2 U2 Y2 V2, so the row takes 8
// bytes: the pitch must cover the width rounded up to even.
void ImageBuffer::packYuy2(const void* source, uint32_t w, uint32_t h, uint32_t sourcePitch) {
    const auto* src = static_cast<const uint8_t*>(source);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + size_t(y) * sourcePitch;
        uint8_t* d = row(y);
        for (uint32_t x = 0; x < w; x += 2, d += 4) {
            const uint8_t* p0 = s + x * 4;
            const uint8_t* p1 = x + 1 < w ? p0 + 4 : p0;  // an odd width repeats the last luminance
            d[0] = p0[0];
            d[1] = p0[1];
            d[2] = p1[0];
            d[3] = p0[2];
        }
    }
}

// The encoder takes ImageQuality as a float from 0 to 1, so a quality of 75 becomes 0.75. The
// pixels are passed as 32bppBGR, so the image must hold 4-byte pixels in blue, green, red order.
void ImageBuffer::saveToJpegFile(const std::wstring& path, uint32_t quality) const {
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = float(quality) / 100.0f;
    System::Singleton<ImageService>::instance()->saveToFile(path, data.pointer, width, height, pitch,
                                                            GUID_WICPixelFormat32bppBGR, GUID_ContainerFormatJpeg,
                                                            &option, &value);
}

std::unique_ptr<ComResource<ID2D1Bitmap>> ImageBuffer::createRenderTargetBitmap(ID2D1RenderTarget* target,
                                                                                D2D1_ALPHA_MODE alphaMode) const {
    auto holder = std::make_unique<ComResource<ID2D1Bitmap>>();
    const DXGI_FORMAT order = format == DXGI_FORMAT_B8G8R8A8_UNORM ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM;
    D2D1_BITMAP_PROPERTIES properties{{order, alphaMode}, 96, 96};
    HRESULT hr = target->CreateBitmap(D2D1::SizeU(width, height), data.pointer, pitch, &properties, &holder->object);
    if (FAILED(hr))
        throw System::makeHResultException("target->CreateBitmap", "Media::ImageBuffer::createRenderTargetBitmap", hr);
    return holder;
}

}  // namespace Media
