// The level meter's rates, needle fall, hold, RMS window and floor.
#include <gtest/gtest.h>

#include <memory>

#include "media/AudioBuffer.h"
#include "render/LevelMeter.h"

namespace {

// The number of values sets the channel count. Each channel holds one constant, so its peak and
// its RMS are both the magnitude of that value and the expected decibels can be worked out by
// hand.
std::unique_ptr<Media::AudioBuffer> filled(int32_t n, std::initializer_list<float> perChannel) {
    auto buffer = std::make_unique<Media::AudioBuffer>(n, int32_t(perChannel.size()));
    int ch = 0;
    for (float v : perChannel) {
        float* out = buffer->getChannelData(ch++);
        for (int32_t i = 0; i < n; ++i) out[i] = v;
    }
    return buffer;
}

TEST(LevelMeterTest, RatesFollowTheSceneRate) {
    struct Case {
        int32_t rate, scale;
        // The fall is 60 dB divided by the whole frame rate: 30000/1001 truncates to 29, hence
        // 60/29. The hold is three seconds of the exact rate, 89.9 cut to 89, where the truncated
        // rate would give 87. The window is 0.4 s, so 24 frames a second give 9.6, cut to 9.
        float decay;
        int32_t hold;
        size_t window;
    } cases[] = {{30, 1, 2.0f, 90, 12}, {24, 1, 2.5f, 72, 9}, {30000, 1001, 60.0f / 29, 89, 11},
                 // below one frame a second every count is still at least one
                 {1, 2, 60.0f, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Render::LevelMeter meter;
        meter.reset(c.rate, c.scale);
        EXPECT_FLOAT_EQ(meter.decay(), c.decay);
        EXPECT_EQ(meter.holdFrames(), c.hold);
        EXPECT_EQ(meter.windowSize(), c.window);
    }
}

TEST(LevelMeterTest, FullScaleFallsByTheDecayAndTheHoldStays) {
    Render::LevelMeter meter;
    meter.reset(30, 1);
    meter.measure(0, *filled(1470, {1.0f, 0.0f}));
    // 0.001 is -60 dB, so after frame 0 nothing feeds the needle and its fall is the decay alone.
    for (int32_t f = 1; f <= 95; ++f) meter.measure(f, *filled(1470, {0.001f, 0.0f}));
    const Render::LevelMeterFrame& first = meter.update(0);
    EXPECT_FLOAT_EQ(first.channel[0][0], 0.0f);
    EXPECT_FLOAT_EQ(first.channel[0][2], 0.0f);
    EXPECT_FLOAT_EQ(first.channel[1][0], -60.0f);  // a silent channel stays on the floor
    EXPECT_FLOAT_EQ(first.channel[1][1], -60.0f);
    // Five frames at 2 dB each. Asking for frame 5 again below must not let the needle fall
    // further.
    EXPECT_FLOAT_EQ(meter.update(5).channel[0][0], -10.0f);
    EXPECT_FLOAT_EQ(meter.update(5).channel[0][2], 0.0f);
    EXPECT_FLOAT_EQ(meter.update(20).channel[0][0], -40.0f);
    EXPECT_FLOAT_EQ(meter.update(29).channel[0][0], -58.0f);
    EXPECT_FLOAT_EQ(meter.update(40).channel[0][0], -60.0f);  // the tone of -60 dB, the floor
    EXPECT_FLOAT_EQ(meter.update(90).channel[0][2], 0.0f);    // held for 90 frames
    EXPECT_FLOAT_EQ(meter.update(91).channel[0][2], -60.0f);  // then the hold follows the level
}

TEST(LevelMeterTest, NegativeSamplesCountByTheirMagnitude) {
    Render::LevelMeter meter;
    meter.reset(30, 1);
    meter.measure(0, *filled(1470, {-0.5f}));
    const Render::LevelMeterFrame& record = meter.update(0);
    EXPECT_NEAR(record.channel[0][0], -6.02f, 0.01f);
    // One slot of twelve lowers the mean square by 10*log10(12) = 10.79 dB.
    EXPECT_NEAR(record.channel[0][1], -6.02f - 10.79f, 0.01f);  // one of twelve window slots filled
    EXPECT_EQ(record.channel[1][0], record.channel[0][0]);     // mono: the same on both channels
}

TEST(LevelMeterTest, AnEarlierShownFrameKeepsThePreviousRecordAndClearDropsTheQueue) {
    Render::LevelMeter meter;
    meter.reset(30, 1);
    for (int32_t f = 10; f < 14; ++f) meter.measure(f, *filled(100, {0.5f, 0.5f}));
    // Frame 9 lies before everything queued, so the initial record comes back.
    EXPECT_EQ(meter.update(9).frame, 0);
    EXPECT_EQ(meter.update(11).frame, 11);
    EXPECT_EQ(meter.update(10).frame, 11);
    // update(11) used up frames 10 and 11; 12 and 13 still wait.
    EXPECT_EQ(meter.queued(), 2u);
    meter.clear();
    EXPECT_EQ(meter.queued(), 0u);
    // The last record stood near -6 dB, so a floor here shows that clear resets the record as well
    // as the queue.
    EXPECT_EQ(meter.update(13).channel[0][0], -60.0f);
}

TEST(LevelMeterTest, TheRmsWindowAveragesItsSlots) {
    Render::LevelMeter::RmsWindow window{std::vector<float>(4, 0.0f), 0};
    EXPECT_EQ(Render::LevelMeter::pushRms(window, 0.0f), -60.0f);
    EXPECT_NEAR(Render::LevelMeter::pushRms(window, 1.0f), -6.02f, 0.01f);  // sqrt(1/4)
    // With the earlier push this writes more values than there are slots, so it also checks that
    // the window wraps and overwrites its zeros.
    for (int i = 0; i < 4; ++i) Render::LevelMeter::pushRms(window, 1.0f);
    EXPECT_NEAR(Render::LevelMeter::pushRms(window, 1.0f), 0.0f, 1e-5f);
    // 10000 would be 80 dB; the result is capped at 60.
    EXPECT_EQ(Render::LevelMeter::decibel(10000.0f), 60.0f);
}

}  // namespace
