// "波紋", "ラスター" and "極座標変換": sizes and pixels at chosen times against the formulas on the CPU.
#include <algorithm>
#include <cmath>

#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/filter/TransformFilters.h"
#include "media/LookupTexture.h"
#include "project/Scene.h"

namespace {

using namespace Test;

// Runs three image filters on small synthetic pictures and compares the read-back result with a
// CPU recomputation. A test obtains its filter here by name, sets parameters, builds a Timed
// context, and passes an uploaded picture to filterVideo. The reference functions then build the
// expected image, and mismatchShare tolerates a few stray pixels where rounding may differ. The
// other checks look at output size, the reset of the view centre, or whether the input buffer
// itself comes back. A filter instance is reused within a test, so parameter values carry over
// until set again.
template <class T>
std::shared_ptr<T> instance() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

// A context at `seconds` after the first frame of an object starting at frame 10, at 30 fps.
struct Timed {
    Edit::Scene scene{0, 0};
    Render::RenderObject context;
    explicit Timed(double seconds) {
        scene.videoRate = 30, scene.videoScale = 1;
        auto object = std::make_shared<Edit::Object>();
        object->start = 10, object->end = 200;
        // The context points at this struct's own scene, so a Timed must stay where it was built
        // and outlive the filter call; a copy would still refer to the first one's scene.
        context.scene = &scene;
        context.object = object;
        // The time is counted in scene frames: 0.5 seconds gives 10 + 15 = 25.
        context.time = 10 + seconds * 30;
    }
};

// A smooth opaque picture, so that linear sampling differs little between GPU and CPU.
Image gradient(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image(x, y) = {float(x) / float(w), float(y) / float(h), 0.5f, 1};
    return image;
}

// Linear filtering at a texture coordinate; `mirrorU` mirrors along u, else transparent outside.
Float4 sampleLinear(const Image& s, float u, float v, bool mirrorU = false) {
    // Texel centres lie at half coordinates, so u = 10.5 / 64 on a 64-wide picture gives x = 10
    // with fraction 0, which is texel 10 unblended.
    const float x = u * float(s.w) - 0.5f, y = v * float(s.h) - 0.5f;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int xi, int yi) {
        if (mirrorU) {
            const int period = 2 * s.w;
            // The second modulo is needed because % keeps the sign of a negative index. With a
            // width of 64, -1 becomes 127 and then folds to 0, while 64 folds to 63.
            xi = ((xi % period) + period) % period;
            if (xi >= s.w) xi = period - 1 - xi;
        }
        return s.at(xi, yi);
    };
    Float4 r{};
    for (int i = 0; i < 4; ++i)
        r[i] = (at(x0, y0)[i] * (1 - fx) + at(x0 + 1, y0)[i] * fx) * (1 - fy) +
               (at(x0, y0 + 1)[i] * (1 - fx) + at(x0 + 1, y0 + 1)[i] * fx) * fy;
    return r;
}

// The share of pixels differing by more than `tolerance` in any channel (sizes must match).
float mismatchShare(const Image& a, const Image& b, float tolerance, const std::function<bool(int, int)>& counted = {}) {
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.h, b.h);
    // EXPECT_EQ does not stop the function, so this return keeps the loops from comparing images
    // of different shapes.
    if (a.w != b.w || a.h != b.h) return 1;
    int bad = 0, total = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (counted && !counted(x, y)) continue;
            ++total;
            for (int c = 0; c < 4; ++c)
                if (std::fabs(a.at(x, y)[c] - b.at(x, y)[c]) > tolerance) {
                    ++bad;
                    // One bad channel is enough; leaving here counts each pixel at most once.
                    break;
                }
        }
    // When `counted` rejects every pixel the share is 0, not a division by zero.
    return total ? float(bad) / float(total) : 0;
}

// One run of the ripple: cx and cy shift the centre from the middle of the picture in pixels, and
// width is half the length of a wave. A count of 0 means no limit on waves, interval is the number
// of waves left out between two shown, and the sign of amplify selects growing or fading.
struct RippleCase {
    double seconds;
    float cx, cy, width, height, speed;
    int count, interval, amplify;
};

