// Objects drawn through the object shader pair, read back against a CPU reference of the same
// formulas: blend modes on known pixel pairs, a turned, scaled and translucent object, the
// one-to-one path and the image-to-image draws.
#include <cmath>

#include "effect/EffectBase.h"
#include "effects/object/OutputShaderEffect.h"
#include "media/GpuFixture.h"
#include "media/VertexList.h"
#include "render/RenderObject.h"

namespace {

using Test::Float4;

// An output effect that places the object by a fixed placement and draws it.
class PlacedOutput : public Effect::EffectBase, public Effect::OutputShaderEffect {
public:
    PlacedOutput() : EffectBase(L"test output", Effect::kKindOutput, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return std::make_shared<PlacedOutput>(); }
    // Adds offsets and multiplies scales and opacity, so whatever the caller already put in the
    // view still counts; a test that shifts the context's base view relies on this. The blend mode
    // is the exception: it replaces the earlier value.
    void getOutputView(Effect::OutputView& view, Render::RenderObject&) override {
        view.x += placement.x, view.y += placement.y, view.rz += placement.rz;
        view.sx *= placement.sx, view.sy *= placement.sy;
        view.alpha *= placement.alpha;
        view.blend = placement.blend;
    }
    void outputVideo(Render::RenderObject& context, Media::RenderBuffer& target, Buffer& image) override {
        if (aligned)
            drawObjectAligned(context, target, *image);
        else
            drawObject(context, target, *image);
    }
    Effect::OutputView placement;
    bool aligned = false;
};

// A frame filled with a background, one object and the context that draws it. The default member
// initializers run before the constructor body, so output and object already exist when they are
// linked there. The context keeps a pointer to the frame member, so a Scene has to stay where it
// was built.
struct Scene {
    Scene(uint32_t width, uint32_t height, const std::vector<Float4>& background)
        : frame(Media::Direct3DService::Get().pixelFormat) {
        frame.createTexture2D(width, height);
        // CopyResource needs both textures to have the same dimensions, so the fill is made at
        // exactly the frame's size.
        auto fill = ::Test::makeBuffer(width, height, background);
        Media::Direct3DService::Get().context->CopyResource(frame.texture.Get(), fill->texture.Get());
        object->effects = {output, output};  // position 0 is never called by these draws
        context.object = object;
        context.targets = std::make_shared<Render::ObjectList>(Render::ObjectList{object});
        context.baseView.target = &frame;
    }
    // Draws through a local handle, so the caller's pointer still names the source afterwards. The
    // blend mode test depends on this when it draws one source into fourteen scenes.
    void draw(const std::shared_ptr<Media::ResourceBuffer>& source) {
        Render::Buffer image = source;
        context.outputVideo(image);
    }
    std::vector<Float4> pixels() { return ::Test::readBack(frame.texture.Get()); }

