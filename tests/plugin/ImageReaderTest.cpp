// The BMP, TGA and WIC readers: untrusted headers, and pixels of files made by ImageMagick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "PluginTestSupport.h"
#include "core/Text.h"
#include "media/ImageBuffer.h"
#include "plugin/ImageFileReader.h"

namespace {

using PluginTest::makeBmp;
using PluginTest::put16;
using PluginTest::writeFile;

// One pixel of a read image as R, G, B, A whatever its format.
struct Rgba {
    // The order of the fields matters, because the JPEG test steps through r, g and b by index.
    uint8_t r, g, b, a;
};
// Expects four bytes per pixel. Format 28 stores red first; any other format is read as blue
// first.
Rgba pixel(const Media::ImageBuffer& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.row(y) + x * 4;
    if (image.format == 28) return {p[0], p[1], p[2], p[3]};
    return {p[2], p[1], p[0], p[3]};
}

// Builds the 18-byte header and the optional colour map; the caller appends the pixels. The map
// fields come from mapEntries and mapBits and not from the map bytes, so a header can announce a
// map that the caller adds later.
std::vector<uint8_t> makeTga(uint16_t width, uint16_t height, int depth, int type, int descriptor,
                             const std::vector<uint8_t>& colorMap = {}, int mapEntries = 0, int mapBits = 0) {
    std::vector<uint8_t> b(18, 0);
    b[1] = mapEntries ? 1 : 0;
    b[2] = uint8_t(type);
    put16(b, 5, uint32_t(mapEntries));
    b[7] = uint8_t(mapBits);
    put16(b, 12, width);
    put16(b, 14, height);
    b[16] = uint8_t(depth);
    b[17] = uint8_t(descriptor);
    b.insert(b.end(), colorMap.begin(), colorMap.end());
    return b;
}

TEST(ImageHeaders, UntrustedSizesAreRefused) {
    Plugin::ImageFileReader reader;
    struct Case { const char* what; std::vector<uint8_t> bytes; const wchar_t* name; };
    // The header announces 4000 x 4000 x 4 = 64,000,000 bytes of pixels, but only 64 follow.
    std::vector<uint8_t> tgaShort = makeTga(4000, 4000, 32, 2, 0);
    tgaShort.resize(tgaShort.size() + 64);
    // Each entry breaks one rule, so a failure points at a single check. The lowest height has no
    // positive counterpart in 32 bits, so it cannot simply be negated, and 100 x 100 pixels at 32
    // bits need 40,000 bytes where 400 are present.
    std::vector<Case> cases = {
        {"huge width", makeBmp(0x7fffffff, 1, 24, 64), L"w.bmp"},
        {"lowest height", makeBmp(2, int32_t(0x80000000u), 24, 64), L"h.bmp"},
        {"zero width", makeBmp(0, 2, 24, 64), L"z.bmp"},
        {"pixels past the end", makeBmp(100, 100, 32, 400), L"p.bmp"},
        {"offset past the end", makeBmp(1, 1, 24, 4, 0xfffffff0u), L"o.bmp"},
        {"16-bit", makeBmp(2, 2, 16, 8), L"b16.bmp"},
        {"108-byte header", makeBmp(2, 2, 24, 16, 54, 108), L"v4.bmp"},
        {"RLE", makeBmp(2, 2, 24, 16, 54, 40, 1), L"rle.bmp"},
        {"truncated header", {'B', 'M', 0, 0}, L"t.bmp"},
        {"tga pixels past the end", tgaShort, L"s.tga"},
        {"tga run-length", makeTga(1, 1, 24, 10, 0), L"r.tga"},
        {"tga right-to-left", makeTga(1, 1, 24, 2, 0x10), L"l.tga"},
    };
    // Entries 10 and 11 are the run-length and right-to-left files. Three bytes are exactly one
    // 24-bit pixel, so they are refused for their type or direction and not for being short. The
    // indexes are positions in the list above and shift if an entry is inserted before them.
    cases[10].bytes.resize(cases[10].bytes.size() + 3);
    cases[11].bytes.resize(cases[11].bytes.size() + 3);
    for (const auto& c : cases) {
        std::wstring path = writeFile(c.name, c.bytes);
        EXPECT_EQ(reader.createFile(path, 0), nullptr) << c.what;
    }
    // The service's answer for a refused TGA: no other reader claims the extension.
    PluginTest::Services services;
    services.service().updateExtTypeList();
    try {
        services.service().openFile(writeFile(L"r.tga", makeTga(1, 1, 24, 10, 0)), 1);
        // FAIL records the failure and returns from the test, so the handler below does not
        // mistake it for the refusal.
        FAIL() << "an RLE TGA opened";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("can not open file."), std::string::npos) << e.what();
    }
}

