// The sound waveform drawn inside audio objects of the timeline, from the waveform cache's
// min/max summary of the object's file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "effect/EffectBase.h"
#include "media/WaveformBuffer.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "ui/timeline/EditComponent.h"
#include "ui/timeline/EditLayerObjectControl.h"

namespace Component {

namespace {

// Byte values from 0 to 255, kept as doubles because neighbouring entries get interpolated.
// Absolute display measures from 128 as the middle.
struct Range {
    double low, high;
};

// The minimum and maximum bytes of entry k (0 past the end).
Range entry(const uint8_t* data, int64_t count, int64_t k) {
    // Each entry takes two bytes, so entry 5 sits at bytes 10 and 11. The interpolation also asks
    // for the entry after the last one, which must not be read from the buffer.
    if (k < 0 || k >= count) return {0, 0};
    return {double(data[2 * k]), double(data[2 * k + 1])};
}

}  // namespace

// drawWaveform takes effects.front() without a check, so this test, which refuses an object with
// no effects, has to hold first.
bool EditLayerObjectControl::hasWaveform(const Edit::Object& o) const {
    if (o.effects.empty() || o.effects.front()->disable) return false;
    const int32_t type = o.getObjectType();
    return type == 2 || (type == 3 && o.effects.front()->getTrackCount(1) > 0);
}

// Fills one bar per pixel column between K and I. The result is false when nothing can be drawn,
// otherwise whether the object's name should give way to the waveform.
bool EditLayerObjectControl::drawWaveform(const std::shared_ptr<Edit::Object>& object, int32_t K, int32_t I) {
    const Edit::Object& o = *object;
    Effect::EffectBase& input = *o.effects.front();
    const int32_t w = fullRect().w, h = rowHeight_;
    // The columns inside the object, the area and the strip being painted.
    const int64_t right = std::min<int64_t>({I, w, int64_t(stripRight_) + 2});
    // With I = 300, w = 200 and stripRight_ = 120, right is 122 and the last column drawn is 120.
    // The two extra pixels cover bars cut by the strip's edge.
    const int32_t from = std::max(K, std::max(0, stripLeft_ - 2)), to = int32_t(right) - 1;
    if (from >= to) return false;
    std::shared_ptr<Media::WaveformBuffer> waveform;
    try {
        waveform = input.getWaveform();
    } catch (const std::exception&) {
        return false;  // no waveform cache runs (a program without playback): nothing to draw
    }
    if (!waveform || !waveform->data.pointer || waveform->pairCount <= 0) return false;
    const uint8_t* data = waveform->data.pointer;
    const int64_t count = waveform->pairCount;
    const bool hidesName = owner_.options.hideObjectNameWaveform || hover_.object.get() == &o;
    ID2D1Brush* b = brushes().brush("ObjectWaveform", hidesName ? 0 : 1);

    Render::RenderObject context;
    context.scene = &scene();
    context.object = object;
    // Turns a timeline frame, which may be fractional, into a position in the waveform's entries.
    // The section time must be set before the effect is asked, since it reads the shared context.
    auto position = [&](double frame) {
        context.frame = int32_t(std::floor(frame));
        context.time = frame;
        Render::RenderObject::setSectionTime(context.section, o, context.frame, frame);
        return double(input.getWaveformPosition(context));
    };
    // Frames per pixel: a zoom of 10000 gives 1, a zoom of 20000 gives 0.5.
    const double step = 10000.0 / owner_.zoom();
    double shift = 0;
    // While its left edge is dragged the waveform stays with the media, not with the edge.
    const auto& selected = scene().selection.objects;
    // Dragging the start from frame 100 to 110 gives a shift of 10, so each column looks up a
    // position 10 frames later.
    if (mode_ == kLeft && selected.size() == 1 && selected.front().get() == &o && recordedFrames_.size() == 1)
        shift = double(o.start - recordedFrames_.front());
    // Pixels per byte step: a height of 40 with a sectionSize_ of 6 leaves 32 pixels, so t is
    // 0.125.
    const double t = double(h - sectionSize_ - 2) / 256.0;
    Media::RenderTarget& d = drawing();
    // A column needs the position at both its ends. The right end becomes the next column's left
    // end, so each pass works out just one new position.
    double v = position(owner_.firstFrame() + from * step + shift);
    for (int32_t i = from; i < to; ++i) {
        const double next = position(owner_.firstFrame() + (i + 1) * step + shift);
        const double a = std::floor(v), c = std::floor(next);
        if (a >= 0 && a < double(count) && c >= 0 && c < double(count)) {
            Range r;
            // Less than one entry per column: blend the two neighbours. At v = 10.25, lows of 100
            // and 120 give 105.
            if (std::fabs(v - next) < 1) {
                const Range p = entry(data, count, int64_t(a)), q = entry(data, count, int64_t(a) + 1);
                const double f = v - a;
                r = {p.low + (q.low - p.low) * f, p.high + (q.high - p.high) * f};
            } else {
                // Starts inverted so that the first entry read replaces both ends.
                r = {255, 0};
                // Four samples bound the cost at far zoom-out. From 10 to 18 they are entries 10,
                // 12, 14 and 16; 18 belongs to the next column.
                for (int k = 0; k < 4; ++k) {
                    const Range e = entry(data, count, int64_t(a) + std::lround(k * (c - a) / 4));
                    r.low = std::min(r.low, e.low), r.high = std::max(r.high, e.high);
                }
            }
            // Folds the wave around 128 and doubles it to use the full height: a low of 100 and a
            // high of 140 give 0 to 56.
            if (owner_.options.displayAbsoluteWaveform)
                r = {0, 2 * std::max(std::fabs(r.high - 128), std::fabs(r.low - 128))};
            d.fillRect(b, float(i) + 0.5f, float(h - t * r.high), 1.0f, float(t * (r.high - r.low)));
        }
        v = next;
    }
    return hidesName;
}

}  // namespace Component
