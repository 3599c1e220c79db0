/*
 * Runs six picture filters on the GPU: compositing an image, sharpening, noise reduction,
 * deinterlacing, noise and mosaic. Each filterVideo hands a null input straight back, turns its
 * item values into shader constants and draws with the shaders its CommonResource loaded.
 * Compositing, noise and mosaic finish by drawing into the object's own buffer and return it.
 * Sharpening, noise reduction and deinterlacing return another buffer, because a draw cannot read
 * the texture it is writing.
 */
#include <algorithm>

#include "core/FileName.h"
#include "core/GlobalTables.h"
#include "core/Singleton.h"
#include "effect/EffectService.h"
#include "effects/filter/Deinterlace.h"
#include "effects/filter/ImageComposite.h"
#include "effects/filter/MosaicCells.h"
#include "effects/filter/Noise.h"
#include "effects/filter/MosaicTiles.h"
#include "effects/filter/NoiseReduction.h"
#include "effects/filter/ProcessFilters.h"
#include "effects/filter/Sharpen.h"
#include "effects/filter/SharpenBlurX.h"
#include "effects/filter/SharpenBlurXInside.h"
#include "effects/filter/SharpenInside.h"
#include "media/Direct3DService.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"
#include "plugin/InputService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"

namespace Effect {

using namespace FilterPass;

namespace {

Plugin::InputService* inputService() { return System::Singleton<Plugin::InputService>::instance(); }

}  // namespace

// ---- "画像合成"

ImageComposite::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderImageComposite);
}

std::shared_ptr<EffectItemSelect::SharedList> ImageComposite::modeList() {
    // Built on the first call and then shared, so callers must treat it as common to all
    // instances.
    static const auto list = std::make_shared<EffectItemSelect::SharedList>(System::Table::kImageComposite);
    return list;
}

// Passes the same loop choice as loadImage in filterVideo, so both ask for the same picture.
void ImageComposite::preInputVideo(Render::RenderObject& context) { picture.preload(context, loop.value != 0); }

EffectBase::Buffer ImageComposite::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const float s = value(zoom, context) / 100;
    // A zoom of 0 would divide by 0 in the constants below.
    if (s == 0 || (picture.path.empty() && picture.scene < 0)) return input;
    // The blend of each mode: over, under, the picture's colour, its luminance as alpha, times alpha.
    static constexpr int kBlend[5] = {0, 1, 15, 10, 8};
    const int32_t type = mode.value;
    // Keeps the index inside the five entries of kBlend, and is tested before the picture is
    // loaded.
    if (type < 0 || type > 4) return input;
    Buffer image = picture.loadImage(context, loop.value != 0);
    if (!image) return input;

    CommonResource& c = commonResource(*this);
    const float w = float(input->width), h = float(input->height), iw = float(image->width), ih = float(image->height);
    // Maps an object pixel to the picture as pixel / s + offset, so that the centres meet when x
    // and y are 0. With w = 200, iw = 100 and s = 2 the offset is 50 - 100 / 2 = 0, and pixel 100
    // reads picture pixel 50.
    c.constants.data = {{1 / s, 1 / s},
                        {iw * 0.5f - (w * 0.5f + value(x, context)) / s, ih * 0.5f - (h * 0.5f + value(y, context)) / s},
                        type,
                        {}};
    ID3D11Buffer* const* constants = c.constants.upload();
    // Sampler 2 wraps, which repeats the picture beyond its edges.
    Media::Direct3DService::Get().bindPixelSampler0(sampler(tile.value ? 2 : 0));
    c.shader.draw(*input, *image, constants, blend(kBlend[type]));
    return input;
}

bool ImageComposite::isSupportedFile(const std::wstring& path) const {
    // Videos are accepted as well as images; an index of 0 means no match.
    auto* input = inputService();
    return input && (System::FileName::findFilterIndex(input->imageFilter(), path) != 0 ||
                     System::FileName::findFilterIndex(input->videoFilter(), path) != 0);
}

bool ImageComposite::onItemEvent(ItemEvent& event) {
    if (event.type != ItemEvent::kItemEdited) return false;
    // "ループ再生" shows or hides with the kind of picture.
    if (event.section) event.section->panelRebuild = event.section->panelValues = 1;
    return true;
}

void ImageComposite::updateItemState() {
    // Shown for scenes and moving pictures only.
    const bool moving = picture.scene >= 0 || (!picture.path.empty() && !picture.isStillImage());
    loop.hide = moving ? 0 : 1;
}

// ---- "シャープ"

ShapeFilter::CommonResource::CommonResource() {
    load(blurX, kShaderSharpenBlurX);
    load(blurXInside, kShaderSharpenBlurXInside);
    load(shader, kShaderSharpen);
    load(sharpenInside, kShaderSharpenInside);
}

