// Every shader of the built-in set drawn on known pixels and read back against its formula.
#include "GpuFixture.h"

#include <functional>

#include "media/YUVformat.h"

using namespace Test;

namespace {

// Draws the built-in shaders onto tiny targets, reads the pixels back and compares them with the
// same formula worked out on the CPU. Parameters mostly pass through constants16, which refills
// one shared buffer, so it has to run right before the draw that needs it. Sampler and constant
// buffer bindings live on the shared device context and last beyond a draw. These four texels
// cover half-transparent, opaque, empty and grey input, with colour at or below alpha and within
// 0..1, so saturate is expected to return them unchanged.
const std::vector<Float4> kSource = {{0.2f, 0.4f, 0.1f, 0.5f}, {0.6f, 0.3f, 0.9f, 1}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.75f}};

// The weights add up to 1, so a grey keeps its value: the last texel of kSource gives 0.5. Alpha
// plays no part.
float luma(const Float4& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// The second argument of f is the channel index, with 3 for alpha; formulas that treat alpha apart
// test c < 3.
Float4 map(const Float4& c, const std::function<float(float, int)>& f) {
    return {f(c[0], 0), f(c[1], 1), f(c[2], 2), f(c[3], 3)};
}

// The target starts at zero, so a pixel the shader leaves unwritten reads as zero and not as
// leftover memory. Pass null constants for shaders that take no parameters.
std::vector<Float4> drawOn4x1(Media::PixelShader& shader, ID3D11Buffer* const* constants) {
    auto source = makeBuffer(4, 1, kSource);
    Media::ResourceBuffer target(4, 1);
    target.clear(0, 0, 0, 0);
    shader.draw(target, *source, constants, nullptr);
    return readBack(target.texture.Get());
}

}  // namespace

