/*
 * Lights a picture from its own opacity and shifts its colour channels apart. The light filter
 * works in two stages: a rim drawn onto the input in place, then a halo in a larger buffer with
 * the lit input laid over it. Each stage splits its blur into a vertical and a horizontal pass and
 * uploads the shared constants again between them. The colour shift needs a single pass.
 */
#include <cmath>

#include "effects/filter/ColorShift.h"
#include "effects/filter/LightAlphaY.h"
#include "effects/filter/LightBlurX.h"
#include "effects/filter/LightFilters.h"
#include "effects/filter/LightGrowAlphaY.h"
#include "effects/filter/LightGrowX.h"
#include "effects/filter/LightTransparencyY.h"
#include "media/ShaderSet.h"

namespace Effect {

using namespace FilterPass;

// ---- "ライト"

LightFilter::CommonResource::CommonResource() {
    constants.create();
    load(growX, kShaderLightGrowX);
    load(growAlphaY, kShaderLightGrowAlphaY);
    load(blurX, kShaderLightBlurX);
    load(alphaY, kShaderLightAlphaY);
    load(transparencyY, kShaderLightTransparencyY);
}

EffectBase::Buffer LightFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    CommonResource& c = commonResource(*this);
    const float s = value(strength, context) / 100, q = value(ratio, context) / 100;
    const int32_t r = rounded(spread, context);
    // The ratio weakens one side only. At strength 100, ratio 30 gives inner 0.7 and outer 1;
    // ratio -100 gives outer 0, so no halo is drawn.
    const float inner = q > 0 ? (1 - q) * s : s, outer = q < 0 ? (1 + q) * s : s;
    auto& k = c.constants.data;
    const auto rgb = color.getColorF(&context);
    k.color[0] = rgb[0], k.color[1] = rgb[1], k.color[2] = rgb[2], k.color[3] = 1;
    k.range = r;
    // The number of samples in a pass: r = 25 gives 51.
    const float width = float(2 * r + 1);
    const uint32_t w = input->width, h = input->height;

    if (inner > 0) {
        // The rim: the light of the neighbourhood's opacity (or, as back light, its transparency),
        // added to the colours only where the image is opaque.
        k.divide = 1 / width;
        Buffer rim = draw(backLight.value ? c.transparencyY : c.alphaY, *input, w, h, c.constants.upload());
        // The strength enters in the second pass only, so it counts once. Front light uses half of
        // it.
        k.divide = (backLight.value ? inner : inner / 2) / width;
        c.blurX.draw(*input, *rim, c.constants.upload(), blend(19));
    }
    // Without a halo the picture keeps its size, and the rim is already in it.
    if (outer <= 0) return input;
    // The halo: the silhouette in the light colour, blurred and grown by r, under the image.
    k.divide = 1 / width;
    // Height grows first, then width: 100x50 with r = 25 becomes 100x100, then 150x100.
    Buffer column = draw(c.growAlphaY, *input, w, h + 2 * uint32_t(r), c.constants.upload());
    k.divide = outer / width;
    Buffer halo = draw(c.growX, *column, w + 2 * uint32_t(r), h + 2 * uint32_t(r), c.constants.upload());
    const int32_t offset[2] = {-r, -r};
    shaders().copyOffset.draw(*halo, *input, shared16(offset), blend(0));
    return halo;
}

// ---- "色ずれ"

ColorShiftFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderColorShift);
}

EffectBase::Buffer ColorShiftFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t type = kind.value;
    // The channel choice below relies on a kind from 0 to 5.
    if (type < 0 || type > 5) return input;
    CommonResource& c = commonResource(*this);
    const float theta = float(angle.getValue(context) * 3.141592653589793 / 180);
    const float d = value(width, context);
    const float dx = -std::sin(theta) * d, dy = std::cos(theta) * d;
    const bool frame = context.filterObjectMode != 0;
    // The margin holds the shifted channels. Taking off 0.001 absorbs rounding: at 90 degrees dy
    // is a tiny nonzero value that would otherwise add a pixel row on both sides.
    const int32_t mx = frame ? 0 : int32_t(std::ceil(std::fabs(dx) - 0.001f));
    const int32_t my = frame ? 0 : int32_t(std::ceil(std::fabs(dy) - 0.001f));
    const float w = float(input->width), h = float(input->height);

    auto& k = c.constants.data;
    // Clears what an earlier picture left in the shared block; the channel that is not shifted
    // relies on its offset being 0.
    k = {};
    k.inverseSize[0] = 1 / w, k.inverseSize[1] = 1 / h;
    k.offset[0] = float(-mx), k.offset[1] = float(-my);
    k.alpha = value(strength, context) / 100;
    k.mode = type / 3;
    // In texture units: 5 pixels of a 200 pixel width are 0.025.
    const float u[2] = {dx / w, dy / h};
    // The pairs are red and green for remainder 0, red and blue for 1, green and blue for 2; the
    // first moves by u, the second by -u.
    float* plus = type % 3 == 2 ? k.offsetG : k.offsetR;
    float* minus = type % 3 == 0 ? k.offsetG : k.offsetB;
    for (int i = 0; i < 2; ++i) plus[i] = u[i], minus[i] = -u[i];
    Media::Direct3DService::Get().bindPixelSampler0(sampler(0));
    return draw(c.shader, *input, input->width + 2 * uint32_t(mx), input->height + 2 * uint32_t(my),
                c.constants.upload());
}

}  // namespace Effect
