// "斜めクリッピング" and "扇クリッピング": the buffer multiplied by the smoothstep masks, read back
// against the same formulas on the CPU.
#include <algorithm>
#include <cmath>

#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/filter/ClipFilters.h"
#include "media/ClipMaskRoutine.h"

namespace {

using namespace Test;

// Compares the straight and fan-shaped clipping filters, and the mask routine called directly,
// with CPU references. Each reference turns its parameters into a function from a position,
// measured from the image centre, to an alpha, and masked() multiplies the source by it. The tests
// run a table of cases through one filter object, setting the parameters that vary on every round.
// Angles are in degrees and y points down, so angle 0 has its normal pointing up.
constexpr float kRadian = 0.017453292f;

template <class T>
std::shared_ptr<T> instance() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

// Clamping first keeps the cubic flat outside 0 to 1; 0.25 gives 0.15625 and 0.75 gives 0.84375.
float smooth(float t) {
    t = std::min(std::max(t, 0.0f), 1.0f);
    return t * t * (3 - 2 * t);
}

Image masked(const Image& s, const std::function<float(float, float)>& alpha) {
    Image d = s;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            // Measured at pixel centres: in a 48-pixel row, x = 0 lies at -23.5 and no pixel falls
            // exactly on the middle.
            const float a = alpha(float(x) + 0.5f - float(s.w) / 2, float(y) + 0.5f - float(s.h) / 2);
            // Alpha is scaled together with the colour, so all four channels fade alike.
            for (float& c : d(x, y)) c *= a;
        }
    return d;
}

struct LineCase {
    float angle, width, blur, cx, cy;
};

Image lineReference(const Image& s, const LineCase& c) {
    const float theta = c.angle * kRadian, dx = std::sin(theta), dy = -std::cos(theta);
    // The extra 1 keeps the soft edge at least a pixel wide and the divisions below away from zero
    // when blur is 0.
    const float length = std::round(c.blur) + 1, range = std::round(c.width) * 0.5f;
    return masked(s, [&](float x, float y) {
        const float d = (x - c.cx) * dx + (y - c.cy) * dy;
        // A single edge, with the fade centred on the line. At blur 1 a pixel half a unit on the
        // removed side gets smooth(0.25) = 0.156.
        if (range == 0) return smooth((d + length * 0.5f) / length);
        const float sgn = range > 0 ? 1.0f : -1.0f;
        // The fade lies on the kept side of the band's edge. Width 10 with blur 2 is whole up to 2
        // from the line and gone at 5; width -12 with blur 3 is gone up to 6 and whole from 10.
        return smooth((range - sgn * std::fabs(d)) / length);
    });
}

TEST(LineClip, MasksAgainstTheFormula) {
    const Image source = pattern(48, 40);
    const LineCase cases[] = {
        {0, 0, 1, 0, 0},      // defaults: the lower half goes
        {90, 0, 1, 0, 0},     // the right part stays
        {30, 0, 6, 3.5f, -4}, // a slanted soft edge off the centre
        {0, 10, 2, 0, 0},     // a band kept
        {-45, -12, 3, 2, 1},  // a band removed
        {200, 7, 0, 0, 0},    // an odd width, no blur
    };
    auto filter = instance<Effect::LineClipFilter>();
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.width << " " << c.blur);
        filter->angle.setValue(c.angle, 0);
        filter->width.setValue(c.width, 0);
        filter->blur.setValue(c.blur, 0);
        filter->centerX.setValue(c.cx, 0);
        filter->centerY.setValue(c.cy, 0);
        Render::RenderObject context;
        auto input = upload(source);
        // Only compared after the move, to show that the filter returned the same buffer.
        auto* kept = input.get();
        auto result = filter->filterVideo(context, std::move(input));
        EXPECT_EQ(result.get(), kept);  // in place: the buffer keeps its size
        EXPECT_LT(maxDifference(download(result), lineReference(source, c)), 2e-3f);
    }
}

struct FanCase {
    float base, range, blur;
    bool centred;
};