TEST(ImageHeaders, TgaColourMapIsSkipped) {
    // A true-colour TGA that carries a 3-entry 24-bit colour map and an ID text before its pixels.
    std::vector<uint8_t> map = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The map is left out of the call because the ID text has to come between header and map.
    // Pixels therefore start at 18 + 2 + 9 = 29, and a reader that skipped only the header would
    // take the ID text for colours.
    auto bytes = makeTga(2, 1, 24, 2, 0x20, {}, 3, 24);
    bytes[0] = 2;  // ID length
    bytes.insert(bytes.end(), {'i', 'd'});
    bytes.insert(bytes.end(), map.begin(), map.end());
    bytes.insert(bytes.end(), {0x30, 0x20, 0x10, 0x60, 0x50, 0x40});  // B, G, R of two pixels
    Plugin::ImageFileReader reader;
    auto file = reader.createFile(writeFile(L"map.tga", bytes), 0);
    ASSERT_TRUE(file);
    auto image = file->readVideo(0);
    ASSERT_TRUE(image);
    Rgba a = pixel(*image, 0, 0), b = pixel(*image, 1, 0);
    // The file stores blue first, so the bytes 30, 20, 10 (hex) must come back as red 10, green
    // 20, blue 30.
    EXPECT_EQ((std::vector<int>{a.r, a.g, a.b, b.r, b.g, b.b}), (std::vector<int>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
}

TEST(ImageHeaders, FileShrunkAfterOpenThrowsOnRead) {
    auto bytes = makeBmp(2, 2, 24, 16);
    std::wstring path = writeFile(L"shrink.bmp", bytes);
    Plugin::ImageFileReader reader;
    auto file = reader.createFile(path, 0);
    ASSERT_TRUE(file);
    // Rows of 6 bytes are padded to 8, so the pixels take 16 bytes after a 54-byte header, 70 in
    // all. Cutting to 60 keeps the header whole but only 6 pixel bytes; the check made at opening
    // no longer holds, and the read itself has to notice.
    bytes.resize(60);
    writeFile(L"shrink.bmp", bytes);
    EXPECT_THROW(file->readVideo(0), std::exception);
}

// Files made at test time by tests/plugin/image_readers.sh; skipped when run without them.
struct ImageFixtures : ::testing::Test {
    void SetUp() override {
        const char* dir = std::getenv("KELVRA2_IMAGE_FIXTURES");
        // Skipping in SetUp keeps the test body from running, so the tests may rely on folder
        // being set.
        if (!dir) GTEST_SKIP() << "KELVRA2_IMAGE_FIXTURES not set";
        folder = System::fromAnsi(dir) + L"\\";
        services.service().updateExtTypeList();
    }
    // A file that cannot be opened gives an empty vector, so the callers check the size before
    // indexing.
    static std::vector<uint8_t> bytes(const std::wstring& path) {
        std::ifstream in(System::toAnsi(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Opens through the service, so the choice of reader is tested too, and hands back that
    // reader's name. If no reader takes the file, the result is null and the name stays as it was.
    std::shared_ptr<Media::ImageBuffer> read(const std::wstring& name, std::string& reader) {
        auto file = services.service().getInputFile(folder + name, 1);
        if (!file) return {};
        reader = System::toUtf8(file->reader->name());
        EXPECT_EQ(file->frameCount, 1);
        return file->readVideo(0);
    }
    std::wstring folder;
    PluginTest::Services services;
};

TEST_F(ImageFixtures, EveryAcceptedVariantGivesTheSamePixels) {
    // Reference pixels as R, G, B, A for a picture 5 wide and 3 high, 60 bytes.
    auto ref = bytes(folder + L"ref.rgba");
    ASSERT_EQ(ref.size(), 5u * 3u * 4u);
    struct Case { const wchar_t* name; const char* reader; bool alpha; };
    const Case cases[] = {
        {L"bmp24-bu.bmp", "Uncompressed Image File Reader", false}, {L"bmp24-td.bmp", "Uncompressed Image File Reader", false},
        {L"bmp32-bu.bmp", "Uncompressed Image File Reader", true},  {L"bmp32-td.bmp", "Uncompressed Image File Reader", true},
        {L"tga24-bu.tga", "Uncompressed Image File Reader", false}, {L"tga24-td.tga", "Uncompressed Image File Reader", false},
        {L"tga32-bu.tga", "Uncompressed Image File Reader", true},  {L"tga32-td.tga", "Uncompressed Image File Reader", true},
        {L"png.png", "WIC image file reader", true},
        {L"gif.gif", "WIC image file reader", false},
    };
    // The reader name is checked along with the pixels, because a file that fell through to the
    // other reader could still show the right colours.
    for (const auto& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.name));
        std::string reader;
        auto image = read(c.name, reader);
        ASSERT_TRUE(image);
        EXPECT_EQ(reader, c.reader);
        ASSERT_EQ(image->width, 5u);
        ASSERT_EQ(image->height, 3u);
        // The GIF palette may merge near colours: it is compared with ImageMagick's decode of it.
        std::vector<uint8_t> expected(ref.size());
        // Three bytes per pixel, without alpha. The checked at() below throws if the file is short
        // or absent, which fails the test instead of reading past the end.
        auto gif = bytes(folder + L"gif.rgb");
        for (size_t i = 0; i < 15; ++i)
            for (size_t k = 0; k < 4; ++k)
                expected[i * 4 + k] = (k < 3 && std::wstring(c.name) == L"gif.gif") ? gif.at(i * 3 + k) : ref[i * 4 + k];
        // Differences are counted so that a bad variant gives one failure and not one per pixel.
        // Where alpha is not compared, its expected value is filled in but unused.
        int wrong = 0;
        for (uint32_t i = 0; i < 15; ++i) {
            Rgba p = pixel(*image, i % 5, i / 5);
            if (p.r != expected[i * 4] || p.g != expected[i * 4 + 1] || p.b != expected[i * 4 + 2]) ++wrong;
            if (c.alpha && p.a != expected[i * 4 + 3]) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ImageFixtures, JpegMatchesImageMagickClosely) {
    std::string reader;
    auto image = read(L"jpeg.jpg", reader);
    ASSERT_TRUE(image);
    EXPECT_EQ(reader, "WIC image file reader");
    auto rgb = bytes(folder + L"jpeg.rgb");
    ASSERT_EQ(rgb.size(), 45u);
    // Keeps the largest difference over the 45 colour bytes, so one bad channel cannot hide in an
    // average: 120 against 128 passes, 120 against 129 does not.
    int worst = 0;
    for (uint32_t i = 0; i < 15; ++i) {
        Rgba p = pixel(*image, i % 5, i / 5);
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int((&p.r)[k]) - int(rgb[i * 3 + k])));
    }
    EXPECT_LE(worst, 8);  // two JPEG decoders may round differently
}

TEST_F(ImageFixtures, RefusedVariants) {
    // 16- and 8-bit BMP files are refused by the first reader; an 8-bit one then opens through
    // the imaging component (Wine's decoder has no 16-bit bit-field BMP).
    Plugin::ImageFileReader first;
    EXPECT_EQ(first.createFile(folder + L"bmp16.bmp", 0), nullptr);
    EXPECT_EQ(first.createFile(folder + L"bmp8.bmp", 0), nullptr);
    // The same file through the service, where the first reader's null lets the search go on to
    // the next one.
    auto file = services.service().getInputFile(folder + L"bmp8.bmp", 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(System::toUtf8(file->reader->name()), "WIC image file reader");
    try {
        // For this file no later reader steps in, so the open ends in an exception.
        services.service().openFile(folder + L"tga24-rle.tga", 1);
        FAIL() << "an RLE TGA opened";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("can not open file."), std::string::npos) << e.what();
    }
}

}  // namespace
