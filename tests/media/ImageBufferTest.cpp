// Pictures in main memory: default and given row pitches, DIB rows converted in and out (row
// order, padding, the dropped fourth byte), and the pairings that have no conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/ImageBuffer.h"

namespace {

BITMAPINFOHEADER header(uint32_t format, uint32_t width, uint32_t height) {
    BITMAPINFOHEADER h{};
    Media::ImageBuffer::getBitmapInfoHeader(h, format, width, height);
    return h;
}

}  // namespace

TEST(ImageBuffer, PitchesAndSizes) {
    const struct {
        uint32_t format, width, height, pitch, expectedPitch;
    } cases[] = {
        {DXGI_FORMAT_B8G8R8A8_UNORM, 1, 1, 0, 32},        // 4 bytes rounded up to 32
        {Media::kFormatYUY2, 17, 2, 0, 64},               // 34 bytes rounded up to 64
        {DXGI_FORMAT_R16G16B16A16_FLOAT, 5, 3, 0, 64},    // 40 bytes
        {DXGI_FORMAT_R8G8B8A8_UNORM, 9, 1, 0, 64},        // 36 bytes
        {DXGI_FORMAT_B8G8R8A8_UNORM, 3, 4, 100, 100},     // a given pitch is kept as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " width " << c.width);
        auto image = Media::ImageBuffer::create(c.format, c.width, c.height, c.pitch);
        EXPECT_EQ(image->pitch, c.expectedPitch);
        EXPECT_EQ(image->data.size, c.expectedPitch * c.height);
        EXPECT_GE(image->data.capacity, image->data.size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image->data.pointer) % 32, 0u);
    }
    // A format outside the table has no default pitch; R8G8B8A8 has no DIB form.
    EXPECT_THROW(Media::ImageBuffer::create(DXGI_FORMAT_R32_FLOAT, 4, 4), std::exception);
    BITMAPINFOHEADER h{};
    EXPECT_THROW(Media::ImageBuffer::getBitmapInfoHeader(h, DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4), std::exception);
    try {
        Media::ImageBuffer::getBitmapInfoHeader(h, DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4);
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("image format not supported."), std::string::npos) << e.what();
    }
}

TEST(ImageBuffer, DibRowsInAndOut) {
    // A 24-bit DIB of width 3: rows of 12 bytes (9 padded), stored bottom-up.
    const BITMAPINFOHEADER h24 = header(DXGI_FORMAT_B8G8R8X8_UNORM, 3, 2);
    EXPECT_EQ(h24.biBitCount, 24);
    EXPECT_EQ(h24.biSizeImage, 24u);
    EXPECT_EQ(h24.biHeight, 2);
    std::vector<uint8_t> dib(24, 0xEE);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 9; ++i) dib[size_t(row) * 12 + i] = uint8_t(row * 100 + i + 1);
    auto image = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8X8_UNORM, 3, 2);
    image->convertFrom(h24, dib.data());
    for (uint32_t y = 0; y < 2; ++y) {
        const uint8_t* row = image->row(y);
        const int dibRow = 1 - int(y);  // the last DIB row is the top row
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(row[x * 4 + c], dibRow * 100 + x * 3 + c + 1);
            EXPECT_EQ(row[x * 4 + 3], 0);
        }
    }
    // And back: the same DIB rows, the padding left as it was.
    std::vector<uint8_t> back(24, 0xEE);
    image->convertTo(h24, back.data());
    EXPECT_EQ(back, dib);

    // A 32-bit DIB into a YUY2 buffer has no conversion: the picture becomes all zero.
    auto yuy2 = Media::ImageBuffer::create(Media::kFormatYUY2, 4, 2);
    std::memset(yuy2->data.pointer, 0x55, yuy2->data.size);
    const std::vector<uint8_t> bgra(4 * 4 * 2, 0x80);
    yuy2->convertFrom(header(DXGI_FORMAT_B8G8R8A8_UNORM, 4, 2), bgra.data());
    for (uint32_t i = 0; i < yuy2->data.size; ++i) ASSERT_EQ(yuy2->data.pointer[i], 0) << "byte " << i;
    // ... and out of it into a 32-bit DIB the destination is left untouched.
    std::vector<uint8_t> untouched(bgra.size(), 0x33);
    yuy2->convertTo(header(DXGI_FORMAT_B8G8R8A8_UNORM, 4, 2), untouched.data());
    EXPECT_EQ(untouched, std::vector<uint8_t>(bgra.size(), 0x33));
}

TEST(ImageBuffer, Yuy2PackingKeepsTheEvenPixelsChroma) {
    // Pixels (Y, U, V, unused) of width 16, so the eight-at-a-time path runs, and of width 6.
    for (uint32_t width : {16u, 6u}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        std::vector<uint8_t> source(size_t(width) * 4 * 2);
        for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 7 + 3);
        auto image = Media::ImageBuffer::create(Media::kFormatYUY2, width, 2);
        image->packYuy2(source.data(), width, 2, width * 4);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t k = 0; k < width / 2; ++k) {
                const uint8_t* even = &source[(y * width + 2 * k) * 4];
                const uint8_t* odd = even + 4;
                const uint8_t* out = image->row(y) + k * 4;
                EXPECT_EQ(out[0], even[0]);
                EXPECT_EQ(out[1], even[1]);
                EXPECT_EQ(out[2], odd[0]);
                EXPECT_EQ(out[3], even[2]);
            }
    }
}