Image fanReference(const Image& s, FanCase c, float cx, float cy) {
    float a = c.base, r = c.range;
    // A negative centred range opens on the opposite side. Base 45 with range -120 becomes 225,
    // then 285, and the swap below makes it 165 to 285, centred on 225.
    if (c.centred) {
        if (r < 0) a += 180;
        a -= r / 2;
    }
    // From here r is not negative and the fan runs from a to a + r, so -90 from base 0 is the same
    // as 90 from base -90.
    if (r < 0) a += r, r = -r;
    if (r <= 0) return s;
    if (r >= 360) return masked(s, [](float, float) { return 0.0f; });
    // Normals of the two straight edges, both pointing out of a fan narrower than 180. For 0 to 90
    // they give ds = y and de = x, so the upper-left quarter is inside.
    const float sx = -std::sin(a * kRadian), sy = std::cos(a * kRadian);
    const float ex = -std::sin((a + r + 180) * kRadian), ey = std::cos((a + r + 180) * kRadian);
    // The axis through the fan's middle, pointing away from the removed part.
    const float l = ((2 * a + r) / 2 - 90) * kRadian, lx = -std::sin(l), ly = std::cos(l);
    const float range = (std::round(c.blur) + 1) * 0.5f;
    // How far the fade may reach past the tip along that axis. At blur 1 it is 1.35 for a range of
    // 90 and 3.5 for 180.
    const float limit =
        (std::max(0.0f, 90 - std::fabs(r - 180)) / 45 + std::sin(r / 2 * kRadian) * 0.5f + 1) * range;
    return masked(s, [&](float x, float y) {
        x -= cx, y -= cy;
        const float ds = x * sx + y * sy, de = x * ex + y * ey, dl = x * lx + y * ly;
        // Below 180 the removed part is the convex wedge, so a pixel must lie inside both edges,
        // hence max. From 180 up the kept part is the convex one and min takes its place. The
        // second factor cuts off the blur beyond the tip.
        if (r < 180) return 1 - smooth((range - std::max(ds, de)) / (2 * range)) * smooth((limit - dl) / limit);
        return smooth((std::min(ds, de) + range) / (2 * range)) * smooth((dl + limit) / limit);
    });
}

TEST(AngleClip, MasksAgainstTheFormula) {
    const Image source = pattern(40, 40);
    const FanCase cases[] = {
        {0, 90, 1, false},    {90, 90, 1, false},  {30, 150, 4, false}, {-20, 250, 2, false},
        {0, 180, 1, false},   {0, -90, 1, false},  {0, 90, 1, true},    {45, -120, 3, true},
        {0, 0, 1, false},     {10, 360, 1, false}, {10, -360, 1, false},
    };
    auto filter = instance<Effect::AngleClipFilter>();
    for (const FanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.range << " " << c.blur << " " << c.centred);
        filter->baseAngle.setValue(c.base, 0);
        filter->rangeAngle.setValue(c.range, 0);
        filter->blur.setValue(c.blur, 0);
        filter->centerX.setValue(3, 0);
        filter->centerY.setValue(-2, 0);
        filter->centred.value = c.centred;
        Render::RenderObject context;
        auto result = download(filter->filterVideo(context, upload(source)));
        EXPECT_LT(maxDifference(result, fanReference(source, c, 3, -2)), 2e-3f);
    }
}

TEST(AngleClip, QuartersOnScreen) {
    // "基準角" 0 removes the upper-left quarter, 90 the upper-right; -90 as range equals base -90.
    auto filter = instance<Effect::AngleClipFilter>();
    // Blur, centre and centring stay at their defaults. Pixels 5 and 34 lie 14.5 to either side of
    // the middle, well clear of the soft edges.
    auto alphaAt = [&](float base, float range, int x, int y) {
        filter->baseAngle.setValue(base, 0);
        filter->rangeAngle.setValue(range, 0);
        Render::RenderObject context;
        return download(filter->filterVideo(context, upload(filled(40, 40, {1, 1, 1, 1}))))(x, y)[3];
    };
    EXPECT_NEAR(alphaAt(0, 90, 5, 5), 0, 1e-3);
    EXPECT_NEAR(alphaAt(0, 90, 34, 5), 1, 1e-3);
    EXPECT_NEAR(alphaAt(0, 90, 5, 34), 1, 1e-3);
    EXPECT_NEAR(alphaAt(90, 90, 34, 5), 0, 1e-3);
    EXPECT_NEAR(alphaAt(90, 90, 5, 5), 1, 1e-3);
    for (int x : {5, 34})
        for (int y : {5, 34}) EXPECT_NEAR(alphaAt(0, -90, x, y), alphaAt(-90, 90, x, y), 1e-4) << x << "," << y;
}

TEST(ClipMaskRoutine, DrawsThroughTheRegistryTemplates) {
    auto* routine = Media::ClipMaskRoutine::installed();
    ASSERT_TRUE(routine);
    const Image source = pattern(30, 20);
    auto line = upload(source);
    // The routine takes the centre before the blur, while LineCase and FanCase hold blur earlier:
    // 1, 2, 3 here is centre (1, 2) and blur 3.
    routine->lineMask(*line, 30, 0, 1, 2, 3);
    EXPECT_LT(maxDifference(download(line), lineReference(source, {30, 0, 3, 1, 2})), 2e-3f);
    auto fan = upload(source);
    routine->angleMask(*fan, 20, 100, 0, 0, 1, false);
    EXPECT_LT(maxDifference(download(fan), fanReference(source, {20, 100, 1, false}, 0, 0)), 2e-3f);
}

}  // namespace