// The shared blur's four clamped box passes (radii r - r / 2 then r / 2 on each axis) as one pass
// an axis, the vertical one also sharpening: two passes, no copy of the object. Each pass runs
// its edge-free form over the pixels whose second box stays inside the picture and the edge form
// over the rest.
EffectBase::Buffer ShapeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t r = std::max(rounded(range, context), 0);
    // The two box radii add up to r, with the odd one going to the first: r = 5 gives 3 and 2, and
    // divide is 1 / (7 * 5) for the two boxes together.
    const int32_t wide = r - r / 2, narrow = r / 2;
    const struct {
        int32_t wide, narrow;
        float divide, level;
    } block{wide, narrow, 1.0f / float((2 * wide + 1) * (2 * narrow + 1)), value(strength, context) / 100};
    CommonResource& c = commonResource(*this);
    const LONG W = LONG(input->width), H = LONG(input->height), n = narrow;
    // The inside along an axis of `length`: [n, length - n), all of it without a second box.
    const auto inside = [n](LONG length) { return n * 2 < length ? std::pair{n, length - n} : std::pair{length, length}; };
    Buffer blurred = input;
    // With r = 0 the horizontal pass is left out and the input itself stands in for the blurred
    // picture.
    if (r > 0) {
        blurred = pooledBuffer(input->width, input->height);
        // For n = 2 a length of 10 gives 2 and 8. A length of 4 is too short and gives 4 and 4:
        // the inside is empty and the first edge rectangle covers all of it. Either way the
        // rectangles cover each pixel once, which a pooled buffer needs, as it may hold an old
        // picture.
        const auto [from, to] = inside(W);
        ID3D11Buffer* const* constants = shared16(block);
        drawRects(c.blurXInside, *blurred, *input, nullptr, constants, {{from, 0, to, H}});
        drawRects(c.blurX, *blurred, *input, nullptr, constants, {{0, 0, from, H}, {to, 0, W, H}});
    }
    Buffer result = pooledBuffer(input->width, input->height);
    const auto [from, to] = inside(H);
    // Uploaded here again because the upload above happens only when r > 0.
    ID3D11Buffer* const* constants = shared16(block);
    // Takes the unblurred input as well, since sharpening works from the difference between it and
    // the blurred picture.
    drawRects(c.sharpenInside, *result, *blurred, input.get(), constants, {{0, from, W, to}});
    drawRects(c.shader, *result, *blurred, input.get(), constants, {{0, 0, W, from}, {0, to, W, H}});
    return result;
}

// ---- "ノイズ除去"

NoiseReductionFilter::CommonResource::CommonResource() { load(shader, kShaderNoiseReduction); }

EffectBase::Buffer NoiseReductionFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t r = rounded(range, context);
    // The level is already divided by the number of pixels in the window, so the shader can sum
    // without dividing: range 2 has 25 pixels, and strength 50 becomes 0.5 / 25 = 0.02.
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

// ---- "ノイズ"

NoiseFilter::CommonResource::CommonResource() {
    constants.create();
    load(shader, kShaderNoise);
}

std::shared_ptr<EffectItemSelect::SharedList> NoiseFilter::combineList() {
    static const auto list = std::make_shared<EffectItemSelect::SharedList>(System::Table::kNoiseCombination);
    return list;
}

std::shared_ptr<EffectItemSelect::SharedList> NoiseFilter::kindList() {
    static const auto list = std::make_shared<EffectItemSelect::SharedList>(System::Table::kNoiseType);
    return list;
}

// Derives two repeatable numbers from 0 to 1 from the seed; filterVideo uses them to pick where in
// the noise an object starts. The same seed gives the same noise on each render.
std::pair<float, float> NoiseFilter::seedNumbers(int32_t seed) {
    constexpr uint64_t C1 = 0x137bd137bd137bd1ull, C2 = 0x37bd137bd137bd13ull, C3 = 0x7bd137bd137bd137ull,
                       C4 = 0xbd137bd137bd137bull;
    // Extends the sign first, so negative seeds are valid and stay distinct.
    const uint64_t s = uint64_t(int64_t(seed));
    uint64_t a = s * 135829;
    a = (a ^ (a << 17) ^ C1) + s;
    a = a ^ (a >> 19) ^ C2;
    a = (a ^ (a << 41) ^ C3) + s;
    const uint64_t w = a ^ (a >> 47) ^ C4;
    // The same step as QuakeFilter::nextDraw: each draw is made from the one before it.
    auto mix = [&](uint64_t x) {
        uint64_t y = x * 97555 - x / 135829 * 135829;
        y = y ^ (y << 17) ^ C1;
        y = y ^ (y >> 19) ^ C2;
        y = y ^ (y << 41) ^ C3;
        return y ^ (y >> 47) ^ C4;
    };
    const uint64_t m1 = mix(w), m2 = mix(m1);
    constexpr float kUnit = 1.0f / 4294967296.0f;
    return {float(m1 % 4294967297ull) * kUnit, float(m2 % 4294967297ull) * kUnit};
}

