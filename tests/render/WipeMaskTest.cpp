// Blurred wipe figures against a CPU reference: the sharp figure read back, then the blur's box
// passes (rows and columns alike, edge pixels repeated) computed over every pixel of the frame.
#include <algorithm>
#include <cmath>

#include "media/GpuFixture.h"
#include "media/ResourceBuffer.h"
#include "media/TransitionPattern.h"

namespace {

using Test::Float4;

const Resource::Transition& builtin(const wchar_t* name) {
    for (const auto& t : Resource::TransitionList::shared().transitions)
        if (t.name == name) return t;
    throw std::runtime_error("no such wipe");
}

// One box pass of radius r along rows (axis 0) or columns (axis 1), repeating the edge pixels.
std::vector<float> boxPass(const std::vector<float>& in, int w, int h, int r, int axis) {
    if (r <= 0) return in;
    std::vector<float> out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = -r; k <= r; ++k) {
                const int sx = axis == 0 ? std::clamp(x + k, 0, w - 1) : x;
                const int sy = axis == 1 ? std::clamp(y + k, 0, h - 1) : y;
                sum += in[size_t(sy) * w + sx];
            }
            out[size_t(y) * w + x] = float(sum / (2 * r + 1));
        }
    return out;
}

}  // namespace

TEST(WipeMask, ABlurredFigureIsItsSharpFigureUnderTheBlursBoxPasses) {
    struct Case {
        const wchar_t* name;
        int width, height;
        float progress;
        int blur;
        bool fit;
    } cases[] = {
        {L"ワイプ(円)", 96, 64, 0.4f, 5, true},     // inside the frame: drawn in a part of it
        {L"ワイプ(円)", 61, 37, 0.15f, 20, false},  // a small figure, the blur reaching the edges
        {L"ワイプ(星型)", 96, 64, 0.5f, 20, false},
        {L"ワイプ(ハート)", 70, 45, 0.9f, 3, true},
        {L"ワイプ(四角)", 64, 48, 1.0f, 8, false},  // over the whole frame
        {L"ワイプ(円)", 64, 48, 0.3f, 1, false},    // one pass along each axis
        {L"ワイプ(円)", 64, 48, 0.0f, 4, true},     // nothing drawn yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << System::toUtf8(c.name) << " " << c.width << "x" << c.height << " at "
                                        << c.progress << " blur " << c.blur << (c.fit ? " fit" : ""));
        const Resource::Transition& pattern = builtin(c.name);
        auto sharp = pattern.createMaskBuffer(c.width, c.height, c.progress, 0, c.fit);
        auto blurred = pattern.createMaskBuffer(c.width, c.height, c.progress, c.blur, c.fit);
        ASSERT_TRUE(sharp && blurred);
        ASSERT_EQ(blurred->width, uint32_t(c.width));
        ASSERT_EQ(blurred->height, uint32_t(c.height));
        std::vector<float> expected;
        for (const Float4& p : ::Test::readBack(sharp->texture.Get())) expected.push_back(p[3]);
        const int v = c.blur, h = c.blur;
        expected = boxPass(expected, c.width, c.height, v - v / 2, 1);
        expected = boxPass(expected, c.width, c.height, h - h / 2, 0);
        expected = boxPass(expected, c.width, c.height, v / 2, 1);
        expected = boxPass(expected, c.width, c.height, h / 2, 0);
        const auto pixels = ::Test::readBack(blurred->texture.Get());
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const float e = expected[i];
            // A white mask: every channel holds the coverage.
            const Float4& p = pixels[i];
            if (std::fabs(p[3] - e) > 3e-3f || std::fabs(p[0] - e) > 3e-3f || std::fabs(p[2] - e) > 3e-3f) {
                if (++wrong <= 3)
                    ADD_FAILURE() << "pixel " << i % size_t(c.width) << "," << i / size_t(c.width) << ": " << p[0] << ","
                                  << p[1] << "," << p[2] << "," << p[3] << " expected " << e;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}
