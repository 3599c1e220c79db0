// Uploads, conversions and copies of GPU image buffers, read back and checked against the formulas.
#include "GpuFixture.h"

#include "core/IniFile.h"
#include "core/Text.h"
#include "media/BufferPool.h"
#include "media/YUVformat.h"

using namespace Test;

namespace {

constexpr float kHalfTolerance = 2e-3f;  // 16-bit float steps near 1 are 1/1024

// Builds an image from 4-byte pixels given row by row. Each row is copied through row(y), so the
// image may use a longer stride, and the vector must hold at least width * height pixels.
std::shared_ptr<Media::ImageBuffer> image8(uint32_t format, uint32_t width, uint32_t height,
                                           const std::vector<std::array<uint8_t, 4>>& pixels) {
    auto image = Media::ImageBuffer::create(format, width, height);
    for (uint32_t y = 0; y < height; ++y) std::memcpy(image->row(y), &pixels[y * width], width * 4);
    return image;
}

}  // namespace

TEST(ResourceBuffer, EightBitUploadsArrivePremultipliedOrOpaque) {
    // RGBA is premultiplied; BGRA is read in its own channel order; BGRX ignores its fourth byte.
    auto rgba = image8(DXGI_FORMAT_R8G8B8A8_UNORM, 2, 1, {{255, 255, 255, 128}, {200, 100, 50, 0}});
    auto pixels = readBack(Media::ResourceBuffer(*rgba).texture.Get());
    EXPECT_PIXEL_NEAR(pixels[0], (Float4{128 / 255.f, 128 / 255.f, 128 / 255.f, 128 / 255.f}), kHalfTolerance);
    EXPECT_PIXEL_NEAR(pixels[1], (Float4{0, 0, 0, 0}), kHalfTolerance);

    auto bgra = image8(DXGI_FORMAT_B8G8R8A8_UNORM, 1, 1, {{255, 0, 0, 255}});
    EXPECT_PIXEL_NEAR(readBack(Media::ResourceBuffer(*bgra).texture.Get())[0], (Float4{0, 0, 1, 1}), kHalfTolerance);

    auto bgrx = image8(DXGI_FORMAT_B8G8R8X8_UNORM, 2, 1, {{10, 20, 30, 0}, {40, 50, 60, 77}});
    pixels = readBack(Media::ResourceBuffer(*bgrx).texture.Get());
    EXPECT_PIXEL_NEAR(pixels[0], (Float4{30 / 255.f, 20 / 255.f, 10 / 255.f, 1}), kHalfTolerance);
    EXPECT_PIXEL_NEAR(pixels[1], (Float4{60 / 255.f, 50 / 255.f, 40 / 255.f, 1}), kHalfTolerance);
}

TEST(ResourceBuffer, YuvImagesGoThroughTheTables) {
    // BT.601 (entry 0, chosen by the small height) in studio and full range, by hand.
    auto yuy2 = Media::ImageBuffer::create(Media::kFormatYUY2, 2, 1);
    const uint8_t bytes[4] = {128, 64, 180, 200};  // Y0 U Y1 V
    std::memcpy(yuy2->row(0), bytes, 4);
    // The inverse BT.601 matrix, for y in 0 to 1 and chroma centred on 0. Alpha is 1 because these
    // formats carry none.
    auto expectRgb = [](double y, double cb, double cr) {
        return Float4{float(y + 1.402 * cr), float(y - 0.344136 * cb - 0.714136 * cr), float(y + 1.772 * cb), 1};
    };
    for (int range : {0, 1}) {
        SCOPED_TRACE(range);
        auto pixels = readBack(Media::ResourceBuffer(*yuy2, {0, range}).texture.Get());
        // Studio range spreads chroma over 224 steps and luma over 219 from 16 up, full range both
        // over 255. Luma byte 128 thus becomes 112 / 219 = 0.511 or 128 / 255 = 0.502.
        double cb = (64 - 128) / (range ? 255.0 : 224.0), cr = (200 - 128) / (range ? 255.0 : 224.0);
        auto luma = [&](double y) { return range ? y / 255 : (y - 16) / 219; };
        EXPECT_PIXEL_NEAR(pixels[0], expectRgb(luma(128), cb, cr), 4e-3);
        EXPECT_PIXEL_NEAR(pixels[1], expectRgb(luma(180), cb, cr), 4e-3);
    }

    // YC48: Y 0..4096, Cb and Cr -2048..2048.
    auto yc48 = Media::ImageBuffer::create(DXGI_FORMAT_R16G16B16A16_SNORM, 1, 1);
    // Divided by 4096 these are y = 0.5, cb = -0.25 and cr = 0.125. The fourth value is 0, yet the
    // pixel must come out opaque.
    const int16_t values[4] = {2048, -1024, 512, 0};
    std::memcpy(yc48->row(0), values, 8);
    auto pixel = readBack(Media::ResourceBuffer(*yc48).texture.Get())[0];
    EXPECT_PIXEL_NEAR(pixel, expectRgb(0.5, -0.25, 0.125), 4e-3);
}

