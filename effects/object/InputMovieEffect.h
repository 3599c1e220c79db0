#pragma once
// The time mapping shared by every input that plays a time-based source: which moment of the
// source belongs to the scene frame being rendered, from the play position, the speed, the
// loop switch and the object's sections. The items are read into a TimeItems snapshot per render.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "effect/EffectItemNumber.h"
#include "render/CacheInstance.h"

namespace Render {
class RenderObject;
}
namespace Media {
class AudioBuffer;
class WaveformBuffer;
}

namespace Effect {

class EffectItemFile;
class EffectItemCheck;
struct ItemEvent;
class EffectItemInteger;

class InputMovieEffect : public EffectItemTimeRangeConverter {
public:
    // The movement of the position item.
    enum class Movement { None, PlayRange, Animated };  // "移動無し", "再生範囲", anything else

    struct TimeItems {
        int positionType = 1;  // 1 or 10 seconds, 11 frame numbers
        Movement positionMovement = Movement::PlayRange;
        std::vector<double> positionValues;
        double positionAnimated = 0;  // the position item's value at the context's time
        bool speedConstant = true;    // the speed item's movement is "移動無し"
        std::vector<double> speedValues{100.0};
        bool loopExists = false;
        bool loopOn = false;
    };

    // Start and end frame of the object, and its section boundaries (frames from the start).
    struct ObjectRange {
        int start = 0;
        int end = 0;
        std::vector<int> boundaries;
    };

    // What a render hands over: the scene's rate, the object, and the frame position.
    struct TimeContext {
        int sceneRate = 30;
        int sceneScale = 1;
        ObjectRange object;
        double frame = 0;      // frame position in the scene
        double overshoot = 0;  // fraction of a frame past it
        int section = 0;       // section index of the frame
    };

    using Range = std::pair<double, double>;

    // Called at the end of an input's constructor: the items the mapping reads. The position
    // item gets the "再生範囲" movement and offers it among its movements.
    void initialize(int kind, EffectItemNumber* position, EffectItemNumber* speed, EffectItemFile* file,
                    EffectItemCheck* loop);
    // The items' values at a render.
    TimeItems readTimeItems(const Render::RenderObject& context) const;
    // The items' stored values, as the event handlers read them.
    TimeItems readTimeItems() const;
    // The scene's rate, the object and the frame position of a render.
    static TimeContext makeTimeContext(const Render::RenderObject& context);
    // The media time of pictures at a render, from the items (the cached fields are not changed).
    double getVideoTime(const Render::RenderObject& context) const;
    // Writes a play range (media seconds, clamped to the source) into the position item's values;
    // recording the undo step and refreshing the windows are the caller's.
    void writePlayRange(Range range);

    // Reads the duration, rates and tracks of a media file (kind 1 video, 2 audio) unless the
    // information is current; false when the file cannot be opened for that kind.
    static void reportUnreadable(const std::wstring& path, const std::wstring& reason);
    bool updateFileInfo(const std::wstring& path, int kind);
    // The file name part of a path, or without a path the effect's (translated) name.
    static std::wstring displayNameOf(const std::wstring& path, const wchar_t* effectName);
    // The video (kind 1) or audio (kind 2) file filter of the readers as the program started;
    // kept for the whole run because file items keep a pointer to it.
    static const wchar_t* readerFileFilter(int kind);
    // Shows the track item with the file's tracks, or hides it for a single-track file.
    void updateTrackItem(EffectItemInteger& track) const;
    // The track a read uses: the chosen one within the file's tracks.
    int selectTrack(int chosen) const { return trackCount > 1 ? std::min(trackCount - 1, chosen) : 0; }
    // The sound of a file for a render's frame through the audio cache: empty outside the play
    // range or past the source; with preload the blocks are only queued.
    std::shared_ptr<Media::AudioBuffer> readSound(const Render::RenderObject& context, const std::wstring& path,
                                                  int track, bool preload) const;

