/*
 * Turns the items of the colour filters into shader constants and draws with them. Colour
 * correction and monochrome make one draw and return its result, gradation paints over its input
 * and hands that same buffer back, and colour change first has a key filter build a difference
 * map. toYuv supplies the colour values for the monochrome and colour change constants. In each
 * filter the constants have to be complete before upload is called.
 */
#include "effects/filter/ColorFilters.h"

#include <cmath>

#include "core/GlobalTables.h"
#include "effect/EffectService.h"
#include "effects/filter/ColorChange.h"
#include "effects/filter/ColorChangeErode.h"
#include "effects/filter/ColorCorrection.h"
#include "effects/filter/Gradation.h"
#include "effects/filter/KeyFilters.h"
#include "effects/filter/Monochrome.h"
#include "media/Direct3DService.h"
#include "media/ShaderSet.h"

namespace Effect {

using namespace FilterPass;

// The u and v weights each sum to 0, so greys have no colour difference: white gives 1, 0, 0,
// while pure red gives 0.299, -0.169, 0.5.
Yuv toYuv(const std::array<float, 4>& c) {
    return {0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2], -0.169f * c[0] - 0.331f * c[1] + 0.5f * c[2],
            0.5f * c[0] - 0.419f * c[1] - 0.081f * c[2]};
}

const std::shared_ptr<EffectItemSelect::SharedList>& gradationShapeList() {
    // Built on the first call; later callers share the same list.
    static const auto list = std::make_shared<EffectItemSelect::SharedList>(System::Table::kGradationShape);
    return list;
}

// ---- "色調補正"

ColorFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderColorCorrection);
}

EffectBase::Buffer ColorFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    k.contrast = value(contrast, context) / 100;
    // Needs k.contrast set first. Brightness 100 gives 0 at contrast 100, and (1 - 1.5) x 2 + 0.5
    // = -0.5 at contrast 200.
    k.brightness = (value(brightness, context) / 100 - 1.5f) * k.contrast + 0.5f;
    k.hue = value(hue, context) * 0.017453292f;
    k.luminance = value(luminance, context) / 100;
    k.chroma = value(chroma, context) / 100;
    k.processSaturate = saturate.value ? 1 : 0;
    // Exactly zero everywhere switches the colour-space work off (not the neutral 1).
    k.processYUV = k.hue != 0 || k.luminance != 0 || k.chroma != 0 ? 1 : 0;
    return draw(c.shader, *input, input->width, input->height, c.constants.upload());
}

// ---- "単色化"

MonochromeFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderMonochrome);
}

EffectBase::Buffer MonochromeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    const float s = value(strength, context) / 100;
    // The entries follow the order y, u, v. Keeping the luminance gives y a level of 0, so
    // strength 50 yields 0, 0.5, 0.5.
    k.level[0] = keepLuminance.value ? 0 : s, k.level[1] = s, k.level[2] = s;
    const Yuv yuv = toYuv(color.getColorF(&context));
    k.yuv[0] = yuv.y, k.yuv[1] = yuv.u, k.yuv[2] = yuv.v;
    return draw(c.shader, *input, input->width, input->height, c.constants.upload());
}

// ---- "グラデーション"

GradationFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderGradation);
}

EffectBase::Buffer GradationFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    auto colour = [&](const EffectItemColor& item, float* out) {
        const auto rgba = item.getColorF(&context);
        // A colour set to none becomes four zeros, alpha included, whatever value it stores.
        for (int i = 0; i < 4; ++i) out[i] = item.none ? 0 : rgba[size_t(i)];
    };
    colour(startColor, k.col0);
    colour(endColor, k.col1);
    const uint32_t w = input->width, h = input->height;
    // Width 640 and centerX 20 give -340, so adding the offset to a pixel position measures it
    // from the chosen centre.
    k.offset[0] = -(float(w) * 0.5f + value(centerX, context));
    k.offset[1] = -(float(h) * 0.5f + value(centerY, context));
    const double a = angle.getValue(context) * 3.141592653589793 / 180;
    // 0 degrees gives (0, -1) and 90 degrees gives (1, 0).
    k.direction[0] = float(std::sin(a)), k.direction[1] = float(-std::cos(a));
    k.type = shape.value;
    // Shape 0 gets one extra, so a width of 0 still leaves it a range of 1.
    k.range = value(width, context) + (k.type == 0 ? 1 : 0);
    Buffer gradient = std::make_shared<Media::ResourceBuffer>(w, h);
    c.shader.draw(*gradient, c.constants.upload(), nullptr);

    auto& set = shaders();
    const float o = value(strength, context) / 100;
    // Blend state 3 keeps the image's alpha: the gradient shows only where the image is opaque.
    if (blendMode.value == 0) {
        set.scaleAlpha.draw(*input, *gradient, shared16(o), blend(3));
        return input;
    }
    // The blend below writes to input, and Direct3D cannot read a texture while it is the render
    // target, so the old picture is read from a copy.
    Buffer copy = std::make_shared<Media::ResourceBuffer>(w, h);
    set.copy.draw(*copy, *input, nullptr, nullptr);
    const struct {
        int32_t mode;
        float alpha;
    } block{blendMode.value, o};
    Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, shared16(block));
    set.blendComposite.draw(*input, *gradient, *copy, blend(3));
    return input;
}

// ---- "特定色域変換"

ColorChangeFilter::CommonResource::CommonResource() {
    constants.create();
    load(convert, kShaderColorChange);
    load(convertErode, kShaderColorChangeErode);
}

EffectBase::Buffer ColorChangeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input || before.none || after.none) return input;
    CommonResource& c = commonResource(*this);
    const int32_t r = rounded(border, context);
    const auto from = before.getColorF(&context), to = after.getColorF(&context);
    auto& key = EffectService::current().getDefaultEffect<ChromaKeyFilter>();
    Buffer map = key.createDiffMap(*input, from, value(hueRange, context), value(saturationRange, context), r,
                                   false, false);
    auto& k = c.constants.data;
    const Yuv b = toYuv(from), a = toYuv(to);
    k.afterY = a.y, k.afterU = a.u, k.afterV = a.v;
    // Black has y = 0; the floor keeps beforeY above zero.
    k.beforeY = std::max(b.y, 0.001f), k.beforeU = b.u, k.beforeV = b.v;
    k.range = r;
    // One over the pixel count of a square 2r + 1 wide: border 1 gives 1/9 and border 8 gives
    // 1/289.
    k.divie = 1.0f / float((2 * r + 1) * (2 * r + 1));
    k.correct = correct.value ? 1.0f : 0.0f;
    // The two-texture draw below takes no constants, so they are bound by hand, once the map has
    // been made.
    Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, c.constants.upload());
    Buffer output = std::make_shared<Media::ResourceBuffer>(input->width, input->height);
    (r >= 1 ? c.convertErode : c.convert).draw(*output, *input, *map, nullptr);
    return output;
}

}  // namespace Effect
