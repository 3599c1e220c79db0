/*
 * Makes parts of a picture transparent by colour or brightness, or draws its edges, with pixel
 * shaders. Each filter turns its settings into shader constants and then draws. The constant
 * blocks belong to resources shared by a filter's class, so they are filled again for each picture
 * before the upload. The chroma key first makes a map and then combines it with the input; the
 * colour key makes a mask and scales the input in place; the other two draw once into a new
 * buffer.
 */
#include "effects/filter/KeyFilters.h"

#include <cmath>

#include "core/GlobalTables.h"
#include "effects/filter/ChromaKeyCombine.h"
#include "effects/filter/ChromaKeyCombineErode.h"
#include "effects/filter/ChromaKeyMap.h"
#include "effects/filter/ColorFilters.h"
#include "effects/filter/ColorKeyErode.h"
#include "effects/filter/ColorKeyMask.h"
#include "effects/filter/EdgeAlpha.h"
#include "effects/filter/EdgeColor.h"
#include "effects/filter/EdgeLuminance.h"
#include "effects/filter/LuminanceKey.h"
#include "media/Direct3DService.h"
#include "media/ShaderSet.h"
#include "project/UpdateSection.h"

namespace Effect {

using namespace FilterPass;

namespace {

// The key colour as its own bytes: the keys are not replaced by an extended colour setting.
std::array<float, 4> ownColour(const EffectItemColor& item) { return item.getColorF(nullptr); }

// One over the pixel count of a square window reaching r pixels each way: r = 0 gives 1, r = 1
// gives 1/9.
float erosionDivisor(int32_t r) { return 1.0f / float((2 * r + 1) * (2 * r + 1)); }

}  // namespace

const std::shared_ptr<EffectItemSelect::SharedList>& luminanceKeyModeList() {
    static const auto list = std::make_shared<EffectItemSelect::SharedList>(System::Table::kLuminanceKeyMode);
    return list;
}

// ---- "クロマキー"

ChromaKeyFilter::CommonResource::CommonResource() {
    constants.create();
    load(diffMap, kShaderChromaKeyMap);
    load(combine, kShaderChromaKeyCombine);
    load(combineErode, kShaderChromaKeyCombineErode);
}

EffectBase::Buffer ChromaKeyFilter::createDiffMap(Media::ResourceBuffer& image, const std::array<float, 4>& key,
                                                  float hueRange, float saturationRange, int32_t border,
                                                  bool colorCorrect, bool transparencyCorrect) {
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    const Yuv yuv = toYuv(key);
    // The hue angle in units of half a turn, from -1 to 1.
    k.keyH = std::atan2(yuv.v, yuv.u) / 3.14159265f;
    // The floor keeps keyS above zero for a key without chroma, so lenS, which is scaled by it,
    // stays positive whenever the range is.
    k.keyS = std::max(std::sqrt(yuv.u * yuv.u + yuv.v * yuv.v), 0.001f);
    // In the same unit as keyH: a range of 16 gives 0.0625, or 11.25 degrees.
    k.lenH = hueRange / 256;
    // Relative to the key's own saturation: 96 allows 0.375 of keyS.
    k.lenS = saturationRange * k.keyS / 256;
    k.keyU = yuv.u, k.keyV = yuv.v;
    k.range = border;
    k.divie = erosionDivisor(border);
    k.correct = colorCorrect ? 1.0f : 0.0f;
    // Inverted on purpose of the constant's sense: the check on passes 0, off passes 1.
    k.transparent = transparencyCorrect ? 0.0f : 1.0f;
    return draw(c.diffMap, image, image.width, image.height, c.constants.upload());
}

EffectBase::Buffer ChromaKeyFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    // Without a key colour there is nothing to key, so the picture passes through unchanged.
    if (!input || keyColor.none) return input;
    CommonResource& c = commonResource(*this);
    const int32_t r = rounded(border, context);
    Buffer map = createDiffMap(*input, ownColour(keyColor), value(hueRange, context), value(saturationRange, context),
                               r, colorCorrect.value, transparencyCorrect.value);
    // The combine passes read the constants that createDiffMap has just uploaded. Nothing may
    // rewrite the block between the two steps. The two-picture draw takes no constants, hence the
    // direct binding.
    Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, c.constants.buffer.buffer.GetAddressOf());
    // The pass reads input and map while it writes, so the result needs its own buffer.
    Buffer output = std::make_shared<Media::ResourceBuffer>(input->width, input->height);
    (r >= 1 ? c.combineErode : c.combine).draw(*output, *input, *map, nullptr);
    return output;
}

