// The particle output rendered through the video worker: how many particles live at a time
// (rate, lifetime, fading, shrinking, the end of emission), where a straight emission puts them
// against the flight formula, and that the pattern repeats on every render but changes with the
// object's layer and start.
#include <cmath>

#include "common/RenderFrame.h"
#include "effect/EffectService.h"
#include "effects/object/CameraControl.h"
#include "effects/object/ParticleOutput.h"
#include "media/GpuFixture.h"
#include "media/RenderBuffer.h"
#include "media/VertexList.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderObject.h"
#include "render/RenderVideoWorker.h"
#include "render/SolidInput.h"

namespace {

using Test::Float4;

constexpr int kWidth = 192, kHeight = 48;

// A 2x2 white square emitted at 10 frames a second from (80, 0), 20 particles a second flying
// straight left at 80 pixels a second: particle i of a frame (newest first) lies 4i pixels left.
struct ParticleOutputTest : ::testing::Test {
    void SetUp() override {
        System::Singleton<Edit::EditService>::acquire();
        edit = System::Singleton<Edit::EditService>::instance();
        scene = edit->project.getOrCreateScene(7);
        scene->width = kWidth, scene->height = kHeight;
        scene->background = {0, 0, 0, 0};
        scene->videoRate = 10, scene->videoScale = 1;
        worker = std::make_unique<Render::RenderVideoWorker>();
        particles = std::make_shared<Effect::ParticleOutput>();
        particles->x.setValue(80, 0);
        particles->speed.setValue(80, 0);
        particles->direction.setValue(90, 0);
        particles->spread.setValue(0, 0);
        object = place(0, 0, 99);
    }
    void TearDown() override {
        worker.reset();
        edit->project.scenes.erase(7);
        System::Singleton<Edit::EditService>::release();
    }

    std::shared_ptr<Edit::Object> place(int32_t layer, int32_t start, int32_t end) {
        if (object) scene->removeObjectNow(object);
        auto placed = scene->createEmptyObject(layer, start, end);
        placed->effects = {std::make_shared<::Test::SolidInput>(2, 2, Float4{1, 1, 1, 1}), particles};
        scene->refreshObjectList();
        return placed;
    }

    std::vector<Float4> render(int32_t frame) { return ::Test::renderFrame(*worker, scene->id, frame); }

    // The particle list the output builds for a frame, as the walk's context holds it there.
    std::vector<Media::XYZ_UV> particleList(int32_t frame) {
        Render::RenderObject context;
        context.scene = scene.get();
        context.layer = object->layer;
        context.frame = frame;
        context.time = frame;
        context.setObject(object);
        Media::VertexListQuadPosUv square;
        square.vertices = {{-1, -1, 0, 0, 0, 1, 0}, {1, -1, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 1, 1, 0}, {-1, 1, 0, 0, 1, 1, 0}};
        auto list = particles->emitParticles(context, square);
        return dynamic_cast<Media::VertexListQuadPosUv&>(*list).vertices;
    }

