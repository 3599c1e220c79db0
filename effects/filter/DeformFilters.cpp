// "波紋", "ラスター" and "極座標変換": resampling through a shader of each, with times counted from
// the object's first frame.
#include <algorithm>
#include <cmath>

#include "effects/filter/Polar.h"
#include "effects/filter/RasterH.h"
#include "effects/filter/RasterHRandom.h"
#include "effects/filter/RasterV.h"
#include "effects/filter/RasterVRandom.h"
#include "effects/filter/Ripple.h"
#include "effects/filter/TransformFilters.h"
#include "media/Direct3DService.h"
#include "media/ResourceService.h"

namespace Effect {

using namespace FilterPass;

namespace {

// Positions in the resource service's sampler list, passed to sampler(); they must follow the
// order in which that list is filled.
constexpr int kLinearBorder = 0;
constexpr int kMirrorUBorderV = 4;

// The resource set's smooth noise texture (256 x 256, one float channel), made on first use.
ID3D11ShaderResourceView* smoothNoiseView() {
    const auto& noise = Resource::ResourceService::Get().noiseTexture.get();
    // A null view leaves the slot empty, which Direct3D reads as zeros.
    if (!noise) return nullptr;
    if (!noise->shaderResourceView) noise->createShaderResourceView();
    return noise->shaderResourceView.Get();
}

}  // namespace

// ---- "波紋"

RippleFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderRipple);
}

EffectBase::Buffer RippleFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    // The items count from the picture's middle, so 0 and 0 put the centre at (320, 240) for a 640
    // x 480 input.
    k.center[0] = float(input->width) * 0.5f + value(centerX, context);
    k.center[1] = float(input->height) * 0.5f + value(centerY, context);
    k.multiply[0] = 1 / (value(width, context) * 2);
    k.multiply[1] = value(height, context) * 0.5f;
    // objectSeconds gives 0 without a scene or an object, so the phase then stays at its start.
    k.offset = float(objectSeconds(context)) * value(speed, context);
    // An item value of 0 still gives an interval of 1, and the two lines below take multiples of
    // the result: interval 1 and count 3 give k.interval = 2 and rippleNum = 6.
    k.interval = interval.value + 1;
    k.rippleNum = k.interval * count.value;
    k.amplifier = k.interval * amplify.value;
    // draw takes no sampler, so the one for the shader is bound ahead of it.
    Media::Direct3DService::Get().bindPixelSampler0(sampler(kLinearBorder));
    return draw(c.shader, *input, input->width, input->height, c.constants.upload());
}

// ---- "ラスター"

RasterFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader[0], kShaderRasterH);
    load(shader[1], kShaderRasterV);
    load(shader[2], kShaderRasterHRandom);
    load(shader[3], kShaderRasterVRandom);
}

EffectBase::Buffer RasterFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t a = rounded(amplitude, context), length = rounded(wavelength, context);
    // Without amplitude there is nothing to shift, and length is a divisor further down.
    if (a == 0 || length == 0) return input;
    const bool frame = context.filterObjectMode, columns = vertical.value, random = randomAmplitude.value;
    const uint32_t w = input->width, h = input->height;
    // Only the direction in which pixels move gains a margin of a on each side: width for rows,
    // height for columns. In filter object mode the size is kept.
    const uint32_t ow = frame || columns ? w : std::min(w + 2 * uint32_t(a), Media::kMaxBufferSize);
    const uint32_t oh = frame || !columns ? h : std::min(h + 2 * uint32_t(a), Media::kMaxBufferSize);
    // The side along which the wave runs, at right angles to the movement.
    const uint32_t across = columns ? w : h;

    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    k.type = random ? 1 : 0;
    k.offset = frame ? a : 0;
    k.length = float(a);
    k.PI2divideRange = 6.2831855f / float(length);
    k.divideRange = 1 / float(length);
    // One unit of cycle moves the wave by a whole length each second. The middle term is a whole
    // number of lengths greater than across, so it leaves the phase alone and keeps the resting
    // value positive: across = 1080 and length = 100 give 1100 - 540 = 560.
    k.cycle = float(objectSeconds(context)) * (value(cycle, context) * float(length)) +
              float((across / uint32_t(length) + 1) * uint32_t(length)) - float(across) * 0.5f;
    // The index follows the load order: 1 is added for columns and 2 for the random kind.
    Media::PixelShader& shader = c.shader[(random ? 2 : 0) + (columns ? 1 : 0)];
    if (!random) return draw(shader, *input, ow, oh, c.constants.upload());
    auto* d3d = Media::Direct3DService::Get().context.Get();
    ID3D11ShaderResourceView* noise = smoothNoiseView();
    // draw is given one source only, so the noise goes into slot 1 by hand and is taken off
    // afterwards, or later passes would still find it there.
    d3d->PSSetShaderResources(1, 1, &noise);
    Buffer result = draw(shader, *input, ow, oh, c.constants.upload());
    ID3D11ShaderResourceView* none = nullptr;
    d3d->PSSetShaderResources(1, 1, &none);
    return result;
}

// ---- "極座標変換"

PolarFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderPolar);
}

EffectBase::Buffer PolarFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    constexpr double kPi = 3.14159265358979323846;
    const double w = input->width, h = input->height;
    const double r0 = centerWidth.getValue(context);
    // A zoom of 100 makes the ring (w + h) / pi wide: 1920 x 1080 gives about 955, to which the
    // inner radius r0 is added.
    const double radius = zoom.getValue(context) / 100 * (w + h) / kPi + r0;
    // Whole turns are added until the angle is no longer negative; angles above 360 stay as they
    // are.
    double rho = rotation.getValue(context);
    while (rho < 0) rho += 360;

    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    k.rsize = float(radius);
    k.offset = float(r0);
    k.pix = float(rho * 2 * kPi / 360 + 10.995574287564276);
    // One unit of swirl spreads a full turn over the ring between r0 and the outer radius.
    const double pia = double(float(swirl.getValue(context))) * 2 * kPi / (radius - r0);
    k.pia = float(pia);
    k.pio = float(std::min(std::fabs(pia * w * 2.8284271247461903 / (2 * kPi)), w));
    // A full turn of 2 pi covers the picture's width once.
    k.kx = float(w / (2 * kPi));
    k.ky = float((h + r0) / radius);
    // The result is a square around its own middle, so a centre set for the old shape no longer
    // applies.
    context.baseView.cx = 0;
    context.baseView.cy = 0;
    // The cap limits the canvas alone; rsize above keeps the full radius.
    const uint32_t m = std::min(uint32_t(std::ceil(2 * radius)), Media::kMaxBufferSize);
    Media::Direct3DService::Get().bindPixelSampler0(sampler(kMirrorUBorderV));
    return draw(c.shader, *input, m, m, c.constants.upload());
}

}  // namespace Effect
