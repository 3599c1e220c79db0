/*
 * Blurs pictures with box passes along one axis at a time, and softens borders with a separate set
 * of shaders. For the plain blur, the item values become settings, blur splits the size into radii
 * and calls pass up to four times, and pass picks a pixel, span or compute shader that gives the
 * same sums at different cost. Each result is the source of the next pass. All passes share one
 * constant block, which is refilled just before each draw or dispatch.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "effects/filter/BlurClampX.h"
#include "effects/filter/BlurClampY.h"
#include "effects/filter/BlurComputeClampX.h"
#include "effects/filter/BlurComputeClampY.h"
#include "effects/filter/BlurComputeExpandX.h"
#include "effects/filter/BlurComputeExpandY.h"
#include "effects/filter/BlurComputeFixedX.h"
#include "effects/filter/BlurComputeFixedY.h"
#include "effects/filter/BlurExpandX.h"
#include "effects/filter/BlurExpandY.h"
#include "effects/filter/BlurFilters.h"
#include "effects/filter/BlurFixedX.h"
#include "effects/filter/BlurFixedY.h"
#include "effects/filter/BlurSpanClampX.h"
#include "effects/filter/BlurSpanClampY.h"
#include "effects/filter/BlurSpanExpandX.h"
#include "effects/filter/BlurSpanExpandY.h"
#include "effects/filter/BlurSpanFixedX.h"
#include "effects/filter/BlurSpanFixedY.h"
#include "effects/filter/BorderAlphaBlurX.h"
#include "effects/filter/BorderAlphaBlurY.h"
#include "effects/filter/BorderAlphaEdgeMask.h"
#include "effects/filter/BorderEdgeFade.h"
#include "media/ShaderSet.h"

namespace Effect {

using namespace FilterPass;

namespace {

// Pixel passes cost 2r + 1 reads per pixel; from this sum of radii on the running-sum compute
// passes are cheaper.
constexpr int32_t kComputeThreshold = 200;
// Lines a compute group walks side by side (kLines of BlurComputePass.hlsli).
constexpr uint32_t kComputeLines = 8;
// Pixel-pass radii from which the span passes (BlurSpanPass.hlsli) give the same sums for less:
// kSpan outputs a thread along its line, kSpanLines lines a group.
constexpr int32_t kSpanFrom = 4;
// These two must agree with the shader: pass derives its group counts from them, and a larger
// value here than there would leave pixels of the result unwritten.
constexpr uint32_t kSpan = 8;
constexpr uint32_t kSpanLines = 64;

// The horizontal and vertical radii of a size under an aspect (+1 rows only, -1 columns only).
std::pair<int32_t, int32_t> axisRadii(int32_t size, float aspect) {
    // Aspect only ever shrinks one axis. Size 10 with aspect 0.5 gives 10 across and 5 down, with
    // -0.5 it gives 5 across and 10 down; fractions are cut off, and std::max guards against an
    // aspect beyond 1 or -1.
    int32_t h = size, v = size;
    if (aspect > 0) v = std::max(0, int32_t((1 - aspect) * float(size)));
    if (aspect < 0) h = std::max(0, int32_t((1 + aspect) * float(size)));
    return {h, v};
}

}  // namespace

// ---- the shared blur

BokashiFilter::CommonResource::CommonResource() {
    // Every mode needs both axes in all three tables, since pass indexes them without a check.
    // Index 0 is the horizontal shader and 1 the vertical one.
    constants.create();
    load(pixel[Media::Expand][0], kShaderBlurExpandX);
    load(pixel[Media::Expand][1], kShaderBlurExpandY);
    load(pixel[Media::Fixed][0], kShaderBlurFixedX);
    load(pixel[Media::Fixed][1], kShaderBlurFixedY);
    load(pixel[Media::FixedClamp][0], kShaderBlurClampX);
    load(pixel[Media::FixedClamp][1], kShaderBlurClampY);
    load(compute[Media::Expand][0], kShaderBlurComputeExpandX);
    load(compute[Media::Expand][1], kShaderBlurComputeExpandY);
    load(compute[Media::Fixed][0], kShaderBlurComputeFixedX);
    load(compute[Media::Fixed][1], kShaderBlurComputeFixedY);
    load(compute[Media::FixedClamp][0], kShaderBlurComputeClampX);
    load(compute[Media::FixedClamp][1], kShaderBlurComputeClampY);
    load(span[Media::Expand][0], kShaderBlurSpanExpandX);
    load(span[Media::Expand][1], kShaderBlurSpanExpandY);
    load(span[Media::Fixed][0], kShaderBlurSpanFixedX);
    load(span[Media::Fixed][1], kShaderBlurSpanFixedY);
    load(span[Media::FixedClamp][0], kShaderBlurSpanClampX);
    load(span[Media::FixedClamp][1], kShaderBlurSpanClampY);
}

BokashiFilter::CommonResource& BokashiFilter::common() { return commonResource(*this); }

// With radius 0 or less the source itself comes back, not a copy, so a caller may hold the same
// buffer twice. In Expand mode the axis grows by r at both ends: width 100 with radius 3 becomes
// 106.
EffectBase::Buffer BokashiFilter::pass(Buffer source, int32_t r, int axis, BlurMode mode, bool compute) {
    if (r <= 0) return source;
    uint32_t w = source->width, h = source->height;
    if (mode == Media::Expand) {
        // A grown buffer is cut at the largest size a texture may have (right or bottom).
        if (axis == 0) w = std::min<uint32_t>(w + 2 * uint32_t(r), Media::kMaxBufferSize);
        else h = std::min<uint32_t>(h + 2 * uint32_t(r), Media::kMaxBufferSize);
    }
    CommonResource& c = common();
    // The factor is one over the number of pixels in the box, 1/7 for radius 3. The size is that
    // of the result, so it has to be worked out first.
    c.constants.data = {int32_t(w), int32_t(h), r, 1.0f / float(2 * r + 1)};
    ID3D11Buffer* const* constants = c.constants.upload();
    if (!compute && r < kSpanFrom) return draw(c.pixel[mode][axis], *source, w, h, constants);

    // Every output pixel is written by exactly one thread, so the pass writes every pixel of a kept buffer.
    Buffer result = pooledBuffer(w, h);
    auto& d3d = Media::Direct3DService::Get();
    auto* context = d3d.context.Get();
    // The view is made on first use and stays with the buffer, so later passes over the same
    // source find it there.
    if (!source->shaderResourceView) source->createShaderResourceView();
    context->CSSetConstantBuffers(0, 1, constants);
    context->CSSetShaderResources(0, 1, source->shaderResourceView.GetAddressOf());
    d3d.setComputeUnorderedAccessView(0, *result);
    // Along is the direction of the blur and across counts the lines, so the group arithmetic
    // below serves both axes.
    const uint32_t along = axis == 0 ? w : h, across = axis == 0 ? h : w;
    uint32_t groupsAlong = 1, groupsAcross;
    Media::ComputeShader* shader;
    if (compute) {
        // One thread a line, kComputeLines lines a group (as the shader's numthreads says).
        shader = &c.compute[mode][axis];
        // Rounded up so that a last, partly filled group covers the remainder: 1080 lines need 135
        // groups, 1081 need 136.
        groupsAcross = (across + kComputeLines - 1) / kComputeLines;
    } else {
        // kSpanLines lines a group, each thread kSpan outputs of its line.
        shader = &c.span[mode][axis];
        // Rounded up in both directions: a horizontal pass over 1920 x 1080 takes 240 groups along
        // and 17 across.
        groupsAlong = (along + kSpan - 1) / kSpan;
        groupsAcross = (across + kSpanLines - 1) / kSpanLines;
    }
    // Dispatch counts are in picture x and y, so a vertical pass swaps along and across.
    if (axis == 0) shader->dispatch(groupsAlong, groupsAcross, 1);
    else shader->dispatch(groupsAcross, groupsAlong, 1);
    // Direct3D 11 does not allow a resource to be bound for reading and for unordered writing at
    // once. The result is usually read by the next pass, so both slots are emptied here.
    ID3D11ShaderResourceView* noView = nullptr;
    ID3D11UnorderedAccessView* noAccess = nullptr;
    context->CSSetShaderResources(0, 1, &noView);
    context->CSSetUnorderedAccessViews(0, 1, &noAccess, nullptr);
    return result;
}

// Splits each radius into two boxes whose radii add up to it: size 5 gives 3 and 2, widths 7 and
// 5, which together reach 5 pixels to each side, 11 in all. In Expand mode the growth of the two
// passes adds up to the full radius in the same way.
EffectBase::Buffer BokashiFilter::blur(Buffer source, int32_t size, float aspect, BlurMode mode) {
    if (size <= 0 || !source) return source;
    const auto [h, v] = axisRadii(size, aspect);
    // Decided once for all four passes, whose radii sum to h + v. Size 100 with aspect 0 reaches
    // the threshold exactly and takes the compute route.
    const bool compute = h + v >= kComputeThreshold;
    source = pass(std::move(source), v - v / 2, 1, mode, compute);
    source = pass(std::move(source), h - h / 2, 0, mode, compute);
    // For a radius of 1 the second half is 0, and pass then hands the buffer straight on.
    source = pass(std::move(source), v / 2, 1, mode, compute);
    return pass(std::move(source), h / 2, 0, mode, compute);
}

EffectBase::Buffer BokashiFilter::boxBlur(Buffer source, int32_t radius, BlurMode mode) {
    if (radius <= 0 || !source) return source;
    // The single radius is compared here, not the sum over both axes: radius 150 stays with the
    // pixel or span passes, while blur at size 150 would use compute.
    const bool compute = radius >= kComputeThreshold;
    source = pass(std::move(source), radius, 1, mode, compute);
    return pass(std::move(source), radius, 0, mode, compute);
}

// ---- "ぼかし"

BokashiFilter::Settings BokashiFilter::settingsAt(const Render::RenderObject& context) const {
    // The values follow the member order of Settings. Aspect comes in percent and is scaled to the
    // range -1 to 1; a filter object keeps the picture size whatever the check box says.
    return {rounded(light, context), rounded(range, context), value(aspect, context) / 100,
            fixedSize.value || context.filterObjectMode ? Media::FixedClamp : Media::Expand};
}

// The key must hold everything that decides the picture, or a cached result would be shown for
// other settings. Both this and filterVideo read settingsAt, so a new setting belongs there and in
// the key.
bool BokashiFilter::appendCacheKey(Render::RenderObject& context, std::wstring& key) {
    const Settings s = settingsAt(context);
    uint32_t ratioBits;
    // The bits of the float are used because std::to_wstring prints six decimals, which could give
    // two close ratios the same text.
    std::memcpy(&ratioBits, &s.ratio, sizeof ratioBits);
    key += L"|" + std::wstring(kName) + L" " + std::to_wstring(s.strength) + L" " + std::to_wstring(s.size) + L" " +
           std::to_wstring(ratioBits) + L" " + std::to_wstring(int(s.mode));
    return true;
}

EffectBase::Buffer BokashiFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const auto [strength, size, ratio, mode] = settingsAt(context);
    // Without light the picture is blurred directly, and a size of 0 then returns the input buffer
    // unchanged.
    if (strength <= 0) return blur(std::move(input), size, ratio, mode);
    // Bright parts weigh more when the colours average as e^(base x c).
    auto& set = shaders();
    // Strength 10 gives a base of 2.5 and strength 60 gives 10; the higher the base, the more a
    // bright pixel outweighs its dark neighbours in the mean.
    const float base = 1 + 0.15f * float(strength);
    Buffer exponential = draw(set.expCurve, *input, input->width, input->height, shared16(base));
    // Drops this function's hold on the input, which is no longer needed, before the blur asks for
    // more buffers.
    input.reset();
    exponential = blur(std::move(exponential), size, ratio, mode);
    const float baseInverse = 1 / base;
    // The inverse base undoes the exponent after averaging. The size is taken from the blurred
    // buffer, as Expand mode may have made it larger than the input.
    return draw(set.logCurve, *exponential, exponential->width, exponential->height, shared16(baseInverse));
}

// ---- "境界ぼかし"

BorderBlurFilter::CommonResource::CommonResource() {
    load(edgeFade, kShaderBorderEdgeFade);
    load(alphaEdgeMask, kShaderBorderAlphaEdgeMask);
    load(alphaBlurX, kShaderBorderAlphaBlurX);
    load(alphaBlurY, kShaderBorderAlphaBlurY);
}

// The result keeps the input's size in both modes. The check box chooses between one edgeFade draw
// and three draws that blur the alpha and apply it as a mask.
EffectBase::Buffer BorderBlurFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    CommonResource& c = commonResource(*this);
    const auto [h, v] = axisRadii(rounded(range, context), value(aspect, context) / 100);
    // Two integers and two floats make the 16 bytes that shared16 uploads. Range 5 with aspect 0
    // gives radii of 5 and factors of 1/11.
    struct {
        int32_t range[2];
        float divide[2];
    } block{{h, v}, {1.0f / float(2 * h + 1), 1.0f / float(2 * v + 1)}};
    ID3D11Buffer* const* constants = shared16(block);
    const uint32_t w = input->width, hgt = input->height;
    if (!alphaBorder.value) return draw(c.edgeFade, *input, w, hgt, constants);
    Buffer result = draw(c.alphaBlurY, *input, w, hgt, constants);
    Buffer mask = draw(c.alphaBlurX, *result, w, hgt, constants);
    // The vertical pass in result is needed only to make the mask, so its buffer is reused as the
    // target here. This draw must therefore follow the horizontal pass, and it reads the colours
    // from the untouched input.
    c.alphaEdgeMask.draw(*result, *input, *mask, nullptr);
    return result;
}

}  // namespace Effect
