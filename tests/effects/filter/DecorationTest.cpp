// Border, frame line, drop shadow and bevel: canvas growth, placement and pixels read back
// against CPU references of the same formulas.
#include <cmath>

#include "CpuColor.h"
#include "effect/EffectService.h"
#include "effects/filter/DecorationFilters.h"
#include "project/Scene.h"

namespace {

using namespace Test;

// Checks four decoration filters for canvas size, placement and pixels, and two of them for the
// scene their pattern item names. The reference functions compute the whole output picture on the
// CPU from the same source, size, colour and angle, and maxDifference compares it with the
// filter's read-back. Most of the filters enlarge the canvas, so the references first work out
// where the source lands and then read it through Image::at, which is transparent outside. Within
// a test the filter object is reused, so item values stay set until they are changed.
template <class T>
std::shared_ptr<T> instance() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

// Premultiplied "over": the source on top of the destination.
Float4 over(Float4 s, Float4 d) {
    Float4 r;
    // A source alpha of 1 hides the destination and an alpha of 0 leaves it as it was. Both inputs
    // must be premultiplied.
    for (int i = 0; i < 4; ++i) r[i] = s[i] + d[i] * (1 - s[3]);
    return r;
}

// A picture of a shape: an opaque block with soft pixels around, inside a transparent margin.
Image shape(int w, int h) {
    Image image(w, h);
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            // Only the left column and the top row of the block are soft, so the picture isn't
            // symmetric and a mirrored result would show up in the comparison.
            const float a = (x == 2 || y == 2) ? 0.5f : 1.0f;
            image(x, y) = {0.3f * a, 0.6f * a, 0.9f * a, a};
        }
    return image;
}

Image borderReference(const Image& s, int size, int softness, Float4 colour) {
    Image out(s.w + 2 * size, s.h + 2 * size);
    // The sum of alphas needed for full colour. With softness 0 it is 1, so one opaque pixel next
    // door is enough. Size 3 with softness 40 needs (1.2 + 1)^2 = 4.84, which makes the rim fade.
    // The size must not be 0, as the weight below divides by it.
    const float limit = std::pow(float(size) * float(softness) / 100 + 1, 2.0f);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            float sum = 0;
            for (int dy = -size; dy <= size; ++dy)
                for (int dx = -size; dx <= size; ++dx) {
                    // The weight is 1 at distance 1 and 0 from distance size + 1 on, which cuts
                    // the square window to a round one. The centre pixel gets slightly more than
                    // 1, for size 3 it is 1 + 1/3.
                    const float weight = 1 - std::min((std::sqrt(float(dx * dx + dy * dy)) - 1) / float(size), 1.0f);
                    sum += s.at(x - size + dx, y - size + dy)[3] * weight;
                }
            const float t = saturated(sum / limit), k = t * t * (3 - 2 * t);
            // The border lies under the whole picture and not just around it, so it also shows
            // through soft pixels.
            out(x, y) = over(s.at(x - size, y - size), {colour[0] * k, colour[1] * k, colour[2] * k, colour[3] * k});
        }
    return out;
}

