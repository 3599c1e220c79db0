// Colour texts and HSV conversions, from the cases the colour controls and tags rely on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "media/RGB8.h"

using Media::RGB8;

namespace {

// Compares with a small tolerance, since channels such as 51 / 255 have no exact float value.
void expectColor(const System::RGBA& actual, const System::RGBA& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6);
    EXPECT_NEAR(actual.g, expected.g, 1e-6);
    EXPECT_NEAR(actual.b, expected.b, 1e-6);
    EXPECT_NEAR(actual.a, expected.a, 1e-6);
}

// Returns the message of a standard exception, or an empty text if the call went through.
// Comparing with an expected message therefore also fails when nothing is thrown.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST(ColorValue, TextsOfEightBitColours) {
    EXPECT_EQ(RGB8::toString({255, 0, 16}), "ff0010");

    RGB8 color{1, 2, 3};
    // Surrounding blanks are removed and upper-case digits accepted before the colour is replaced.
    RGB8::parseHex(std::string("  12AB34 "), color);
    EXPECT_EQ(color, (RGB8{0x12, 0xab, 0x34}));
    RGB8::parseHex(std::wstring(L"12ab3"), color);  // wrong length: unchanged, no error
    EXPECT_EQ(color, (RGB8{0x12, 0xab, 0x34}));
    // A text of blanks only is an error, while a wrong number of digits is silently ignored.
    EXPECT_EQ(errorOf([&] { RGB8::parseHex(std::string("   "), color); }), "RGB argument is invalid.");
    EXPECT_THROW(RGB8::parseHex(std::string("zz0000"), color), std::invalid_argument);
}

TEST(ColorValue, FloatColoursFromText) {
    // Six digits leave alpha at 1; eight digits set it from the last pair, so cc gives 204 / 255 =
    // 0.8.
    expectColor(RGB8::parse(std::string("336699")), {0.2f, 0.4f, 0.6f, 1});
    expectColor(RGB8::parse(std::wstring(L"33669980")), {0.2f, 0.4f, 0.6f, 128 / 255.0f});
    expectColor(RGB8::parse(std::string(" 336699cc ")), {0.2f, 0.4f, 0.6f, 0.8f});
    // Unlike parseHex, this parser reports a wrong length. Only six or eight digits pass once
    // blanks are removed.
    for (const char* bad : {"3366", "", "  ", "3366991"})
        EXPECT_EQ(errorOf([&] { RGB8::parse(std::string(bad)); }), "RGB argument is invalid.") << bad;
}

TEST(ColorValue, FloatAndHsvConversions) {
    // 0.5 * 255 = 127.5 rounds up to 128, and values outside 0 to 1 are clamped.
    EXPECT_EQ(RGB8::fromFloat(0.5f, 1.2f, -0.1f), (RGB8{128, 255, 0}));

    // Hue is a fraction of a full turn. For (1, 0, 0.5) it would be -0.5 / 6, so one turn is added
    // to give 11 / 12. Greys have no hue and report 0.
    struct Case {
        float r, g, b, h, s, v;
    } cases[] = {
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0, 0, 1, 2 / 3.0f, 1, 1},
        {1, 1, 0, 1 / 6.0f, 1, 1},  // red and green tie: red wins
        {1, 0, 0.5f, 11 / 12.0f, 1, 1},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto hsv = RGB8::toHSV(c.r, c.g, c.b);
        EXPECT_NEAR(hsv.h, c.h, 1e-6) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(hsv.s, c.s, 1e-6);
        EXPECT_NEAR(hsv.v, c.v, 1e-6);
    }
    // Hue wraps in both directions: 1.25 acts as 0.25 and -0.25 as 0.75.
    expectColor(RGB8::fromHSV({1.25f, 1, 1}), {0.5f, 1, 0, 1});
    expectColor(RGB8::fromHSV({-0.25f, 1, 1}), {0.5f, 0, 1, 1});
    // Every sector round-trips.
    for (float h = 0.05f; h < 1; h += 1 / 6.0f) {
        // The six hues lie a sixth of a turn apart, one in each sector. Saturation must stay above
        // zero, or the hue could not be recovered.
        auto rgb = RGB8::fromHSV({h, 0.5f, 0.8f});
        auto back = RGB8::toHSV(rgb.r, rgb.g, rgb.b);
        EXPECT_NEAR(back.h, h, 1e-5);
        EXPECT_NEAR(back.s, 0.5f, 1e-5);
        EXPECT_NEAR(back.v, 0.8f, 1e-5);
    }
}
