// "シャープ", "ノイズ除去", "インターレース解除" and "モザイク" read back against CPU references.
#include "CpuImage.h"
#include "effect/EffectService.h"
#include "effects/filter/ProcessFilters.h"

namespace {

using namespace Test;

// Goes through the service by name, so the effect under test is the registered one. The cast gives
// null if that name belongs to another type.
template <class T>
std::shared_ptr<T> make() {
    return std::dynamic_pointer_cast<T>(Effect::EffectService::current().createEffect(T::kName));
}

// The picture as a buffer holds it (half floats).
Image stored(const Image& image) { return download(upload(image)); }

TEST(ShapeFilter, UnsharpMaskStaysWithinZeroAndAlpha) {
    // The reference starts from the rounded half floats that the filter reads, so storage rounding
    // does not count as a filter error.
    const Image source = stored(pattern(17, 11));
    auto filter = make<Effect::ShapeFilter>();
    Render::RenderObject context;
    struct Case {
        double strength, range;
    } cases[] = {{50, 5}, {800, 2}, {0, 5}, {300, 0}, {100, 30}};  // the last wider than the image
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "強さ " << c.strength << " 範囲 " << c.range);
        filter->strength.setValue(c.strength, 0);
        filter->range.setValue(c.range, 0);
        const int r = int(c.range);
        const Image blurred = blurReference(source, r, r, 2);
        Image expected = source;
        for (size_t i = 0; i < expected.px.size(); ++i) {
            Float4& p = expected.px[i];
            // Colour moves away from the blur by the strength: 0.6 over a blur of 0.4 at 50 %
            // becomes 0.7. Alpha stays as it was and is the upper limit for colour.
            for (int k = 0; k < 3; ++k)
                p[k] = std::clamp(p[k] + (p[k] - blurred.px[i][k]) * float(c.strength / 100), 0.0f, p[3]);
        }
        Image result = download(filter->filterVideo(context, upload(source)));
        EXPECT_LT(maxDifference(result, expected), 4e-3f);
        // Checked apart from the reference, because the tolerance above would let a slightly
        // negative colour or one just over alpha pass.
        for (const auto& p : result.px)
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(p[k] >= 0 && p[k] <= p[3] + 1e-6f);
    }
}

// The CPU form of the noise reduction: the (2r + 1)² square, transparent outside.
Image reduced(const Image& s, int r, float strength, float threshold) {
    // The sum is averaged over the whole square, even where parts of it add nothing: range 2 at
    // full strength gives 1 / 25 per pixel. A threshold of 20 becomes a limit of about 0.039.
    const float level = strength / 100 / float((2 * r + 1) * (2 * r + 1)), limit = threshold / 512;
    Image d = s;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const Float4 p = s.at(x, y);
            // Nearly transparent pixels keep the copy made above.
            if (p[3] < 0.001f) continue;
            float sum[3] = {};
            for (int j = -r; j <= r; ++j)
                for (int i = -r; i <= r; ++i) {
                    const Float4 q = s.at(x + i, y + j);
                    for (int k = 0; k < 3; ++k) {
                        float dd = q[k] - p[k], a = std::fabs(dd);
                        // The pull grows with the difference up to the limit, then falls to zero
                        // at twice the limit. With a limit of 0.04, a difference of 0.03 pulls by
                        // 0.03, 0.06 by 0.02 and 0.1 not at all. The smaller alpha caps it, so
                        // pixels outside the picture add nothing.
                        float f = std::min(std::max(a - 2 * std::max(a - limit, 0.0f), 0.0f), std::min(p[3], q[3]));
                        sum[k] += dd > 0 ? f : dd < 0 ? -f : 0;
                    }
                }
            // Reads come from s and writes go to d, so pixels already smoothed do not affect later
            // ones. Alpha is unchanged.
            for (int k = 0; k < 3; ++k) d(x, y)[k] = p[k] + sum[k] * level;
        }
    return d;
}

TEST(NoiseReductionFilter, SmoothsOnlyWithinTwiceTheThreshold) {
    auto filter = make<Effect::NoiseReductionFilter>();
    Render::RenderObject context;
    // Small steps that the threshold reaches, large ones that it does not.
    Image source(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            // The small steps stay within 6 / 256, about 0.023, and the two halves lie 0.4 apart.
            // Threshold 200 reaches up to 0.78, so that case does mix across the jump while the
            // others do not.
            float v = float((x * 3 + y * 5) % 7) / 256 + (x >= 6 ? 0.5f : 0.1f);
            source(x, y) = {v, v * 0.5f, 0.3f, 1};
        }
    source = stored(source);
    struct Case {
        double strength, range, threshold;
    } cases[] = {{100, 2, 20}, {60, 1, 8}, {100, 3, 200}, {100, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strength << " " << c.range << " " << c.threshold);
        filter->strength.setValue(c.strength, 0);
        filter->range.setValue(c.range, 0);
        filter->threshold.setValue(c.threshold, 0);
        Image result = download(filter->filterVideo(context, upload(source)));
        EXPECT_LT(maxDifference(result, reduced(source, int(c.range), float(c.strength), float(c.threshold))), 2e-3f);
        // With a limit of zero every difference lies beyond its reach, so the picture must come
        // back unchanged.
        if (c.threshold == 0) EXPECT_LT(maxDifference(result, source), 1e-6f);
    }
    // Beyond twice the threshold the other half has no influence: 0.4 apart with a threshold of 20/512.
    filter->threshold.setValue(20, 0);
    Image halves = stored(filled(8, 4, {0.1f, 0.1f, 0.1f, 1}));
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x) halves(x, y) = {0.5f, 0.5f, 0.5f, 1};
    Image result = download(filter->filterVideo(context, upload(halves)));
    // Columns 3 and 4 touch the seam, and the range of 2 left from the last case makes their
    // squares cover both halves.
    EXPECT_NEAR(result(3, 2)[0], 0.1f, 1e-3);
    EXPECT_NEAR(result(4, 2)[0], 0.5f, 1e-3);
}