    Media::RenderBuffer frame;
    std::shared_ptr<PlacedOutput> output = std::make_shared<PlacedOutput>();
    std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>();
    Render::RenderObject context;
};

// The luma weights add up to 1 and those of cb and cr to 0, so a grey has its own value as luma
// and no chroma. All three are linear and therefore work on premultiplied colours too.
float luma(const float* c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }
float cb(const float* c) { return -0.169f * c[0] - 0.331f * c[1] + 0.5f * c[2]; }
float cr(const float* c) { return 0.5f * c[0] - 0.419f * c[1] - 0.081f * c[2]; }

// The frame after an object pixel s (premultiplied) is drawn over d with opacity k, modes 0..12.
Float4 composeReference(int mode, const Float4& s, const Float4& d, float k) {
    const float a = s[3];
    float ad[3], c[3];
    // The backdrop scaled by the source alpha is on the same footing as the premultiplied s. Each
    // mode below yields a colour c that already carries the factor a.
    for (int i = 0; i < 3; ++i) ad[i] = a * d[i];
    for (int i = 0; i < 3; ++i) {
        switch (mode) {
            case 1: c[i] = d[i] * a + s[i]; break;
            // Not clamped, so c can be negative. For the green of the blend mode test, 0.36 * 0.8
            // - 0.48 = -0.192; the final mix then gives -0.192 * 0.75 + 0.36 * 0.4 = 0.
            case 2: c[i] = d[i] * a - s[i]; break;
            case 3: c[i] = d[i] * s[i]; break;
            case 4: c[i] = d[i] * (a - s[i]) + s[i]; break;
            // The two branches meet at d = 0.5, where both give s, so there is no jump at the
            // threshold.
            case 5: c[i] = d[i] < 0.5f ? 2 * d[i] * s[i] : 2 * (d[i] * (a - s[i]) + s[i]) - a; break;
            case 6: c[i] = std::max(s[i], ad[i]); break;
            case 7: c[i] = std::min(s[i], ad[i]); break;
            // The limits are 0 and a rather than 0 and 1 because c is premultiplied. For the red
            // of the blend mode test, 0.63 * 0.8 + 0.24 - 0.8 = -0.056, which becomes 0.
            case 10: c[i] = std::clamp(d[i] * a + s[i] - a, 0.0f, a); break;
            case 11: c[i] = std::clamp(d[i] * a + 2 * s[i] - a, 0.0f, a); break;
            case 12: c[i] = std::fabs(d[i] * a - s[i]); break;
            // Mode 0 keeps the source colour. Modes 8 and 9 also pass through here, but the block
            // after the loop overwrites c because they need all three channels at once.
            default: c[i] = s[i];
        }
    }
    // Mode 8 joins the luma of the source to the chroma of the backdrop, and mode 9 does the
    // reverse. The backdrop enters as ad, so both parts carry the factor a before the conversion
    // back to RGB.
    if (mode == 8 || mode == 9) {
        float y = mode == 8 ? luma(s.data()) : luma(ad);
        float u = mode == 8 ? cb(ad) : cb(s.data()), v = mode == 8 ? cr(ad) : cr(s.data());
        c[0] = y + 1.402f * v, c[1] = y - 0.344f * u - 0.714f * v, c[2] = y + 1.772f * u;
    }
    Float4 out;
    // c already contains a, so it is multiplied by k alone, while the backdrop keeps the share 1 -
    // a * k. With a = 0.8, k = 0.75 and a backdrop alpha of 0.9, the alpha becomes 0.6 + 0.9 * 0.4
    // = 0.96.
    for (int i = 0; i < 3; ++i) out[i] = c[i] * k + d[i] * (1 - a * k);
    out[3] = a * k + d[3] * (1 - a * k);
    return out;
}

// The image after an alpha mode 20..23 wrote s with opacity k over d.
Float4 alphaModeReference(int mode, const Float4& s, const Float4& d, float k) {
    // q is the source with opacity applied, v the colour to keep and A the alpha to end with.
    Float4 q, v;
    for (int i = 0; i < 4; ++i) q[i] = s[i] * k;
    float A;
    if (mode == 20 || mode == 22) {
        // With the test's alphas q[3] = 0.3 and d[3] = 0.7, mode 20 gives A = 1 and mode 22 gives
        // A = 0.7, both from the same summed colour.
        A = mode == 20 ? std::min(q[3] + d[3], 1.0f) : std::max(d[3], q[3]);
        for (int i = 0; i < 4; ++i) v[i] = q[i] + d[i];
    } else if (mode == 21) {
        A = std::min(q[3] + d[3], 1.0f);
        for (int i = 0; i < 4; ++i) v[i] = q[i] + d[i] * (1 - q[3]);
    } else {
        // The source takes alpha away and adds no colour: 0.7 - 0.3 leaves 0.4, and the image
        // keeps its own hue.
        A = std::max(d[3] - q[3], 0.0f);
        v = d;
    }
    Float4 out;
    // Rescales v so that its alpha becomes exactly A and the colour stays premultiplied. This
    // requires v[3] to be above zero, which the test's inputs ensure.
    for (int i = 0; i < 4; ++i) out[i] = A * v[i] / v[3];
    return out;
}

std::vector<Float4> uniform(size_t n, const Float4& p) { return std::vector<Float4>(n, p); }

TEST(ObjectDrawTest, EveryBlendModeOfTheFrameOnKnownPixelPairs) {
    const Float4 s{0.3f * 0.8f, 0.6f * 0.8f, 0.2f * 0.8f, 0.8f};  // premultiplied
    const Float4 d{0.7f * 0.9f, 0.4f * 0.9f, 0.55f * 0.9f, 0.9f};
    const float k = 0.75f;
    auto source = std::shared_ptr<Media::ResourceBuffer>(::Test::makeBuffer(4, 4, uniform(16, s)));
    for (int mode = 0; mode <= 12; ++mode) {
        SCOPED_TRACE(mode);
        // Each mode needs a fresh scene, since a draw changes the frame that the next one would
        // blend with.
        Scene scene(4, 4, uniform(16, d));
        scene.output->placement.alpha = k;
        scene.output->placement.blend = mode;
        scene.draw(source);
        // Index 5 is pixel (1, 1), an interior pixel of the 4 x 4 frame.
        EXPECT_PIXEL_NEAR(scene.pixels()[5], composeReference(mode, s, d, k), 4e-3);
    }
    // An alpha mode on the frame draws as normal.
    Scene scene(4, 4, uniform(16, d));
    scene.output->placement.alpha = k;
    scene.output->placement.blend = 20;
    scene.draw(source);
    EXPECT_PIXEL_NEAR(scene.pixels()[5], composeReference(0, s, d, k), 4e-3);
}

TEST(ObjectDrawTest, AlphaModesReplaceTheImageTheyDrawInto) {
    const Float4 s{0.2f * 0.6f, 0.5f * 0.6f, 0.9f * 0.6f, 0.6f};
    const Float4 d{0.8f * 0.7f, 0.3f * 0.7f, 0.1f * 0.7f, 0.7f};
    const float k = 0.5f;
    auto source = ::Test::makeBuffer(4, 4, uniform(16, s));
    Effect::OutputShaderEffect drawer;
    for (int mode = 20; mode <= 23; ++mode) {
        SCOPED_TRACE(mode);
        auto target = ::Test::makeBuffer(4, 4, uniform(16, d));
        Effect::OutputView view;
        view.alpha = k;
        view.blend = mode;
        drawer.drawToBuffer(view, *target, *source, nullptr);
        EXPECT_PIXEL_NEAR(::Test::readBack(target->texture.Get())[5], alphaModeReference(mode, s, d, k), 4e-3);
    }
    // Normal mode with alpha-free texels changes nothing.
    auto target = ::Test::makeBuffer(4, 4, uniform(16, d));
    auto clear = ::Test::makeBuffer(4, 4, uniform(16, {0, 0, 0, 0}));
    drawer.drawToBuffer(Effect::OutputView{}, *target, *clear, nullptr);
    EXPECT_PIXEL_NEAR(::Test::readBack(target->texture.Get())[5], d, 1e-3);
}

// Bilinear sample of a premultiplied image with transparent black outside, at texel coordinates.
Float4 sampleReference(const std::vector<Float4>& image, int w, int h, float tx, float ty) {
    // Texel centres lie at half coordinates, so tx = 2.5 gives exactly texel 2. floor matters
    // below zero: tx = 0.2 gives fx = -0.3, x0 = -1 and ax = 0.7, where a plain cast would give x0
    // = 0.
    float fx = tx - 0.5f, fy = ty - 0.5f;
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float ax = fx - x0, ay = fy - y0;
    auto texel = [&](int x, int y) -> Float4 {
        if (x < 0 || y < 0 || x >= w || y >= h) return {0, 0, 0, 0};
        return image[size_t(y) * w + x];
    };
    Float4 out{};
    for (int c = 0; c < 4; ++c)
        out[c] = (texel(x0, y0)[c] * (1 - ax) + texel(x0 + 1, y0)[c] * ax) * (1 - ay) +
                 (texel(x0, y0 + 1)[c] * (1 - ax) + texel(x0 + 1, y0 + 1)[c] * ax) * ay;
    return out;
}

TEST(ObjectDrawTest, TurnedScaledTranslucentObjectMatchesTheCpuReference) {
    const int sw = 8, sh = 6, fw = 32, fh = 32;
    std::vector<Float4> image;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            // Alpha cycles through 0.5, 0.75 and 1, while red grows with x and green with y, so a
            // mirrored or transposed picture would not match.
            float a = 0.5f + 0.5f * float((x + y) % 3) / 2;
            image.push_back({float(x) / sw * a, float(y) / sh * a, 0.5f * a, a});
        }
    const Float4 background{0.1f, 0.2f, 0.3f, 1.0f};
    Scene scene(fw, fh, uniform(fw * fh, background));
    auto& p = scene.output->placement;
    p.x = 2, p.y = -1, p.rz = 30, p.sx = 1.5f, p.sy = 1.5f, p.alpha = 0.6f;
    scene.draw(std::shared_ptr<Media::ResourceBuffer>(::Test::makeBuffer(sw, sh, image)));
    auto pixels = scene.pixels();