EffectBase::Buffer NoiseFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const float level = value(strength, context) / 100, limit = value(threshold, context) / 100;
    if (level <= 0) return input;
    const bool alphaMode = combine.value == 0;
    // Must stay ahead of 1 / (1 - limit) below, which would divide by 0 at a threshold of 100.
    if (level >= 2 || limit >= 1) {
        // Full strength: nothing of the object, or its shape in black.
        if (alphaMode) {
            input->clear(0, 0, 0, 0);
        } else {
            const float black[4] = {0, 0, 0, 1};
            shaders().fillColor.draw(*input, shared16(black), blend(15));
        }
        return input;
    }
    // Stays 0 without an object, a scene or a frame rate, and the noise then stands still.
    double t = 0;
    if (context.object && context.scene && context.scene->videoRate > 0)
        t = double(context.frame - context.object->start) * context.scene->videoScale / context.scene->videoRate;
    const auto [r1, r2] = seedNumbers(seed.value);
    const float W = float(input->width), H = float(input->height), cx = value(cycleX, context),
                cy = value(cycleY, context);
    CommonResource& c = commonResource(*this);
    // The offset adds three things: the scroll, where a speed of 2 moves 60 in one second; a start
    // picked by the seed, up to 256; and minus half the scaled size, which makes a change of cycle
    // scale the pattern around the object's middle. The last value stretches what lies above the
    // threshold back to the full range: a limit of 0.2 gives 1.25.
    c.constants.data = {{0.02734375f, 0.06640625f, 0.12109375f},
                        kind.value,
                        {float(value(speedX, context) * t * 30) + 256 * r1 - W * cx * 0.5f,
                         float(value(speedY, context) * t * 30) + 256 * r2 - H * cy * 0.5f},
                        {cx, cy},
                        float(value(change, context) * t * 3),
                        level,
                        limit,
                        1 / (1 - limit)};
    ID3D11Buffer* const* constants = c.constants.upload();
    auto& resources = Resource::ResourceService::Get();
    const auto& texture = kind.value == 3 ? resources.randomTexture.get() : resources.noiseTexture.get();
    // Without the texture the object passes unchanged.
    if (!texture) return input;
    // The wrapping sampler lets the scroll run on past the texture's edge.
    Media::Direct3DService::Get().bindPixelSampler0(sampler(2));
    c.shader.draw(*input, *texture, constants, blend(alphaMode ? 8 : 17));
    return input;
}

// ---- "モザイク"

MosaicFilter::CommonResource::CommonResource() {
    load(cells, kShaderMosaicCells);
    load(tiles, kShaderMosaicTiles);
}

EffectBase::Buffer MosaicFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t n = rounded(size, context);
    // A cell of one pixel changes nothing, and 0 would be a divisor below.
    if (n < 2) return input;
    const int32_t W = int32_t(input->width), H = int32_t(input->height);
    // ox and oy are where the first full cell starts, chosen so that a cell border runs through
    // the picture's centre. W = 100 with n = 30 gives ox = 20 and borders at 20, 50 and 80.
    const int32_t cw = W / n, ch = H / n, ox = W % (2 * n) / 2, oy = H % (2 * n) / 2;
    // The cell means by two shrink passes, one texel per cell, a partial cell on every side.
    auto& set = shaders();
    // The shrink starts one cell before the first full one. In that example it starts at -10, and
    // cw + 2 = 5 cells reach 140, past the right edge.
    const int32_t rows[2] = {n, oy - n}, columns[2] = {n, ox - n};
    Buffer column = draw(set.boxShrinkY, *input, uint32_t(W), uint32_t(ch + 2), shared16(rows));
    Buffer cellImage = draw(set.boxShrinkX, *column, uint32_t(cw + 2), uint32_t(ch + 2), shared16(columns));
    // Lets go of the intermediate picture before the last draw, which no longer needs it.
    column.reset();
    // Shifts a pixel into the grid of the cell image: with n - ox = 10, pixel 0 falls in cell 0
    // and pixel 20 is the first of cell 1.
    const float layout[3] = {float(n - ox), float(n - oy), float(n)};
    CommonResource& c = commonResource(*this);
    // Every pixel is written, so the object's own buffer takes the cells.
    (tiled.value ? c.tiles : c.cells).draw(*input, *cellImage, shared16(layout), nullptr);
    return input;
}

}  // namespace Effect