TEST(DeinterlaceFilter, EachTypeAndAOneRowImage) {
    auto filter = make<Effect::DeinterlaceFilter>();
    Render::RenderObject context;
    for (int h : {7, 1})
        for (int type = 0; type < 3; ++type) {
            SCOPED_TRACE(testing::Message() << "type " << type << " rows " << h);
            const Image source = stored(pattern(5, h));
            Image expected(5, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < 5; ++x) {
                    // Rows are clamped at the top and bottom, so an edge row stands in for its
                    // missing neighbour. With a single row, all three are the same pixel.
                    Float4 p = source.at(x, y), a = source.at(x, std::max(y - 1, 0)), b = source.at(x, std::min(y + 1, h - 1));
                    // Type 0 keeps the even rows and replaces the odd ones by the mean of their
                    // neighbours, type 1 does the reverse, and type 2 blends each row with both
                    // neighbours by 1, 2, 1.
                    for (int k = 0; k < 4; ++k)
                        expected(x, y)[k] = type == 2 ? (2 * p[k] + a[k] + b[k]) / 4 : (y & 1) != type ? (a[k] + b[k]) / 2 : p[k];
                }
            filter->mode.value = type;
            Image result = download(filter->filterVideo(context, upload(source)));
            EXPECT_LT(maxDifference(result, expected), 1e-3f);
            if (h == 1) EXPECT_LT(maxDifference(result, source), 1e-3f);
        }
}

// Cells of n x n centred on the picture, partial cells shared by both edges and filled with
// repeated edge pixels; tiles darken the bottom-right and brighten the top-left rims.
Image mosaicReference(const Image& s, int n, bool tiles) {
    // Puts a cell border at the middle of the picture. For 14 rows and cells of 4 the offset is 14
    // % 8 / 2 = 3, giving borders at 3, 7 and 11 and three rows left over at each end.
    const int ox = s.w % (2 * n) / 2, oy = s.h % (2 * n) / 2;
    // Adding n gives the partial cell before the offset number 0 and the first whole one number 1.
    // With n = 4 and offset 3, pixels 0 to 2 are in cell 0 and pixel 3 begins cell 1.
    auto cellOf = [&](int p, int o) { return int(std::floor(float(p + n - o) / float(n))); };
    auto mean = [&](int cx, int cy) {
        Float4 sum{};
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // Cell 0 may begin before the picture: with n = 4 and offset 3 it covers -1 to 2,
                // so pixel 0 counts twice. That keeps the divisor at n * n for partial cells too.
                Float4 q = s.at(std::clamp(cx * n + ox - n + i, 0, s.w - 1), std::clamp(cy * n + oy - n + j, 0, s.h - 1));
                for (int k = 0; k < 4; ++k) sum[k] += q[k] / float(n * n);
            }
        return sum;
    };
    Image d(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const int cx = cellOf(x, ox), cy = cellOf(y, oy);
            Float4 c = mean(cx, cy);
            float f = 1;
            // Dark is tested first and wins where both rims meet. In a whole cell of 2 x 2 only
            // the top-left pixel is brightened and the other three are darkened.
            if (tiles && (cellOf(x + 1, ox) != cx || cellOf(y + 1, oy) != cy)) f = 0.75f;
            else if (tiles && (cellOf(x - 1, ox) != cx || cellOf(y - 1, oy) != cy)) f = 1.25f;
            for (int k = 0; k < 3; ++k) c[k] *= f;
            d(x, y) = c;
        }
    return d;
}

TEST(MosaicFilter, CentredCellsTilesAndSizeOne) {
    auto filter = make<Effect::MosaicFilter>();
    Render::RenderObject context;
    const Image source = stored(pattern(23, 14));
    struct Case {
        int size;
        bool tiles;
    } cases[] = {{4, false}, {5, true}, {3, false}, {40, false}, {2, true}};
    // Size 40 exceeds the picture, yet the middle borders at column 11 and row 7 still split it
    // into four cells.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " tiles " << c.tiles);
        filter->size.setValue(c.size, 0);
        filter->tiled.value = c.tiles;
        Image result = download(filter->filterVideo(context, upload(source)));
        EXPECT_LT(maxDifference(result, mosaicReference(source, c.size, c.tiles)), 2e-3f);
    }
    // Cells of one pixel change nothing, so the very buffer must come back, even with tiles still
    // switched on from the last case.
    filter->size.setValue(1, 0);
    auto input = upload(source);
    // The address is taken before the move, which leaves input empty.
    auto* same = input.get();
    EXPECT_EQ(filter->filterVideo(context, std::move(input)).get(), same);
}

}  // namespace
