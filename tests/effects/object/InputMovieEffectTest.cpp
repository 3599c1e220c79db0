// The media time of a render: position, speed, sections, loop, reverse and play range.
#include <gtest/gtest.h>

#include "effects/object/InputMovieEffect.h"

namespace {

using Effect::InputMovieEffect;
using Movement = InputMovieEffect::Movement;

// Builds an effect whose media facts are preset, so the time methods can run without opening a
// file. speedConstant is not set here, so a test with several section speeds must clear it itself.
InputMovieEffect movie(double duration, double rate, std::vector<double> position, std::vector<double> speed,
                       bool loop = false) {
    InputMovieEffect m;
    m.duration = duration;
    m.frameRate = rate;
    m.timeItems.positionValues = std::move(position);
    m.timeItems.speedValues = std::move(speed);
    m.timeItems.loopExists = true;
    m.timeItems.loopOn = loop;
    m.hasVideo = true;  // media information read for this generation
    // Matching the current generation marks duration and frameRate as up to date. With a stale
    // stamp the rate is not used, as the conversion test shows.
    m.mediaStamp = InputMovieEffect::mediaGeneration;
    return m;
}

// Makes the context for one frame of an object lasting from start to end, with bounds counted from
// start. The section is looked up by the truncated frame, so 29.999 still belongs to the section
// that ends at frame 29.
InputMovieEffect::TimeContext at(double frame, int start, int end, std::vector<int> bounds = {}) {
    InputMovieEffect::TimeContext c;
    c.frame = frame;
    c.object = {start, end, std::move(bounds)};
    c.section = InputMovieEffect::findSectionIndex(c.object, int(frame));
    return c;
}

TEST(InputMovieTime, VideoTimeTable) {
    struct Case {
        const char* what;
        InputMovieEffect movie;
        InputMovieEffect::TimeContext context;
        double expected;
    };
    // Frames count from the object's start and add to the range start. In the loop case (295 -
    // 100) / 30 + 2 gives raw 8.5, which is 6.5 s into a 3 s range, so two full rounds drop out
    // and 2 + 0.5 remains.
    const Case cases[] = {
        {"speed 100, frame 130 of 100..499", movie(10, 30, {0, 10}, {100}), at(130, 100, 499), 1.0},
        {"past the range end shows the end", movie(10, 30, {0, 10}, {100}), at(450, 100, 499), 10.0},
        {"speed 200", movie(10, 30, {0, 10}, {200}), at(130, 100, 499), 2.0},
        {"range start offset", movie(10, 30, {2, 10}, {100}), at(100, 100, 499), 2.0},
        {"reverse starts a frame before the end", movie(10, 30, {0, 10}, {-100}), at(100, 100, 499), 10 - 1.0 / 30},
        {"reverse runs backwards", movie(10, 30, {0, 10}, {-100}), at(130, 100, 499), 9 - 1.0 / 30},
        {"loop 2..5 at raw 8.5", movie(10, 30, {2, 5}, {100}, true), at(295, 100, 499), 2.5},
        {"zero-length loop gives its start", movie(10, 30, {3, 3}, {100}, true), at(160, 100, 499), 3.0},
        {"NTSC scene rate", movie(10, 30000.0 / 1001, {0, 10}, {100}), at(130, 100, 499), 1.001},
    };
    for (const auto& c : cases) {
        auto context = c.context;
        // The label selects the rate, so renaming the case means changing both texts. At 30000 /
        // 1001, 30 frames last 30 * 1001 / 30000 = 1.001 s.
        if (std::string(c.what) == "NTSC scene rate") {
            context.sceneRate = 30000;
            context.sceneScale = 1001;
        }
        EXPECT_NEAR(c.movie.getVideoTime(context), c.expected, 1e-9) << c.what;
    }
}

TEST(InputMovieTime, SectionSpeedsAreContinuous) {
    auto m = movie(100, 30, {0, 100}, {100, 200, 50});
    m.timeItems.speedConstant = false;
    // Sections at 0..29 (speed 100), 30..89 (200), 90..299 (50), boundaries relative to the start 0.
    auto time = [&](double f) { return m.getVideoTime(at(f, 0, 299, {30, 90})); };
    EXPECT_NEAR(time(30), 1.0, 1e-9);
    EXPECT_NEAR(time(29.999), 1.0, 1e-3);
    // Each section adds its own length times its speed: 30 frames at 100 give 1 s, then 60 frames
    // at 200 give 4 s. A further 30 frames at 50 add 0.5 s.
    EXPECT_NEAR(time(90), 1.0 + 4.0, 1e-9);
    EXPECT_NEAR(time(120), 5.0 + 0.5, 1e-9);
}

TEST(InputMovieTime, AudioOutsideTheRangeIsSilent) {
    auto m = movie(10, 30, {2, 5}, {100});
    EXPECT_DOUBLE_EQ(m.getAudioTime(at(0, 0, 299)), 2.0);
    // Video holds the range end, but audio gets a time beyond the 10 s media, so no sample is
    // repeated.
    EXPECT_DOUBLE_EQ(m.getAudioTime(at(120, 0, 299)), 11.0);  // raw 6 s: past the range end
    m.timeItems.positionValues = {-1, 5};
    // A negative start is kept, not raised to zero: -1 + 90 / 30 = 2.
    EXPECT_DOUBLE_EQ(m.getAudioTime(at(90, 0, 299)), 2.0);
}

TEST(InputMovieTime, FrameNumberItemsAndConversions) {
    auto m = movie(10, 30, {31, 60}, {100});
    m.timeItems.positionType = 11;  // frame numbers; the end is inclusive
    auto range = m.getPlayRange();
    EXPECT_DOUBLE_EQ(range.first, 31.0 / 30);
    EXPECT_DOUBLE_EQ(range.second, 61.0 / 30);
    // Single values count frames from 1: 1.0 s * 30 + 1 = 31, and toTimeValue takes the 1 off
    // again.
    EXPECT_DOUBLE_EQ(m.toFrameValue(1.0), 31);
    EXPECT_DOUBLE_EQ(m.toTimeValue(31), 1.0);
    m.frameRate = 0;
    // Without a usable frame rate the value comes back unconverted.
    EXPECT_DOUBLE_EQ(m.toFrameValue(1.5), 1.5);
    m.frameRate = 30;
    m.mediaStamp = 0;  // a source to read again, and no file to read it from
    EXPECT_DOUBLE_EQ(m.toFrameValue(1.0), 1.0);
    m.timeItems.positionValues.clear();
    EXPECT_THROW(m.getPositionValue(0), std::exception);
}

TEST(InputMovieTime, FittedLength) {
    // 10 s at double speed last 5 s, or 150 frames. The sign of the speed does not matter, a
    // fraction is cut off (299.7 gives 299), and an empty range still gets one frame.
    EXPECT_EQ(InputMovieEffect::fitLength({0, 10}, 200, 30, 1), 150);
    EXPECT_EQ(InputMovieEffect::fitLength({0, 10}, 5, 30, 1), 0);  // under 10 %: left alone
    EXPECT_EQ(InputMovieEffect::fitLength({0, 10}, -100, 30000, 1001), 299);
    EXPECT_EQ(InputMovieEffect::fitLength({0, 0}, 100, 30, 1), 1);
}

}  // namespace
