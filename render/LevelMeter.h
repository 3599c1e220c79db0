#pragma once
// The level meter of playback: per channel a peak needle that falls at a fixed rate, a hold mark
// and an RMS level over a sliding window, measured from every frame of audio the player gets and
// queued by frame number until the picture of that frame is shown. The player owns one and
// guards it with its level mutex.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace Media {
class AudioBuffer;
}

namespace Render {

// What the display draws for one frame: per channel level, RMS, hold and a fourth value that is
// always the floor; every value in dB within -60 .. 60, -60 meaning silence.
struct LevelMeterFrame {
    int32_t frame = 0;
    float channel[2][4] = {{-60, -60, -60, -60}, {-60, -60, -60, -60}};
};

class LevelMeter {
public:
    static constexpr float kFloor = -60.0f;

    struct RmsWindow {
        std::vector<float> squares;  // squared per-frame RMS values
        size_t index = 0;
    };

    // -60 for x <= 0, else 20 log10(x) within -60 .. 60.
    static float decibel(float x);
    // Stores r squared in the window and returns the window's RMS level in dB.
    static float pushRms(RmsWindow& window, float r);

    // The rates at playback start: 60 dB a second of fall, 3 s of hold, 0.4 s of window.
    void reset(int32_t videoRate, int32_t videoScale);
    // Drops the queue and returns every level to the floor.
    void clear();
    void measure(int32_t frame, const Media::AudioBuffer& buffer);
    // Moves the records up to the shown frame into the shown record and returns it.
    const LevelMeterFrame& update(int32_t shownFrame);

    float decay() const { return channels_[0].decay; }
    int32_t holdFrames() const { return channels_[0].holdFrames; }
    size_t windowSize() const { return channels_[0].window.squares.size(); }
    size_t queued() const { return queue_.size(); }

    std::mutex mutex;

private:
    struct Channel {
        float level = kFloor;
        float hold = kFloor;
        float decay = 2.0f;
        int32_t holdFrame = 0;
        int32_t holdFrames = 90;
        RmsWindow window;
    };

    LevelMeterFrame shown_;
    Channel channels_[2];
    std::deque<LevelMeterFrame> queue_;
};

}  // namespace Render