TEST(ShaderSet, PerPixelUtilityShaders) {
    auto& s = shaders();
    // These structs are handed over as raw constants, so field order and types are part of the
    // contract with the shader.
    struct Offset { int32_t x, y; };
    struct AlphaOffset { float alpha; int32_t x, y; };
    struct Threshold { float threshold, ratio, limit; };
    const Float4 color{0.1f, 0.2f, 0.3f, 0.4f};
    struct Case {
        const char* name;
        Media::PixelShader& shader;
        // A function rather than a ready pointer, because the parameter cases share one buffer:
        // filling it while the table is built would leave just the last values for every draw. The
        // loop below calls it as the argument of its own draw.
        std::function<ID3D11Buffer* const*()> constants;
        // Gives the CPU result for one pixel. Edges matter for the shifted shaders: copyOffset by
        // 1 expects zero at pixel 3, which would read column 4, while copyOffsetClamp by 2 expects
        // texel 3 at pixels 1, 2 and 3. With x = -1, scaleAlphaOffset expects zero at pixel 0.
        std::function<Float4(int)> expected;  // by pixel index
    } cases[] = {
        {"copy", s.copy, [] { return nullptr; }, [](int i) { return kSource[i]; }},
        {"fillColor", s.fillColor, [&] { return constants16(color); }, [&](int) { return color; }},
        {"fillWhite", s.fillWhite, [] { return nullptr; }, [](int) { return Float4{1, 1, 1, 1}; }},
        {"copyOffset", s.copyOffset, [] { return constants16(Offset{1, 0}); },
         [](int i) { return i + 1 < 4 ? kSource[i + 1] : Float4{}; }},
        {"copyOffsetClamp", s.copyOffsetClamp, [] { return constants16(Offset{2, 0}); },
         [](int i) { return kSource[std::min(i + 2, 3)]; }},
        {"alphaToColor", s.alphaToColor, [&] { return constants16(color); },
         [&](int i) { return map(color, [&](float v, int) { return v * kSource[i][3]; }); }},
        {"scaleAlpha", s.scaleAlpha, [] { return constants16(0.5f); },
         [](int i) { return map(kSource[i], [](float v, int) { return v * 0.5f; }); }},
        {"scaleAlphaOffset", s.scaleAlphaOffset, [] { return constants16(AlphaOffset{2, -1, 0}); },
         [](int i) { return i ? map(kSource[i - 1], [](float v, int) { return v * 2; }) : Float4{}; }},
        {"premultiply", s.premultiply, [] { return nullptr; },
         [](int i) { return map(kSource[i], [i](float v, int c) { return c < 3 ? v * kSource[i][3] : v; }); }},
        {"opaque", s.opaque, [] { return nullptr; },
         [](int i) { return map(kSource[i], [](float v, int c) { return c < 3 ? v : 1; }); }},
        {"clampPremultiplied", s.clampPremultiplied, [] { return nullptr; },
         [](int i) { return map(kSource[i], [i](float v, int) { return std::clamp(v, 0.f, kSource[i][3]); }); }},
        {"saturate", s.saturate, [] { return nullptr; }, [](int i) { return kSource[i]; }},
        {"lumaThreshold", s.lumaThreshold, [] { return constants16(Threshold{0.1f, 2, 0.5f}); },
         [](int i) {
             // Texel 0 has luma 0.306, so k = (0.306 - 0.1) * 2 = 0.412 and red becomes 0.082. The
             // max keeps k at zero for texels darker than the threshold, such as the black one.
             float k = std::max(luma(kSource[i]) - 0.1f, 0.f) * 2;
             // Colour is capped by the limit, alpha by 1. Texel 1 has k = 0.716, so its blue of
             // 0.9 * 0.716 = 0.645 is cut to 0.5 while its alpha stays 0.716.
             return map(kSource[i], [k](float v, int c) { return c < 3 ? std::min(v * k, 0.5f) : std::min(k, 1.f); });
         }},
        {"expCurve", s.expCurve, [] { return constants16(2.0f); },
         [](int i) { return map(kSource[i], [](float v, int c) { return c < 3 ? std::exp(v * 2 + 1) : v; }); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pixels = drawOn4x1(c.shader, c.constants());
        for (int i = 0; i < 4; ++i) {
            Float4 e = c.expected(i);
            // The tolerance grows with the expected value once that exceeds 1. The exponential
            // curve turns 0.9 into exp(2.8), about 16.4, where a fixed 2e-3 would be needlessly
            // strict; it gets about 0.033.
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(pixels[i][k], e[k], 2e-3 * std::max(1.f, std::fabs(e[k]))) << i;
        }
    }
}

// Feeds each inverse shader a value already transformed by its partner's formula and expects the
// plain value back. Unpremultiply divides colour by alpha, 0.25 / 0.5 = 0.5, and leaves alpha
// alone.
TEST(ShaderSet, UnpremultiplyAndLogCurveUndoTheirPartners) {
    auto& s = shaders();
    auto premultiplied = makeBuffer(1, 1, {{0.25f, 0.25f, 0.25f, 0.5f}});
    Media::ResourceBuffer straight(1, 1);
    s.unpremultiply.draw(straight, *premultiplied, nullptr);
    EXPECT_PIXEL_NEAR(readBack(straight.texture.Get())[0], (Float4{0.5f, 0.5f, 0.5f, 0.5f}), 1e-3);

    // These are 0.5, 0 and 1 sent through exp(v * 3 + 1), the form expCurve is held to above with
    // a scale of 2. Alpha is not curved, so 0.7 must come through as it is.
    auto curved = makeBuffer(1, 1, {{std::exp(0.5f * 3 + 1), std::exp(1.f), std::exp(3 * 1.f + 1), 0.7f}});
    Media::ResourceBuffer back(1, 1);
    // The inverse takes the reciprocal of the scale: ln(exp(2.5)) = 2.5, less 1 is 1.5, times 1/3
    // is 0.5.
    s.logCurve.draw(back, *curved, constants16(1 / 3.0f), nullptr);
    EXPECT_PIXEL_NEAR(readBack(back.texture.Get())[0], (Float4{0.5f, 0, 1, 0.7f}), 3e-3);
}

// Checks the row shaders first, then their column twins on the same values stacked vertically, so
// a mix-up of axes shows as a wrong average.
TEST(ShaderSet, ShrinkAndResize) {
    auto& s = shaders();
    // Row of 8 texels of value x / 8 in every channel.
    std::vector<Float4> row;
    // Each value encodes its own column, so a wrong result tells which texels were read.
    for (int x = 0; x < 8; ++x) row.push_back({x / 8.f, x / 8.f, x / 8.f, x / 8.f});
    auto source = makeBuffer(8, 1, row);
    auto texel = [](float x) { return x / 8; };

    struct StepOffset { int32_t step, offset; };
    Media::ResourceBuffer shrunk(3, 1);
    // Output x averages step texels starting at x * step + offset. With 3 and 1, pixel 0 covers
    // columns 1 to 3 and gives 0.25; pixel 2 starts at column 7 and runs past the edge.
    s.boxShrinkX.draw(shrunk, *source, constants16(StepOffset{3, 1}), nullptr);
    auto pixels = readBack(shrunk.texture.Get());
    EXPECT_NEAR(pixels[0][0], (texel(1) + texel(2) + texel(3)) / 3, 1e-3);
    EXPECT_NEAR(pixels[2][0], (texel(7) + texel(7) + texel(7)) / 3, 1e-3);  // columns 7, 8, 9 clamped to 7

    struct RatioLimit { float ratio; int32_t limit; };
    Media::ResourceBuffer area(3, 1);
    // Each output pixel covers 2.5 source texels, and a texel cut by the border counts by its
    // covered part. Pixel 0 spans 0 to 2.5 and gives (0 + 0.125 + 0.125) / 2.5 = 0.1; pixel 1
    // spans 2.5 to 5 and gives 0.4. The limit 7 is the last column of the source.
    s.resizeAreaX.draw(area, *source, constants16(RatioLimit{2.5f, 7}), nullptr);
    pixels = readBack(area.texture.Get());
    EXPECT_NEAR(pixels[0][0], (texel(0) + texel(1) + 0.5f * texel(2)) / 2.5f, 1e-3);
    EXPECT_NEAR(pixels[1][0], (0.5f * texel(2) + texel(3) + texel(4)) / 2.5f, 1e-3);

    Media::ResourceBuffer linear(16, 1);
    // A ratio below 1 enlarges: 0.5 source texels per output pixel turns 8 columns into 16.
    s.resizeLinearX.draw(linear, *source, constants16(RatioLimit{0.5f, 7}), nullptr);
    pixels = readBack(linear.texture.Get());
    for (int x : {0, 3, 15}) {
        // Maps pixel centre to pixel centre. For x = 3 this is 1.25, a quarter of the way from
        // texel 1 to texel 2, or 0.15625.
        float sx = (x + 0.5f) * 0.5f - 0.5f;
        // At x = 0 the position is -0.25 and int() truncates it to 0, not -1. The weight f
        // therefore stays at -0.25 and the expected value is -0.03125. At x = 15 both neighbours
        // clamp to texel 7.
        int i0 = int(sx);
        float f = sx - i0;
        float t0 = texel(std::clamp(i0, 0, 7)), t1 = texel(std::clamp(i0 + 1, 0, 7));
        EXPECT_NEAR(pixels[x][0], t0 + (t1 - t0) * f, 1e-3) << x;
    }

    // Column versions on a transposed source.
    auto column = makeBuffer(1, 8, row);
    Media::ResourceBuffer shrunkY(1, 2);
    // The second row is checked because it depends on the step: it averages texels 4 to 7, which
    // is 0.6875.
    s.boxShrinkY.draw(shrunkY, *column, constants16(StepOffset{4, 0}), nullptr);
    EXPECT_NEAR(readBack(shrunkY.texture.Get())[1][0], (texel(4) + texel(5) + texel(6) + texel(7)) / 4, 1e-3);
    Media::ResourceBuffer areaY(1, 3);
    s.resizeAreaY.draw(areaY, *column, constants16(RatioLimit{2.5f, 7}), nullptr);
    EXPECT_NEAR(readBack(areaY.texture.Get())[0][0], (texel(0) + texel(1) + 0.5f * texel(2)) / 2.5f, 1e-3);
    Media::ResourceBuffer linearY(1, 16);
    s.resizeLinearY.draw(linearY, *column, constants16(RatioLimit{0.5f, 7}), nullptr);
    // Row 3 sits at 1.25, the same position as x = 3 in the horizontal case.
    EXPECT_NEAR(readBack(linearY.texture.Get())[3][0], texel(1) + (texel(2) - texel(1)) * 0.25f, 1e-3);
}

TEST(ShaderSet, SampledShaders) {
    auto& s = shaders();
    auto& d3d = Media::Direct3DService::Get();
    auto point = Resource::ResourceService::Get().samplerStateList.get(6);
    // The draws below take no sampler argument, so they use whatever is bound here. Point sampling
    // returns exact texel values, which the expectations rely on.
    d3d.bindPixelSampler0(point);
    auto source = makeBuffer(4, 1, kSource);

    Media::ResourceBuffer copy(4, 1);
    s.sampleCopy.draw(copy, *source, nullptr);
    auto pixels = readBack(copy.texture.Get());
    for (int i = 0; i < 4; ++i) EXPECT_PIXEL_NEAR(pixels[i], kSource[i], 1e-3);

    // Shrinking 4 texels into 1 averages them (ratio 4 takes 3 taps; with the point sampler
    // the taps land on texels 0, 1 or 2 and 3 -> checked against the mean of what they hit).
    // Ratio 4 along x takes 3 taps (4 x 0.5 + 1.5 truncated) at 2/3, 2 and 10/3 texels; texels 1 and 2
    // are equal so the point sampler's choice at the boundary does not matter.
    auto ramp = makeBuffer(4, 1, {{0.2f, 0, 0, 1}, {0.4f, 0, 0, 1}, {0.4f, 0, 0, 1}, {0.8f, 0, 0, 1}});
    Media::ResourceBuffer one(1, 1);
    struct Ratio { float x, y; };
    s.shrinkSupersample.draw(one, *ramp, constants16(Ratio{4, 1}), nullptr);
    // Three taps give 0.467, whereas the mean of all four texels would be 0.45, so the tolerance
    // of 2e-3 tells the two apart.
    float taps = (0.2f + 0.4f + 0.8f) / 3;
    EXPECT_NEAR(readBack(one.texture.Get())[0][0], taps, 2e-3);

    // lumaMask: black gives m = 1, white m = 0; limits 0.25..0.75, scale 1.
    struct Mask { float limitMin, limitMax, scaleX, scaleY; };
    // The mask goes into alpha with colour at zero. Black lies below the lower limit and gets the
    // full 1; grey has luma 0.5, halfway between 0.25 and 0.75, and gets 0.5.
    auto bw = makeBuffer(2, 1, {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}});
    Media::ResourceBuffer mask(2, 1);
    s.lumaMask.draw(mask, *bw, constants16(Mask{0.25f, 0.75f, 1, 1}), nullptr);
    pixels = readBack(mask.texture.Get());
    EXPECT_PIXEL_NEAR(pixels[0], (Float4{0, 0, 0, 1}), 1e-3);
    EXPECT_PIXEL_NEAR(pixels[1], (Float4{0, 0, 0, 0.5f}), 1e-3);
    // Puts sampler 0 back, since the binding would otherwise carry over to later draws on the
    // shared context.
    d3d.bindPixelSampler0(Resource::ResourceService::Get().samplerStateList.get(0));
}

// Computes each blend mode on the CPU for one source texel s over one frame texel d at opacity a,
// then compares it with blendComposite. The source is premultiplied: the formulas use s[3] as the
// upper bound of its colours.
TEST(ShaderSet, BlendModesOfComposition) {
    // The frame's channels lie on both sides of 0.5, so mode 5 runs through both of its branches.
    const Float4 s{0.3f, 0.2f, 0.1f, 0.6f}, d{0.4f, 0.7f, 0.2f, 0.8f};
    const float a = 0.5f;
    // For modes where the result carries the source's alpha: f works per colour channel and
    // opacity scales everything at the end. Mode 1 in red gives (0.4 * 0.6 + 0.3) * 0.5 = 0.27,
    // with alpha 0.3.
    auto rgbMode = [&](auto f) {
        Float4 r{};
        for (int c = 0; c < 3; ++c) r[c] = f(s[c], d[c]) * a;
        r[3] = s[3] * a;
        return r;
    };
    // Leaves alpha at 0; the checks of modes 8 and 9 put in s[3] * a themselves.
    auto ycc = [](float y, float cb, float cr) {
        return Float4{y + 1.402f * cr, y - 0.344f * cb - 0.714f * cr, y + 1.772f * cb, 0};
    };
    // The coefficients of each colour difference add up to zero, so a grey has none.
    auto cbOf = [](float r, float g, float b) { return -0.169f * r - 0.331f * g + 0.5f * b; };
    auto crOf = [](float r, float g, float b) { return 0.5f * r - 0.419f * g - 0.081f * b; };
    // Divides v by its own alpha to get straight colour, then multiplies by the wanted alpha A,
    // which also ends up in the alpha channel. v[3] must not be zero. Mode 20 in red: the sum is
    // 0.55 with alpha 1.1, A is 1, so the result is 0.5.
    auto alphaMode = [&](float A, Float4 v) { return map(v, [&](float x, int) { return A * x / v[3]; }); };
    const float sa = s[3] * a;
    Float4 sum = map(s, [&](float x, int c) { return x * a + d[c]; });
    struct Case {
        // Value 99 has the same expectation as 0: a number without a mode of its own draws the
        // plain source scaled by opacity.
        int blend;
        Float4 expected;
    } cases[] = {
        {0, map(s, [&](float x, int) { return x * a; })},
        {1, rgbMode([&](float sc, float dc) { return dc * s[3] + sc; })},
        {2, rgbMode([&](float sc, float dc) { return dc * s[3] - sc; })},
        {3, rgbMode([&](float sc, float dc) { return dc * sc; })},
        {4, rgbMode([&](float sc, float dc) { return dc * (s[3] - sc) + sc; })},
        {5, rgbMode([&](float sc, float dc) { return dc < 0.5f ? 2 * dc * sc : 2 * (dc * (s[3] - sc) + sc) - s[3]; })},
        {6, rgbMode([&](float sc, float dc) { return std::max(sc, dc * s[3]); })},
        {7, rgbMode([&](float sc, float dc) { return std::min(sc, dc * s[3]); })},
        {10, rgbMode([&](float sc, float dc) { return std::clamp(dc * s[3] + sc - s[3], 0.f, s[3]); })},
        {11, rgbMode([&](float sc, float dc) { return std::clamp(dc * s[3] + 2 * sc - s[3], 0.f, s[3]); })},
        {12, rgbMode([&](float sc, float dc) { return std::fabs(dc * s[3] - sc); })},
        {20, alphaMode(std::min(sa + d[3], 1.f), sum)},
        {21, alphaMode(std::min(sa + d[3], 1.f), map(d, [&](float x, int c) { return x * (1 - sa) + s[c] * a; }))},
        {22, alphaMode(std::max(d[3], sa), sum)},
        {23, alphaMode(std::max(d[3] - sa, 0.f), d)},
        {99, map(s, [&](float x, int) { return x * a; })},
    };
    // Modes 8 and 9 mix luminance and colour difference.
    float dr = d[0] * s[3], dg = d[1] * s[3], db = d[2] * s[3];
    // Brightness from the source, colour from the frame; mode 9 swaps the roles. The frame is
    // scaled by s[3] first so both parts are on the source's premultiplied scale. Opacity is
    // applied later, in the check.
    Float4 m8 = ycc(luma(s), cbOf(dr, dg, db), crOf(dr, dg, db));
    Float4 m9 = ycc(0.299f * dr + 0.587f * dg + 0.114f * db, cbOf(s[0], s[1], s[2]), crOf(s[0], s[1], s[2]));
    auto source = makeBuffer(1, 1, {s});
    auto frame = makeBuffer(1, 1, {d});
    struct Block { int32_t blend; float alpha; };
    auto run = [&](Media::PixelShader& shader, int blend) {
        Media::ResourceBuffer target(1, 1);
        // Filled with a value that none of the expected results match, so a draw that writes
        // nothing cannot pass.
        target.clear(0.9f, 0.9f, 0.9f, 0.9f);
        // No constant buffer is passed, so the shader reads the one check has bound to slot 0.
        // Calling run without check would use stale parameters.
        shader.draw(target, *source, *frame, nullptr);
        (void)blend;
        return readBack(target.texture.Get())[0];
    };
    auto check = [&](Media::PixelShader& shader, int blend, const Float4& expected) {
        SCOPED_TRACE(blend);
        // Order matters: fill the shared buffer, bind it, then draw.
        constants16(Block{blend, a});
        Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, shaders().constants16.buffer.GetAddressOf());
        EXPECT_PIXEL_NEAR(run(shader, blend), expected, 2e-3);
    };
    for (const Case& c : cases) check(shaders().blendComposite, c.blend, c.expected);
    check(shaders().blendComposite, 8, (Float4{m8[0] * a, m8[1] * a, m8[2] * a, s[3] * a}));
    check(shaders().blendComposite, 9, (Float4{m9[0] * a, m9[1] * a, m9[2] * a, s[3] * a}));

    // A transparent source texel leaves the target as it was.
    auto clear = makeBuffer(1, 1, {{0, 0, 0, 0}});
    Media::ResourceBuffer target(1, 1);
    target.clear(0.9f, 0.9f, 0.9f, 0.9f);
    // Mode 1 at full opacity would compute zero for this texel, so finding 0.9 afterwards shows
    // that the pixel was not written at all.
    constants16(Block{1, 1});
    Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, shaders().constants16.buffer.GetAddressOf());
    shaders().blendComposite.draw(target, *clear, *frame, nullptr);
    EXPECT_PIXEL_NEAR(readBack(target.texture.Get())[0], (Float4{0.9f, 0.9f, 0.9f, 0.9f}), 1e-3);

    // The offset form reads the source shifted.
    struct OffsetBlock { int32_t blend; float alpha; int32_t x, y; };
    // With an x offset of 1, pixel 0 reads texel 1, which holds s. Texel 0 is transparent, so an
    // ignored offset would blend nothing there.
    auto two = makeBuffer(2, 1, {{0, 0, 0, 0}, s});
    auto frame2 = makeBuffer(2, 1, {d, d});
    Media::ResourceBuffer target2(2, 1);
    constants16(OffsetBlock{0, a, 1, 0});
    Media::Direct3DService::Get().context->PSSetConstantBuffers(0, 1, shaders().constants16.buffer.GetAddressOf());
    shaders().blendCompositeOffset.draw(target2, *two, *frame2, nullptr);
    EXPECT_PIXEL_NEAR(readBack(target2.texture.Get())[0], cases[0].expected, 2e-3);
}

