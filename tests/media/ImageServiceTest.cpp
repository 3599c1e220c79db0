// Image files through WIC: files made by ImageMagick decode to the pixels they hold (first frame
// only), and files written here are checked by ImageMagick afterwards (media_wic_check).
#include "GpuFixture.h"

using namespace Test;

namespace {

// The files are looked for in the wic folder under %AppData%; nothing here creates them.
std::wstring wicFile(const wchar_t* name) { return System::FileName::expanded(L"%AppData%\\wic\\") + name; }

// Expects four bytes per pixel. Going through row(y) skips the padding: a row of two pixels fills
// 8 bytes of a 32-byte pitch.
std::vector<std::array<int, 4>> pixelsOf(const Media::ImageBuffer& image) {
    std::vector<std::array<int, 4>> pixels;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.row(y) + x * 4;
            pixels.push_back({p[0], p[1], p[2], p[3]});
        }
    return pixels;
}

}  // namespace

TEST(ImageService, DecodesEveryFormatToStraightRGBA) {
    auto& service = Media::ImageService::Get();
    using P = std::vector<std::array<int, 4>>;
    const P redBlue = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    struct Case {
        const wchar_t* file;
        P expected;
        int tolerance;
    } cases[] = {
        {L"pair.png", {{255, 0, 0, 255}, {0, 255, 0, 128}}, 0},
        {L"pair.bmp", redBlue, 0},
        {L"pair.tif", redBlue, 0},
        {L"anim.gif", {{255, 0, 0, 255}, {255, 0, 0, 255}}, 0},  // the first frame only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(System::toAnsi(c.file));
        auto image = service.loadFromFile(wicFile(c.file));
        EXPECT_EQ(image->format, uint32_t(DXGI_FORMAT_R8G8B8A8_UNORM));
        // Two pixels take 8 bytes, which the default pitch rounds up to 32.
        EXPECT_EQ(image->pitch, 32u);
        auto pixels = pixelsOf(*image);
        // Stops the test on a wrong count, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(pixels.size(), c.expected.size());
        for (size_t i = 0; i < pixels.size(); ++i)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(pixels[i][k], c.expected[i][k], c.tolerance) << i;
    }
    // JPEG is lossy, so the flat colour is compared within 3 steps per channel.
    auto jpeg = service.loadFromFile(wicFile(L"flat.jpg"));
    auto pixels = pixelsOf(*jpeg);
    EXPECT_EQ(pixels.size(), 64u);
    EXPECT_NEAR(pixels[27][0], 200, 3);
    EXPECT_NEAR(pixels[27][1], 100, 3);
    EXPECT_NEAR(pixels[27][2], 50, 3);

    uint32_t format = 0, width = 0, height = 0;
    EXPECT_TRUE(service.canLoadFile(wicFile(L"anim.gif"), format, width, height));
    // 28 is DXGI_FORMAT_R8G8B8A8_UNORM, the format the loader decodes to; 2 by 1 is the size of
    // the first frame.
    EXPECT_EQ(std::vector<uint32_t>({format, width, height}), (std::vector<uint32_t>{28, 2, 1}));
    EXPECT_THROW(service.loadFromFile(wicFile(L"missing.png")), std::exception);
    // A missing file throws here too; it is not reported as a false return.
    EXPECT_THROW(service.canLoadFile(wicFile(L"missing.png"), format, width, height), std::exception);
}

TEST(ImageService, WritesPngAndJpegAndLeavesNothingOnFailure) {
    auto& service = Media::ImageService::Get();
    auto image = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8X8_UNORM, 2, 1);
    // A red pixel, then a blue one, in B, G, R, unused order.
    const uint8_t bgrx[8] = {0, 0, 255, 0, 255, 0, 0, 0};
    std::memcpy(image->row(0), bgrx, 8);
    // The pitch is passed along because rows in the buffer lie further apart than their 8 bytes of
    // pixels.
    service.saveToFile(wicFile(L"out.png"), image->data.pointer, 2, 1, image->pitch, GUID_WICPixelFormat32bppBGR,
                       GUID_ContainerFormatPng);
    auto flat = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8X8_UNORM, 8, 8);
    // Setting every byte alike gives an even mid-grey whatever the channel order, padding
    // included.
    std::memset(flat->data.pointer, 128, flat->data.size);
    flat->saveToJpegFile(wicFile(L"out.jpg"), 100);
    // Only the file's existence is tested here, not its pixels.
    EXPECT_NE(GetFileAttributesW(wicFile(L"out.jpg").c_str()), INVALID_FILE_ATTRIBUTES);

    // The folder does not exist, so opening the output stream has to fail.
    std::wstring nowhere = wicFile(L"no-such-folder\\out.png");
    try {
        service.saveToFile(nowhere, image->data.pointer, 2, 1, image->pitch, GUID_WICPixelFormat32bppBGR,
                           GUID_ContainerFormatPng);
        // Reached only if the save did not throw. FAIL records the failure and returns from the
        // test, so the catch below does not swallow it.
        FAIL();
    } catch (const std::exception& e) {
        // The message must name the call that failed, which shows that the error came from opening
        // the file and not from a later step.
        EXPECT_NE(std::string(e.what()).find("stream->InitializeFromFilename"), std::string::npos) << e.what();
    }
    // INVALID_FILE_ATTRIBUTES means that no file can be found at the path, so no partial output
    // was left.
    EXPECT_EQ(GetFileAttributesW(nowhere.c_str()), INVALID_FILE_ATTRIBUTES);
}
