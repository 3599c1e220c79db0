/*
 * Averages a picture through a figure mask to give an out-of-focus look. filterVideo puts the
 * colours on an exponential curve, passes them to aperture for the averaging and undoes the curve
 * with the inverse base, so the two curve draws must stay a pair. aperture takes one of two routes
 * by the aperture's width: a gather at full size, or a gather over a picture first shrunk on both
 * axes. Both routes use the same constant block in CommonResource.
 */
#include <algorithm>

#include "effects/filter/BlurFilters.h"
#include "effects/filter/BokehGather.h"
#include "effects/filter/BokehGatherClamp.h"
#include "effects/filter/BokehGatherShrunk.h"
#include "media/FigureList.h"
#include "media/ShaderSet.h"

namespace Effect {

using namespace FilterPass;

namespace {

// Apertures of this many taps across and more gather from a shrunk picture.
constexpr int32_t kFullTaps = 80;

// Rounds up so that a partial group at the edge still gets a pixel: 101 by 2 gives 51. b must not
// be 0.
uint32_t ceilDivide(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

}  // namespace

BokehFilter::CommonResource::CommonResource() {
    constants.create();
    load(gather, kShaderBokehGather);
    load(gatherClamp, kShaderBokehGatherClamp);
    load(gatherShrunk, kShaderBokehGatherShrunk);
}

std::shared_ptr<EffectItemSelect::SharedList> BokehFilter::figureChoices() {
    return Resource::FigureList::shared().choices();
}

EffectBase::Buffer BokehFilter::aperture(Buffer source, int32_t r, bool fixed, const Render::RenderObject& context) {
    if (r <= 0) return source;
    const uint32_t w = source->width, h = source->height;
    const uint32_t tw = fixed ? w : std::min(w + 2 * uint32_t(r), Media::kMaxBufferSize);
    const uint32_t th = fixed ? h : std::min(h + 2 * uint32_t(r), Media::kMaxBufferSize);
    const int32_t e = 2 * r + 1;
    const bool full = e < kFullTaps;
    // r = 39 gives e = 79 and still gathers at full size. r = 50 gives e = 101, t = 2 and n = 103
    // / 2 = 51, so taps 2 apart span 102 pixels and cover the aperture.
    const int32_t t = e / kFullTaps + 1, n = full ? e : (t + e) / t;
    auto mask = Resource::FigureList::shared().createFigureMask(shape.value, context.scene, n, n);
    if (!mask) return source;  // no shape: the picture as with radius 0

    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    // The full route sets neither ratio nor step, so clearing keeps the values of an earlier
    // shrunk draw out of it.
    k = {};
    k.sampleNum = n;
    auto& d3d = Media::Direct3DService::Get();
    auto target = std::make_shared<Media::ResourceBuffer>(tw, th);
    if (full) {
        k.offset[0] = (float(w) - float(e) - float(tw)) * 0.5f;
        k.offset[1] = (float(h) + float(e) - float(th)) * 0.5f;
        d3d.context->PSSetConstantBuffers(0, 1, c.constants.upload());
        (fixed ? c.gatherClamp : c.gather).draw(*target, *source, *mask, nullptr);
        return target;
    }
    // Shrink by t on both axes with plain means, then gather n x n taps t pixels apart.
    auto& set = shaders();
    const int32_t shrink[2] = {t, 0};
    const uint32_t sw = ceilDivide(w, uint32_t(t)), sh = ceilDivide(h, uint32_t(t));
    Buffer column = draw(set.boxShrinkY, *source, w, sh, shared16(shrink));
    source.reset();
    Buffer shrunk = draw(set.boxShrinkX, *column, sw, sh, shared16(shrink));
    column.reset();
    const float fw = float(w), fh = float(h), ft = float(t);
    k.ratio[0] = 1 / fw, k.ratio[1] = 1 / fh;
    k.step[0] = ft / fw, k.step[1] = ft / fh;
    // Offsets here are fractions of the source size, not pixels: w = 100, tw = 200, t = 2 and n =
    // 51 give -0.5 - 0.02 x 25 = -1.
    k.offset[0] = (fw - float(tw)) * 0.5f / fw - ft / fw * float(n - 1) * 0.5f;
    k.offset[1] = ft / fh * float(n + 1) * 0.5f + (fh - float(th)) * 0.5f / fh;
    d3d.context->PSSetConstantBuffers(0, 1, c.constants.upload());
    d3d.bindPixelSampler0(sampler(fixed ? 1 : 0));
    c.gatherShrunk.draw(*target, *shrunk, *mask, nullptr);
    return target;
}

EffectBase::Buffer BokehFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    // Bright points become bright shapes when the colours average as e^(base x c).
    auto& set = shaders();
    // A larger base favours highlights more: with base 4 the mean of 1 and 0 comes back as ln((e^4
    // + 1) / 2) / 4, about 0.83 instead of 0.5.
    const float base = 1 + 0.15f * value(light, context);
    Buffer exponential = draw(set.expCurve, *input, input->width, input->height, shared16(base));
    input.reset();
    const bool fixed = fixedSize.value || context.filterObjectMode;
    exponential = aperture(std::move(exponential), rounded(range, context), fixed, context);
    const float baseInverse = 1 / base;
    return draw(set.logCurve, *exponential, exponential->width, exponential->height, shared16(baseInverse));
}

}  // namespace Effect
