/*
 * Runs one object's chain for a frame, for picture or sound: the head effect delivers the input,
 * the filters of the target objects change it, and the second effect of the first target puts it
 * out. forEachTargetEffect drives these passes and makes each target the context's current object
 * while its effects run. The targets list must be collected beforehand; without it nothing is
 * filtered or put out. Video may take the head of its chain from StillPictureCache, and an empty
 * input or filter result ends the object for that frame.
 */
#include "render/RenderObject.h"

#include <cwchar>

#include "effect/EffectBase.h"
#include "media/AudioBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "project/Scene.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderVideoWorker.h"
#include "render/StillPictureCache.h"

namespace Render {
namespace {

constexpr const wchar_t* kPartialFilterName = L"部分フィルタ";
constexpr const wchar_t* kExpandedColorName = L"拡張色設定";

bool isVideoFilter(const Effect::EffectBase& effect) {
    return effect.kind == Effect::kKindFilter && !effect.disable &&
           (effect.media == Effect::kMediaVideo || effect.media == Effect::kMediaBoth);
}

bool isAudioFilter(const Effect::EffectBase& effect) {
    return effect.kind == Effect::kKindFilter && !effect.disable &&
           (effect.media == Effect::kMediaAudio || effect.media == Effect::kMediaBoth);
}

bool firstEffectIsControl(const Edit::Object& object, const wchar_t* name = nullptr) {
    if (object.effects.empty() || object.effects[0]->kind != Effect::kKindControl) return false;
    return !name || std::wcscmp(object.effects[0]->name, name) == 0;
}

}  // namespace

// Every makeCurrent needs its restore, and a saved state serves once, since restore moves the
// object out of it. When the target is already current, setObject is skipped and the section stays
// as it is.
RenderObject::Current RenderObject::makeCurrent(const std::shared_ptr<Edit::Object>& target) {
    Current saved{object, section};
    if (target != object) setObject(target);
    return saved;
}

void RenderObject::restore(Current& saved) {
    object = std::move(saved.object);
    section = saved.section;
}

void RenderObject::renderVideo() {
    if (object->clipping) baseView.cameraObject.reset();
    checkExpandedColor();
    const Effect::EffectBase* filtered = nullptr;
    Buffer image = inputStillPicture(filtered);
    if (!image && filtered) return;  // a filter at the head of the chain ended it
    if (!image) image = object->effects[0]->inputVideo(*this);
    if (!image) return;
    // Cleared before the filters run and refilled at the end, so an object that a filter ends
    // leaves no earlier object's picture here.
    if (videoWorker) videoWorker->previousObjectBuffer.reset();
    image = filterTargetObjects(std::move(image), filtered);
    if (!image) return;
    outputVideo(image);
    if (!drawn && image) {
        drawTargetAnchors(int32_t(image->width), int32_t(image->height), nullptr);
        // A picture composed in frame coordinates had its output's anchors published by the
        // filter that composed it, at the object's own size; a second, frame-sized set would
        // cover the whole preview.
        if (!composed) drawOutputAnchor(int32_t(image->width), int32_t(image->height));
    }
    if (videoWorker) videoWorker->previousObjectBuffer = std::move(image);
}

// With a picture returned, filtered is the last filter already dealt with, or null if there was
// none, and the caller resumes after it. Null with filtered unset sends the caller to inputVideo;
// null with filtered set means a filter ended the picture.
Buffer RenderObject::inputStillPicture(const Effect::EffectBase*& filtered) {
    auto* still = dynamic_cast<StillSource*>(object->effects[0].get());
    std::wstring key = still ? still->stillKey(*this) : std::wstring();
    if (key.empty()) return nullptr;
    // The head of the chain the cache may stand for, and whether more filters follow it.
    std::vector<CacheableFilter*> head;
    bool more = false, changes = false;
    forEachTargetEffect(nullptr, [&](Effect::EffectBase& effect) {
        if (!isVideoFilter(effect)) return true;
        auto* cacheable = dynamic_cast<CacheableFilter*>(&effect);
        // The first filter that cannot add itself to the key ends the head: the assignment sets
        // more, and the negated result stops the walk.
        if (!cacheable || !cacheable->appendCacheKey(*this, key)) return !(more = true);
        head.push_back(cacheable);
        changes |= !cacheable->placesOnly();
        return true;
    });
    if (head.empty()) return more ? nullptr : still->stillPicture(*this);  // drawn as it is
    StillPictureCache& cache = StillPictureCache::instance();
    // A head that only places the picture is neither looked up nor stored.
    Buffer picture = changes ? cache.find(key) : nullptr;
    const bool hit = picture != nullptr;
    if (!hit) picture = still->stillPicture(*this);
    // The filters of the head in order; with the cached picture only those that place it.
    size_t next = 0;
    // Take a head of blur, which changes the picture, and move, which only places it. A miss runs
    // both and stores the result; a hit skips blur and runs move again on the stored picture. A
    // placesOnly filter must therefore leave the pixels alone. filtered advances over skipped
    // filters too.
    forEachTargetEffect(nullptr, [&](Effect::EffectBase& effect) {
        if (next == head.size() || !picture) return false;
        if (dynamic_cast<CacheableFilter*>(&effect) != head[next]) return true;
        if (!hit || head[next]->placesOnly()) picture = effect.filterVideo(*this, std::move(picture));
        filtered = &effect;
        ++next;
        return true;
    });
    if (!picture) return nullptr;
    if (changes && !hit) cache.put(key, picture);
    // Filters further down may draw into their input: they get a copy of their own.
    return more ? Buffer(picture->clone()) : picture;
}

void RenderObject::checkExpandedColor() {
    expandedColor = 0;  // a context copied from another object's keeps no flag of that object's
    if (!targets) return;
    for (const auto& target : *targets)
        for (const auto& effect : target->effects)
            if (!effect->disable && std::wcscmp(effect->name, kExpandedColorName) == 0) {
                expandedColor = 1;
                return;
            }
}

// Calls f on the targets' effects in order until f returns false, which ends the whole walk. With
// startAfter, everything up to and including that effect is passed over, across targets: for A
// with in, out, blur and B with control, glow, starting after blur visits control and glow. If
// startAfter is in no target, f is not called at all.
template <class F>
void RenderObject::forEachTargetEffect(const Effect::EffectBase* startAfter, F&& f) {
    if (!targets) return;
    auto list = targets;  // an effect may replace the context's list
    bool started = startAfter == nullptr;
    for (const auto& target : *list) {
        Current saved = makeCurrent(target);
        bool going = true;
        for (const auto& effect : target->effects) {
            if (!started) {
                started = effect.get() == startAfter;
                continue;
            }
            if (!(going = f(*effect))) break;
        }
        restore(saved);
        if (!going) return;
    }
}

void RenderObject::preInputTargetObjects() {
    forEachTargetEffect(nullptr, [&](Effect::EffectBase& effect) {
        if ((effect.kind == Effect::kKindInput || effect.kind == Effect::kKindFilter) && !effect.disable)
            effect.preInputVideo(*this);
        return true;
    });
}

Buffer RenderObject::filterTargetObjects(Buffer image, const Effect::EffectBase* startAfter) {
    forEachTargetEffect(startAfter, [&](Effect::EffectBase& effect) {
        if (isVideoFilter(effect)) image = effect.filterVideo(*this, std::move(image));
        return image != nullptr;
    });
    return image;
}

void RenderObject::drawTargetAnchors(int32_t width, int32_t height, const Effect::EffectBase* startAfter) {
    if (!anchorList) return;
    forEachTargetEffect(startAfter, [&](Effect::EffectBase& effect) {
        if (isVideoFilter(effect)) effect.drawAnchor(*this, width, height);
        return true;
    });
}

void RenderObject::controlCameraFilters() {
    forEachTargetEffect(nullptr, [&](Effect::EffectBase& effect) {
        if (effect.kind == Effect::kKindFilter && !effect.disable) effect.controlVideo(*this);
        return true;
    });
}

// The media is compared exactly: a kMediaBoth filter is passed over when kMediaVideo or
// kMediaAudio is asked for.
void RenderObject::drawFilterAnchors(uint8_t media, int32_t width, int32_t height) {
    if (!anchorList) return;
    forEachTargetEffect(nullptr, [&](Effect::EffectBase& effect) {
        if (effect.kind == Effect::kKindFilter && effect.media == media && !effect.disable)
            effect.drawAnchor(*this, width, height);
        return true;
    });
}

// An empty image still goes out when vertexList is set. The output effect sits at index 1 of the
// first target; at throws if that object has fewer than two effects, where outputTargetAudio just
// adds nothing.
void RenderObject::outputVideo(Buffer& image) {
    if (!image && !vertexList) return;
    if (object && firstEffectIsControl(*object, kPartialFilterName)) return;
    if (!targets || targets->empty()) return;
    Current saved = makeCurrent((*targets)[0]);
    object->effects.at(1)->outputVideo(*this, *baseView.target, image);
    restore(saved);
}

void RenderObject::drawOutputAnchor(int32_t width, int32_t height) {
    if (!anchorList) return;
    if (object && firstEffectIsControl(*object, kPartialFilterName)) return;
    if (!targets || targets->empty()) return;
    Current saved = makeCurrent((*targets)[0]);
    object->effects.at(1)->drawAnchor(*this, width, height);
    restore(saved);
}

// The current object must be set. A control answers with its own head effect; any other object
// uses the output effect of the first target, made current for the call when it is a different
// object.
Effect::OutputView RenderObject::getOutputView() {
    Effect::OutputView view = baseView;
    if (firstEffectIsControl(*object)) {
        object->effects[0]->getOutputView(view, *this);
        return view;
    }
    if (targets && !targets->empty() && (*targets)[0] != object) {
        Current saved = makeCurrent((*targets)[0]);
        object->effects.at(1)->getOutputView(view, *this);
        restore(saved);
        return view;
    }
    object->effects.at(1)->getOutputView(view, *this);
    return view;
}

// Runs the chain after startAfter on a picture the caller already has. Only piece 0 keeps the
// anchor list, so an object split into pieces gets one set of anchors. An existing parent wins
// over parentContext; both fields are put back before returning, while fixedSizeAnchor is passed
// up to parentContext.
Buffer RenderObject::filterVideo(Buffer image, const Effect::EffectBase* startAfter, RenderObject* parentContext) {
    Anchor::AnchorList* keptAnchors = anchorList;
    RenderObject* keptParent = parent;
    if (pieceIndex != 0) anchorList = nullptr;
    if (!parent && parentContext) parent = parentContext;
    image = filterTargetObjects(std::move(image), startAfter);
    if (anchorList && image) drawTargetAnchors(int32_t(image->width), int32_t(image->height), startAfter);
    anchorList = keptAnchors;
    parent = keptParent;
    if (parentContext && fixedSizeAnchor) parentContext->fixedSizeAnchor = 1;
    return image;
}

// ---- audio

void RenderObject::renderAudio() {
    Audio audio = object->effects[0]->inputAudio(*this);
    if (!audio || audio->sampleNum == 0) return;
    audio = filterTargetAudio(std::move(audio));
    outputTargetAudio(audio);
}

void RenderObject::preInputTargetAudio() {
    forEachTargetEffect(nullptr, [&](Effect::EffectBase& effect) {
        if ((effect.kind == Effect::kKindInput || effect.kind == Effect::kKindFilter) && !effect.disable)
            effect.preInputAudio(*this);
        return true;
    });
}

Audio RenderObject::filterTargetAudio(Audio audio) {
    forEachTargetEffect(nullptr, [&](Effect::EffectBase& effect) {
        if (isAudioFilter(effect)) audio = effect.filterAudio(*this, std::move(audio));
        return audio && audio->sampleNum > 0;
    });
    return audio;
}

void RenderObject::outputTargetAudio(Audio& audio) {
    if (!audio || audio->sampleNum == 0 || !audioOutput || !targets || targets->empty()) return;
    Current saved = makeCurrent((*targets)[0]);
    if (object->effects.size() >= 2) object->effects[1]->outputAudio(*this, *audioOutput, audio);
    restore(saved);
}

// At 48000 Hz and 30 frames per second, frame 45 of an object starting at frame 30 gives
// scenePosition 72000, count 1600 and objectPosition 24000. Without an object, objectPosition
// equals scenePosition; without a scene the range keeps its defaults.
AudioSampleRange RenderObject::getAudioSampleRange() const {
    AudioSampleRange range;
    if (!scene) return range;
    range.rate = scene->audioRate;
    range.scenePosition = RenderAudioWorker::samplePosition(*scene, frame);
    range.count = int32_t(RenderAudioWorker::samplePosition(*scene, frame + 1) - range.scenePosition);
    range.objectPosition = range.scenePosition - (object ? RenderAudioWorker::samplePosition(*scene, object->start) : 0);
    return range;
}

}  // namespace Render