    // The waveform summary of a file's track once the waveform cache holds it (a miss queues
    // its build); empty without current media information or sound.
    std::shared_ptr<Media::WaveformBuffer> waveformOf(const std::wstring& path, int track) const;
    // Where a render's frame falls in the summary: the media time of the sound, 128 pairs a second.
    float waveformPosition(const Render::RenderObject& context) const;

    double getPositionValue(int index) const;
    Range getPlayRange() const;
    double calcSourceTime(int sceneRate, int sceneScale, const ObjectRange& object, double x) const;
    double getSourceTime(const TimeContext& context) const;
    double wrapTime(double t, Range range) const;
    double getVideoTime(const TimeContext& context) const;
    double getAudioTime(const TimeContext& context) const;
    double getAudioSpeed(const TimeContext& context) const;
    double getAudioElapsed(const TimeContext& context) const;
    // Media seconds to a 1-based media frame number and back; unchanged without usable media
    // information or a frame rate.
    double toFrameValue(double seconds, bool end = false) override;
    double toTimeValue(double frame, bool end = false) override;
    // Reads the file item's source through the input service once per media generation.
    bool updateMediaInfo(const Edit::Scene* scene = nullptr) override;

    // Handlers of the item events; each returns whether it changed anything. They run inside the
    // event's update section, which they mark for the refreshes their changes need.
    bool setPlayRange(ItemEvent& event, Range range);
    bool fitObjectLength(ItemEvent& event, bool reset);
    bool fitObjectLengthToSpeed(ItemEvent& event);
    // Keeps the media shown at each frame when a split or an edge drag moved the object's ends.
    bool adjustPlayRange(ItemEvent& event);
    bool assignFile(ItemEvent& event, const std::wstring& path);
    bool checkFile(ItemEvent& event);
    // The file item's source as the tooltip tells it: path, length, picture and sound formats
    // and the reader; the path alone when no reader opens it, empty without a path.
    std::wstring mediaInformationText();
    // Shows that text below the mouse cursor until the mouse moves on; false without a path.
    bool showMediaInformation();
    // Frames the object needs to play range at the first speed value; 0 when it is not fitted
    // (speeds under 10 % in magnitude).
    static int fitLength(Range range, double speed, int sceneRate, int sceneScale);
    // The section holding frame (truncated) of an object.
    static int findSectionIndex(const ObjectRange& object, int frame);

    double duration = 0;
    double frameRate = 0;
    int frameBase = 0;
    int trackCount = 0;
    int mediaStamp = 0;
    std::wstring mediaPath;  // the file the media information was read from
    bool hasVideo = false;
    bool hasAudio = false;
    bool isYUY2 = false;
    bool isYC48 = false;
    int mediaKind = 1;
    TimeItems timeItems;
    EffectItemNumber* positionItem = nullptr;
    EffectItemNumber* speedItem = nullptr;
    EffectItemFile* fileItem = nullptr;
    EffectItemCheck* loopItem = nullptr;

    // Moved when the caches are cleared; a mediaStamp that differs (0 never matches) makes the
    // input refresh its media information.
    static inline std::atomic<int>& mediaGeneration = Cache::CacheSet::mediaGeneration;

protected:
    // The video and the audio render both refresh the object as its first frame renders: one
    // refreshes while the other waits, then finds the information current and leaves it. A copy
    // (a render's snapshot) gets a lock of its own.
    struct RefreshLock {
        std::mutex mutex;
        RefreshLock() = default;
        RefreshLock(const RefreshLock&) {}
        RefreshLock& operator=(const RefreshLock&) { return *this; }
    } refreshing_;

private:
    bool fixedPosition() const { return timeItems.positionMovement != Movement::Animated; }
    // Whether the object's length follows the media: a fixed position, a constant speed, no loop.
    bool lengthFollowsMedia() const;
    bool resizeToMedia(ItemEvent& event, Range range, bool reset);
    double speedValue(int index) const;
};

}  // namespace Effect
