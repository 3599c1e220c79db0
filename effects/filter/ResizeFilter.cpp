#include <cmath>

#include "effects/filter/FilterPass.h"
#include "effects/filter/ResizeArea.h"
#include "effects/filter/ResizeLinear.h"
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
    auto result = std::make_shared<Media::ResourceBuffer>(w, h);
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
    return draw(sx > 1 ? c.linear : c.area, *source, w, h, shared16(constants));
}

}  // namespace

ResizeFilter::CommonResource::CommonResource() {
    load(linear, kShaderResizeLinear);
    load(area, kShaderResizeArea);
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
        auto result = std::make_shared<Media::ResourceBuffer>(uint32_t(w), uint32_t(h));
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