    Edit::EditService* edit = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::unique_ptr<Render::RenderVideoWorker> worker;
    std::shared_ptr<Effect::ParticleOutput> particles;
    std::shared_ptr<Edit::Object> object;
};

TEST_F(ParticleOutputTest, CountsFollowTheRateLifetimeFadingShrinkingAndEndOfEmission) {
    struct Case {
        const char* what;
        double rate, lifetime, fadeSpeed, zoomSpeed, endAdjust;
        int32_t end, frame;
        size_t count;
    } cases[] = {
        {"no rate draws nothing", 0, 0, 0, 0, 0, 99, 10, 0},
        {"the first frame holds particle 0", 20, 0, 0, 0, 0, 99, 0, 1},
        {"one second later 0 to 20", 20, 0, 0, 0, 0, 99, 10, 21},
        {"a lifetime of 1 s keeps 21", 20, 1, 0, 0, 0, 99, 40, 21},
        {"lifetime 0 removes none", 20, 0, 0, 0, 0, 99, 40, 81},
        {"fading 50 %/s ends at 2 s", 20, 0, 50, 0, 0, 99, 40, 40},
        {"shrinking 50 %/s ends at 2 s", 20, 0, 0, -50, 0, 99, 40, 40},
        {"emission stops 1 s before the end", 20, 0, 0, 0, 1, 19, 19, 21},
        {"the 10000 newest at most", 500, 0, 0, 0, 0, 999, 300, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        object = place(0, 0, c.end);
        particles->rate.setValue(c.rate, 0);
        particles->lifetime.setValue(c.lifetime, 0);
        particles->transparencySpeed.setValue(c.fadeSpeed, 0);
        particles->zoomSpeed.setValue(c.zoomSpeed, 0);
        particles->endAdjust.setValue(c.endAdjust, 0);
        EXPECT_EQ(particleList(c.frame).size(), c.count * 4);
    }
}

TEST_F(ParticleOutputTest, AStraightEmissionFliesAlongTheFormula) {
    // Without spread the particles follow P + (-D sin a, D cos a + G): distance D = v A + k A^2 / 2,
    // drop G = g A^2 / 2, turned by the rotation and its speed, grown by the zoom speed.
    particles->acceleration.setValue(-30, 0);
    particles->gravity.setValue(24, 0);
    particles->direction.setValue(60, 0);
    particles->rotation.setValue(30, 0);
    particles->rotationSpeed.setValue(0.25, 0);
    particles->zoomSpeed.setValue(20, 0);
    particles->y.setValue(-5, 0);
    const int32_t frame = 13;  // 1.3 s: particles 0..26, ages 1.3 down to 0
    auto list = particleList(frame);
    ASSERT_EQ(list.size(), 27u * 4);
    const float a = 60 * 3.14159265f / 180;
    for (int i = 0; i < 27; ++i) {
        SCOPED_TRACE(i);
        const float age = i * 0.05f;
        const float d = 80 * age - 15 * age * age, g = 12 * age * age;
        const float cx = 80 - d * std::sin(a), cy = -5 + d * std::cos(a) + g;
        const float turn = (30 + 90 * age) * 3.14159265f / 180, s = 1 + 0.2f * age;
        // Corner (-1, -1) of the 2x2 square, scaled, turned and moved.
        const float ex = (-std::cos(turn) + std::sin(turn)) * s + cx, ey = (-std::sin(turn) - std::cos(turn)) * s + cy;
        const Media::XYZ_UV& v = list[size_t(i) * 4];
        EXPECT_NEAR(v.x, ex, 2e-3);
        EXPECT_NEAR(v.y, ey, 2e-3);
        EXPECT_FLOAT_EQ(v.alpha, 1);
    }
}

TEST_F(ParticleOutputTest, MovingItemsGiveEachParticleTheirValuesAtItsEmission) {
    // X moves from 80 to -19.2 and the speed from 80 to 0 over the object's 100 frames (10 s),
    // while the fading stands still: particle n, emitted at n x 0.05 s, starts from X then, flies
    // at the speed then and fades as any other.
    object = place(0, 0, 99);
    particles->x.setMovement(Effect::EffectService::linearSpeed());
    particles->x.resizeValues(2);
    particles->x.setValue(80, 0), particles->x.setValue(-19.2, 1);
    particles->speed.setMovement(Effect::EffectService::linearSpeed());
    particles->speed.resizeValues(2);
    particles->speed.setValue(80, 0), particles->speed.setValue(0, 1);
    particles->transparencySpeed.setValue(10, 0);
    const int32_t frame = 20;  // 2 s: particles 0..40
    auto list = particleList(frame);
    ASSERT_EQ(list.size(), 41u * 4);
    for (int n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        const float emitted = n * 0.5f, age = 2 - n * 0.05f;  // emission frame, age in seconds
        const float x = 80 - 99.2f * emitted / 99, v = 80 - 80 * emitted / 99;
        const Media::XYZ_UV& corner = list[size_t(40 - n) * 4];  // newest first
        EXPECT_NEAR(corner.x, x - v * age - 1, 2e-2);
        EXPECT_NEAR(corner.alpha, 1 - 0.1f * age, 1e-5);
    }
}

TEST_F(ParticleOutputTest, TheFrameShowsEachParticleWhereTheFormulaPutsItFadingWithAge) {
    particles->transparency.setValue(10, 0);
    particles->transparencySpeed.setValue(40, 0);
    const int32_t frame = 10;  // particles 0..20, particle i aged i / 20 s at x = 80 - 4i
    auto pixels = render(frame);
    ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
    std::vector<Float4> expected(pixels.size(), Float4{0, 0, 0, 0});
    for (int i = 0; i <= 20; ++i) {
        const float alpha = 1 - (10 + 40 * i * 0.05f) * 0.01f;
        const int cx = kWidth / 2 + 80 - 4 * i, cy = kHeight / 2;
        for (int y : {cy - 1, cy})
            for (int x : {cx - 1, cx}) expected[size_t(y) * kWidth + x] = {alpha, alpha, alpha, alpha};
    }
    int wrong = 0;
    for (size_t p = 0; p < pixels.size(); ++p)
        for (int c = 0; c < 4; ++c)
            if (std::abs(pixels[p][c] - expected[p][c]) > 4e-3 && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << p % kWidth << "," << p / kWidth << " channel " << c << ": "
                              << pixels[p][c] << " instead of " << expected[p][c];
    EXPECT_EQ(wrong, 0);
}

TEST_F(ParticleOutputTest, ThePatternRepeatsOnEveryRenderAndChangesWithLayerAndStart) {
    particles->spread.setValue(180, 0);
    particles->randomRotation3D.value = 1;
    particles->rotationSpeed.setValue(1, 0);
    particles->speed.setValue(30, 0);
    particles->x.setValue(0, 0);
    const auto first = render(12);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(render(12), first);
    EXPECT_EQ(particleList(12).size(), 25u * 4);

    object = place(1, 0, 99);
    const auto otherLayer = render(12);
    EXPECT_NE(otherLayer, first);
    object = place(0, 3, 99);
    const auto otherStart = render(15);  // the same ages, three frames later
    EXPECT_NE(otherStart, first);
    EXPECT_NE(otherStart, otherLayer);
    object = place(0, 0, 99);
    EXPECT_EQ(render(12), first);
}

TEST_F(ParticleOutputTest, AStillEmitterFollowingItsMovementDropsItsParticlesByGravityAlone) {
    particles->directionAlongMove.value = 1;
    particles->gravity.setValue(40, 0);
    auto list = particleList(10);
    ASSERT_EQ(list.size(), 21u * 4);
    for (int i = 0; i <= 20; ++i) {
        const float age = i * 0.05f;
        EXPECT_NEAR(list[size_t(i) * 4].x, 80 - 1, 1e-3) << i;
        EXPECT_NEAR(list[size_t(i) * 4].y, 20 * age * age - 1, 1e-3) << i;
    }
}

TEST_F(ParticleOutputTest, UnderADefaultCameraTheParticlesShowAsWithoutIt) {
    scene->background = {0, 0, 0, 1};
    object = place(1, -5, 99);  // frame 0 is half a second in: eleven particles
    const auto flat = render(0);
    ASSERT_EQ(flat.size(), size_t(kWidth * kHeight));
    auto camera = scene->createEmptyObject(0, -5, 99);
    camera->effects = {std::make_shared<Effect::CameraControl>()};
    scene->refreshObjectList();
    const auto drawn = render(0);
    ASSERT_EQ(drawn.size(), flat.size());
    EXPECT_EQ(particleList(0).size(), 11u * 4);
    int wrong = 0;
    for (size_t p = 0; p < flat.size(); ++p)
        for (int c = 0; c < 4; ++c)
            if (std::abs(drawn[p][c] - flat[p][c]) > 4e-3 && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << p % kWidth << "," << p / kWidth << ": " << drawn[p][c] << " instead of "
                              << flat[p][c];
    EXPECT_EQ(wrong, 0);
    EXPECT_NEAR(flat[size_t(kHeight / 2) * kWidth + kWidth / 2 + 80][0], 1, 4e-3);  // the newest at the emitter
}

}  // namespace
