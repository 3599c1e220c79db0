// "画像ループ", "オブジェクト分割" and "振動": tiles and pieces drawn as objects of their own through
// the rest of the chain, and the shake's hashed swing.
#include "effects/filter/PlacementFilters.h"

#include <cmath>

#include "effects/filter/ImageLoopTile.h"
#include "media/Direct3DService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"

namespace Effect {

using namespace FilterPass;

namespace {

constexpr int kLinearWrap = 2;

// Runs the rest of the chain over one part of the image with a copy of the context moved by
// (dx, dy), draws it through the output effect and counts the part.
void drawPart(Render::RenderObject& context, const EffectBase& effect, Buffer part, float dx, float dy) {
    // Each part gets its own copy, so what later filters do to the view for one part does not
    // carry over to the next.
    Render::RenderObject copy = context;
    copy.baseView.x += dx;
    copy.baseView.y += dy;
    part = copy.filterVideo(std::move(part), &effect, &context);
    // No buffer comes back when a later filter has already drawn the part itself, as the two
    // filters below do.
    if (part) copy.outputVideo(part);
    // Counted on the caller's context and after the part is drawn, so the next copy starts with
    // the next number.
    ++context.pieceIndex;
}

}  // namespace

// ---- "画像ループ"

ImageLoop::CommonResource::CommonResource() { load(tile, kShaderImageLoopTile); }

EffectBase::Buffer ImageLoop::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t nx = std::max(1, rounded(columns, context)), ny = std::max(1, rounded(rows, context));
    const uint32_t w = input->width, h = input->height;
    // Pixels become a fraction of the image: an offset of 50 on a 200 wide image is 0.25. The
    // wrapping sampler brings back on one side what leaves on the other.
    const float offset[2] = {value(offsetX, context) / float(w), value(offsetY, context) / float(h)};
    CommonResource& c = commonResource(*this);
    Media::Direct3DService::Get().bindPixelSampler0(sampler(kLinearWrap));
    if (!individual.value) {
        // The grid is capped at the largest buffer size, since up to 100 tiles a side can exceed
        // it.
        const uint32_t tw = std::min(uint32_t(nx) * w, Media::kMaxBufferSize);
        const uint32_t th = std::min(uint32_t(ny) * h, Media::kMaxBufferSize);
        return draw(c.tile, *input, tw, th, shared16(offset));
    }
    // Pieces nest. If an earlier filter made 3 pieces and this is index 1, a 2 x 2 grid makes 12
    // in all and numbers this one's tiles 4 to 7.
    context.pieceCount *= nx * ny;
    context.pieceIndex *= nx * ny;
    // The shift is the same for each tile, so it is drawn once and cloned; a clone is needed
    // because later filters may write into the buffer they get.
    Buffer tile = draw(c.tile, *input, w, h, shared16(offset));
    input.reset();
    // Positions are centred on the object: three 100 wide columns lie at -100, 0 and 100, two at
    // -50 and 50.
    for (int32_t i = 0; i < ny; ++i)
        for (int32_t j = 0; j < nx; ++j)
            drawPart(context, *this, Buffer(tile->clone()), (float(j) - float(nx - 1) * 0.5f) * float(w),
                     (float(i) - float(ny - 1) * 0.5f) * float(h));
    context.drawnInPieces = 1;
    context.drawOutputAnchor(nx * int32_t(w), ny * int32_t(h));
    return nullptr;
}

// ---- "オブジェクト分割"

EffectBase::Buffer ObjectDivide::filterVideo(Render::RenderObject& context, Buffer input) {
    if (!input) return input;
    const int32_t nx = std::max(1, rounded(columns, context)), ny = std::max(1, rounded(rows, context));
    const int32_t w = int32_t(input->width), h = int32_t(input->height);
    context.pieceCount *= nx * ny;
    context.pieceIndex *= nx * ny;
    for (int32_t i = 0; i < ny; ++i) {
        // Both edges come from the same formula, so neighbours meet without gap or overlap and the
        // remainder is spread out: h = 10 in 3 rows cuts at 0, 3, 6 and 10.
        const int32_t y0 = i * h / ny, ph = (i + 1) * h / ny - y0;
        for (int32_t j = 0; j < nx; ++j) {
            const int32_t x0 = j * w / nx, pw = (j + 1) * w / nx - x0;
            // More pieces than pixels leave some empty: they keep their number but draw nothing.
            if (pw <= 0 || ph <= 0) {
                ++context.pieceIndex;
                continue;
            }
            // The shift is the piece's centre less the image's centre. For w = 10, a piece at x0 =
            // 3 with width 3 gives 3 + (3 - 10) / 2 = -0.5.
            drawPart(context, *this, Buffer(input->createSubBuffer(pw, ph, -x0, -y0)),
                     float(x0) + float(pw - w) * 0.5f, float(y0) + float(ph - h) * 0.5f);
        }
    }
    context.drawnInPieces = 1;
    context.drawOutputAnchor(w, h);
    return nullptr;
}