// The wide border: the alpha sums sample the picture shrunk by m (box means, edges repeated)
// with linear filtering and a transparent border.
Image wideBorderReference(const Image& s, int size, int softness, Float4 colour) {
    // Integer division throughout: size 45 gives m = 2 and o = (45 + 1 + 1) / 2 = 23, so the
    // window has 47 samples a side instead of 91.
    const int m = size / 40 + 1, o = (size + size / 40 + 1) / m;
    // Rounded up so the last partial block keeps a texel: 21 rows shrunk by 2 give 11, and the
    // last one reads row 20 twice.
    const int sw = (s.w + m - 1) / m, sh = (s.h + m - 1) / m;
    Image rows(sw, s.h), shrunk(sw, sh);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < sw; ++x)
            for (int i = 0; i < m; ++i) rows(x, y)[3] += s.at(std::min(x * m + i, s.w - 1), y)[3] / float(m);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            for (int i = 0; i < m; ++i) shrunk(x, y)[3] += rows.at(x, std::min(y * m + i, s.h - 1))[3] / float(m);
    auto sample = [&](float u, float v) {
        // Texel centres lie at half positions, hence the 0.5 taken off before the floor.
        // Neighbours outside the shrunk picture read as transparent.
        const float x = u * float(sw) - 0.5f, y = v * float(sh) - 0.5f;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float fx = x - float(x0), fy = y - float(y0);
        return (shrunk.at(x0, y0)[3] * (1 - fx) + shrunk.at(x0 + 1, y0)[3] * fx) * (1 - fy) +
               (shrunk.at(x0, y0 + 1)[3] * (1 - fx) + shrunk.at(x0 + 1, y0 + 1)[3] * fx) * fy;
    };
    // The reach of the window in source pixels on each side. For size 45 it is 2 + 45 = 47, spread
    // over 23 samples, so neighbouring samples are about 2.04 pixels apart.
    const float span = float((m - 1) * 2 + size);
    const float stepX = span / float(s.w) / float(o), stepY = span / float(s.h) / float(o);
    // Starts o steps before the pixel, so that sample o of the loop falls on the pixel itself. The
    // size is taken off because the output begins that far left of and above the picture.
    const float offX = -float(size) / float(s.w) - float(o) * stepX, offY = -float(size) / float(s.h) - float(o) * stepY;
    // The limit follows the number of samples o and not the size, since that many are summed: 23
    // samples at softness 30 need (6.9 + 1)^2 = 62.41.
    const float limit = std::pow(float(o) * float(softness) / 100 + 1, 2.0f);
    Image out(s.w + 2 * size, s.h + 2 * size);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            float sum = 0;
            for (int j = -o; j <= o; ++j)
                for (int i = -o; i <= o; ++i) {
                    // Half a sample is taken off here where the near border takes a whole one, so
                    // the weight reaches 0 at distance o + 0.5.
                    const float weight = 1 - std::min((std::sqrt(float(i * i + j * j)) - 0.5f) / float(o), 1.0f);
                    sum += sample((x + 0.5f) / float(s.w) + offX + float(i + o) * stepX,
                                  (y + 0.5f) / float(s.h) + offY + float(j + o) * stepY) * weight;
                }
            const float t = saturated(sum / limit), k = t * t * (3 - 2 * t);
            out(x, y) = over(s.at(x - size, y - size), {colour[0] * k, colour[1] * k, colour[2] * k, colour[3] * k});
        }
    return out;
}

TEST(BorderFilter, WideBorderAgainstTheReference) {
    auto filter = instance<Effect::BorderFilter>();
    Render::RenderObject context;
    const Image source = shape(30, 21);
    for (int softness : {0, 30}) {
        SCOPED_TRACE(softness);
        filter->size.setValue(45, 0);
        filter->blur.setValue(softness, 0);
        Image result = download(filter->filterVideo(context, upload(source)));
        Image expected = wideBorderReference(source, 45, softness, {1, 1, 1, 1});
        EXPECT_LT(maxDifference(result, expected), 5e-3f);
    }
}

