/*
 * Makes two light effects by blurring a picture and combining the blur with its source. The flash
 * blurs radially, tints and dims the light in that new buffer, then draws the source into it. The
 * diffusion blurs a clone and lets a shader mix it with the untouched input. Either result can be
 * larger than the input, so offsets place the source inside it.
 */
#include <cmath>

#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"
#include "effects/filter/DiffusionCombine.h"
#include "effects/filter/LightFilters.h"
#include "media/ShaderSet.h"

namespace Effect {

using namespace FilterPass;

// ---- "閃光"

EffectBase::Buffer FlashFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const bool fixed = fixedSize.value || context.filterObjectMode;
    float sx = 0, sy = 0;
    Buffer flash;
    EffectService::current().getDefaultEffect<BlurFilter>().radialBlur(flash, *input, sx, sy, 75, value(x, context),
                                                                      value(y, context), fixed);
    // The shift added to the view centre is taken off the offset below, so both must use the same
    // sx and sy.
    context.baseView.cx += sx;
    context.baseView.cy += sy;
    // Signed casts let the difference go negative when the flash is larger: input 100, flash 140
    // and sx 10 give -20 - 10 = -30.
    const int32_t ox = int32_t(std::round(float(int32_t(input->width) - int32_t(flash->width)) * 0.5f - sx));
    const int32_t oy = int32_t(std::round(float(int32_t(input->height) - int32_t(flash->height)) * 0.5f - sy));

    auto& set = shaders();
    if (!lightColor.none) {
        auto c = lightColor.getColorF(&context);
        c[3] = 1;
        set.fillColor.draw(*flash, shared16(c), blend(15));
    }
    const float s = value(strength, context) / 100;
    if (s < 1) {
        // Blend state 8 scales by the drawn alpha, so strength 40 leaves 0.4 of the light; at 100
        // the pass is skipped.
        const float c[4] = {0, 0, 0, s};
        set.fillColor.draw(*flash, shared16(c), blend(8));
    }
    const int32_t offset[2] = {ox, oy};
    // Mode 2 matches neither test and leaves the light alone.
    if (mode.value == 0) set.copyOffset.draw(*flash, *input, shared16(offset), blend(13));
    else if (mode.value == 1) set.copyOffset.draw(*flash, *input, shared16(offset), blend(0));
    return flash;
}

// ---- "拡散光"

DiffusionFilter::CommonResource::CommonResource() { load(combine, kShaderDiffusionCombine); }

EffectBase::Buffer DiffusionFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    CommonResource& c = commonResource(*this);
    const int32_t r = rounded(spread, context);
    const bool fixed = fixedSize.value || context.filterObjectMode;
    Buffer blurred = EffectService::current().getDefaultEffect<BokashiFilter>().blur(
        Buffer(input->clone()), r, 0, fixed ? Media::Fixed : Media::Expand);
    const int32_t w = int32_t(input->width), h = int32_t(input->height);
    const int32_t bw = int32_t(blurred->width), bh = int32_t(blurred->height);
    Buffer result(input->createSubBuffer(bw, bh, (bw - w) / 2, (bh - h) / 2));
    struct {
        int32_t offset[2];
        float level;
    } block{{(w - bw) / 2, (h - bh) / 2}, value(strength, context) / 100};
    // The two-picture draw takes no constants, so they are bound to slot 0 beforehand.
    Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, shared16(block));
    c.combine.draw(*result, *blurred, *input, blend(0));
    return result;
}

}  // namespace Effect
