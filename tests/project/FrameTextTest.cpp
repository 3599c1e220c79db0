// Custom cursor-move texts and the frame-rate presets.
#include <gtest/gtest.h>

#include <string>

#include "core/IniFile.h"
#include "core/Text.h"
#include "project/FrameRate.h"

// An amount ending in a lowercase f counts frames; without it the number is seconds, multiplied by
// rate/scale and rounded down. At 30000/1001, "0.5" gives 14.985 and so 14 frames. Fractions are
// accepted for seconds but refused for frames, and a decimal point needs digits on both sides.
TEST(FrameText, AmountsOfCustomMoveTexts) {
    struct Case {
        const wchar_t* text;
        int32_t rate, scale;
        bool valid;
        int32_t frames;
    } cases[] = {
        {L"5f", 30, 1, true, 5},
        {L"0f", 30, 1, true, 0},
        {L"2", 30, 1, true, 60},
        {L"1", 30000, 1001, true, 29},
        {L"30", 30, 1, true, 900},
        {L"1.5", 30, 1, true, 45},
        {L"0.5", 30000, 1001, true, 14},
        {L"10", 30000, 1001, true, 299},  // 299.7 frames, rounded down
        {L"1.1", 10, 1, true, 11},        // 10.999... lifted by the small margin
        {L"007", 24, 1, true, 168},
        {L"f5", 30, 1, false, 0},
        {L"5 f", 30, 1, false, 0},
        {L" 5", 30, 1, false, 0},
        {L"", 30, 1, false, 0},
        {L"-5f", 30, 1, false, 0},
        {L"+1", 30, 1, false, 0},
        {L"1.", 30, 1, false, 0},
        {L".5", 30, 1, false, 0},
        {L"1.5f", 30, 1, false, 0},
        {L"5F", 30, 1, false, 0},
        {L"5ff", 30, 1, false, 0},
        {L"3000000000f", 30, 1, false, 0},  // beyond 32 bits
        {L"100000000", 30, 1, false, 0},    // 3e9 frames
    };
    for (const Case& c : cases) {
        // Starting from -1 makes the "0f" row meaningful: a parser that reported success without
        // writing a result would not pass as 0.
        int32_t frames = -1;
        bool valid = Edit::parseFrameAmount(c.text, c.rate, c.scale, frames);
        EXPECT_EQ(valid, c.valid) << System::toUtf8(c.text);
        // For refused texts the 0 in the table is a filler; what the output holds after a refusal
        // is left open.
        if (c.valid) {
            EXPECT_EQ(frames, c.frames) << System::toUtf8(c.text);
        }
    }
}

TEST(FrameRatePresets, FindAndShowRatesThroughThePresets) {
    System::IniFile config;
    config.loadMemory("[FrameRate]\n23.976=24000/1001\n29.97=30000/1001\nbad=1/1\n30=30\n59.94=x/1001\n"
                      "60=60/1\n29.970=1/1\n");
    auto presets = config.getSection("FrameRate");
    // Never loaded, so its section has no presets and the lookups must calculate the fraction
    // themselves.
    System::IniFile none;
    auto empty = none.getSection("FrameRate");

    struct Find {
        bool withPresets;
        double value;
        int32_t rate, scale;
    } finds[] = {
        {true, 29.97, 30000, 1001},  // the first preset of that value wins over 29.970
        {true, 23.976, 24000, 1001},
        {true, 30.0, 30, 1},
        {true, 59.94, 5994, 100},  // a preset that does not parse is skipped
        {false, 29.97, 2997, 100},
        {false, 23.5, 235, 10},  // only factors of 10 are removed
        {false, 30.0, 30, 1},
        {false, 0.000001, 1, 1000000},
    };
    for (const Find& f : finds) {
        int32_t rate = 0, scale = 0;
        // Without a matching preset the decimal digits become the fraction: 23.5 turns into
        // 235/10, not 47/2, and 30.0 drops its zeros to 30/1.
        Edit::findFrameRate(f.withPresets ? presets : empty, rate, scale, f.value);
        EXPECT_EQ(rate, f.rate) << f.value;
        EXPECT_EQ(scale, f.scale) << f.value;
    }

    // The value comes from the preset's key, so it is exactly 29.97 and not the quotient
    // 29.97002997.
    EXPECT_EQ(Edit::getFrameRateValue(presets, 30000, 1001), 29.97);
    EXPECT_EQ(Edit::getFrameRateValue(presets, 60, 1), 60.0);
    EXPECT_EQ(Edit::getFrameRateValue(empty, 30000, 1001), 30000.0 / 1001.0);
    // "bad=1/1" stands earlier with the same fraction, but its key is no number, so it is passed
    // over.
    EXPECT_EQ(Edit::getFrameRateValue(presets, 1, 1), 29.97);  // the later "29.970=1/1" line
}