TEST(BorderFilter, NearBorderSizesAndTheWideSwitch) {
    auto filter = instance<Effect::BorderFilter>();
    Render::RenderObject context;
    const Image source = shape(9, 8);
    filter->size.setValue(0, 0);
    auto same = upload(source);
    // With size 0 the very buffer that went in must come back, which is why the pointers are
    // compared.
    EXPECT_EQ(filter->filterVideo(context, same), same);
    filter->color.red = 255, filter->color.green = 0, filter->color.blue = 64;
    const Float4 colour{1, 0, 64 / 255.0f, 1};
    for (int size : {1, 3, 6})
        for (int softness : {0, 40}) {
            SCOPED_TRACE(testing::Message() << size << " " << softness);
            filter->size.setValue(size, 0);
            filter->blur.setValue(softness, 0);
            EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))),
                                    borderReference(source, size, softness, colour)),
                      4e-3f);
        }
    // 40 sums whole texels; 41 sums the image shrunk by 2 and still outlines it.
    const Image block = shape(30, 20);
    // The loop above left the softness at 40. It has to be 0 here, or the pixels beside the block
    // might not reach full colour.
    filter->blur.setValue(0, 0);
    for (int size : {40, 41}) {
        SCOPED_TRACE(size);
        filter->size.setValue(size, 0);
        Image result = download(filter->filterVideo(context, upload(block)));
        ASSERT_EQ(result.w, 30 + 2 * size);
        ASSERT_EQ(result.h, 20 + 2 * size);
        EXPECT_LT(std::fabs(result(size + 15, size + 10)[0] - 0.3f), 2e-3f);   // the image itself
        // Five pixels left of the picture, seven from the block's first column and so well within
        // the border. The border's red is 1 and the picture's is 0.3, so the two can't be
        // confused.
        EXPECT_NEAR(result(size - 5, size + 10)[0], 1.0f, 2e-3f);              // beside it: full colour
        EXPECT_NEAR(result(size + 15, size - 3)[3], 1.0f, 2e-3f);
        EXPECT_EQ(result(0, 0)[3], 0.0f);                                      // the far corner
    }
}

Image frameReference(const Image& s, int gapX, int gapY, int size, int round, Float4 c) {
    // The canvas grows by gap plus line on each side. A negative sum crops instead: gap -5 with
    // size 2 gives ex = -3, so a width of 12 shrinks to 6.
    const int ex = gapX + size, ey = gapY + size, W = s.w + 2 * ex, H = s.h + 2 * ey;
    Image out(W, H);
    // The corner radius stops at half the shorter side of the new canvas. For size 2 without gaps
    // the 12 x 9 picture becomes 16 x 13, and a radius of 1000 ends up as 6.
    const float radius = float(std::min({round, W / 2, H / 2}));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Distance inwards from the canvas edge, counted so that the outermost pixel has 1.
            // With size 4 the pixels 0 to 3 get 1 to 4 and belong to the line, and pixel 4 gets 5
            // and shows what is inside.
            const float qx = (s.w + 1) * 0.5f + ex - std::fabs(x + 0.5f - W * 0.5f);
            const float qy = (s.h + 1) * 0.5f + ey - std::fabs(y + 0.5f - H * 0.5f);
            float d = std::min(qx, qy);
            // Inside the corner square the distance to the arc replaces the one to the straight
            // edges if it is smaller. Pixels beyond the arc turn negative and stay transparent.
            if (qx < radius && qy < radius) d = std::min(d, radius - std::hypot(qx - radius, qy - radius));
            if (d < 0) continue;
            if (d < float(size)) {
                for (int i = 0; i < 4; ++i) out(x, y)[i] = c[i] * std::min(d, 1.0f);
                continue;
            }
            // Fades from the line to the inside over one pixel. At a distance equal to the size k
            // is 0 and the line still covers the pixel fully. In a gap the picture reads as
            // transparent.
            const float k = std::min(d - float(size), 1.0f);
            const Float4 t = s.at(x - ex, y - ey);
            for (int i = 0; i < 4; ++i) out(x, y)[i] = t[i] * k + c[i] * std::min(float(size), 1.0f) * (1 - k);
        }
    return out;
}

