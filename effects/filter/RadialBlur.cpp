/*
 * Works out, for a smear about a centre or along an angle, the output rectangle, sample count and
 * step, then draws once with them as shader constants. The constants sit in a resource kept per
 * filter class, so every draw fills them in before the upload. A range of zero or less gives a
 * clone without drawing.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "effects/filter/BlurFilters.h"
#include "effects/filter/DirectionalBlur.h"
#include "effects/filter/RadialBlur.h"

namespace Effect {

using namespace FilterPass;

// ---- "放射ブラー"

BlurFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderRadialBlur);
}

// Takes plain numbers instead of reading the items, so RegistryBlur can call it too. centreX and
// centreY are adjusted in place, and only when the picture may grow.
void BlurFilter::radialBlur(Buffer& result, Media::ResourceBuffer& source, float& centreX, float& centreY,
                            float range, float x, float y, bool fixed) {
    if (range <= 0) {
        result = source.clone();
        return;
    }
    const int32_t w = int32_t(source.width), h = int32_t(source.height);
    const float cx = float(w) * 0.5f + x, cy = float(h) * 0.5f + y;
    // With w 200, x 0 and range 20, g is 1.25 and cx 100, so left becomes -25 and right 225. The
    // min and max keep the source's own edges inside when the centre lies beyond them.
    const float g = 100 / (100 - range);
    // Where the smear of the corners ends, in source pixels.
    int32_t left = std::min(0, int32_t(cx - g * cx - 0.5f));
    int32_t top = std::min(0, int32_t(cy - g * cy - 0.5f));
    int32_t right = std::max(w, int32_t(cx - (cx - float(w)) * g + 0.5f));
    int32_t bottom = std::max(h, int32_t(cy - (cy - float(h)) * g + 0.5f));
    // Measured before a fixed size resets the edges, so both modes sample equally densely.
    const int32_t ex = std::max(std::abs(left), right - w), ey = std::max(std::abs(top), bottom - h);
    const int32_t n = std::max(10, int32_t(std::hypot(double(std::min(ex, w)), double(std::min(ey, h)))));

    CommonResource& c = commonResource(*this);
    c.constants.data.sampleNum = n;
    c.constants.data.sampleStep = range * 0.01f / float(n);
    if (fixed) {
        left = top = 0;
        right = w, bottom = h;
    } else {
        const int32_t limit = int32_t(Media::kMaxBufferSize);
        right = std::min(right, left + limit);
        bottom = std::min(bottom, top + limit);
        // Uneven growth moves the picture's middle, and this offsets it. For w 200, x 50 and range
        // 20, the edges are -38 and 213, so centreX rises by 12.5.
        centreX -= float(right + left - w) * 0.5f;
        centreY -= float(bottom + top - h) * 0.5f;
    }
    c.constants.data.center[0] = cx, c.constants.data.center[1] = cy;
    c.constants.data.offset[0] = float(left), c.constants.data.offset[1] = float(top);
    result = draw(c.shader, source, uint32_t(right - left),
                  uint32_t(bottom - top), c.constants.upload());
}

EffectBase::Buffer BlurFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    Buffer result;
    radialBlur(result, *input, context.baseView.cx, context.baseView.cy, value(range, context), value(x, context),
               value(y, context), fixedSize.value || context.filterObjectMode);
    return result;
}

// ---- "方向ブラー"

BlurDirectionFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderDirectionalBlur);
}

EffectBase::Buffer BlurDirectionFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const float r = value(range, context);
    if (r <= 0) return Buffer(input->clone());
    const bool fixed = fixedSize.value || context.filterObjectMode;
    const float theta = value(angle, context) * 0.017453292f;
    const float sx = -std::sin(theta) * r, sy = std::cos(theta) * r;
    const uint32_t w = input->width, h = input->height;
    // Grows equally on both sides, hence no change to the object's centre: w 100 with sx -7.5
    // gives 116 and an offset of -8.
    const uint32_t rw = fixed ? w : std::min(w + 2 * uint32_t(std::ceil(std::fabs(sx))), Media::kMaxBufferSize);
    const uint32_t rh = fixed ? h : std::min(h + 2 * uint32_t(std::ceil(std::fabs(sy))), Media::kMaxBufferSize);
    // About one sample per pixel of range, at least 5 and capped by the picture's diagonal.
    const int32_t n = std::max(5, int32_t(std::ceil(std::min(double(r), std::hypot(double(w), double(h))))));

    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    k.offset[0] = (float(w) - float(rw)) * 0.5f, k.offset[1] = (float(h) - float(rh)) * 0.5f;
    k.step[0] = sx / float(n), k.step[1] = sy / float(n);
    k.stepRatio = 1;
    k.sampleNum = n;
    return draw(c.shader, *input, rw, rh, c.constants.upload());
}

}  // namespace Effect
