/*
 * Turns a scene frame into a time in a media file and keeps an object's length and play range in
 * step with that file. readTimeItems copies the parameter items into timeItems, updateMediaInfo
 * stores duration, rate and tracks, and the time methods calculate from these, so both must be
 * current before a time is asked for. Video and sound share the path from getSourceTime through
 * wrapTime and differ in what happens outside the play range. The event handlers use the same
 * formulas to turn moved object edges into new range values.
 */
#include "effects/object/InputMovieEffect.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "core/Dialog.h"
#include "core/Exception.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "effect/EffectDefine.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectItemInteger.h"
#include "effect/EffectItemNumber.h"
#include "effect/EffectService.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/SettingPanelHooks.h"
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/FrameRate.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "render/CacheInstance.h"
#include "render/RenderObject.h"
#include "core/Dialog.h"

namespace Effect {
namespace {

// An index outside the list takes the nearest end, so a section beyond the stored values uses the
// last one: with two values, index 5 reads the second. An empty list has no nearest value and
// throws.
double clampedValue(const std::vector<double>& values, int index) {
    if (values.empty()) throw System::makeException("Effect::EffectItemNumber::clampValueIndex", "item value index out of range.");
    return values[size_t(std::clamp(index, 0, int(values.size()) - 1))];
}

// 45 frames at rate 30 and scale 1 are 1.5 seconds; 30 frames at 30000/1001 are 1.001. An unset
// rate or scale gives 0 instead of a division by zero.
double seconds(double frames, int rate, int scale) { return rate > 0 && scale > 0 ? frames * scale / rate : 0.0; }

}  // namespace

// Keeps plain pointers to items that belong to the derived effect, so they must live as long as
// this object. A null pointer means that the effect has no such item, and the methods here test
// for it.
void InputMovieEffect::initialize(int kind, EffectItemNumber* position, EffectItemNumber* speed,
                                  EffectItemFile* file, EffectItemCheck* loop) {
    mediaKind = kind;
    positionItem = position;
    speedItem = speed;
    fileItem = file;
    loopItem = loop;
    if (file) file->notify = 1;
    if (speed) speed->notify = 1;
    // The time-range item gets this object for its conversions; a plain number item as position,
    // such as that of ImageLoad, has no converter to set.
    if (auto* timeRange = dynamic_cast<EffectItemTimeRangeNumber*>(position)) timeRange->converter = this;
    if (!position || !EffectService::movieRange()) return;
    position->setMovement(EffectService::movieRange());
    position->extraMovements = [](std::vector<MovementDefine*>& list) {
        list.push_back(&EffectService::current().findMovement(L"再生範囲"));
    };
}

// Adds the value at the current frame to the items' plain state. It is needed just for an animated
// position, since the other movements are worked out from the stored values.
InputMovieEffect::TimeItems InputMovieEffect::readTimeItems(const Render::RenderObject& context) const {
    TimeItems t = readTimeItems();
    if (positionItem && t.positionMovement == Movement::Animated && context.object)
        t.positionAnimated = positionItem->getValue(context);
    return t;
}

InputMovieEffect::TimeItems InputMovieEffect::readTimeItems() const {
    TimeItems t;
    auto valuesOf = [](const EffectItemNumber& item) {
        std::vector<double> list;
        for (size_t i = 0; i < item.values.size(); ++i) list.push_back(item.valueAt(int32_t(i)));
        return list;
    };
    if (positionItem) {
        t.positionType = positionItem->type;
        // Three cases decide the later arithmetic: no movement plays on from the position value,
        // the play range holds a start and an end, and other movements give the media time
        // directly.
        t.positionMovement = positionItem->movement == EffectService::noMove()       ? Movement::None
                             : positionItem->movement == EffectService::movieRange() ? Movement::PlayRange
                                                                                    : Movement::Animated;
        t.positionValues = valuesOf(*positionItem);
    }
    if (speedItem) {
        t.speedConstant = speedItem->movement == EffectService::noMove();
        t.speedValues = valuesOf(*speedItem);
    }
    t.loopExists = loopItem != nullptr;
    t.loopOn = loopItem && loopItem->value;
    return t;
}

// Without a scene or an object the defaults of TimeContext stay. The part of a frame goes into
// overshoot, apart from the whole frame, because the section lookup and the sound work with whole
// frames.
InputMovieEffect::TimeContext InputMovieEffect::makeTimeContext(const Render::RenderObject& context) {
    TimeContext c;
    if (context.scene) c.sceneRate = context.scene->videoRate, c.sceneScale = context.scene->videoScale;
    if (context.object) c.object = {context.object->start, context.object->end, context.object->sections};
    c.frame = context.time;
    c.overshoot = context.subFrame;
    c.section = context.section.index;
    return c;
}

double InputMovieEffect::getVideoTime(const Render::RenderObject& context) const {
    // A snapshot, so that renders of the same effect on several threads share nothing they write.
    InputMovieEffect snapshot = *this;
    snapshot.timeItems = readTimeItems(context);
    return snapshot.getVideoTime(makeTimeContext(context));
}

// Writes a range in seconds back to the position item, clamped to the media. An animated position
// is left alone, since its values are a path and not a range.
void InputMovieEffect::writePlayRange(Range range) {
    if (!positionItem) return;
    const bool frames = positionItem->type == 11;
    // At 30 frames per second and base 1, 1.0 second becomes frame 31. The small addition keeps a
    // product just below a whole number from losing a frame in the cast.
    auto toValue = [&](double t) { return frames ? double(int(t * frameRate + frameBase + 0.000000001)) : t; };
    const double a = std::clamp(range.first, 0.0, duration);
    if (positionItem->movement == EffectService::movieRange()) {
        positionItem->setValue(toValue(a), 0);
        const double end = std::clamp(range.second, a, duration);
        // The range 1.0 to 2.0 is thus stored as 31 and 60, which are 30 frames, and
        // getPositionValue reads the same two times back.
        positionItem->setValue(frames ? toValue(end) - 1 : end, 1);  // a frame end is inclusive
    } else if (positionItem->movement == EffectService::noMove()) {
        positionItem->setValue(toValue(a), 0);
    }
}

double InputMovieEffect::speedValue(int index) const { return clampedValue(timeItems.speedValues, index); }

// For frame values the index doubles as the correction for the inclusive end. At 30 frames per
// second and base 1, start 31 gives 30 / 30 = 1.0 and end 60 gives (60 - 1 + 1) / 30 = 2.0.
double InputMovieEffect::getPositionValue(int index) const {
    double v = clampedValue(timeItems.positionValues, index);
    if (timeItems.positionType == 11) return (v - frameBase + index) / frameRate;
    return v;
}

InputMovieEffect::Range InputMovieEffect::getPlayRange() const {
    if (timeItems.positionMovement != Movement::PlayRange) return {0, duration};
    double start = std::clamp(getPositionValue(0), 0.0, duration);
    double e = getPositionValue(1);
    // An end of 0 or beyond the media means the media's end, and an end before the start is raised
    // to it. With duration 10, values 4 and 0 give 4 to 10, and values 4 and 3 give the empty
    // range 4 to 4.
    double end = (e > 0 && e <= duration) ? std::max(e, start) : duration;
    return {start, end};
}

// Boundaries are offsets from the object's start, and a boundary frame belongs to the later
// section. With start 100 and boundaries 30 and 60, frame 129 is in section 0, 130 in section 1
// and 160 in section 2.
int InputMovieEffect::findSectionIndex(const ObjectRange& object, int frame) {
    int index = 0;
    for (int boundary : object.boundaries)
        if (frame >= object.start + boundary) ++index;
    return index;
}

// Adds to the start position the time played so far, without regard to loop or range; wrapTime and
// its callers see to those. The object is passed in because adjustPlayRange needs the answer for
// an earlier placement.
double InputMovieEffect::calcSourceTime(int sceneRate, int sceneScale, const ObjectRange& object, double x) const {
    double a = getPositionValue(0);
    // Position 2, speed 200 and 45 frames at 30 per second give 2 + 2 * 1.5 = 5 seconds.
    if (timeItems.speedConstant) return a + speedValue(0) * 0.01 * seconds(x - object.start, sceneRate, sceneScale);
    const auto& bounds = object.boundaries;
    int b = findSectionIndex(object, int(x));
    auto sectionLength = [&](int i) -> double {
        if (bounds.empty()) return object.end - object.start;
        if (i == 0) return bounds[0];
        if (i < int(bounds.size())) return bounds[size_t(i)] - bounds[size_t(i) - 1];
        return object.end - bounds.back() - object.start;
    };
    auto sectionStart = [&](int i) -> double {
        if (i == 0) return object.start;
        return i - 1 < int(bounds.size()) ? object.start + bounds[size_t(i) - 1] : object.end + 1;
    };
    double t = a;
    // Finished sections count in full and the current one up to x. With start 0, a boundary at 30,
    // speeds 100 and 200 and 30 frames per second, x = 45 gives 1.0 + 2 * 0.5 = 2.0 seconds.
    for (int i = 0; i < b; ++i) t += speedValue(i) * 0.01 * seconds(sectionLength(i), sceneRate, sceneScale);
    return t + speedValue(b) * 0.01 * seconds(x - sectionStart(b), sceneRate, sceneScale);
}

double InputMovieEffect::getSourceTime(const TimeContext& context) const {
    double x = context.frame + context.overshoot;
    if (fixedPosition()) return calcSourceTime(context.sceneRate, context.sceneScale, context.object, x);
    // An animated position is the media time itself, so the speed item has no part in it here.
    float v = float(timeItems.positionAnimated);
    if (timeItems.positionType == 11) return double(v - float(frameBase)) / frameRate;
    return v;
}

// Brings a source time into the loop and turns it round for reverse playback. The sign of the
// first speed value decides the direction, and an animated position is not reversed, since its
// values already tell the direction.
double InputMovieEffect::wrapTime(double t, Range range) const {
    auto [start, end] = range;
    bool reverse = speedValue(0) < 0 && fixedPosition();
    if (timeItems.loopExists && timeItems.loopOn) {
        double len = end - start;
        if (len <= 0) return start;
        // std::fmod keeps the sign of its first operand, hence the corrections. In the range 2 to
        // 5, t = 9 leaves 1 and becomes 3, and t = 1 leaves -1 and becomes 4. In reverse the
        // remainder is kept at or below zero, ready for the shift below.
        double m = std::fmod(t - start, len);
        if (reverse)
            t = m > 0 ? m - len + start : m + start;
        else
            t = m < 0 ? m + len + start : m + start;
    }
    // Reverse playback begins one source frame before the range end (a sound has no frames).
    if (reverse) t += end - start - (frameRate > 0 ? 1 / frameRate : 0.0);
    return t;
}

// Outside the range the picture stands still on the first or last time. A partial frame at a fixed
// position may run past the range end, up to the end of the media.
double InputMovieEffect::getVideoTime(const TimeContext& context) const {
    Range range = getPlayRange();
    double t = wrapTime(getSourceTime(context), range);
    double limit = (context.overshoot > 0 && fixedPosition()) ? duration : range.second;
    return t > limit ? limit : std::max(t, range.first);
}

// Sound outside the range is silent instead of held. The end is exclusive, and duration + 1 is the
// mark for silence, which readSound recognises because it is not below duration.
double InputMovieEffect::getAudioTime(const TimeContext& context) const {
    Range range = getPlayRange();
    double t = wrapTime(getSourceTime(context), range);
    return (t < range.first || t >= range.second) ? duration + 1 : t;
}

// An animated position that falls within the section plays backwards: from 8 to 2 at speed 100 the
// result is -1.
double InputMovieEffect::getAudioSpeed(const TimeContext& context) const {
    double c = speedValue(context.section) * 0.01;
    if (!fixedPosition() &&
        clampedValue(timeItems.positionValues, context.section + 1) < clampedValue(timeItems.positionValues, context.section))
        return -c;
    return c;
}

// Source seconds played since the object's start, without a sign. readSound subtracts them from
// the current time to get the origin it hands to the audio cache.
double InputMovieEffect::getAudioElapsed(const TimeContext& context) const {
    return std::fabs(speedValue(context.section) * 0.01) *
           seconds(context.frame - context.object.start, context.sceneRate, context.sceneScale);
}

// A start becomes the frame that begins there and an end the last frame before it: at 30 frames
// per second 1.0 as start is 31 and 2.0 as end is 60. Without media information or frames the
// value comes back unchanged.
double InputMovieEffect::toFrameValue(double secondsValue, bool end) {
    if (!updateMediaInfo(nullptr) || frameRate == 0) return secondsValue;
    return std::round(frameRate * secondsValue) + (end ? 0 : 1);  // std::round: halves away from zero
}

// The inverse of toFrameValue: start 31 gives 1.0 and end 60 gives 2.0 at 30 frames per second.
double InputMovieEffect::toTimeValue(double frame, bool end) {
    if (!updateMediaInfo(nullptr) || frameRate == 0) return frame;
    return (frame - (end ? 0 : 1)) / frameRate;
}

bool InputMovieEffect::updateMediaInfo(const Edit::Scene*) {
    // Without a file item only information filled in for this generation counts.
    if (!fileItem) return mediaStamp == mediaGeneration.load() && (mediaKind == 2 ? hasAudio : hasVideo);
    return updateFileInfo(fileItem->path, mediaKind);
}

// ---- item event handlers

namespace {

Edit::Scene* eventScene(const ItemEvent& event) { return event.section ? event.section->scene.get() : nullptr; }

// Has to run before the change it covers. It records either the object, for a new length, or the
// effect, for new item values, and does nothing without an update section.
void recordUndo(ItemEvent& event, bool object) {
    auto* undo = System::Singleton<Undo::UndoService>::instance();
    if (!undo || !event.section) return;
    undo->begin(*event.section);
    if (object && event.object) undo->pushObjectUpdate(event.object);
    if (!object && event.effect) undo->pushEffectUpdate(event.effect);
}

bool fixedMovieTimeRange() {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    return edit && edit->settings().fixedMovieTimeRange != 0;
}

}  // namespace

// Media and object length determine each other just when playback is one straight line: a looped,
// animated or section-wise changing playback can fill an object of another length.
bool InputMovieEffect::lengthFollowsMedia() const {
    return fixedPosition() && timeItems.speedConstant && !(timeItems.loopExists && timeItems.loopOn);
}

// The undo record comes before the write, and timeItems is read again after it, because
// resizeToMedia and the time methods would otherwise work with the old values. Drops and splits
// start no undo step here.
bool InputMovieEffect::setPlayRange(ItemEvent& event, Range range) {
    if (event.type != ItemEvent::kFileDropped && event.type != ItemEvent::kSplit) recordUndo(event, false);
    if (auto* section = event.section) section->timeControlWindow = section->colorWindow = section->objectChanged = 1;
    writePlayRange(range);
    timeItems = readTimeItems();
    return true;
}

bool InputMovieEffect::resizeToMedia(ItemEvent& event, Range range, bool reset) {
    Edit::Scene* scene = eventScene(event);
    if (!scene || !event.object) return false;
    const int n = fitLength(range, speedValue(0), scene->videoRate, scene->videoScale);
    if (n == 0) return false;
    Edit::Object& object = *event.object;
    // Edge drags only ever shorten the object to its media.
    if (!reset && n >= object.end - object.start + 1) return false;
    if (event.type == ItemEvent::kItemEdited) recordUndo(event, true);
    if (auto* section = event.section) section->objectLists = section->timeControlWindow = section->objectChanged = 1;
    scene->resizeObjectLength(object, n, event.type == ItemEvent::kStartMoved);
    scene->markObjectChanged(object);
    return true;
}

// Objects with section boundaries are left alone, as a new length would not fit them. With reset
// the whole media is chosen and the object may grow; without it the present range stays and the
// object can just get shorter.
bool InputMovieEffect::fitObjectLength(ItemEvent& event, bool reset) {
    if (!event.object || !event.object->sections.empty()) return false;
    timeItems = readTimeItems();
    // Here the length is free, so a reset sets the play range to the whole media and the object
    // keeps its length.
    if (!lengthFollowsMedia()) {
        if (!reset || !updateMediaInfo(eventScene(event))) return false;
        return setPlayRange(event, {0, duration});
    }
    if (!updateMediaInfo(eventScene(event))) return false;
    Range range = getPlayRange();
    if (timeItems.positionMovement == Movement::None) range.first = getPositionValue(0);
    if (reset) {
        setPlayRange(event, {0, duration});
        range = {0, duration};
    }
    return resizeToMedia(event, range, reset) || reset;
}

// Keeps the play range and changes the length to suit the speed, longer or shorter: 10 seconds at
// speed 200 in a scene of 30 frames per second take 150 frames.
bool InputMovieEffect::fitObjectLengthToSpeed(ItemEvent& event) {
    if (!event.object || !event.object->sections.empty()) return false;
    timeItems = readTimeItems();
    if (!lengthFollowsMedia() || !updateMediaInfo(eventScene(event))) return false;
    return resizeToMedia(event, getPlayRange(), true);
}

// After an edge drag or a split, moves the play range so that the remaining frames show the same
// media times as before.
bool InputMovieEffect::adjustPlayRange(ItemEvent& event) {
    timeItems = readTimeItems();
    if (!lengthFollowsMedia() || !event.object) return false;
    const bool edgeDrag = event.type == ItemEvent::kStartMoved || event.type == ItemEvent::kEndMoved;
    if (edgeDrag && timeItems.positionMovement == Movement::PlayRange && fixedMovieTimeRange()) return false;
    Edit::Scene* scene = eventScene(event);
    if (!scene || !updateMediaInfo(scene)) return false;
    const Edit::Object& now = *event.object;
    // The stored values still describe the object before the change, so its old extent is rebuilt:
    // from the source object for a split, and from event.frame, the edge's earlier place, for a
    // drag.
    ObjectRange old{now.start, now.end, now.sections};
    if (event.type == ItemEvent::kSplit) {
        if (!event.sourceObject) return false;
        old = {event.sourceObject->start, event.sourceObject->end, event.sourceObject->sections};
    } else if (event.type == ItemEvent::kStartMoved) {
        old.start = event.frame;
    } else if (event.type == ItemEvent::kEndMoved) {
        old.end = event.frame;
    } else {
        return false;
    }
    Range range = getPlayRange();
    if (timeItems.positionMovement == Movement::None) range.first = getPositionValue(0);
    auto sourceAt = [&](int frame) { return calcSourceTime(scene->videoRate, scene->videoScale, old, frame); };
    if (speedValue(0) < 0) {
        // Reverse playback runs from the range end downwards, so a moved object end changes the
        // range start. With range 2 to 10, speed -100 and 90 frames left at 30 per second, this is
        // (2 - 3) + 10 - 2 = 7, and 10 down to 7 is played.
        if (now.end != old.end) range.first = sourceAt(now.end + 1) + range.second - range.first;
        if (now.start != old.start) range.second = sourceAt(now.start) + range.second - range.first;
    } else {
        if (now.start != old.start) range.first = sourceAt(now.start);
        // The object's end is inclusive, so the exclusive range end is the time of the frame after
        // it.
        if (now.end != old.end) range.second = sourceAt(now.end + 1);
    }
    setPlayRange(event, range);
    if (edgeDrag) fitObjectLength(event, false);
    return true;
}

bool InputMovieEffect::assignFile(ItemEvent& event, const std::wstring& path) {
    mediaStamp = 0;
    if (fileItem) fileItem->setFilePath(path);
    fitObjectLength(event, true);
    return true;
}

// Dropping the stamp makes updateMediaInfo read the file again even if the path is the same. An
// unreadable file is removed from the item, so the effect does not go on with a path it cannot
// play.
bool InputMovieEffect::checkFile(ItemEvent& event) {
    mediaStamp = 0;
    if (!fileItem || fileItem->path.empty()) return false;
    if (updateMediaInfo(eventScene(event))) {
        fitObjectLength(event, true);
        return true;
    }
    fileItem->path.clear();
    Dialog::postError(L"このファイルには対応していません");
    return false;
}

// Scene frames that the range takes at a speed in percent. Speeds below about 10 give 0, which
// resizeToMedia takes as leaving the length alone; otherwise the result is at least 1 and capped
// at the largest int before the cast.
int InputMovieEffect::fitLength(Range range, double speed, int sceneRate, int sceneScale) {
    double f = speed * 0.01;
    if (std::fabs(f) <= double(0.0999999f)) return 0;
    double n = std::fabs((range.second - range.first) / f) * sceneRate / sceneScale + 0.000000001;
    return std::max(1, int(std::min(n, 2147483647.0)));
}

// Accepts both kinds of slash: "C:\clips\a.mp4" gives "a.mp4". Without a path the effect's own
// name is shown, translated when the service exists.
std::wstring InputMovieEffect::displayNameOf(const std::wstring& path, const wchar_t* effectName) {
    if (!path.empty()) {
        const size_t slash = path.find_last_of(L"\\/");
        return slash == std::wstring::npos ? path : path.substr(slash + 1);
    }
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    return translate ? translate->translateEffect(effectName, effectName) : effectName;
}

const wchar_t* InputMovieEffect::readerFileFilter(int kind) {
    static const auto filterOf = [](int k) {
        auto* input = System::Singleton<Plugin::InputService>::instance();
        return input ? (k == 2 ? input->audioFilter() : input->videoFilter()) : std::wstring();
    };
    // Both filters are read at the first call and kept in static strings, so the returned pointers
    // stay valid for callers that store them.
    static const std::wstring video = filterOf(1), audio = filterOf(2);
    return kind == 2 ? audio.c_str() : video.c_str();
}

// Tracks count from 0, so three tracks allow the values 0 to 2. With outdated media information,
// or a single track, there is nothing to choose and the row is hidden.
void InputMovieEffect::updateTrackItem(EffectItemInteger& track) const {
    const bool tracks = mediaStamp == mediaGeneration.load() && trackCount > 1;
    track.hide = tracks ? 0 : 1;
    track.maximum = tracks ? trackCount - 1 : 0;
}

// A movie or sound that cannot be read is named once per run of the program, with the reason.
void InputMovieEffect::reportUnreadable(const std::wstring& path, const std::wstring& reason) {
    static std::mutex mutex;
    static std::set<std::wstring> reported;
    {
        std::lock_guard lock(mutex);
        // insert reports whether the path is new. The lock ends with this block, so logging and
        // the message do not hold up other threads.
        if (!reported.insert(path).second) return;
    }
    System::Log::errorW("Effect::InputMovieEffect::updateFileInfo", L"media file load failed : %s\n%s", path.c_str(),
                        reason.c_str());
    Dialog::postError(L"ファイルの読み込みに失敗しました\n%s\n\n%s", System::FileName::shownPath(path).c_str(),
                      reason.c_str());
}

bool InputMovieEffect::updateFileInfo(const std::wstring& path, int kind) {
    if (path.empty()) return false;
    std::lock_guard lock(refreshing_.mutex);
    // The generation is taken before the file is opened and stored at the end. If it changes
    // meanwhile, the stamp is already outdated and the next call reads again.
    const int generation = mediaGeneration.load();
    if (mediaStamp == generation && mediaPath == path) return true;
    auto* input = System::Singleton<Plugin::InputService>::instance();
    std::wstring reason;
    auto file = input ? input->getInputFile(path, kind, &reason) : nullptr;
    if (!file) {
        if (input) reportUnreadable(path, reason);
        return false;
    }
    hasVideo = (file->flag & Plugin::kInputVideo) && file->frameCount > 0 && file->rate > 0 && file->scale > 0;
    hasAudio = (file->flag & Plugin::kInputAudio) && file->sampleRate > 0 && file->audioSampleCount > 0;
    // An audio input reads a video file's sound: its length is the sound's, with no frames.
    if (hasVideo && (kind != 2 || !hasAudio)) {
        frameRate = double(file->rate) / file->scale;
        duration = file->frameCount / frameRate;
        trackCount = std::max(file->videoTrackCount, 1);
    } else if (hasAudio) {
        // Rate 0 marks a source without frames; wrapTime and the two value conversions test for it
        // before they divide.
        frameRate = 0;
        duration = double(file->audioSampleCount) / file->sampleRate;
        trackCount = std::max(file->audioTrackCount, 1);
    } else {
        // With neither picture nor sound the stamp is not renewed, so the result does not pass for
        // current information.
        return false;
    }
    frameBase = 1;
    isYUY2 = file->format == Media::kFormatYUY2;
    isYC48 = file->format == 13;
    mediaPath = path;
    mediaStamp = generation;
    return true;
}

namespace {

const wchar_t* pixelFormatName(int format) {
    switch (format) {
        case 10: return L"RGBA64bit(HF64)";
        case 11: return L"RGBA64bit(PA64)";
        case 13: return L"YC48";
        case 87: return L"RGB32bit";
        case 88: return L"RGB24bit";
        case 107: return L"YUY2";
        default: return L"";
    }
}

const wchar_t* audioFormatName(int tag) { return tag == 1 ? L"PCM" : tag == 3 ? L"PCM(float)" : L""; }

}  // namespace

bool changeOnFocusedObject(EffectBase& effect, const std::function<void(Edit::UpdateSection&)>& change) {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    auto focus = edit && edit->currentScene ? edit->currentScene->focus : nullptr;
    if (!focus) return false;
    // The effect is looked up by address, and the undo record needs the object's own list entry.
    // If the focus has moved on, nothing is changed or recorded.
    auto self = std::find_if(focus->effects.begin(), focus->effects.end(),
                             [&](const auto& e) { return e.get() == &effect; });
    if (self == focus->effects.end()) return false;
    Edit::UpdateSection section(*edit);
    section.objectChanged = 1;
    section.timeControlWindow = 1;
    section.target = focus;
    auto& undo = *System::Singleton<Undo::UndoService>::instance();
    undo.begin(section);
    // The effect has to be recorded before change runs, or undo would bring back the new state.
    // The section is closed after the change, so that it covers flags set by the callback.
    undo.pushEffectUpdate(*self);
    change(section);
    section.close();
    return true;
}

std::wstring InputMovieEffect::mediaInformationText() {
    if (!fileItem || fileItem->path.empty()) return {};
    const std::wstring& path = fileItem->path;
    auto* input = System::Singleton<Plugin::InputService>::instance();
    auto file = input ? input->getInputFile(path, mediaKind) : nullptr;
    if (!file) return path;
    const bool video = file->flag & Plugin::kInputVideo, audio = file->flag & Plugin::kInputAudio;
    // The length follows the effect's kind, not the file's: for a video file an audio input shows
    // the length of its sound.
    double length = 0;
    if (mediaKind == 2) length = file->sampleRate > 0 ? double(file->audioSampleCount) / file->sampleRate : 0.0;
    else length = file->rate > 0 ? double(file->frameCount) * file->scale / file->rate : 0.0;
    wchar_t time[16];
    System::formatTimeSeconds(time, length);
    std::wstring text = System::formatText(L"%s\nTotalTime: %s\n", path.c_str(), time);
    if (video)
        text += System::formatText(L"Video: %d x %d / %sfps / %s\n", file->width, file->height,
                                   System::formatDouble(Edit::getFrameRateValue(file->rate, file->scale)).c_str(),
                                   pixelFormatName(file->format));
    if (audio)
        text += System::formatText(L"Audio: %skhz / %dch / %s%dbit\n",
                                   System::formatDouble(file->sampleRate / 1000.0).c_str(), file->channels,
                                   audioFormatName(file->audioFormatTag), file->bitsPerSample);
    std::wstring reader = file->reader ? file->reader->name() : std::wstring();
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    if (Translate::active && translate) reader = translate->menu().translate(reader);  // as the menus name readers
    return text + L"Plugin: " + reader;
}

bool InputMovieEffect::showMediaInformation() {
    const std::wstring text = mediaInformationText();
    if (text.empty()) return false;
    if (settingPanelHooks.showToolTip) settingPanelHooks.showToolTip(text);
    return true;
}

// Needs current media information, as hasAudio and duration decide whether there is a sound at
// all. With preload the same request is just queued with the cache and the result is null, so both
// calls must be given the same track and context.
std::shared_ptr<Media::AudioBuffer> InputMovieEffect::readSound(const Render::RenderObject& context,
                                                                const std::wstring& path, int track,
                                                                bool preload) const {
    if (!context.scene || !hasAudio) return nullptr;
    InputMovieEffect snapshot = *this;
    snapshot.timeItems = readTimeItems(context);
    const TimeContext time = makeTimeContext(context);
    const double t = snapshot.getAudioTime(time);
    if (t >= duration) return nullptr;
    const double speed = snapshot.getAudioSpeed(time);
    // At source time 5 after 60 frames at 30 per second and speed 100, 2 seconds have been played
    // and the origin is 3.
    const double origin = t - snapshot.getAudioElapsed(time);
    const Render::AudioSampleRange range = context.getAudioSampleRange();
    Cache::AudioCache& cache = Cache::CacheInstance::caches().audioCache();
    const Cache::AudioRequest request{range.objectPosition, range.rate};
    if (preload) {
        cache.preloadAudio(path, track, request, range.count, origin, speed);
        return nullptr;
    }
    return cache.getAudioBlock(path, track, request, range.count, origin, speed);
}

// Does not read the file itself: until updateMediaInfo has run for the present generation, the
// result is empty.
std::shared_ptr<Media::WaveformBuffer> InputMovieEffect::waveformOf(const std::wstring& path, int track) const {
    if (path.empty() || mediaStamp != mediaGeneration.load() || !hasAudio) return {};
    return Cache::CacheInstance::caches().waveformCache().getWaveform(path, track);
}

// Counts in steps of 1/128 second, so 2.5 seconds give 320. Outside the play range it inherits the
// silence mark of getAudioTime and lies beyond the end of the media.
float InputMovieEffect::waveformPosition(const Render::RenderObject& context) const {
    InputMovieEffect snapshot = *this;
    snapshot.timeItems = readTimeItems(context);
    return float(snapshot.getAudioTime(makeTimeContext(context)) * 128.0);
}

}  // namespace Effect