TEST(ShaderSet, YuvShadersApplyTheirBlocks) {
    // rgbToYuv clamps first, then transform rows plus offset; yuvToRgb adds the offset first.
    Media::YUVformat::ColorTable::Block block{};
    for (int r = 0; r < 4; ++r) block.matrix[r][r] = 1;
    // One entry off the diagonal makes the matrix asymmetric: green must add to the first output.
    // With rows and columns swapped, red would leak into green instead.
    block.matrix[0][1] = 0.5f;
    block.offset[0] = 0.25f;
    Media::ConstantBufferCommon constants;
    constants.create(&block, sizeof block);
    auto source = makeBuffer(1, 1, {{1.5f, 0.5f, -1, 0.5f}});
    Media::ResourceBuffer target(1, 1);
    shaders().rgbToYuv.draw(target, *source, constants.buffer.GetAddressOf(), nullptr);
    // The input clamps to (1, 0.5, 0, 0.5), so the first channel is 1 + 0.5 * 0.5 + 0.25 = 1.5.
    EXPECT_PIXEL_NEAR(readBack(target.texture.Get())[0], (Float4{1 + 0.25f + 0.25f, 0.5f, 0, 0.5f}), 1e-3);
    shaders().yuvToRgb.draw(target, *source, constants.buffer.GetAddressOf(), nullptr);
    // No clamping this way: 1.5 + 0.25 = 1.75, plus half of green gives 2, and blue stays at -1.
    // Alpha is expected to be 1 whatever the input held.
    EXPECT_PIXEL_NEAR(readBack(target.texture.Get())[0], (Float4{1.75f + 0.25f, 0.5f, -1, 1}), 1e-3);
}

