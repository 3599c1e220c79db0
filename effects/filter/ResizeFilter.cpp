#include <algorithm>
#include <cmath>

#include "effects/filter/FilterPass.h"
#include "effects/filter/ResizeArea.h"
#include "effects/filter/ResizeLinear.h"
#include "effects/filter/ResizeLinearSampled.h"
#include "effects/filter/TransformFilters.h"
#include "media/Direct3DService.h"
#include "media/ShaderSet.h"

namespace Effect {

using namespace FilterPass;

namespace {

// Halves away from zero, in single precision.
float roundedFloat(float v) { return std::round(v); }

// One scaling pass along an axis into a new buffer of w x h; an unchanged axis costs nothing.
Buffer scaleAxis(Buffer source, float scale, int axis, uint32_t w, uint32_t h) {
    if (scale == 1) return source;
    auto& set = shaders();
    Media::PixelShader& shader = axis == 0 ? (scale > 1 ? set.resizeLinearX : set.resizeAreaX)
                                           : (scale > 1 ? set.resizeLinearY : set.resizeAreaY);
    Buffer result = pooledBuffer(w, h);
    shader.drawScaled(*result, *source, scale, axis == 0 ? source->width : source->height);
    return result;
}

// Both axes in one pass: linear where both grow, area where both shrink to no less than a third
// (at most 16 reads a pixel; smaller scales read fewer through the separable passes).
Buffer scaleBoth(Buffer source, float sx, float sy, uint32_t w, uint32_t h, ResizeFilter::CommonResource& c) {
    const struct {
        float ratio[2];
        int32_t limit[2];
    } constants{{1 / sx, 1 / sy}, {int32_t(source->width) - 1, int32_t(source->height) - 1}};
    ID3D11Buffer* const* block = shared16(constants);
    if (sx < 1) return draw(c.area, *source, w, h, block);
    // Growing: the sampler's bilinear filter reads the same two texels an axis as the formula, at
    // a quarter of the cost of four reads, except before the first source centre, where the
    // formula extends the edge's slope; the pixels there, those under (scale - 1) / 2, are redrawn
    // by the formula.
    auto& d3d = Media::Direct3DService::Get();
    Buffer result = pooledBuffer(w, h);
    d3d.bindPixelSampler0(sampler(1));  // linear, clamped
    c.sampled.draw(*result, *source, block, nullptr);
    d3d.bindPixelSampler0(sampler(0));
    const auto edge = [](float scale, uint32_t size) { return std::min(uint32_t((scale - 1) / 2) + 1, size); };
    const LONG columns = LONG(edge(sx, w)), rows = LONG(edge(sy, h));
    drawRects(c.linear, *result, *source, nullptr, block, {{0, 0, columns, LONG(h)}, {0, 0, LONG(w), rows}});
    return result;
}

}  // namespace

ResizeFilter::CommonResource::CommonResource() {
    load(linear, kShaderResizeLinear);
    load(area, kShaderResizeArea);
    load(sampled, kShaderResizeLinearSampled);
}

EffectBase::Buffer ResizeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const float W = float(input->width), H = float(input->height);
    const float f = value(zoom, context) * 0.01f;
    float bx = value(x, context) * 0.01f, by = value(y, context) * 0.01f;
    if (pixelSize.value) bx = roundedFloat(value(x, context)) / W, by = roundedFloat(value(y, context)) / H;
    const float sx = bx * f, sy = by * f;
    if (sx == 1 && sy == 1) return input;
    if (sx <= 0 || sy <= 0) return nullptr;
    const float w = roundedFloat(sx * W), h = roundedFloat(sy * H);
    if (w < 1 || h < 1) return nullptr;

    if (nearest.value) {
        Buffer result = pooledBuffer(uint32_t(w), uint32_t(h));
        auto& d3d = Media::Direct3DService::Get();
        d3d.bindPixelSampler0(sampler(6));  // point sampling, clamped
        shaders().sampleCopy.draw(*result, *input, nullptr);
        d3d.bindPixelSampler0(sampler(0));
        return result;
    }
    if ((sx > 1 && sy > 1) || (sx < 1 && sy < 1 && sx * 3 >= 1 && sy * 3 >= 1))
        return scaleBoth(std::move(input), sx, sy, uint32_t(w), uint32_t(h), commonResource(*this));
    input = scaleAxis(std::move(input), sx, 0, uint32_t(w), input->height);
    return scaleAxis(std::move(input), sy, 1, uint32_t(w), uint32_t(h));
}

}  // namespace Effect