Image rippleReference(const Image& s, const RippleCase& c) {
    const float centre[2] = {float(s.w) * 0.5f + c.cx, float(s.h) * 0.5f + c.cy};
    const float mx = 1 / (c.width * 2), my = c.height * 0.5f, offset = float(c.seconds) * c.speed;
    const int interval = c.interval + 1, rippleNum = interval * c.count, amplifier = interval * c.amplify;
    Image d(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const float vx = float(x) + 0.5f, vy = float(y) + 0.5f, dx = vx - centre[0], dy = vy - centre[1];
            const float r = std::hypot(dx, dy);
            // The source pixel is the default; each `continue` below leaves it unmoved.
            d(x, y) = s.at(x, y);
            if (r == 0) continue;
            const float k = (offset - r) * mx;
            // The cast truncates towards zero, so negative k needs one less: -0.3 gives wave -1
            // and phase 0.7. Wave 0 is the outermost one behind the front, and numbers rise
            // towards the centre.
            const int n = int(k) - (k < 0 ? 1 : 0);
            if (rippleNum > 0 && (n < 0 || n >= rippleNum)) continue;
            // With interval 1 and count 3, `interval` is 2 here and rippleNum is 6, so waves 0, 2
            // and 4 pass.
            if (n % interval != 0) continue;
            // The cosine term runs from 0 to -2, so the sample point moves towards the centre by
            // up to the full height in pixels, and by nothing at either end of a wave.
            // Neighbouring waves therefore join without a jump. Dividing by r turns (dx, dy) into
            // a unit direction.
            float sc = (std::cos(6.2831853f * (k - float(n))) - 1) * my / r;
            // For amplify 3 without gaps, waves 0, 1 and 2 get 0, 1/3 and 2/3 of the height, and
            // later ones all of it.
            if (amplifier > 0 && n < amplifier) sc = sc * float(n) / float(amplifier);
            // For amplify -3 the factors are -1, -2/3 and -1/3, then 0. The negative sign moves
            // the sample point away from the centre instead of towards it.
            if (amplifier < 0) sc = n < -amplifier ? sc * (float(n) / float(-amplifier) - 1) : 0;
            d(x, y) = sampleLinear(s, (vx + dx * sc) / float(s.w), (vy + dy * sc) / float(s.h));
        }
    return d;
}

TEST(Ripple, WavesAgainstTheFormula) {
    const Image source = gradient(64, 48);
    const RippleCase cases[] = {
        {0.5, 0, 0, 30, 15, 150, 0, 0, 0},   // defaults: waves everywhere, negative numbers too
        {0, 0, 0, 5, 6, 150, 1, 0, 0},       // one wave at t = 0: nothing moves
        {0.2, 4, -3, 5, 6, 100, 1, 0, 0},    // one wave 10 pixels wide 20 pixels out
        {0.4, 0, 0, 3, 4, 100, 3, 1, 0},     // waves 0, 2 and 4
        {0.4, 0, 0, 3, 4, 100, 0, 0, 3},     // growing over three waves
        {0.4, 0, 0, 3, 4, 100, 0, 0, -3},    // fading over three waves
    };
    auto filter = instance<Effect::RippleFilter>();
    for (const RippleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " " << c.count << " " << c.interval << " " << c.amplify);
        filter->centerX.setValue(c.cx, 0), filter->centerY.setValue(c.cy, 0);
        filter->width.setValue(c.width, 0), filter->height.setValue(c.height, 0), filter->speed.setValue(c.speed, 0);
        filter->count.value = c.count, filter->interval.value = c.interval, filter->amplify.value = c.amplify;
        Timed timed(c.seconds);
        auto result = download(filter->filterVideo(timed.context, upload(source)));
        const Image expected = rippleReference(source, c);
        // The picture has 3072 pixels, so at most 30 may be off.
        EXPECT_LT(mismatchShare(result, expected, 0.01f), 0.01f);
        // This compares with the source directly, so it holds independently of the reference
        // formula.
        if (c.seconds == 0) EXPECT_LT(maxDifference(result, source), 1e-3f);
    }
}

