#pragma once
// The render context handed to every effect operation. The walk keeps one for a whole frame and
// every object task takes a copy, so a copy can be changed and rendered without touching the
// context it came from.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/OutputView.h"
#include "project/Object.h"

namespace Edit {
class Scene;
}
namespace Effect {
class EffectBase;
}
namespace Media {
class ResourceBuffer;
class VertexList;
class AudioBuffer;
struct Volume;
}  // namespace Media
namespace Anchor {
class AnchorList;
}

namespace Render {

class RenderVideoWorker;
class RenderAudioWorker;
class ResourceCache;
class CameraBatch;

// Where a time falls among an object's sections.
struct SectionTime {
    int32_t index = 0;    // the section that holds the frame, 0 = the first
    int32_t count = 1;    // number of sections: boundaries + 1
    double offset = 0.0;  // frames since the start of that section
    int32_t length = 1;   // frames of that section, at least 1
    double ratio = 0.0;   // position in the whole object: (time - start) / max(end - start, 1)
};

// The base of buffers a pre-input hook leaves for its own effect's later operations.
class PreInputBuffer {
public:
    virtual ~PreInputBuffer() = default;
};

using ObjectList = std::vector<std::shared_ptr<Edit::Object>>;
using Buffer = std::shared_ptr<Media::ResourceBuffer>;
using Audio = std::shared_ptr<Media::AudioBuffer>;

// The samples of a render context's frame.
struct AudioSampleRange {
    int64_t objectPosition = 0;  // from the current object's start frame
    int32_t rate = 0;
    int64_t scenePosition = 0;
    int32_t count = 0;
};

class RenderObject {
public:
    Edit::Scene* scene = nullptr;
    int32_t layer = 0;
    int32_t frame = 0;
    double time = 0.0;
    double subFrame = 0.0;
    int32_t pieceIndex = 0;  // "index" and "num" of scripts
    int32_t pieceCount = 1;
    int32_t frameOffset = 0;
    uint8_t filterObjectMode = 0;
    std::shared_ptr<Edit::Object> object;  // the current object
    SectionTime section;
    std::shared_ptr<ObjectList> targets;   // the object, the filter objects below, groups with filters
    Effect::OutputView baseView;           // the placement built so far down the chain
    std::shared_ptr<Media::VertexList> vertexList;  // the object's geometry; none: the centred quad
    Anchor::AnchorList* anchorList = nullptr;
    ResourceCache* resourceCache = nullptr;
    std::shared_ptr<PreInputBuffer> preInputBuffer;
    RenderObject* parent = nullptr;
    std::shared_ptr<Edit::Object> timeControlObject;
    CameraBatch* cameraBatch = nullptr;
    int32_t baseFrame = 0;
    RenderVideoWorker* videoWorker = nullptr;  // the worker whose frame this is
    uint8_t drawn = 0;            // the output published the object's anchors itself
    uint8_t fixedSizeAnchor = 0;
    uint8_t composed = 0;         // the image is already composed in frame coordinates
    uint8_t positionSkip = 0;     // the output adds no position of its own
    uint8_t notRectangle = 0;     // the picture no longer matches its plain rectangle
    uint8_t firstCameraBatch = 1;
    uint8_t firstClipping = 1;
    uint8_t expandedColor = 0;    // an extended-colour filter follows an effect of the object
    uint8_t reRender = 0;
    uint8_t subRender = 0;        // a sub-frame rendered ahead for a motion blur
    uint8_t drawnInPieces = 0;    // tiles or pieces were drawn as objects: the outline is a polygon
    uint8_t clipped = 0;          // drawn into a clipping run's mask: its output shows the clipping icon
    uint8_t clippingVisible = 0;  // the preview shows clipping masks ("VisibleClippingObject")
    // The audio walk's part: gains the filters and the output multiply, the frame's output
    // samples, the layer's volume pair, the enclosing group audio control.
    float leftGain = 1.0f;
    float rightGain = 1.0f;
    Media::AudioBuffer* audioOutput = nullptr;
    std::shared_ptr<Media::Volume> layerVolume;
    std::shared_ptr<Edit::Object> groupAudioObject;
    int32_t sectionFrame = 0;
    int64_t objectSampleOffset = 0;
    int32_t sampleRate = 0;
    int64_t frameSamplePosition = 0;
    int32_t frameSampleCount = 0;
    RenderAudioWorker* audioWorker = nullptr;