// ---- "振動"

namespace {

constexpr uint64_t kMix[4] = {0x137bd137bd137bd1ull, 0x37bd137bd137bd13ull, 0x7bd137bd137bd137ull,
                              0xbd137bd137bd137bull};

uint64_t mix(uint64_t x) {
    x = x ^ (x << 17) ^ kMix[0];
    x = x ^ (x >> 19) ^ kMix[1];
    x = x ^ (x << 41) ^ kMix[2];
    return x ^ (x >> 47) ^ kMix[3];
}

}  // namespace

// Shifts and xors the fields into 32 bits, where high bits may fall off the top. The cast to
// int32_t then extends the sign to 64 bits, so a value with its top bit set becomes a negative
// seed.
int64_t QuakeFilter::seed(int32_t first, int32_t last, int32_t index, int32_t term, int32_t layer) {
    uint32_t s = uint32_t(last) << 4;
    s = (s ^ uint32_t(index)) << 4;
    s = (s ^ uint32_t(first)) << 8;
    return int64_t(int32_t(s ^ uint32_t(term) ^ uint32_t(layer)));
}

// The rounds of mix, with s and n added in between. Unsigned overflow wraps by definition, so the
// same input repeats the same shake; changing a constant or the order of steps alters each random
// shake.
uint64_t QuakeFilter::swingHash(int64_t s, int64_t n) {
    const uint64_t us = uint64_t(s), un = uint64_t(n);
    uint64_t v = us * 135829u + un * 97553u;
    v = (v ^ (v << 17) ^ kMix[0]) + us;
    v = (v ^ (v >> 19) ^ kMix[1]) + un;
    v = (v ^ (v << 41) ^ kMix[2]) + us;
    return (v ^ (v >> 47) ^ kMix[3]) + un;
}

uint64_t QuakeFilter::nextDraw(uint64_t previous) {
    return mix(previous * 97555u - (previous / 135829u) * 135829u);
}

EffectBase::Buffer QuakeFilter::filterVideo(Render::RenderObject& context, Buffer input) {
    // The picture is not touched here, only the view, so a null input needs no test. The rate is a
    // divisor below.
    if (!context.object || !context.scene || context.scene->videoRate <= 0) return input;
    const int32_t p = rounded(period, context);
    const float amplitude[3] = {value(x, context), value(y, context), value(z, context)};
    const Edit::Object& object = *context.object;
    const double frameSeconds = double(context.scene->videoScale) / context.scene->videoRate;
    const double t = (context.time - object.start) * frameSeconds;
    float offset[3] = {0, 0, 0};
    auto addTerm = [&](int32_t length, float weight, int32_t term) {
        // q counts half swings of `length` frames. At frame 12 of the object with length 5, q =
        // 2.4, so n = 2 and a is 0.4 of pi; an odd n adds pi and swings to the other side.
        const double q = t / (length * frameSeconds);
        const int64_t n = int64_t(q);
        float a = float(q - double(n)) * 3.14159265f;
        if (n % 2 != 0) a += 3.14159265f;
        const int64_t s = seed(object.start, object.end, context.pieceIndex, term, object.layer);
        if (!randomStrength.value) {
            for (int k = 0; k < 3; ++k) offset[k] += amplitude[k] * std::sin(a) * weight;
            return;
        }
        // With a length of 1, whole frames fall where the sine is 0 and nothing would move; the
        // cosine is 1 or -1 there.
        const float g = length == 1 ? std::cos(a) : std::sin(a);
        // Hashing n keeps the strength steady through a half swing. It changes where the sine
        // passes 0, so the position does not jump.
        uint64_t u = swingHash(s, n);
        for (int k = 0; k < 3; ++k) {
            u = nextDraw(u);
            // The divisor is 2^32 + 1, so the remainder runs from 0 to 2^32 and r from 0 to 1,
            // both ends included.
            const float r = float(double(u % 4294967297ull) * (1.0 / 4294967296.0));
            offset[k] += amplitude[k] * g * r * weight;
        }
    };
    if (!complex.value) {
        addTerm(p, 1, 0);
    } else {
        float weight = 1;
        int32_t term = 0;
        // Adds ever faster and weaker swings: a period of 10 gives lengths 10, 5, 2 and 1 with
        // weights 1, 0.5, 0.25 and 0.125. The stepped term gives each its own seed.
        for (int32_t length = p; length >= 1; length /= 2, weight *= 0.5f, term += 3571) addTerm(length, weight, term);
    }
    context.baseView.x += offset[0];
    context.baseView.y += offset[1];
    context.baseView.z += offset[2];
    return input;
}

}  // namespace Effect