// The set is whole once built: every shader made and every pixel shader with its draw function,
// before anything drew with them. Byte code the device refuses throws from the load, naming the
// call, so a set holding such a shader is never built.
TEST(ShaderSet, BuiltWholeAndARefusedShaderThrows) {
    // A set of its own instead of the shared shaders(), so no earlier draw can have filled in
    // anything.
    Resource::ShaderSet set;
    auto& o = set.objects;
    for (Media::PixelShader* pixel :
         {&set.yuvToRgb, &set.rgbToYuv, &set.copy, &set.fillColor, &set.fillWhite, &set.copyOffset, &set.copyOffsetClamp,
          &set.copyDual, &set.alphaToColor, &set.scaleAlpha, &set.scaleAlphaOffset, &set.sampleCopy, &set.premultiply,
          &set.unpremultiply, &set.opaque, &set.clampPremultiplied, &set.saturate, &set.boxShrinkX, &set.boxShrinkY,
          &set.shrinkSupersample, &set.resizeLinearX, &set.resizeLinearY, &set.resizeAreaX, &set.resizeAreaY,
          &set.lumaThreshold, &set.expCurve, &set.logCurve, &set.lumaMask, &set.blendComposite,
          &set.blendCompositeOffset, &set.yuy2PackedToRgb}) {
        EXPECT_TRUE(pixel->shader);
        EXPECT_TRUE(pixel->drawFunction);  // the full-screen passes
    }
    // Only the shader itself is checked for these; no draw function is expected of them here.
    for (Media::PixelShader* pixel :
         {&o.objectTexture, &o.objectColor, &o.objectTextureDepth, &o.objectColorDepth, &o.objectTextureNormal,
          &o.objectColorNormal, &o.shadowTexture, &o.shadowColor, &o.objectTexturePlain, &o.lighting,
          &o.transparentResolve, &o.focusRadius, &o.focusBlur})
        EXPECT_TRUE(pixel->shader);
    for (Media::VertexShader* vertex :
         {&set.fullScreenVertexShader, &set.fullScreenTexVertexShader, &o.objectTextureVertex, &o.objectColorVertex,
          &o.objectTextureDepthVertex, &o.objectColorDepthVertex, &o.objectTextureNormalVertex,
          &o.objectColorNormalVertex, &o.shadowTextureVertex, &o.shadowColorVertex, &o.lightingVertex}) {
        EXPECT_TRUE(vertex->shader);
        // Vertex shaders need a matching input layout as well, or vertex buffers could not be
        // bound to their inputs.
        EXPECT_TRUE(vertex->inputLayout);
    }
    for (Media::ComputeShader* compute : {&set.putPixel, &set.copyPixel, &set.copyPixelFrom}) EXPECT_TRUE(compute->shader);

    // A container tag followed by zeros: long enough to be handed to the device, but no valid
    // shader.
    const unsigned char refused[64] = {'D', 'X', 'B', 'C'};
    struct Case {
        const char* call;
        std::function<void()> load;
    } cases[] = {
        {"Direct3D.device->CreatePixelShader", [&] { Media::PixelShader().loadFromMemory(refused, sizeof refused); }},
        {"Direct3D.device->CreateVertexShader", [&] { Media::VertexShader().loadFromMemory(refused, sizeof refused); }},
        {"Direct3D.device->CreateComputeShader", [&] { Media::ComputeShader().loadFromMemory(refused, sizeof refused); }},
    };
    for (const Case& c : cases) {
        try {
            c.load();
            // Records a failure without throwing, so the catch below does not swallow it.
            ADD_FAILURE() << c.call << ": no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.call), std::string::npos) << e.what();
        }
    }
}