// ---- "カラーキー"

ColorKeyFilter::CommonResource::CommonResource() {
    constants.create();
    load(mask, kShaderColorKeyMask);
    load(erode, kShaderColorKeyErode);
}

EffectBase::Buffer ColorKeyFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input || keyColor.none) return input;
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    const Yuv yuv = toYuv(ownColour(keyColor));
    k.key[0] = yuv.y, k.key[1] = yuv.u, k.key[2] = yuv.v;
    const int32_t r = rounded(border, context);
    k.range = r;
    k.len[0] = value(luminanceRange, context) / 4096;
    // U and V share one tolerance; the default 400 gives about 0.098.
    k.len[1] = k.len[2] = value(differenceRange, context) / 4096;
    k.divie = erosionDivisor(r);
    // Both passes below use this one upload, so every field must be set by now.
    auto* constants = c.constants.upload();
    auto& d3d = Media::Direct3DService::Get();
    // Every mask pixel is written by the pass, so the mask needs no clearing.
    Media::ResourceBuffer mask(input->width, input->height, d3d.maskFormat);
    c.mask.draw(mask, *input, constants, nullptr);
    // Blend state 8 scales the image (colour and alpha) in place by the drawn alpha.
    if (r >= 1) c.erode.draw(*input, mask, constants, blend(8));
    else shaders().copy.draw(*input, mask, nullptr, blend(8));
    return input;
}

// ---- "ルミナンスキー"

LuminanceKeyFilter::CommonResource::CommonResource() { load(shader, kShaderLuminanceKey); }

EffectBase::Buffer LuminanceKeyFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    CommonResource& c = commonResource(*this);
    // Settings count 4096 as 1.0: reference 2048 becomes 0.5 and range 512 becomes 0.125.
    const struct {
        int32_t type;
        float offset, range;
    } block{mode.value, value(reference, context) / 4096, value(range, context) / 4096};
    return draw(c.shader, *input, input->width, input->height, shared16(block));
}

// ---- "エッジ抽出"

EdgeFilter::CommonResource::CommonResource() {
    constants.create();
    load(colorEdge, kShaderEdgeColor);
    load(luminanceEdge, kShaderEdgeLuminance);
    load(alphaEdge, kShaderEdgeAlpha);
}

EffectBase::Buffer EdgeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    CommonResource& c = commonResource(*this);
    auto& k = c.constants.data;
    const auto rgba = color.getColorF(&context);
    for (int i = 0; i < 4; ++i) k.color[i] = rgba[size_t(i)];
    k.limit = value(threshold, context) / 100;
    k.ratio = value(strength, context) / 100;
    // Luminance wins over alpha if both checks are on, and with both off the colour edge shader is
    // used.
    Media::PixelShader& shader = luminanceEdge.value ? c.luminanceEdge : alphaEdge.value ? c.alphaEdge : c.colorEdge;
    return draw(shader, *input, input->width, input->height, c.constants.upload());
}

// Returns true for every edit, even one that changes no check, and false for other event types.
bool EdgeFilter::onItemEvent(ItemEvent& event) {
    if (event.type != ItemEvent::kItemEdited) return false;
    // With both on, the check just edited stays and the other is cleared. If another item was
    // edited, neither changes.
    if (luminanceEdge.value && alphaEdge.value) {
        if (event.item == &luminanceEdge) alphaEdge.value = 0;
        else if (event.item == &alphaEdge) luminanceEdge.value = 0;
        // The setting panel shows the check that was switched off.
        if (event.section) event.section->panelValues = event.section->objectChanged = 1;
    }
    return true;
}

}  // namespace Effect
