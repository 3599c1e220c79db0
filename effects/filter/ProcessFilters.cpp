#include "core/GlobalTables.h"
#include "effect/EffectService.h"
#include "effects/filter/BlurFilters.h"
#include "effects/filter/Deinterlace.h"
#include "effects/filter/MosaicCells.h"
#include "effects/filter/MosaicTiles.h"
#include "effects/filter/NoiseReduction.h"
#include "effects/filter/ProcessFilters.h"
#include "effects/filter/Sharpen.h"
#include "media/Direct3DService.h"
#include "media/ShaderSet.h"

namespace Effect {

using namespace FilterPass;

// ---- "シャープ"

ShapeFilter::CommonResource::CommonResource() { load(shader, kShaderSharpen); }

EffectBase::Buffer ShapeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    Buffer blurred = EffectService::current().getDefaultEffect<BokashiFilter>().blur(
        Buffer(input->clone()), rounded(range, context), 0, Media::FixedClamp);
    const float level = value(strength, context) / 100;
    Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, shared16(level));
    auto result = std::make_shared<Media::ResourceBuffer>(input->width, input->height);
    commonResource(*this).shader.draw(*result, *input, *blurred, nullptr);
    return result;
}

// ---- "ノイズ除去"

NoiseReductionFilter::CommonResource::CommonResource() { load(shader, kShaderNoiseReduction); }

EffectBase::Buffer NoiseReductionFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t r = rounded(range, context);
    const struct {
        int32_t range;
        float level, limit;
    } block{r, value(strength, context) / 100 / float((2 * r + 1) * (2 * r + 1)), value(threshold, context) / 512};
    return draw(commonResource(*this).shader, *input, input->width, input->height, shared16(block));
}

// ---- "インターレース解除"

DeinterlaceFilter::CommonResource::CommonResource() { load(shader, kShaderDeinterlace); }

std::shared_ptr<EffectItemSelect::SharedList> DeinterlaceFilter::modeList() {
    static const auto list = std::make_shared<EffectItemSelect::SharedList>(System::Table::kDeinterlaceMode);
    return list;
}

EffectBase::Buffer DeinterlaceFilter::filterVideo(Render::RenderObject&, Buffer input) {
    if (!input) return input;
    const int32_t type = mode.value;
    return draw(commonResource(*this).shader, *input, input->width, input->height, shared16(type));
}

// ---- "モザイク"

MosaicFilter::CommonResource::CommonResource() {
    load(cells, kShaderMosaicCells);
    load(tiles, kShaderMosaicTiles);
}

EffectBase::Buffer MosaicFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t n = rounded(size, context);
    if (n < 2) return input;
    const int32_t W = int32_t(input->width), H = int32_t(input->height);
    const int32_t cw = W / n, ch = H / n, ox = W % (2 * n) / 2, oy = H % (2 * n) / 2;
    // The cell means by two shrink passes, one texel per cell, a partial cell on every side.
    auto& set = shaders();
    const int32_t rows[2] = {n, oy - n}, columns[2] = {n, ox - n};
    Buffer column = draw(set.boxShrinkY, *input, uint32_t(W), uint32_t(ch + 2), shared16(rows));
    Buffer cellImage = draw(set.boxShrinkX, *column, uint32_t(cw + 2), uint32_t(ch + 2), shared16(columns));
    column.reset();
    const float layout[3] = {float(n - ox), float(n - oy), float(n)};
    CommonResource& c = commonResource(*this);
    return draw(tiled.value ? c.tiles : c.cells, *cellImage, uint32_t(W), uint32_t(H), shared16(layout));
}

}  // namespace Effect