TEST(ResourceBuffer, ColourSpaceSettingPicksTheRowAndIsCappedAtTheEnd) {
    auto& table = Media::YUVformat::yuv2rgbTable;
    // The expected results below depend on a table of exactly two rows, so another size stops the
    // test here.
    ASSERT_EQ(table.size(), 2u);
    // Setting 0 chooses by height: 480 gives row 0 and 1080 gives row 1. Any other setting n here
    // means row n - 1 whatever the height, and 9 would be row 8, so it is capped to the last one,
    // 1.
    EXPECT_EQ(Media::YUVformat::chooseEntry(table, 0, 480), 0);
    EXPECT_EQ(Media::YUVformat::chooseEntry(table, 0, 1080), 1);
    EXPECT_EQ(Media::YUVformat::chooseEntry(table, 1, 1080), 0);
    EXPECT_EQ(Media::YUVformat::chooseEntry(table, 9, 480), 1);
}

TEST(YuvColorRows, BadRowsNameTheValueInTheSettingsWords) {
    System::IniFile file;
    // A full row has eleven fields: a name, an integer and nine coefficients. Row 0 is good. Row 1
    // is too short, row 2 has a bad integer, row 3 a bad coefficient and row 4 an empty name.
    file.loadMemory("[YUV2RGB]\n0=BT.601,0,1,0,1.402,1,-0.344136,-0.714136,1,1.772,0\n1=BT.601,0,1\n"
                    "2=X,abc,1,0,1,1,1,1,1,1,0\n3=X,0,1,0,1,1,one,1,1,1,0\n4=,0,1,0,1,1,1,1,1,1,0\n");
    const auto& rows = file.getSection("YUV2RGB").values();
    Media::YUVformat::ColorValues good(rows.find(std::string_view("0"))->second);
    EXPECT_EQ(System::toUtf8(good.name), "BT.601");
    // c starts after the name and the integer, so c[2] is the fifth field of the row.
    EXPECT_DOUBLE_EQ(good.c[2], 1.402);
    const struct {
        const char* key;
        const char* message;
        const char* place;
    } cases[] = {
        {"1", "yuv color setting invalid", "Media::YUVformat::ColorValues::ColorValues"},
        {"2", "ini file parameter invalid format(int) or undefined.", "System::IniFile::VALUE::toInt"},
        {"3", "ini file parameter invalid format(double) or undefined.", "System::IniFile::VALUE::toDouble"},
        {"4", "ini file parameter invalid format(UTF8) or undefined.", "System::IniFile::VALUE::toString"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        try {
            Media::YUVformat::ColorValues bad(rows.find(std::string_view(c.key))->second);
            // ADD_FAILURE records the failure and goes on, so the remaining rows are still tried.
            // FAIL would leave the test at once.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
            EXPECT_NE(text.find(c.place), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("key=") + c.key), std::string::npos) << text;
        }
    }
}

TEST(ResourceBuffer, SizesAreClampedAt16384) {
    EXPECT_EQ(Media::ResourceBuffer(20000, 100, DXGI_FORMAT_A8_UNORM).width, 16384u);
    // One byte per texel keeps this largest texture at 256 MiB. With eight bytes per texel it
    // would need 2 GiB.
    Media::ResourceBuffer edge(16384, 16385, DXGI_FORMAT_A8_UNORM);
    EXPECT_EQ(edge.width, 16384u);
    EXPECT_EQ(edge.height, 16384u);
    // A zero size is allowed: the constructor doesn't throw and leaves the buffer without a
    // texture.
    Media::ResourceBuffer empty(0, 0);
    EXPECT_FALSE(empty.texture);
}

