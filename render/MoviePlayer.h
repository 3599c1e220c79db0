#pragma once
// The preview player: plays the edit scene (from its cursor) or the scene preview's scene (from
// that preview's frame) in real time. It asks both render workers for frames ahead of the clock,
// keeps the pictures as CPU copies in a ring and the mixed sound in a queue, shows each picture
// when the performance-counter clock reaches it on a 12 ms timer of the message loop and streams
// the sound through the XAudio2 service. It owns the "Player" settings and the level meter.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "core/AlignedBuffer.h"
#include "core/Config.h"
#include "core/EventService.h"
#include "core/Sync.h"
#include "media/FrameCapture.h"
#include "render/LevelMeter.h"
#include "render/RenderVideoWorker.h"

namespace Edit {
class EditService;
class Scene;
}  // namespace Edit
namespace Media {
class AudioBuffer;
class XAudio2Service;
}  // namespace Media

namespace Render {

class RenderAudioWorker;

class MoviePlayer : public Event::EventInstance {
public:
    MoviePlayer(RenderVideoWorker& video, RenderAudioWorker& audio);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Starts playback in mode PlayEdit or PlayScene; nothing while the edit scene plays. In
    // buffering mode nothing is shown until the ring is full and both workers are idle.
    void play(RenderTaskType mode, bool buffering);
    // Stops playback; the cursor goes back to where playback began, or to the frame last shown.
    void stop(bool restoreCursor);
    bool isPlaying() const { return playing_; }
    RenderTaskType mode() const { return mode_; }

    // The record of the level meter for the edit scene's shown frame (user-interface thread).
    const LevelMeterFrame& updateLevelMeter();

    // The picture at the front of the ring: valid inside a frame-shown handler only.
    Media::FrameCapture* frontCapture();

    // The size the preview of a mode shows a frame of the given size at (0, 0: the whole frame).
    // A smaller one makes the ring hold the pictures shrunk on the GPU to it, which the window
    // copies as they are instead of scaling a whole frame on every shown picture.
    using ShownSize = std::function<std::pair<uint32_t, uint32_t>(uint32_t frameWidth, uint32_t frameHeight)>;
    // Any thread; null for whole frames. The function runs on the render thread.
    void setShownSize(RenderTaskType mode, ShownSize size);

    // Seconds on the playback clock; setClock makes it read t now.
    double clock() const;
    void setClock(double t);

    int32_t ringDepth() const { return ringDepth_; }
    int32_t audioDepth() const { return audioDepth_; }
    size_t ringSize();
    // Audio frames lost to an underrun restart so far (for the benchmark).
    int32_t underruns() const { return underruns_; }
    int32_t droppedFrames() const { return dropped_; }
    // Pictures copied into the ring this playback and the microseconds of their GPU copy and
    // read-back, in total and the longest one (for the benchmark).
    int32_t captureCount() const { return captureCount_; }
    int64_t captureTotalMicroseconds() const { return captureTotalUs_; }
    int64_t captureWorstMicroseconds() const { return captureWorstUs_; }
    LevelMeter& levelMeter() { return level_; }

    // The "Player" settings.
    int32_t volume = 100;
    int32_t bufferTime = 500;
    int32_t visibleLevelMeter = 1;
    int32_t visibleLevelMeterScene = 1;
    int32_t levelMeterOnlyPlayback = 0;
    int32_t levelMeterThresholdRed = -3;
    int32_t levelMeterThresholdYellow = -20;

private:
    struct RingEntry {
        int32_t frame;
        std::unique_ptr<Media::FrameCapture> capture;
    };
    struct AudioEntry {
        int32_t frame;
        std::unique_ptr<System::AlignedBuffer> samples;
    };

    void onTimer();
    void presentFrames();
    void requestVideoFrames();
    void checkClockHold();
    void onVideoFrame(int32_t frame, Media::RenderBuffer& buffer);
    void requestAudioFrames();
    void onAudioFrame(int32_t frame, Media::AudioBuffer& buffer);
    void feedAudio();
    void submitAudio();
    void dropPassedAudio();
    void showBufferingProgress();
    void moveCursorAfterStop(bool restoreCursor);
    bool levelMeterOn() const;
    int32_t clockFrame() const;
    double frameTime(int32_t frame) const;
    Edit::Scene& editScene() const;

    RenderVideoWorker& video_;
    RenderAudioWorker& audio_;
    Edit::EditService* edit_;
    Media::XAudio2Service* xaudio_ = nullptr;
    System::Config config_{"Player"};
    std::mutex ringMutex_, audioMutex_, shownMutex_;
    ShownSize shownEdit_, shownScene_;  // under shownMutex_
    std::shared_ptr<Edit::Scene> scene_;
    RenderTaskType mode_ = RenderTaskType::PlayEdit;
    int32_t nextVideoFrame_ = 0, nextAudioFrame_ = 0;
    int32_t startFrame_ = 0, lastFrame_ = 0;
    int32_t submittedFrame_ = -1;  // the last frame whose sound went to the voice
    double startTime_ = 0.0, endTime_ = 0.0;
    double audioStartTime_ = 0.0;  // when the voice may start: the start, or a second after an underrun
    int32_t ringDepth_ = 2, audioDepth_ = 2;
    uint8_t buffering_ = 0;
    bool audioFailed_ = false;  // the device failed during this playback: the rest plays silently
    std::atomic<bool> playing_{false};
    LevelMeter level_;
    int64_t clockBase_ = 0, clockFrequency_ = 1;
    Sync::Timer timer_;
    std::deque<RingEntry> ring_;
    std::vector<std::unique_ptr<Media::FrameCapture>> spareCaptures_;
    std::shared_ptr<Media::FrameCapture::Buffers> captureBuffers_;
    std::deque<AudioEntry> audioQueue_;
    std::atomic<int32_t> underruns_{0}, dropped_{0};
    std::atomic<int32_t> captureCount_{0};
    std::atomic<int64_t> captureTotalUs_{0}, captureWorstUs_{0};
};

}  // namespace Render
