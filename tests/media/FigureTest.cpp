// Figures and figure masks drawn on the GPU and read back against the coverage of the same shape,
// at pixels away from its edges.
#include <wrl/client.h>

#include <functional>

#include "GpuFixture.h"
#include "media/ArcPath.h"
#include "media/FigureList.h"
#include "project/Scene.h"

using namespace Test;

namespace {

const D2D1_COLOR_F kRed{1, 0, 0, 1};

struct Probe {
    int x, y;
    bool inside;
};

// Checks each probe pixel: the colour (premultiplied) inside the shape, transparent outside.
void expectCoverage(Media::ResourceBuffer& buffer, const D2D1_COLOR_F& color, const std::vector<Probe>& probes) {
    auto pixels = readBack(buffer.texture.Get());
    for (const auto& p : probes) {
        const Float4 expected = p.inside ? Float4{color.r * color.a, color.g * color.a, color.b * color.a, color.a} : Float4{};
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        EXPECT_PIXEL_NEAR(pixels[size_t(p.y) * buffer.width + p.x], expected, 0.01f);
    }
}

int indexOf(const wchar_t* name) { return Resource::FigureList::shared().choices()->getValue(name); }

}  // namespace

TEST(Figure, BuiltInFiguresFilledAndOutlined) {
    auto& list = Resource::FigureList::shared();
    struct Case {
        const wchar_t* figure;
        uint32_t width, height;
        float lineWidth;
        bool round;
        std::vector<Probe> probes;
    } cases[] = {
        // 2 x 25 reaches the height: a plain fill, corners included.
        {L"四角形", 100, 50, 25, false, {{0, 0, true}, {99, 49, true}, {50, 25, true}}},
        // A 10-pixel outline on the rectangle from (5, 5) of 90 x 40: the band 0..10 along each edge.
        {L"四角形", 100, 50, 10, false, {{1, 1, true}, {8, 25, true}, {50, 45, true}, {12, 25, false}, {50, 25, false}}},
        // w = h = 100 from 0.5: the 4-pixel stroke on the circle of radius 48 about (50.5, 50.5).
        {L"円", 101, 101, 4, false, {{50, 2, true}, {2, 50, true}, {98, 50, true}, {50, 50, false}, {10, 10, false}}},
        {L"円", 101, 101, 4000, false, {{50, 50, true}, {50, 3, true}, {3, 50, true}, {97, 50, true}, {10, 10, false}, {95, 95, false}}},
        // The triangle spans y from 0 to 75 of its box; its line is never narrow enough for an outline.
        {L"三角形", 100, 100, 4000, false, {{50, 50, true}, {50, 5, true}, {5, 5, false}, {50, 90, false}}},
        // With round corners the stroke is capped at 50 on a path of no height: a band with round ends.
        {L"三角形", 200, 100, 4000, true, {{100, 50, true}, {60, 50, true}, {140, 70, true}, {100, 10, false}, {3, 50, false}}},
        {L"星型", 100, 100, 4000, false, {{50, 50, true}, {50, 4, true}, {5, 5, false}, {50, 95, false}}},
        {L"ハート", 100, 100, 4000, false, {{50, 55, true}, {27, 30, true}, {73, 30, true}, {50, 15, false}, {5, 95, false}}},
        {L"六角形", 100, 100, 4000, false, {{50, 50, true}, {50, 3, true}, {7, 50, true}, {3, 3, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "figure " << System::toUtf8(c.figure) << " line " << c.lineWidth
                                        << (c.round ? " round" : ""));
        auto buffer = list.createFigureBuffer(indexOf(c.figure), nullptr, c.width, c.height, kRed, c.lineWidth, c.round);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->width, c.width);
        EXPECT_EQ(buffer->height, c.height);
        EXPECT_EQ(buffer->format, Media::Direct3DService::Get().pixelFormat);
        expectCoverage(*buffer, kRed, c.probes);
    }
}

TEST(Figure, BackgroundTakesTheSceneSizeAndBadIndicesGiveNothing) {
    auto& list = Resource::FigureList::shared();
    Edit::Scene scene(0, 0);
    scene.width = 64, scene.height = 48;
    const D2D1_COLOR_F blue{0, 0, 1, 0.5f};
    auto filled = list.createFigureBuffer(indexOf(L"背景"), &scene, 10, 10, blue, 24, false);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->width, 64u);
    EXPECT_EQ(filled->height, 48u);
    expectCoverage(*filled, blue, {{0, 0, true}, {32, 24, true}, {63, 47, true}});
    auto outline = list.createFigureBuffer(indexOf(L"背景"), &scene, 10, 10, blue, 8, false);
    ASSERT_TRUE(outline);
    expectCoverage(*outline, blue, {{1, 1, true}, {62, 24, true}, {32, 24, false}});

    EXPECT_FALSE(list.createFigureBuffer(-1, nullptr, 10, 10, kRed, 1, false));
    EXPECT_FALSE(list.createFigureBuffer(list.getCount(), nullptr, 10, 10, kRed, 1, false));
    EXPECT_FALSE(list.createFigureBuffer(1, nullptr, 0, 10, kRed, 1, false));
    EXPECT_FALSE(list.createFigureMask(8 + 100, nullptr, 10, 10));
}