TEST(ResourceBuffer, CopyFromRGBARules) {
    const uint8_t pixel[4] = {1, 2, 3, 4};
    Media::ResourceBuffer buffer(0, 0);
    buffer.copyFromRGBA(DXGI_FORMAT_R8G8B8A8_UNORM, pixel, 1, 1);
    // The read-back of an 8-bit texture gives the raw byte values, not fractions of 255, and the
    // colour is not premultiplied on this path.
    EXPECT_PIXEL_NEAR(readBack(buffer.texture.Get())[0], (Float4{1, 2, 3, 4}), 0);
    try {
        // A second copy is refused even with the same size and format, because the buffer already
        // has a texture.
        buffer.copyFromRGBA(DXGI_FORMAT_R8G8B8A8_UNORM, pixel, 1, 1);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("already allocated resource buffer.", 0), 0u);
    }
    // A fresh buffer, so the exception comes from the float format and not from a texture that is
    // already there.
    Media::ResourceBuffer other(0, 0);
    EXPECT_THROW(other.copyFromRGBA(DXGI_FORMAT_R16G16B16A16_FLOAT, pixel, 1, 1), std::exception);
}

TEST(ResourceBuffer, ClearsAndRectangles) {
    Media::ResourceBuffer buffer(4, 2);
    buffer.clear(0.25f, 0.5f, 0.75f, 1);
    buffer.clearRect(1, 0, 0, 1, 2, 2, 2, 2);  // empty: nothing
    // After the colour come left, top, right and bottom, the last two exclusive. Here that means
    // pixels 1 and 2 of the first row. Index 5 below is the pixel right under index 1 and must
    // keep the clear colour.
    buffer.clearRect(0, 1, 0, 1, 1, 0, 3, 1);
    auto pixels = readBack(buffer.texture.Get());
    EXPECT_PIXEL_NEAR(pixels[0], (Float4{0.25f, 0.5f, 0.75f, 1}), 1e-3);
    EXPECT_PIXEL_NEAR(pixels[1], (Float4{0, 1, 0, 1}), 1e-3);
    EXPECT_PIXEL_NEAR(pixels[2], (Float4{0, 1, 0, 1}), 1e-3);
    EXPECT_PIXEL_NEAR(pixels[3], (Float4{0.25f, 0.5f, 0.75f, 1}), 1e-3);
    EXPECT_PIXEL_NEAR(pixels[5], (Float4{0.25f, 0.5f, 0.75f, 1}), 1e-3);

    // A mask clears to its alpha.
    Media::ResourceBuffer mask(1, 1, DXGI_FORMAT_A8_UNORM);
    mask.clear(0, 0, 0, 0.5f);
    // 0.5 * 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of 1.
    EXPECT_NEAR(readBack(mask.texture.Get())[0][3], 128, 1);
}

TEST(ResourceBuffer, SubBuffersAndRectCopies) {
    // A 100 x 100 source whose pixel (x, y) holds (x, y, 0, 1) / 128.
    std::vector<Float4> pixels;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) pixels.push_back({x / 128.f, y / 128.f, 0, 1});
    auto source = makeBuffer(100, 100, pixels);
    struct Case {
        int x, y;
        int checkX, checkY;   // a pixel of the 50 x 50 result
        Float4 expected;
    } cases[] = {
        {-10, -20, 0, 0, {10 / 128.f, 20 / 128.f, 0, 1}},
        {-10, -20, 49, 49, {59 / 128.f, 69 / 128.f, 0, 1}},
        {30, 40, 30, 40, {0, 0, 0, 1}},
        {30, 40, 49, 49, {19 / 128.f, 9 / 128.f, 0, 1}},
        {30, 40, 29, 40, {0, 0, 0, 0}},
        {60, 0, 10, 10, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        auto sub = source->createSubBuffer(50, 50, c.x, c.y);
        EXPECT_PIXEL_NEAR(readBack(sub->texture.Get())[c.checkY * 50 + c.checkX], c.expected, 1e-3);
    }

    Media::ResourceBuffer cut(10, 10);
    // Here the offset is a position in the source, the opposite sense to createSubBuffer, so the
    // first pixel of the cut is source pixel (5, 7).
    cut.copyRect(*source, 5, 7, 10, 10);
    EXPECT_PIXEL_NEAR(readBack(cut.texture.Get())[0], (Float4{5 / 128.f, 7 / 128.f, 0, 1}), 1e-3);
    auto clone = source->clone();
    EXPECT_PIXEL_NEAR(readBack(clone->texture.Get())[99], (Float4{99 / 128.f, 0, 0, 1}), 1e-3);
}