// The random raster's sine: nine noise-weighted terms of a row position.
float randomWave(float q, float cycle, int length) {
    static const std::vector<float> noise = Resource::computeNoiseValues();
    // The weights add up to 49, the divisor below. Layout 0 reads the noise table along row
    // `fixed`, layout 1 down column `fixed`, and layout 2 along the diagonal.
    struct Term {
        float scale, m, weight;
        int c, layout, fixed;
    } terms[] = {{1, 1, 16, 1, 0, 1}, {1, 0.5f, 8, 7, 1, 7}, {1, 0.25f, 4, 13, 2, 0},
                 {2, 1, 8, 2, 0, 2},  {2, 0.5f, 4, 8, 1, 8}, {2, 0.25f, 2, 14, 2, 0},
                 {4, 1, 4, 3, 0, 3},  {4, 0.5f, 2, 9, 1, 9}, {4, 0.25f, 1, 15, 2, 0}};
    float sum = 0;
    for (const Term& t : terms) {
        const float phase = t.scale * (q + t.m * cycle);
        // The noise index changes once per wavelength, just where the sine crosses zero, so a new
        // noise value causes no step in the wave.
        const int i = (int(phase * (1 / float(length))) + t.c) % 256;
        const int x = t.layout == 1 ? t.fixed : i, y = t.layout == 0 ? t.fixed : i;
        // A negative index drops the term and is never used to read the table.
        const float n = i < 0 ? 0 : noise[size_t(y) * 256 + size_t(x)];
        sum += std::sin(phase * (6.2831855f / float(length))) * n * (t.weight / 49);
    }
    return sum;
}

Image rasterReference(const Image& s, int a, int length, float cycles, double seconds, bool vertical, bool frame,
                      bool random = false) {
    const int across = vertical ? s.w : s.h;
    // The whole wavelengths added leave the plain sine unchanged but keep its argument positive at
    // time 0; the random wave also takes its noise index from them. With 24 rows and length 8 the
    // sum is 32 - 12 = 20, so row 12 sits at 32, four full waves, with no shift.
    const float cycle = float(seconds) * (cycles * float(length)) +
                        float((unsigned(across) / unsigned(length) + 1) * unsigned(length)) - float(across) * 0.5f;
    const float k = 6.2831855f / float(length);
    // In frame mode the size stays and this cancels the -a below; otherwise the output gains a
    // margin of `a` at both ends.
    const int offset = frame ? a : 0;
    Image d(frame || vertical ? s.w : s.w + 2 * a, frame || !vertical ? s.h : s.h + 2 * a);
    for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < d.w; ++x) {
            const int along = vertical ? y : x, row = vertical ? x : y;
            const int shifted = along + offset - a;
            const float p = random ? randomWave(float(row - 1), cycle, length) : std::sin((float(row - 1) + cycle) * k);
            const float q = random ? randomWave(float(row + 1), cycle, length) : std::sin((float(row + 1) + cycle) * k);
            // The displacements of the rows before and after bound a run of texels to average, so
            // steep parts of the wave are smeared. The cast truncates rather than floors: with a =
            // 5 and a sine of -1, int(-4.5) is -4, not -5.
            const int from = shifted + int(std::min(p, q) * float(a) + 0.5f);
            const int to = shifted + int(std::max(p, q) * float(a) + 0.5f);
            Float4 sum{};
            for (int i = from; i <= to; ++i) {
                const Float4 t = vertical ? s.at(row, i) : s.at(i, row);
                for (int c = 0; c < 4; ++c) sum[c] += t[c];
            }
            // The run holds at least one texel because min and max round alike. Texels outside the
            // source still count in the divisor.
            for (int c = 0; c < 4; ++c) d(x, y)[c] = sum[c] / float(to - from + 1);
        }
    return d;
}

TEST(Raster, SizesAndTheVeryInput) {
    auto filter = instance<Effect::RasterFilter>();
    Timed timed(0);
    auto result = filter->filterVideo(timed.context, upload(filled(200, 100, {1, 1, 1, 1})));
    EXPECT_EQ(result->width, 400u);
    EXPECT_EQ(result->height, 100u);
    filter->vertical.value = 1;
    EXPECT_EQ(filter->filterVideo(timed.context, upload(filled(200, 100, {1, 1, 1, 1})))->height, 300u);
    timed.context.filterObjectMode = 1;
    result = filter->filterVideo(timed.context, upload(filled(200, 100, {1, 1, 1, 1})));
    EXPECT_EQ(result->width, 200u);
    EXPECT_EQ(result->height, 100u);
    filter->amplitude.setValue(0.4, 0);
    auto input = upload(filled(20, 10, {1, 1, 1, 1}));
    // The address is taken first because the move below empties `input`.
    auto* kept = input.get();
    EXPECT_EQ(filter->filterVideo(timed.context, std::move(input)).get(), kept);
}