    const float angle = 30 * 0.017453292f, c = std::cos(angle), s = std::sin(angle);
    int compared = 0, covered = 0;
    for (int py = 0; py < fh; ++py)
        for (int px = 0; px < fw; ++px) {
            // Scene point of the pixel centre, back through the placement into texel coordinates.
            float X = px + 0.5f - fw / 2.0f - p.x, Y = py + 0.5f - fh / 2.0f - p.y;
            // Undoes the placement in reverse order: the move is already subtracted, then comes
            // the turn back by the transposed rotation, then the division by the scale. Pixel (18,
            // 15) has X = Y = 0.5, giving u = 0.455 and v = 0.122, hence texel coordinates (4.455,
            // 3.122).
            float u = (X * c + Y * s) / p.sx, v = (-X * s + Y * c) / p.sy;
            float tx = u + sw / 2.0f, ty = v + sh / 2.0f;
            bool inside = tx > 0 && ty > 0 && tx < sw && ty < sh;
            // Marks a band one texel wide on both sides of the image border. The inside pixels
            // that remain have all four bilinear neighbours within the image.
            bool nearEdge = tx > -1 && ty > -1 && tx < sw + 1 && ty < sh + 1 &&
                            !(tx > 1 && ty > 1 && tx < sw - 1 && ty < sh - 1);
            if (nearEdge) continue;  // coverage rules decide these
            Float4 expected = background;
            if (inside) {
                Float4 t = sampleReference(image, sw, sh, tx, ty);
                for (int i = 0; i < 4; ++i) expected[i] = t[i] * p.alpha + background[i] * (1 - t[3] * p.alpha);
                ++covered;
            }
            SCOPED_TRACE(testing::Message() << px << "," << py);
            EXPECT_PIXEL_NEAR(pixels[size_t(py) * fw + px], expected, 0.02);
            ++compared;
        }
    // Guards against a test that passes because nearly everything was skipped. The inner 6 x 4
    // texels cover about 54 pixels at scale 1.5, and the skipped band about 126 of the 1024.
    EXPECT_GT(covered, 20);
    EXPECT_GT(compared, 600);
}

