/*
 * Turns each frame's audio into peak, hold and RMS levels in dB and keeps them until the picture
 * of that frame is shown. measure updates the state of both channels and queues a record; update
 * takes out the records that are due. reset has to come before measuring, since it sizes the RMS
 * window, and an empty window yields only the floor. It leaves the queue alone; clear empties it.
 */
#include "render/LevelMeter.h"

#include <algorithm>
#include <cmath>

#include "media/AudioBuffer.h"

namespace Render {
namespace {

// Frames in seconds of the rate, at least 1 (a rate below 1 fps would give 0).
int32_t framesOf(double seconds, int32_t videoRate, int32_t videoScale) {
    // At 30000 over 1001, 0.4 s is about 11.99 frames and gives 11; the tiny addition saves a
    // whole number that rounding left just below itself.
    const double frames = double(videoRate) * seconds / double(std::max(videoScale, 1)) + 1e-9;
    return std::max(int32_t(frames), 1);
}

}  // namespace

float LevelMeter::decibel(float x) {
    // Zero has no logarithm; 0.5 gives about -6 dB and 1 gives 0.
    if (x <= 0.0f) return kFloor;
    return std::clamp(20.0f * std::log10(x), kFloor, 60.0f);
}

float LevelMeter::pushRms(RmsWindow& window, float r) {
    const size_t w = window.squares.size();
    if (w == 0) return kFloor;
    window.squares[window.index] = r * r;
    // Wraps round, so the next value overwrites the oldest.
    window.index = (window.index + 1) % w;
    float sum = 0.0f;
    for (float s : window.squares) sum += s;
    if (!(sum > 0.0f)) return kFloor;
    // Divides by the full window even before it has filled: a first value of 1 in a window of 12
    // reads about -10.8 dB.
    return decibel(std::sqrt(sum / float(w)));
}

void LevelMeter::reset(int32_t videoRate, int32_t videoScale) {
    std::lock_guard lock(mutex);
    for (Channel& c : channels_) {
        c.level = c.hold = kFloor;
        c.holdFrame = 0;
        // At 30 frames a second this is 2 dB per frame.
        c.decay = 60.0f / float(framesOf(1.0, videoRate, videoScale));
        c.holdFrames = framesOf(3.0, videoRate, videoScale);
        c.window.squares.assign(size_t(framesOf(0.4, videoRate, videoScale)), 0.0f);
        c.window.index = 0;
    }
}

void LevelMeter::clear() {
    std::lock_guard lock(mutex);
    queue_.clear();
    for (auto& values : shown_.channel) std::fill(std::begin(values), std::end(values), kFloor);
    // The rates and the window's size stay as reset set them.
    for (Channel& c : channels_) {
        c.level = c.hold = kFloor;
        c.holdFrame = 0;
        std::fill(c.window.squares.begin(), c.window.squares.end(), 0.0f);
        c.window.index = 0;
    }
}

void LevelMeter::measure(int32_t frame, const Media::AudioBuffer& buffer) {
    float peak[2], rms[2];
    const int32_t n = buffer.sampleNum;
    for (int ch = 0; ch < 2; ++ch) {
        // The magnitude: a signal below zero is as loud as one above it.
        const float* samples = buffer.channels > 0 ? buffer.getChannelData(ch) : nullptr;
        float top = 0.0f;
        double sum = 0.0;
        // Without sample data the loop is skipped and both values stay 0, which reads as silence.
        for (int32_t i = 0; samples && i < n; ++i) {
            top = std::max(top, std::fabs(samples[i]));
            sum += double(samples[i]) * samples[i];
        }
        peak[ch] = top;
        rms[ch] = sum > 0.0 ? float(std::sqrt(sum / double(std::max(n, 1)))) : 0.0f;
    }
    std::lock_guard lock(mutex);
    LevelMeterFrame record;
    record.frame = frame;
    for (int ch = 0; ch < 2; ++ch) {
        Channel& c = channels_[ch];
        // From -10 with a fall of 2, a peak of -20 gives -12, while a louder peak is taken at
        // once.
        c.level = std::max(decibel(peak[ch]), c.level - c.decay);
        // With 90 hold frames, a mark set at frame 100 lasts through 190 and drops to the current
        // level at 191, unless a higher level replaces it sooner.
        if (c.holdFrame < frame - c.holdFrames || c.level > c.hold) {
            c.holdFrame = frame;
            c.hold = c.level;
        }
        const float level = pushRms(c.window, rms[ch]);
        record.channel[ch][0] = c.level;
        record.channel[ch][1] = level;
        record.channel[ch][2] = c.hold;
        record.channel[ch][3] = kFloor;
    }
    queue_.push_back(record);
}

const LevelMeterFrame& LevelMeter::update(int32_t shownFrame) {
    std::lock_guard lock(mutex);
    // If several records are due the last one wins; if none is, the previous record stays shown.
    while (!queue_.empty() && queue_.front().frame <= shownFrame) {
        shown_ = queue_.front();
        queue_.pop_front();
    }
    return shown_;
}

}  // namespace Render