TEST(Raster, RowsAndColumnsAgainstTheFormula) {
    // The raster averages whole texels without linear filtering, so this picture need not be
    // smooth and the tolerance can be tight.
    const Image source = pattern(30, 24);
    struct Case {
        int a, length;
        float cycles;
        double seconds;
        bool vertical, frame;
    } cases[] = {
        {5, 8, 1, 0, false, false}, {5, 8, 1, 0.3, false, false}, {3, 11, -2, 0.7, true, false},
        {4, 6, 0.5, 0.2, false, true}, {6, 9, 3, 1.1, true, true},
    };
    auto filter = instance<Effect::RasterFilter>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.length << " " << c.seconds << " " << c.vertical << c.frame);
        filter->amplitude.setValue(c.a, 0), filter->wavelength.setValue(c.length, 0), filter->cycle.setValue(c.cycles, 0);
        filter->vertical.value = c.vertical;
        Timed timed(c.seconds);
        timed.context.filterObjectMode = c.frame;
        auto result = download(filter->filterVideo(timed.context, upload(source)));
        EXPECT_LT(mismatchShare(result, rasterReference(source, c.a, c.length, c.cycles, c.seconds, c.vertical, c.frame), 2e-3f),
                  0.01f);
    }
}

TEST(Raster, RandomAmplitudeFollowsTheNoiseAndRepeats) {
    const Image source = pattern(40, 30);
    auto filter = instance<Effect::RasterFilter>();
    filter->amplitude.setValue(12, 0), filter->wavelength.setValue(10, 0), filter->cycle.setValue(2, 0);
    filter->randomAmplitude.value = 1;
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        filter->vertical.value = vertical;
        Timed timed(0.4);
        const Image first = download(filter->filterVideo(timed.context, upload(source)));
        EXPECT_EQ(maxDifference(download(filter->filterVideo(timed.context, upload(source))), first), 0);
        EXPECT_LT(mismatchShare(first, rasterReference(source, 12, 10, 2, 0.4, vertical, false, true), 2e-3f), 0.02f);
        // The plain sine must clearly miss; otherwise the comparison above could pass with the
        // random switch ignored.
        EXPECT_GT(mismatchShare(first, rasterReference(source, 12, 10, 2, 0.4, vertical, false), 2e-3f), 0.1f);
    }
}

TEST(Polar, SizeCentreAndPixels) {
    auto filter = instance<Effect::PolarFilter>();
    Timed timed(0);
    // Non-zero values make the later check for 0 meaningful.
    timed.context.baseView.cx = 12, timed.context.baseView.cy = -7;
    auto result = filter->filterVideo(timed.context, upload(filled(300, 100, {1, 1, 1, 1})));
    EXPECT_EQ(result->width, 255u);  // R = 400 / pi
    EXPECT_EQ(result->height, 255u);
    EXPECT_EQ(timed.context.baseView.cx, 0);
    EXPECT_EQ(timed.context.baseView.cy, 0);

    // Where one pixel covers under about a source pixel, a single sample at the mapped place.
    const Image source = gradient(64, 40);
    filter->rotation.setValue(30, 0);
    filter->centerWidth.setValue(5, 0);
    const Image polar = download(filter->filterVideo(timed.context, upload(source)));
    const double pi = 3.14159265358979323846, w = 64, h = 40, r0 = 5, radius = (w + h) / pi + r0;
    // 104 / pi + 5 is about 38.10, so the side is 76.2 rounded up to 77.
    ASSERT_EQ(polar.w, int(std::ceil(2 * radius)));
    const double kx = w / (2 * pi), ky = (h + r0) / radius, pix = 30 * 2 * pi / 360 + 10.995574287564276;
    Image expected(polar.w, polar.h);
    for (int y = 0; y < polar.h; ++y)
        for (int x = 0; x < polar.w; ++x) {
            // The origin is `radius`, not half the rounded-up side: 38.10 against 38.5.
            const double dx = x + 0.5 - radius, dy = y + 0.5 - radius, r = std::hypot(dx, dy);
            double u = std::fmod((pix - std::atan2(dy, dx)) * kx, w);
            if (u < 0) u += w;
            // The radius maps to rows so that the rim reads the bottom edge (45 - 5 = 40). Inside
            // about r = 4.2 the row is negative, which leaves the middle transparent.
            expected(x, y) = sampleLinear(source, float(u / w), float((r * ky - r0) / h), true);
        }
    auto singleSample = [&](int x, int y) {
        const double r = std::hypot(x + 0.5 - radius, y + 0.5 - radius);
        // One output pixel spans kx / r source columns, times the square root of 2 on the
        // diagonal. Here that admits radii from about 14.4 to 36.1, which also keeps clear of the
        // rim.
        return kx / std::max(r, 1.0) * 1.41421 < 1.0 && r < radius - 2;
    };
    EXPECT_LT(mismatchShare(polar, expected, 0.02f, singleSample), 0.02f);
}

}  // namespace
