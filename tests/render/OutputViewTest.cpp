// The placement matrices of an output view against hand-computed values.
#include <gtest/gtest.h>

#include "effect/EffectBase.h"
#include "effect/OutputView.h"
#include "media/LayerMatrix.h"
#include "media/RenderBuffer.h"
#include "project/Object.h"

namespace {

using Effect::Matrix;
using Effect::OutputView;
using Effect::Vector4;

Vector4 apply(const Vector4& p, const Matrix& m) { return Effect::transformPoint(p, m); }

void expectPoint(const Vector4& actual, const Vector4& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST(OutputViewTest, LocalMatrixMovesScalesAndTurnsAboutTheCentre) {
    OutputView view;
    view.x = 10, view.y = 20;
    EXPECT_EQ(view.getLocalMatrix(), Effect::translationMatrix(10, 20, 0));

    OutputView turn;
    turn.rz = 90;
    expectPoint(apply({1, 0, 0, 1}, turn.getLocalMatrix()), {0, 1, 0, 1});

    OutputView centred;
    centred.cx = 5, centred.rz = 180;
    expectPoint(apply({5, 0, 0, 1}, centred.getLocalMatrix()), {0, 0, 0, 1});
    expectPoint(apply({6, 0, 0, 1}, centred.getLocalMatrix()), {-1, 0, 0, 1});

    // Scale before rotation before translation: (2, 0) scaled by 3 is (6, 0), turned 90 degrees
    // (0, 6), moved by (1, 1).
    OutputView all;
    all.sx = all.sy = 3, all.rz = 90, all.x = 1, all.y = 1;
    expectPoint(apply({2, 0, 0, 1}, all.getLocalMatrix()), {1, 7, 0, 1});
    expectPoint(apply({2, 0, 0, 1}, all.getRotationMatrix()), {0, 6, 0, 1});
}

TEST(OutputViewTest, RotationsTurnAboutYThenX) {
    OutputView y;
    y.ry = 90;
    expectPoint(apply({1, 0, 0, 1}, y.getLocalMatrix()), {0, 0, -1, 1});
    OutputView x;
    x.rx = 90;
    expectPoint(apply({0, 1, 0, 1}, x.getLocalMatrix()), {0, 0, 1, 1});
}

TEST(OutputViewTest, ProjectionPutsTheFrameCornerAtTheEdgeOfClipSpace) {
    OutputView view;
    Matrix p = view.getProjectionMatrix(1920, 1080);
    Vector4 corner = apply({960, 540, 0, 1}, p);
    EXPECT_NEAR(corner[0] / corner[3], 1.0f, 1e-6f);
    EXPECT_NEAR(corner[1] / corner[3], -1.0f, 1e-6f);
    EXPECT_NEAR(corner[2] / corner[3], 0.05f, 1e-6f);
    EXPECT_NEAR(corner[3], 1024.0f, 1e-3f);
    Vector4 closer = apply({0, 0, -512, 1}, p);
    EXPECT_NEAR(closer[3], 512.0f, 1e-3f);
    EXPECT_NEAR(closer[2] / closer[3], 0.1f, 1e-6f);
    // The frame centre maps to the middle of the target.
    Vector4 centre = apply({0, 0, 0, 1}, p);
    EXPECT_NEAR(centre[0], 0.0f, 1e-6f);
    EXPECT_NEAR(centre[1], 0.0f, 1e-6f);
}

TEST(OutputViewTest, PerspectiveConvergesOnTheViewsOwnPosition) {
    OutputView view;
    view.x = 100, view.y = -50;
    Matrix p = view.getProjectionMatrix(1000, 500);
    // On the plane z = 0 the position only shifts the picture: (X, Y) lands at (2X/W, -2Y/H).
    Vector4 flat = apply({300, 100, 0, 1}, p);
    EXPECT_NEAR(flat[0] / flat[3], 0.6f, 1e-5f);
    EXPECT_NEAR(flat[1] / flat[3], -0.4f, 1e-5f);
    // Off the plane, the view's own position stays fixed while other points move towards it.
    Vector4 own = apply({100, -50, 1024, 1}, p);
    EXPECT_NEAR(own[0] / own[3], 0.2f, 1e-5f);
    EXPECT_NEAR(own[1] / own[3], 0.2f, 1e-5f);
    Vector4 farther = apply({300, 100, 1024, 1}, p);  // twice as farther: half the distance from (100, -50)
    EXPECT_NEAR(farther[0] / farther[3], 0.4f, 1e-5f);
    EXPECT_NEAR(farther[1] / farther[3], -0.1f, 1e-5f);
}

TEST(OutputViewTest, ViewMatrixAppliesTheLayerOffsetAfterTheProjection) {
    Media::RenderBuffer target(DXGI_FORMAT_R16G16B16A16_FLOAT);
    target.width = 1920, target.height = 1080;  // the projection reads the size only
    OutputView view;
    view.target = &target;
    view.layerMatrix = std::make_shared<Media::LayerMatrix>(100, 50, 1920, 1080);
    Vector4 p = apply({0, 0, 0, 1}, view.getWorldViewMatrix());
    EXPECT_NEAR(p[0] / p[3], 0.104167f, 1e-5f);
    EXPECT_NEAR(p[1] / p[3], -0.092593f, 1e-5f);
    // Without a group, camera or layer offset the world-view matrix is the projection alone.
    view.layerMatrix.reset();
    EXPECT_EQ(view.getWorldViewMatrix(), Effect::multiplyMatrix(Effect::identityMatrix(), view.getProjectionMatrix(1920, 1080)));
    // Neither group nor camera: the group-camera matrix first takes the view's own depth off.
    view.z = 300;
    Vector4 q = apply({0, 0, 300, 1}, view.getGroupCameraMatrix());
    EXPECT_NEAR(q[3], 1024.0f, 1e-3f);
}

TEST(OutputViewTest, GroupAndCameraControlsSupplyTheirMatrices) {
    // The matrices are read from the first effect of the control object.
    class GroupEffect : public Effect::EffectBase, public Effect::GroupMatrixSource {
    public:
        GroupEffect() : EffectBase(L"グループ制御", Effect::kKindControl, Effect::kMediaVideo) {}
        std::shared_ptr<EffectBase> create() const override { return nullptr; }
    };
    class CameraEffect : public Effect::EffectBase, public Effect::CameraMatrixSource {
    public:
        CameraEffect() : EffectBase(L"カメラ制御", Effect::kKindControl, Effect::kMediaVideo) {}
        std::shared_ptr<EffectBase> create() const override { return nullptr; }
    };
    auto groupEffect = std::make_shared<GroupEffect>();
    groupEffect->groupMatrix = Effect::translationMatrix(5, 0, 0);
    groupEffect->groupViewMatrix = Effect::scalingMatrix(2, 2, 2);
    groupEffect->matricesSet = true;
    auto group = std::make_shared<Edit::Object>();
    group->effects.push_back(groupEffect);

    OutputView view;
    view.x = 1;
    view.groupObject = group;
    expectPoint(apply({0, 0, 0, 1}, view.getWorldMatrix()), {6, 0, 0, 1});
    EXPECT_EQ(view.getViewMatrix(), Effect::scalingMatrix(2, 2, 2));
    expectPoint(apply({1, 0, 0, 1}, view.getGroupCameraMatrix()), {12, 0, 0, 1});

    auto cameraEffect = std::make_shared<CameraEffect>();
    cameraEffect->viewProjection = Effect::scalingMatrix(3, 3, 3);
    cameraEffect->focusPoint = {0, 0, 0, 1};
    cameraEffect->matricesSet = true;
    auto camera = std::make_shared<Edit::Object>();
    camera->effects.push_back(cameraEffect);
    view.cameraObject = camera;
    EXPECT_EQ(view.getViewMatrix(), Effect::scalingMatrix(3, 3, 3));  // the group's view is not used
    expectPoint(apply({1, 0, 0, 1}, view.getGroupCameraMatrix()), {18, 0, 0, 1});

    // A copy keeps the references alive after the original is gone.
    auto copy = std::make_unique<OutputView>(view);
    view = OutputView{};
    group.reset();
    camera.reset();
    EXPECT_EQ(copy->groupObject->effects.size(), 1u);
    EXPECT_EQ(copy->cameraObject.use_count(), 1);

    // The light looks at the focus point from its offset: the focus lands in the middle of the
    // box at depth 1000 / 4000 + 0.5.
    Effect::LightView light{0, 0, -1000, 2000, 4000};
    Vector4 f = apply({0, 0, 0, 1}, copy->getLightMatrix(light));
    expectPoint(f, {0, 0, 0.75f, 1});
}

TEST(OutputViewTest, InverseAndProductAgree) {
    OutputView view;
    view.x = 3, view.y = -4, view.z = 7, view.rx = 10, view.ry = 20, view.rz = 30, view.sx = 2, view.cx = 1;
    Matrix m = view.getLocalMatrix();
    Matrix product = Effect::multiplyMatrix(m, Effect::inverseMatrix(m));
    Matrix identity = Effect::identityMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], identity[i], 1e-5f) << i;
}

}  // namespace
