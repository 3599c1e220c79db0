/*
 * Plays a scene against a clock derived from the performance counter, driven by a periodic timer.
 * Each tick requests frames from the two workers, shows the pictures that are due and passes sound
 * to the voice. The workers' callbacks fill the ring under ringMutex_ and the sound queue under
 * audioMutex_, and the tick empties both. The clock starts ahead of the first frame's time to give
 * the workers a lead. Stopping clears the playing flags first, then removes the timer, waits for
 * the workers and only then empties the queues.
 */
#include "render/MoviePlayer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "core/Log.h"
#include "core/Singleton.h"
#include "core/UserInterface.h"
#include "media/AudioBuffer.h"
#include "media/XAudio2Service.h"
#include "project/BackupHold.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/PreviewPlayback.h"
#include "render/RenderAudioWorker.h"

namespace Render {
namespace {

// Limits each worker's new requests per tick, so a ring of 30 frames is filled over at least eight
// ticks instead of in one burst.
constexpr int32_t kRequestsPerTick = 4;
constexpr int32_t kEntriesPerTick = 4;
constexpr size_t kMaxVoiceBlocks = 63;
constexpr int32_t kMaxVoiceBytes = 3839999;
constexpr double kStartLead = 0.333;
// Half an hour, in effect a hold: checkClockHold ends it by moving the clock to the start time.
constexpr double kBufferingLead = 1800.0;
// Longer than the 12 ms timer interval, so with regular ticks one of them falls inside the window
// before a picture is due.
constexpr double kSpinWindow = 0.016;
constexpr double kEndGrace = 0.05;

int64_t counter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void setCursorShape(LPCWSTR shape) {
    HCURSOR cursor = LoadCursorW(nullptr, shape);
    if (GetCursor() != cursor) SetCursor(cursor);
}

}  // namespace

MoviePlayer::MoviePlayer(RenderVideoWorker& video, RenderAudioWorker& audio)
    : video_(video), audio_(audio), edit_(System::Singleton<Edit::EditService>::instance()),
      captureBuffers_(std::make_shared<Media::FrameCapture::Buffers>()) {
    config_.add("Volume", &volume, 100)
        .add("BufferTime", &bufferTime, 500)
        .add("VisibleLevelMeter", &visibleLevelMeter, 1)
        .add("VisibleLevelMeterScene", &visibleLevelMeterScene, 1)
        .add("LevelMeterOnlyPlayback", &levelMeterOnlyPlayback, 0)
        .add("LevelMeterThresholdRed", &levelMeterThresholdRed, -3)
        .add("LevelMeterThresholdYellow", &levelMeterThresholdYellow, -20);
    config_.loadUser();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    clockFrequency_ = frequency.QuadPart;
    if (auto* events = eventService()) {
        events->objectChanged.add(eventOwner(), [this](std::shared_ptr<Edit::Object>) { stop(false); });
        events->sceneChanged.add(eventOwner(), [this](int) { stop(false); });
    }
}

MoviePlayer::~MoviePlayer() {
    try {
        // An exception leaving a destructor would end the program, so it is logged instead. The
        // worker callbacks use this object, so playback has to end before its members go.
        stop(false);
    } catch (const std::exception& e) {
        System::Log::error("Render::MoviePlayer::~MoviePlayer", "%s", e.what());
    }
}

// ---- clock

double MoviePlayer::clock() const { return double(counter() - clockBase_) / double(clockFrequency_); }

// Shifts the base so that clock() reads t from now on. A negative t puts the base in the future:
// after setClock(-0.333) the clock reaches 0 a third of a second later.
void MoviePlayer::setClock(double t) { clockBase_ = counter() - int64_t(double(clockFrequency_) * t); }

int32_t MoviePlayer::clockFrame() const {
    // The small addend keeps a product that lands just under a whole number from losing a frame.
    // The cast truncates towards zero, so at 30 frames per second a time of -0.01 s still gives
    // frame 0.
    return int32_t(double(scene_->videoRate) * clock() / double(scene_->videoScale) + 1e-9);
}

double MoviePlayer::frameTime(int32_t frame) const {
    return double(frame) * double(scene_->videoScale) / double(scene_->videoRate);
}

Edit::Scene& MoviePlayer::editScene() const { return *edit_->currentScene; }

// ---- start and stop

void MoviePlayer::play(RenderTaskType mode, bool buffering) {
    if (!edit_) edit_ = System::Singleton<Edit::EditService>::instance();
    Edit::Scene& edit = editScene();
    if (edit.playing) return;
    mode_ = mode;
    const bool sceneMode = mode == RenderTaskType::PlayScene;
    std::shared_ptr<Edit::Scene> scene = sceneMode ? edit_->findSceneOrThrow(edit_->project.previewSceneId)
                                                   : edit_->currentScene;
    scene_ = scene;
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires, when
    // the scene's last frame is negative.
    startFrame_ = std::clamp(sceneMode ? scene->previewFrame : scene->cursorFrame, 0, std::max(scene->lastFrame, 0));
    nextVideoFrame_ = nextAudioFrame_ = startFrame_;
    lastFrame_ = scene->lastFrame;
    startTime_ = audioStartTime_ = frameTime(startFrame_);
    endTime_ = frameTime(lastFrame_);

    const double ahead = double(std::max(bufferTime, 0)) / 1000.0;
    const double rate = double(scene->videoRate) / double(scene->videoScale);
    // At 30 frames per second and 500 ms the ring holds 15 pictures, while the sound queue below
    // always covers at least one second, here 30 frames. The minimum of 2 lets presentFrames skip
    // an overdue picture in favour of a later one.
    ringDepth_ = std::max(int32_t(rate * ahead + 1e-9), 2);
    audioDepth_ = std::max(int32_t(std::max(ahead, 1.0) * rate + 1e-9), 2);
    buffering_ = buffering ? 1 : 0;
    audioFailed_ = false;
    // One before the start means no sound has been submitted yet, so even a playback that starts
    // on the last frame counts as having sound left.
    submittedFrame_ = startFrame_ - 1;
    underruns_ = 0, dropped_ = 0;
    captureCount_ = 0, captureTotalUs_ = 0, captureWorstUs_ = 0;
    level_.reset(scene->videoRate, scene->videoScale);

    xaudio_ = System::Singleton<Media::XAudio2Service>::instance();
    if (xaudio_) {
        xaudio_->createPlayer(scene->audioRate);
        xaudio_->setVolume(volume);
    }
    setClock(startTime_ - (buffering ? kBufferingLead : kStartLead));
    video_.playerFrame = 0;

    timer_.setInterval(12);
    System::UserInterface::addWaitHandle(timer_.handle(), [this] { onTimer(); });

    edit.playFrame = startFrame_;
    edit.playMode = int32_t(mode);
    edit.playing = 1;
    playing_ = true;
    Edit::BackupHold::setPreviewPlaying(true);
    if (auto* events = eventService()) events->playStateChanged.notify(int(mode), true);
    setCursorShape(IDC_APPSTARTING);
}

void MoviePlayer::stop(bool restoreCursor) {
    if (!edit_ || !edit_->currentScene) return;
    Edit::Scene& edit = editScene();
    if (!edit.playing) return;
    // Cleared before anything else, so a second stop on this scene, for example from a handler
    // notified below, returns at once.
    edit.playing = 0;
    // Callbacks that begin from here on return without queuing anything.
    playing_ = false;
    System::UserInterface::removeWaitHandle(timer_.handle());
    timer_.clear();
    try {
        if (xaudio_) xaudio_->stop();
    } catch (const std::exception& e) {
        System::Log::error("Render::MoviePlayer::stop", "%s", e.what());
    }
    // No callback of the player's requests runs after this point.
    video_.frameWorker.cancelTask(int(mode_));
    // A callback already past its playing_ check may still add an entry, so the queues are emptied
    // only after both waits. Neither mutex may be held while waiting, because the callbacks take
    // them.
    video_.frameWorker.waitAll();
    audio_.sectionWorker.cancelTask(int(mode_));
    audio_.sectionWorker.waitAll();
    {
        std::lock_guard lock(ringMutex_);
        // The captures are kept for reuse by the next playback.
        for (RingEntry& entry : ring_) spareCaptures_.push_back(std::move(entry.capture));
        ring_.clear();
    }
    {
        std::lock_guard lock(audioMutex_);
        audioQueue_.clear();
    }
    level_.clear();
    try {
        if (xaudio_) xaudio_->clearBuffer();
    } catch (const std::exception& e) {
        System::Log::error("Render::MoviePlayer::stop", "%s", e.what());
    }
    if (auto* events = eventService()) events->playStateChanged.notify(int(mode_), false);
    moveCursorAfterStop(restoreCursor);
    setCursorShape(IDC_ARROW);
    System::UserInterface::setProgress(L"");
    Edit::BackupHold::setPreviewPlaying(false);  // a backup that fell due while playing is written now
}

void MoviePlayer::moveCursorAfterStop(bool restoreCursor) {
    Edit::Scene& edit = editScene();
    if (mode_ == RenderTaskType::PlayEdit) {
        // Playback moves playFrame and leaves cursorFrame alone, so cursorFrame still holds the
        // place to return to.
        edit_->setCursorFrame(restoreCursor ? edit.cursorFrame : edit.playFrame);
        return;
    }
    // The scene preview takes its frame from the played scene and shows it again: the frame
    // playback reached, or the one it started from.
    if (!scene_) return;
    // playFrame lives on the edit scene in both modes. Here it counts frames of the played scene,
    // hence the clamp to that scene's range.
    if (!restoreCursor) scene_->previewFrame = std::clamp(edit.playFrame, 0, std::max(scene_->lastFrame, 0));
    if (PreviewPlaybackTarget* target = previewPlaybackTarget()) target->showScenePreviewFrame(scene_->previewFrame);
}

// ---- the timer

void MoviePlayer::onTimer() {
    presentFrames();
    feedAudio();
    // endTime_ is the moment the last frame is due, so the grace leaves 50 ms to show it. Reaching
    // the end stops with the cursor restored, which returns it to where playback began.
    if (playing_ && clock() > endTime_ + kEndGrace) {
        editScene().playFrame = lastFrame_;
        stop(true);
        return;
    }
    if (buffering_) showBufferingProgress();
}

void MoviePlayer::showBufferingProgress() {
    if (xaudio_ && xaudio_->isStarted()) {
        buffering_ = 0;
        System::UserInterface::setProgress(L"");
        return;
    }
    const double ratio = double(ringSize()) / double(ringDepth_);
    wchar_t detail[32];
    std::swprintf(detail, 32, L"(%3.1f%%)", ratio * 100.0);
    System::UserInterface::setProgress(L"バッファリング中", detail, ratio);
}

size_t MoviePlayer::ringSize() {
    std::lock_guard lock(ringMutex_);
    return ring_.size();
}

// ---- pictures

void MoviePlayer::presentFrames() {
    if (!playing_) return;
    // This takes ringMutex_ itself, so it has to run before the loop locks it.
    requestVideoFrames();
    for (int handled = 0; handled < kEntriesPerTick; ++handled) {
        // Locked anew for each entry, so a worker can add its picture between two of them.
        std::lock_guard lock(ringMutex_);
        if (ring_.empty()) return;
        const int32_t h = ring_.front().frame;
        const double t = frameTime(h);
        double g = clock();
        // A picture due at 1.000 s is left for a later tick when the clock reads 0.980, but at
        // 0.990 the loop below waits out the last 10 ms.
        if (t > g + kSpinWindow) return;
        if (t > g) {
            while (clock() < t) YieldProcessor();
        } else if (g > frameTime(h + 1) && ring_.size() > 1) {
            editScene().playFrame = h;  // overdue while a later frame waits: skipped unseen
            spareCaptures_.push_back(std::move(ring_.front().capture));
            ring_.pop_front();
            ++dropped_;
            continue;
        }
        editScene().playFrame = h;
        // Handlers run with ringMutex_ held and the entry still at the front, which is what makes
        // frontCapture valid for them. They must not call anything that takes this mutex, such as
        // ringSize.
        if (auto* events = eventService()) events->frameUpdated.notify(int(mode_), h);
        spareCaptures_.push_back(std::move(ring_.front().capture));
        ring_.pop_front();
    }
}

void MoviePlayer::requestVideoFrames() {
    std::lock_guard lock(ringMutex_);
    if (nextVideoFrame_ > lastFrame_) {
        // A short scene may never fill the ring, so the hold is also checked once every frame has
        // been requested.
        checkClockHold();
        return;
    }
    if (int32_t(ring_.size()) >= ringDepth_) checkClockHold();
    // Requests still waiting count as taken places: depth 15 with 6 in the ring and 5 waiting
    // leaves 4. A negative result simply requests nothing.
    const int32_t free = ringDepth_ - int32_t(ring_.size()) - int32_t(video_.frameWorker.waitingCount());
    const int32_t sceneId = scene_->id;
    for (int32_t i = 0; i < std::min(free, kRequestsPerTick) && nextVideoFrame_ <= lastFrame_; ++i) {
        video_.requestRenderingFrame(mode_, sceneId, nextVideoFrame_++,
                                     [this](int32_t frame, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                                         onVideoFrame(frame, buffer);
                                     });
    }
}

void MoviePlayer::checkClockHold() {
    // Ends the lead early once neither worker has requests waiting. It only moves the clock
    // forward to the start time, so it does nothing after playback has passed that point.
    if (clock() < startTime_ && video_.frameWorker.waitingCount() == 0 && audio_.sectionWorker.waitingCount() == 0)
        setClock(startTime_);
}

// Takes no lock because the handler it serves is called with ringMutex_ already held; locking
// again would deadlock.
Media::FrameCapture* MoviePlayer::frontCapture() { return ring_.empty() ? nullptr : ring_.front().capture.get(); }

void MoviePlayer::setShownSize(RenderTaskType mode, ShownSize size) {
    std::lock_guard lock(shownMutex_);
    (mode == RenderTaskType::PlayScene ? shownScene_ : shownEdit_) = std::move(size);
}

void MoviePlayer::onVideoFrame(int32_t frame, Media::RenderBuffer& buffer) {
    if (!playing_) return;
    std::unique_ptr<Media::FrameCapture> capture;
    {
        std::lock_guard lock(ringMutex_);
        const int32_t d = clockFrame();
        video_.playerFrame = d;
        // With the clock at frame 12, frame 10 is dropped and frame 11 is kept. When the ring is
        // empty even a late picture is kept, so a slow scene still shows movement.
        if (frame + 1 < d && !ring_.empty()) {
            ++dropped_;  // arrived after its time while others wait: never shown
            return;
        }
        if (!spareCaptures_.empty()) {
            capture = std::move(spareCaptures_.back());
            spareCaptures_.pop_back();
        }
    }
    // The GPU copy and read-back run outside the lock so the timer is not held up by them.
    if (!capture) capture = std::make_unique<Media::FrameCapture>(captureBuffers_);
    std::pair<uint32_t, uint32_t> shown{0, 0};
    {
        std::lock_guard lock(shownMutex_);
        // The size function is called with shownMutex_ held, so it must not call setShownSize.
        const ShownSize& size = mode_ == RenderTaskType::PlayScene ? shownScene_ : shownEdit_;
        if (size) shown = size(buffer.width, buffer.height);
    }
    const int64_t started = counter();
    capture->captureFrame(buffer, shown.first, shown.second);
    // Multiplying before dividing keeps the fraction: 25000 ticks of a 10 MHz counter give 2500
    // microseconds.
    const int64_t us = (counter() - started) * 1000000 / clockFrequency_;
    ++captureCount_;
    captureTotalUs_ += us;
    // A failed exchange reloads worst, so the loop ends as soon as the value is stored or another
    // one at least as large is found.
    for (int64_t worst = captureWorstUs_; us > worst && !captureWorstUs_.compare_exchange_weak(worst, us);) {
    }
    std::lock_guard lock(ringMutex_);
    // Entries stay in order of arrival, and presentFrames looks only at the front one.
    ring_.push_back({frame, std::move(capture)});
}

// ---- sound

bool MoviePlayer::levelMeterOn() const {
    return mode_ == RenderTaskType::PlayEdit ? visibleLevelMeter != 0 : visibleLevelMeterScene != 0;
}

const LevelMeterFrame& MoviePlayer::updateLevelMeter() {
    return level_.update(edit_ && edit_->currentScene ? editScene().playFrame : 0);
}

void MoviePlayer::requestAudioFrames() {
    const bool voice = xaudio_ && xaudio_->hasVoice() && !audioFailed_;
    // A voice that has played the scene's last frame is done, not starved.
    const bool soundLeft = submittedFrame_ < lastFrame_;
    if (xaudio_ && xaudio_->isStarted() && soundLeft && (!voice || xaudio_->voiceBuffersQueued() == 0)) {
        // The voice ran dry: the sound starts again a second later, in step with the picture.
        xaudio_->stop();
        xaudio_->clearBuffer();
        audio_.sectionWorker.cancelTask(int(mode_));
        // The wait comes before audioMutex_ is taken, since onAudioFrame needs it, and before the
        // queue is cleared, so no old frame lands ahead of the new ones.
        audio_.sectionWorker.waitAll();
        std::lock_guard lock(audioMutex_);
        audioQueue_.clear();
        const double resume = clock() + 1.0;
        audioStartTime_ = resume;
        // If the voice runs dry at 5.0 s in a scene of 30 frames per second, sound resumes at 6.0
        // s with frame 180, and the frames before it are not played. When that lies past the last
        // frame, the check below requests no more.
        nextAudioFrame_ = int32_t(double(scene_->videoRate) * resume / double(scene_->videoScale) + 1e-9);
        level_.clear();
        ++underruns_;
    }
    std::lock_guard lock(audioMutex_);
    if (nextAudioFrame_ > lastFrame_) return;
    const int32_t free = audioDepth_ - int32_t(audioQueue_.size()) - int32_t(audio_.sectionWorker.waitingCount());
    const int32_t sceneId = scene_->id;
    for (int32_t i = 0; i < std::min(free, kRequestsPerTick) && nextAudioFrame_ <= lastFrame_; ++i) {
        audio_.requestAudio(mode_, sceneId, nextAudioFrame_++,
                            [this](int32_t frame, Media::AudioBuffer& buffer) { onAudioFrame(frame, buffer); });
    }
}

void MoviePlayer::onAudioFrame(int32_t frame, Media::AudioBuffer& buffer) {
    if (!playing_) return;
    if (levelMeterOn()) level_.measure(frame, buffer);
    auto samples = std::make_unique<System::AlignedBuffer>();
    const int32_t n = std::max(buffer.sampleNum, 0);
    // Eight bytes hold one left and one right float, so 480 samples take 3840 bytes. The loop
    // below interleaves them and writes silence for a channel without data.
    samples->allocMemory(uint32_t(n) * 8);
    auto* out = reinterpret_cast<float*>(samples->pointer);
    const float* left = buffer.channels > 0 ? buffer.getChannelData(0) : nullptr;
    const float* right = buffer.channels > 0 ? buffer.getChannelData(1) : nullptr;
    for (int32_t i = 0; i < n; ++i) {
        out[2 * i] = left ? left[i] : 0.0f;
        out[2 * i + 1] = right ? right[i] : 0.0f;
    }
    std::lock_guard lock(audioMutex_);
    audioQueue_.push_back({frame, std::move(samples)});
}

void MoviePlayer::feedAudio() {
    if (!playing_) return;
    // A device that fails while playing (unplugged) must not end the program: the picture plays on.
    try {
        requestAudioFrames();
        if (!xaudio_ || !xaudio_->hasVoice() || audioFailed_) {
            dropPassedAudio();
            return;
        }
        // Sound may be submitted on earlier ticks, but the voice starts only when the clock
        // reaches this time, which keeps it in step with the pictures.
        if (!xaudio_->isStarted() && clock() >= audioStartTime_) xaudio_->play();
        submitAudio();
    } catch (const std::exception& e) {
        System::Log::error("Render::MoviePlayer::feedAudio", "%s", e.what());
        // Stays set until the next play, so later ticks only discard sound whose time has passed.
        audioFailed_ = true;
        try {
            xaudio_->destroyPlayer();
        } catch (const std::exception&) {
            // the voices are gone in any case
        }
    }
}

void MoviePlayer::submitAudio() {
    std::lock_guard lock(audioMutex_);
    while (!audioQueue_.empty()) {
        // Finished buffers are released first so that they do not count against the limits. The
        // block test passes at 63, so the voice can reach 64 blocks; whatever does not fit stays
        // queued for a later tick.
        xaudio_->releasePlayedBuffers();
        if (xaudio_->blockCount() > kMaxVoiceBlocks || xaudio_->queuedBytes() > kMaxVoiceBytes) return;
        System::AlignedBuffer& stored = xaudio_->pushBuffer(std::move(audioQueue_.front().samples));
        // The samples have been moved out, but the entry still holds its frame number, which must
        // be read before the pop.
        submittedFrame_ = audioQueue_.front().frame;
        audioQueue_.pop_front();
        xaudio_->submitBuffer(stored);
    }
}

// Without a voice nothing consumes the sound: frames whose time has passed are let go, so the
// workers keep rendering ahead and the level meter keeps its records.
void MoviePlayer::dropPassedAudio() {
    // With the clock at frame 42, frames up to 41 go and frame 42 stays.
    const int32_t now = clockFrame();
    std::lock_guard lock(audioMutex_);
    while (!audioQueue_.empty() && audioQueue_.front().frame < now) audioQueue_.pop_front();
}

}  // namespace Render