TEST(ObjectDrawTest, OpacityZeroDrawsNothing) {
    const Float4 d{0.2f, 0.2f, 0.2f, 1};
    Scene scene(4, 4, uniform(16, d));
    scene.output->placement.alpha = 0;
    // Opaque white over dark grey makes even a small leftover opacity visible.
    scene.draw(std::shared_ptr<Media::ResourceBuffer>(::Test::makeBuffer(4, 4, uniform(16, {1, 1, 1, 1}))));
    for (const Float4& pixel : scene.pixels()) EXPECT_PIXEL_NEAR(pixel, d, 1e-3);
}

TEST(ObjectDrawTest, AlignedDrawCopiesOneToOneAtARoundedOffset) {
    // 101 texels on a 100-pixel frame: half a pixel rounds away from zero, so pixel 0 shows texel 1.
    std::vector<Float4> row;
    // Red identifies the texel in steps of 1/128, about 0.0078. Blending two neighbours halfway
    // would be off by 0.0039, well beyond the tolerances below.
    for (int x = 0; x < 101; ++x) row.push_back({x / 128.0f, 0, 0, 1});
    row.insert(row.end(), row.begin(), row.end());
    Scene scene(100, 2, uniform(200, {0, 0, 0, 0}));
    scene.output->aligned = true;
    scene.draw(std::shared_ptr<Media::ResourceBuffer>(::Test::makeBuffer(101, 2, row)));
    auto pixels = scene.pixels();
    EXPECT_NEAR(pixels[0][0], 1 / 128.0f, 1e-4);
    EXPECT_NEAR(pixels[99][0], 100 / 128.0f, 1e-3);

    // A move of the context's own view moves the picture; the output's opacity and mode apply.
    Scene moved(4, 1, uniform(4, {0, 0, 0, 0}));
    moved.output->aligned = true;
    moved.output->placement.alpha = 0.5f;
    // One pixel to the right: pixel 0 stays empty, pixel 1 shows source texel 0, pixel 3 shows
    // texel 2, and texel 3 falls off the frame.
    moved.context.baseView.x = 1;
    std::vector<Float4> source{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    moved.draw(std::shared_ptr<Media::ResourceBuffer>(::Test::makeBuffer(4, 1, source)));
    auto shifted = moved.pixels();
    EXPECT_PIXEL_NEAR(shifted[0], (Float4{0, 0, 0, 0}), 1e-3);
    EXPECT_PIXEL_NEAR(shifted[1], (Float4{0.5f, 0, 0, 0.5f}), 1e-3);
    EXPECT_PIXEL_NEAR(shifted[3], (Float4{0, 0, 0.5f, 0.5f}), 1e-3);

    Scene blended(4, 1, uniform(4, {0.5f, 0.5f, 0.5f, 1}));
    blended.output->aligned = true;
    blended.output->placement.blend = 3;  // multiply
    blended.draw(std::shared_ptr<Media::ResourceBuffer>(::Test::makeBuffer(4, 1, source)));
    EXPECT_PIXEL_NEAR(blended.pixels()[2], composeReference(3, source[2], {0.5f, 0.5f, 0.5f, 1}, 1), 2e-3);
}

TEST(ObjectDrawTest, ShrunkImageIsAveragedOverItsFootprint) {
    // A 48 x 48 checkerboard of single texels drawn at a third of its size: every pixel centre
    // lies on a texel centre, so one sample per pixel would show pure black or white; the 3 x 3
    // taps of the footprint average 4/9 or 5/9.
    std::vector<Float4> board;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) board.push_back((x + y) % 2 ? Float4{1, 1, 1, 1} : Float4{0, 0, 0, 1});
    Scene scene(16, 16, uniform(256, {0, 0, 0, 0}));
    scene.output->placement.sx = scene.output->placement.sy = 1.0f / 3;
    scene.draw(std::shared_ptr<Media::ResourceBuffer>(::Test::makeBuffer(48, 48, board)));
    auto pixels = scene.pixels();
    // Pixel i is centred on texel 3i + 1 along each axis. The averages 4/9 and 5/9 are 0.056 away
    // from 0.5 and pass, while pure black or white would be 0.5 away.
    for (int i : {17, 40, 119, 200}) EXPECT_NEAR(pixels[i][0], 0.5f, 0.07f) << i;
}

}  // namespace