// A copy in the effect format comes from the shared pool: it takes a let-go buffer of its size,
// shows only the source's pixels, and goes back to the pool when let go. Other formats copy too.
TEST(ResourceBuffer, ClonesReuseKeptBuffersAndShowOnlyTheirSource) {
    auto& pool = *Resource::ResourceService::Get().bufferPool;
    // The pool is shared with other tests. Emptying it makes sure that the buffer let go below is
    // the only idle one, so the byte counts and the pointer comparison hold.
    pool.clear();
    std::vector<Float4> pixels;
    for (int i = 0; i < 6 * 5; ++i) pixels.push_back({i / 64.f, 0.5f, 0, 1});
    auto source = makeBuffer(6, 5, pixels);
    ID3D11Texture2D* kept = nullptr;
    {
        auto stale = pool.take(6, 5);
        // Filled with a colour that the source lacks, so any pixel the clone failed to overwrite
        // would show up in the comparison.
        stale->clear(1, 0, 1, 1);
        // This raw pointer serves for comparison only. It owns nothing, and the pool keeps the
        // texture alive once stale is gone.
        kept = stale->texture.Get();
    }
    {
        auto clone = source->clone();
        EXPECT_EQ(clone->texture.Get(), kept);
        EXPECT_EQ(pool.idleBytes(), 0u);
        auto copied = readBack(clone->texture.Get());
        for (size_t i = 0; i < pixels.size(); ++i) EXPECT_PIXEL_NEAR(copied[i], pixels[i], 1e-3);
    }
    EXPECT_GT(pool.idleBytes(), 0u);

    Media::ResourceBuffer mask(3, 2, DXGI_FORMAT_A8_UNORM);
    mask.clear(0, 0, 0, 0.5f);
    auto maskCopy = mask.clone();
    EXPECT_EQ(maskCopy->format, uint32_t(DXGI_FORMAT_A8_UNORM));
    // Index 5 is the last pixel of the 3 x 2 mask, so the copy must have reached the end of the
    // second row.
    EXPECT_NEAR(readBack(maskCopy->texture.Get())[5][3], 128, 1);
}

TEST(ResourceBuffer, UnsupportedConversionNamesTheFormats) {
    auto image = Media::ImageBuffer::create(DXGI_FORMAT_R16G16B16A16_FLOAT, 2, 2);
    Media::ResourceBuffer mask(2, 2, DXGI_FORMAT_A8_UNORM);
    try {
        // The sizes match and the image is valid, so the pair of formats is the one thing to
        // object to. In the message 10 is the half float format and 65 is the 8-bit alpha format.
        Media::ResourceConvert().convert(*image, mask, {});
        FAIL();
    } catch (const std::exception& e) {
        std::string text = e.what();
        EXPECT_EQ(text.rfind("unsupported convert format.", 0), 0u) << text;
        EXPECT_NE(text.find("DXGI format 10 -> 65"), std::string::npos) << text;
    }
}

// Pooled buffers come back for the same size and format, and idle ones stay within the byte bound,
// the oldest dropped first.
TEST(BufferPool, ReusesLetGoBuffersOfTheSizeAndDropsTheOldestBeyondItsBound) {
    constexpr size_t kBytes = 16 * 8 * 8;  // one 16 x 8 buffer of 8-byte texels
    // The bound has room for two idle buffers of 1024 bytes each. Buffers in use don't count, as
    // the idle size of 0 after a take shows.
    auto pool = std::make_shared<Media::BufferPool>(2 * kBytes);
    auto first = pool->take(16, 8);
    ID3D11Texture2D* firstTexture = first->texture.Get();
    first.reset();
    EXPECT_EQ(pool->idleBytes(), kBytes);
    auto again = pool->take(16, 8);
    EXPECT_EQ(again->texture.Get(), firstTexture);
    EXPECT_EQ(pool->idleBytes(), 0u);
    // This buffer has as many bytes as the first one, but the sides are swapped. The pool has to
    // match width and height, not just the byte count.
    auto other = pool->take(8, 16);  // another size is made anew
    EXPECT_NE(other->texture.Get(), firstTexture);
    auto third = pool->take(16, 8);
    ID3D11Texture2D* thirdTexture = third->texture.Get();
    again.reset();
    other.reset();
    // The order of these resets matters: the three return 3072 bytes against a bound of 2048, so
    // the buffer of again, returned first, is dropped and those of other and third remain.
    third.reset();  // three let go into room for two: the first one returned goes
    EXPECT_EQ(pool->idleBytes(), 2 * kBytes);
    // Only one idle buffer has this size, so a gets the texture of third and b has to be made
    // anew.
    auto a = pool->take(16, 8), b = pool->take(16, 8);
    EXPECT_EQ(a->texture.Get(), thirdTexture);
    EXPECT_EQ(pool->idleBytes(), kBytes);  // the 8 x 16 one waits still
    // A buffer let go after its pool is gone is simply released.
    pool.reset();
    a.reset();
}
