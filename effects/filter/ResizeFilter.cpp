#include <cmath>

#include "effects/filter/FilterPass.h"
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

}  // namespace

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
    input = scaleAxis(std::move(input), sx, 0, uint32_t(w), input->height);
    return scaleAxis(std::move(input), sy, 1, uint32_t(w), uint32_t(h));
}

}  // namespace Effect