    // Fills the section record of an object for a frame and a (fractional) time; returns the length.
    static int32_t setSectionTime(SectionTime& record, const Edit::Object& object, int32_t frame, double time) {
        const auto& b = object.sections;
        const int32_t n = int32_t(b.size());
        const int32_t s = object.start, e = object.end;
        record.index = int32_t(std::upper_bound(b.begin(), b.end(), frame - s) - b.begin());
        record.count = n + 1;
        double sectionStart = record.index <= 0 ? s : record.index <= n ? s + b[record.index - 1] : e + 1;
        record.offset = time - sectionStart;
        int32_t length = n == 0                 ? e - s
                         : record.index <= 0    ? b[0]
                         : record.index < n     ? b[record.index] - b[record.index - 1]
                                                : e - b[n - 1] - s;
        record.length = std::max(length, 1);
        record.ratio = (time - s) / std::max(e - s, 1);
        return record.length;
    }

    // Makes an object current at the context's frame and time.
    void setObject(std::shared_ptr<Edit::Object> target) {
        object = std::move(target);
        if (object) setSectionTime(section, *object, frame, time);
    }

    // The object task: input, filters of every target, output, anchors.
    void renderVideo();
    // The object's audio task: input, the audio filters of every target, the output's mix.
    void renderAudio();
    void preInputTargetAudio();
    Audio filterTargetAudio(Audio audio);
    void outputTargetAudio(Audio& audio);
    AudioSampleRange getAudioSampleRange() const;
    // The target list: the current object, then the filter objects directly on the layers below.
    void collectTargetObjects(uint8_t media);
    // Appends the group controls governing the object whose chains carry filters, innermost first.
    void addGroupControlTargets();
    void checkExpandedColor();
    void preInputTargetObjects();
    // Runs the enabled video filters of every target (after `startAfter` when given).
    Buffer filterTargetObjects(Buffer image, const Effect::EffectBase* startAfter);
    void drawTargetAnchors(int32_t width, int32_t height, const Effect::EffectBase* startAfter);
    void controlCameraFilters();
    void drawFilterAnchors(uint8_t media, int32_t width, int32_t height);
    // Draws the image into the frame through the output effect of the first target.
    void outputVideo(Buffer& image);
    void drawOutputAnchor(int32_t width, int32_t height);
    // The placement of the drawn object.
    Effect::OutputView getOutputView();
    // The rest of the chain for effects that draw parts of an image separately.
    Buffer filterVideo(Buffer image, const Effect::EffectBase* startAfter, RenderObject* parentContext);

private:
    // Makes a target current with its own section time; gives back what it replaced.
    struct Current {
        std::shared_ptr<Edit::Object> object;
        SectionTime section;
    };
    Current makeCurrent(const std::shared_ptr<Edit::Object>& target);
    void restore(Current& saved);
    // The picture of a still input through the filters at the head of the chain that a cached
    // picture may stand for (`filtered` is the last of them, none when no filter ran); empty
    // when the input is not a still one, the first filter cannot be cached or a filter ended it.
    Buffer inputStillPicture(const Effect::EffectBase*& filtered);
    // Calls f(effect) for the effects of every target after `startAfter` in chain order, with the
    // target current; stops when f returns false.
    template <class F>
    void forEachTargetEffect(const Effect::EffectBase* startAfter, F&& f);
};

// The object of a layer at a frame that a walk takes for media `media`, or none: hidden layers,
// disabled objects, filter objects with every effect disabled and objects of another medium give none.
std::shared_ptr<Edit::Object> findLayerObject(const Edit::Scene& scene, int32_t layer, int32_t frame, uint8_t media);
// The last layer a control object governs: its layer plus its layer-range item, 0 meaning all.
int32_t rangeEnd(const Edit::Object& object);
// The last layer a time control governs: rangeEnd when it controls layers, else its own layer.
int32_t controlEnd(const Edit::Object& object);

}  // namespace Render