TEST(Figure, MaskCarriesTheFilledShapeInAlpha) {
    auto mask = Resource::FigureList::shared().createFigureMask(indexOf(L"円"), nullptr, 41, 41);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->format, Media::Direct3DService::Get().maskFormat);
    auto pixels = readBack(mask->texture.Get());
    EXPECT_NEAR(pixels[20 * 41 + 20][3], 255, 1);
    EXPECT_NEAR(pixels[20 * 41 + 2][3], 255, 1);
    EXPECT_NEAR(pixels[2 * 41 + 2][3], 0, 1);
}

// Arcs written as Bézier curves: bounds of half circles, a rotated ellipse and grown radii.
TEST(Figure, ArcPathMatchesTheEllipse) {
    struct Case {
        D2D1_POINT_2F from;
        D2D1_ARC_SEGMENT arc;
        D2D1_RECT_F bounds;
    } cases[] = {
        // Clockwise on screen from the left to the right point passes over the top.
        {{0, 0}, {{2, 0}, {1, 1}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL}, {0, -1, 2, 0}},
        {{0, 0}, {{2, 0}, {1, 1}, 0, D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE, D2D1_ARC_SIZE_SMALL}, {0, 0, 2, 1}},
        // Radii too small for the chord grow to reach it: the same half circle.
        {{0, 0}, {{2, 0}, {0.25f, 0.25f}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL}, {0, -1, 2, 0}},
        // A large clockwise arc of the circle of radius 1 about (1, 1) from (1, 0) to (0, 1): three quarters.
        {{1, 0}, {{0, 1}, {1, 1}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_LARGE}, {0, 0, 2, 2}},
        // An ellipse 2 x 1 turned by 90 degrees: from its top to its bottom on the right side.
        {{0, -2}, {{0, 2}, {2, 1}, 90, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL}, {0, -2, 1, 2}},
    };
    for (const auto& c : cases) {
        Microsoft::WRL::ComPtr<ID2D1PathGeometry> path;
        Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
        ASSERT_HRESULT_SUCCEEDED(Media::Direct2DService::Get().factory()->CreatePathGeometry(&path));
        ASSERT_HRESULT_SUCCEEDED(path->Open(&sink));
        sink->BeginFigure(c.from, D2D1_FIGURE_BEGIN_FILLED);
        Media::ArcPath::addArc(sink.Get(), c.from, c.arc);
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
        ASSERT_HRESULT_SUCCEEDED(sink->Close());
        D2D1_RECT_F b{};
        ASSERT_HRESULT_SUCCEEDED(path->GetBounds(nullptr, &b));
        EXPECT_NEAR(b.left, c.bounds.left, 0.01f);
        EXPECT_NEAR(b.top, c.bounds.top, 0.01f);
        EXPECT_NEAR(b.right, c.bounds.right, 0.01f);
        EXPECT_NEAR(b.bottom, c.bounds.bottom, 0.01f);
    }
}