TEST(FrameLineFilter, GapsCornersAndNothingLeft) {
    auto filter = instance<Effect::FrameLineFilter>();
    Render::RenderObject context;
    const Image source = pattern(12, 9);
    filter->color.red = 0, filter->color.green = 255, filter->color.blue = 255;
    const Float4 colour{0, 1, 1, 1};
    struct Case {
        const char* what;
        int x, y, size, round;
    };
    const Case cases[] = {
        {"defaults", 0, 0, 10, 0},
        {"gaps and a rounded corner", 3, 1, 4, 5},
        {"the corner limited to half the shorter side", 0, 0, 2, 1000},
        {"a negative gap as wide as the line draws over the image", -3, 2, 3, 2},
        {"negative gaps larger than the line", -5, -4, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        filter->x.setValue(c.x, 0);
        filter->y.setValue(c.y, 0);
        filter->size.setValue(c.size, 0);
        filter->roundness.setValue(c.round, 0);
        EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))),
                                frameReference(source, c.x, c.y, c.size, c.round, colour)),
                  4e-3f);
    }
    // The width would be 12 + 2 * (-20 + 10) = -8, so there is no canvas left and the result must
    // be null.
    filter->x.setValue(-20, 0);  // the gap swallows the picture: nothing is drawn
    filter->size.setValue(10, 0);
    EXPECT_FALSE(filter->filterVideo(context, upload(source)));
}

TEST(DropShadowFilter, GrowthTowardsTheShadowAndTheCentre) {
    auto filter = instance<Effect::DropShadowFilter>();
    Render::RenderObject context;
    const Image source = shape(20, 10);
    auto grown = filter->filterVideo(context, upload(source));
    // The sizes and the centre fit default offsets of -40 and 24: the canvas grows by their
    // absolute values and the centre moves by half of them the other way. The further 20 in each
    // direction come from the spread, which is symmetric and so doesn't move the centre.
    EXPECT_EQ(grown->width, 20u + 40 + 20);
    EXPECT_EQ(grown->height, 10u + 24 + 20);
    EXPECT_FLOAT_EQ(context.baseView.cx, 20);
    EXPECT_FLOAT_EQ(context.baseView.cy, -12);

    // Without spread the shadow is the hard silhouette, exactly (X, Y) away from the image.
    struct Case {
        int x, y;
        float density;
    };
    filter->spread.setValue(0, 0);
    filter->color.red = 255, filter->color.green = 128, filter->color.blue = 0;
    for (const Case& c : {Case{-5, 3, 40}, Case{4, -2, 100}, Case{3, 6, 0}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.density);
        filter->x.setValue(c.x, 0);
        filter->y.setValue(c.y, 0);
        filter->density.setValue(c.density, 0);
        // The centre is checked after each case, so it has to start from zero each time.
        Render::RenderObject fresh;
        Image result = download(filter->filterVideo(fresh, upload(source)));
        Image expected(source.w + std::abs(c.x), source.h + std::abs(c.y));
        // A shadow to the left or above pushes the image the other way. For (-5, 3) the canvas is
        // 25 x 13, the image starts at (5, 0) and its shadow at (0, 3).
        const int ix = c.x < 0 ? -c.x : 0, iy = c.y < 0 ? -c.y : 0;  // where the image lands
        const float k = c.density / 100;
        for (int y = 0; y < expected.h; ++y)
            for (int x = 0; x < expected.w; ++x) {
                const float a = source.at(x - ix - c.x, y - iy - c.y)[3] * k;
                expected(x, y) = over(source.at(x - ix, y - iy), {a, a * 128 / 255.0f, 0, a});
            }
        EXPECT_LT(maxDifference(result, expected), 3e-3f);
        EXPECT_FLOAT_EQ(fresh.baseView.cx, -c.x * 0.5f);
        EXPECT_FLOAT_EQ(fresh.baseView.cy, -c.y * 0.5f);
    }
}

Image bevelReference(const Image& s, int n, float depth, float degrees) {
    // The vector points away from the light: straight down at 0 degrees, to the left at 90.
    const float a = -degrees * 0.017453292f, sx = std::sin(a), sy = std::cos(a);
    return [&] {
        Image out = s;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const Float4 t = s.at(x, y);
                // Nearly transparent pixels stay as they are, which also avoids dividing by an
                // alpha of 0 further down.
                if (t[3] < 0.001f) continue;
                float sum = 0;
                for (int k = 1; k <= n; ++k) {
                    // The cast cuts towards zero, so a position between -1 and 0 reads pixel 0.
                    // That makes no difference for these shapes, as their outer two pixels are
                    // transparent.
                    auto alpha = [&](float px, float py) { return s.at(int(px), int(py))[3]; };
                    // Alpha on the far side minus alpha on the light's side. It is positive on
                    // edges facing the light, negative on those turned away and 0 inside a flat
                    // area.
                    sum += alpha(x + 0.5f + k * sx, y + 0.5f + k * sy) - alpha(x + 0.5f - k * sx, y + 0.5f - k * sy);
                }
                // The light is added to the straight colour, clamped there and multiplied by the
                // alpha again, so the colour can't exceed the alpha.
                for (int i = 0; i < 3; ++i) out(x, y)[i] = saturated(t[i] / t[3] + sum * depth) * t[3];
            }
        return out;
    }();
}

TEST(BevelFilter, LightDirectionAndLimits) {
    auto filter = instance<Effect::BevelFilter>();
    Render::RenderObject context;
    const Image source = shape(14, 12);
    for (float degrees : {0.0f, 90.0f, 45.0f, -120.0f}) {
        SCOPED_TRACE(degrees);
        filter->angle.setValue(degrees, 0);
        filter->width.setValue(3, 0);
        filter->height.setValue(1.5, 0);
        Image result = download(filter->filterVideo(context, upload(source)));
        // The depth for one step is half the height divided by the width, 1.5 * 0.5 / 3 = 0.25, so
        // three full steps brighten a pixel by 0.75 at most.
        EXPECT_LT(maxDifference(result, bevelReference(source, 3, 1.5f * 0.5f / 3, degrees)), 4e-3f);
        if (degrees == 0) {  // light from above: the top edge brighter than the bottom edge
            EXPECT_GT(result(7, 3)[0], result(7, 9)[0]);
        }
        if (degrees == 90) {  // the right edge lights up
            EXPECT_GT(result(11, 6)[0], result(3, 6)[0]);
        }
    }
    // Wider than half the picture uses that half; a picture 1 pixel wide comes back unchanged.
    filter->angle.setValue(0, 0);
    filter->width.setValue(100, 0);
    // Half of the shorter side, 12 / 2 = 6, replaces the width of 100, and the depth for one step
    // is divided by that 6 as well.
    EXPECT_LT(maxDifference(download(filter->filterVideo(context, upload(source))), bevelReference(source, 6, 0.75f / 6, 0)),
              4e-3f);
    // Half of a width of 1 is 0 in whole pixels, so there are no steps to sum and the same buffer
    // must come back.
    auto thin = upload(filled(1, 5, {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(filter->filterVideo(context, thin), thin);
}

TEST(PatternFilters, SceneReferencesAndTimes) {
    auto border = instance<Effect::BorderFilter>();
    auto frame = instance<Effect::FrameLineFilter>();
    Edit::Scene scene(3, 0), other(4, 1);
    // 60 / 2 is 30 frames a second, so frame 45 below lies at 1.5 seconds.
    scene.videoRate = 60, scene.videoScale = 2;
    EXPECT_FALSE(border->hasReferenceScene(&scene));  // names nothing
    // The item refers to a scene by number, here the first constructor argument of the scenes
    // above, and matches that scene alone.
    border->pattern.scene = 3;
    frame->pattern.scene = 4;
    EXPECT_TRUE(border->hasReferenceScene(&scene));
    EXPECT_FALSE(border->hasReferenceScene(&other));
    EXPECT_TRUE(frame->hasReferenceScene(&other));
    double time = 0;
    EXPECT_TRUE(frame->getReferenceSceneTime(&scene, 45, time));
    EXPECT_DOUBLE_EQ(time, 1.5);
}

}  // namespace
