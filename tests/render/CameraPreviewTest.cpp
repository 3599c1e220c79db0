// The camera control in the edit preview: guide lines read back against the guide shader's
// arithmetic done here, guide lines cut at the near plane, the camera anchor's orbit, dolly and
// free-view drags with their limits, and the free camera's text.
#include <windows.h>

#include <cmath>
#include <limits>

#include "effect/AnchorList.h"
#include "effect/EffectService.h"
#include "effects/object/CameraControl.h"
#include "effects/object/OutputEffects.h"
#include "media/GpuFixture.h"
#include "media/VertexList.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/RenderVideoWorker.h"
#include "render/SolidInput.h"

namespace {

using ::Test::Float4;
using Render::RenderTaskType;

constexpr int kWidth = 64, kHeight = 48;

struct CameraPreviewTest : ::testing::Test {
    void SetUp() override {
        System::Singleton<Edit::EditService>::acquire();
        edit = System::Singleton<Edit::EditService>::instance();
        scene = edit->project.getOrCreateScene(11);
        scene->width = kWidth, scene->height = kHeight;
        scene->background = {0, 0, 0, 1};
        edit->currentScene = scene;
        worker = std::make_unique<Render::RenderVideoWorker>();
        worker->cameraGrid = 0;
        worker->cameraFreeView = 0;
        camera = std::make_shared<Effect::CameraControl>();
        cameraObject = add(0, {camera});
    }
    void TearDown() override {
        worker.reset();
        edit->currentScene.reset();
        edit->project.scenes.erase(11);
        System::Singleton<Edit::EditService>::release();
    }

    std::shared_ptr<Edit::Object> add(int32_t layer, std::vector<std::shared_ptr<Effect::EffectBase>> effects) {
        auto object = scene->createEmptyObject(layer, 0, 99);
        object->effects = std::move(effects);
        scene->refreshObjectList();
        return object;
    }
    void addSolid(int32_t layer, Float4 color, uint32_t size, float x, float z) {
        auto output = std::make_shared<Effect::VideoOutput>();
        output->x.setValue(x, 0), output->z.setValue(z, 0);
        add(layer, {std::make_shared<::Test::SolidInput>(size, size, color), output});
    }
    std::vector<Float4> render(RenderTaskType type, Anchor::AnchorList* anchors = nullptr) {
        std::vector<Float4> pixels;
        worker->requestRenderingFrame(type, scene->id, 10, [&](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList& list) {
            pixels = ::Test::readBack(buffer.texture.Get());
            if (anchors) *anchors = list;
        });
        worker->frameWorker.waitAll();
        return pixels;
    }
    // The camera anchor of an edit-preview render, as the preview hands it to a right drag.
    Anchor::AnchorEvent cameraDrag() {
        Anchor::AnchorList list;
        render(RenderTaskType::EditPreview, &list);
        for (const Anchor::AnchorItem& item : list.items)
            if (item.type == Anchor::kWholeView) {
                Anchor::AnchorEvent e = Anchor::AnchorEvent::fromItem(item, Anchor::AnchorEvent::kRightDrag);
                e.previewWidth = kWidth, e.previewHeight = kHeight;
                return e;
            }
        ADD_FAILURE() << "no camera anchor";
        return {};
    }
    void drag(Anchor::AnchorEvent& e, int32_t dx, int32_t dy, bool shift = false, bool ctrl = false) {
        e.stepX = dx, e.stepY = dy;
        camera->dragCameraAnchor(e, shift, ctrl);
    }
    Effect::Vector4 eye() const {
        return {float(camera->x.valueAt(0)), float(camera->y.valueAt(0)), float(camera->z.valueAt(0)), 1};
    }
    static Float4 at(const std::vector<Float4>& pixels, int x, int y) { return pixels[size_t(y) * kWidth + x]; }
    static float distance(const Effect::Vector4& a, const Effect::Vector4& b) {
        return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    }

    Edit::EditService* edit = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::unique_ptr<Render::RenderVideoWorker> worker;
    std::shared_ptr<Effect::CameraControl> camera;
    std::shared_ptr<Edit::Object> cameraObject;
};

// The guide shader's colour for a fragment at depth z with texture coordinates moving by the
// given steps per pixel: the colour weakened at the quad's edges and with distance.
Float4 guideColor(Float4 color, float u, float v, float dudx, float dudy, float dvdx, float dvdy, float z) {
    auto g = [](float t) { return std::max(t, 1.0f) - 1 - std::min(t, 0.0f); };
    auto sum = [&](float t, float dx, float dy) { return g(t + dx) + g(t - dx) + g(t + dy) + g(t - dy); };
    const float coverage = std::max(1 - std::fabs(sum(v, dvdx, dvdy) - sum(u, dudx, dudy)), 0.0f);
    const float k = coverage * (1 - std::clamp(z * 0.000001f, 0.0f, 1.0f));
    return {color[0] * k, color[1] * k, color[2] * k, color[3] * k};
}

Float4 over(Float4 top, Float4 below) {
    const float keep = 1 - top[3];
    return {top[0] + below[0] * keep, top[1] + below[1] * keep, top[2] + below[2] * keep, top[3] + below[3] * keep};
}

TEST_F(CameraPreviewTest, TheFocusedCameraDrawsItsAxesInPreviewsOnlyBehindNearerSurfaces) {
    addSolid(1, {1, 1, 1, 1}, 12, -16, 100);  // behind the target: the X axis shows over it
    addSolid(2, {1, 1, 1, 1}, 12, 16, -100);  // in front of it: the axis is hidden
    scene->focus = cameraObject;

    const std::vector<Float4> preview = render(RenderTaskType::EditPreview);
    ASSERT_EQ(preview.size(), size_t(kWidth * kHeight));
    // The X axis through the target (the frame's centre row 24) is 3 pixels wide: rows 22.5 to
    // 25.5, v across it in thirds; u moves too little along a line a million units long to count.
    const Float4 axis{0.4f, 0.15f, 0.15f, 0.4f};
    const float z = 51.2f / 1024;
    const Float4 black{0, 0, 0, 1}, white{1, 1, 1, 1};
    for (int row : {23, 24}) {
        const float v = (float(row) + 0.5f - 22.5f) / 3;
        const Float4 c = guideColor(axis, 0.5f, v, 0, 0, 0, 1.0f / 3, z);
        SCOPED_TRACE(row);
        EXPECT_PIXEL_NEAR(at(preview, 4, row), over(c, black), 1e-2);
        EXPECT_PIXEL_NEAR(at(preview, 16, row), over(c, white), 1e-2);  // over the far solid
        EXPECT_PIXEL_NEAR(at(preview, 48, row), white, 1e-2);            // hidden by the near one
    }
    EXPECT_PIXEL_NEAR(at(preview, 4, 20), black, 1e-2);
    EXPECT_PIXEL_NEAR(at(preview, 4, 27), black, 1e-2);
    // The Y axis runs down the centre column 32 the same way; the Z axis is a point there.
    EXPECT_PIXEL_NEAR(at(preview, 32, 4), over(guideColor({0.1f, 0.2f, 0.1f, 0.4f}, 0.5f, 0.5f, 0, 0, 0, 0, z), black),
                      1e-2);

    // No guides in a render that collects no anchors, nor for a camera that is not the focus.
    const std::vector<Float4> plain = render(RenderTaskType::OneShot);
    EXPECT_PIXEL_NEAR(at(plain, 4, 24), black, 1e-2);
    scene->focus.reset();
    const std::vector<Float4> unfocused = render(RenderTaskType::EditPreview);
    EXPECT_PIXEL_NEAR(at(unfocused, 4, 24), black, 1e-2);
}

TEST_F(CameraPreviewTest, AGridStepTheDialogWouldRefuseIsDrawnHeldToItsRange) {
    // Seen from above the floor, the grid crosses the frame; a step of 0 or below would never end.
    camera->y.setValue(-600, 0);
    camera->z.setValue(-600, 0);
    worker->cameraGrid = 1;
    scene->gridRange = 100;
    scene->gridStep = 1;
    const std::vector<Float4> reference = render(RenderTaskType::EditPreview);
    ASSERT_FALSE(reference.empty());
    int lit = 0;
    for (const Float4& p : reference) lit += p[0] > 0.05f;
    EXPECT_GT(lit, 50);
    for (float step : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 1e-30f}) {
        SCOPED_TRACE(step);
        scene->gridStep = step;
        const std::vector<Float4> held = render(RenderTaskType::EditPreview);
        ASSERT_EQ(held.size(), reference.size());
        for (size_t i = 0; i < held.size(); ++i) EXPECT_PIXEL_NEAR(held[i], reference[i], 1e-3);
        EXPECT_TRUE(std::isnan(scene->gridStep) || scene->gridStep == step);  // the scene keeps its value
    }
}

TEST_F(CameraPreviewTest, GuideLinesAreCutAtTheNearPlane) {
    Effect::CameraView view;
    const Effect::Matrix m = Effect::CameraControl::getCameraViewMatrix(view, kWidth, kHeight);
    Media::XYZ_UV quad[4];
    // The eye is at z -1024 and the near plane 1024 / 20 in front of it.
    EXPECT_FALSE(Effect::CameraControl::guideLineQuad(m, {0, 0, -1100, 1}, {10, 0, -2000, 1}, 1, kWidth, kHeight, quad));
    EXPECT_FALSE(Effect::CameraControl::guideLineQuad(m, {0, 0, -1000, 1}, {10, 0, -990, 1}, 1, kWidth, kHeight, quad));
    ASSERT_TRUE(Effect::CameraControl::guideLineQuad(m, {0, 0, -2000, 1}, {0, 0, 0, 1}, 1, kWidth, kHeight, quad));
    // The end behind the eye moves onto the near plane: depth 1 after the divide.
    EXPECT_NEAR(quad[0].z, 1.0f, 1e-4);
    EXPECT_NEAR(quad[2].z, 51.2f / 1024, 1e-5);
    // A line across the view: two pixels wide in a 64 x 48 frame, u along it, v across it.
    ASSERT_TRUE(Effect::CameraControl::guideLineQuad(m, {-32, 0, 0, 1}, {32, 0, 0, 1}, 1, kWidth, kHeight, quad));
    EXPECT_NEAR(quad[0].x, -1, 1e-5);
    EXPECT_NEAR(quad[3].x, 1, 1e-5);
    EXPECT_NEAR((quad[0].y - quad[1].y) * kHeight / 2, 2, 1e-4);
    EXPECT_EQ(quad[0].u, 0);
    EXPECT_EQ(quad[2].u, 1);
    EXPECT_EQ(quad[0].v, 0);
    EXPECT_EQ(quad[1].v, 1);
}

TEST_F(CameraPreviewTest, RightDragsOrbitAndDollyWithinTheirLimits) {
    Anchor::AnchorEvent e = cameraDrag();
    EXPECT_EQ(e.id, Anchor::kCurrentValueId);
    EXPECT_NEAR(e.base[0], 3.14159265f / 2, 1e-5);  // level: pitch a quarter turn
    EXPECT_NEAR(e.base[2], 1024, 1e-3);

    // A quarter turn of yaw takes 500 pixels: the camera moves from -Z to -X of the target.
    drag(e, 500, 0);
    EXPECT_NEAR(eye()[0], -1024, 0.05);
    EXPECT_NEAR(eye()[2], 0, 0.05);
    // Orbiting far down or up stops short of the poles.
    drag(e, 0, 100000);
    EXPECT_FLOAT_EQ(e.base[0], 3.1405928f);
    EXPECT_LT(eye()[1], -1023);  // just short of straight above (y grows downwards)
    drag(e, 0, -100000);
    EXPECT_FLOAT_EQ(e.base[0], 0.001f);
    EXPECT_GT(eye()[1], 1023);
    // Ctrl dollies, never nearer than 4.
    drag(e, 0, -1000, false, true);
    EXPECT_FLOAT_EQ(e.base[2], 4);
    EXPECT_NEAR(distance(eye(), {0, 0, 0, 1}), 4, 0.02);
    drag(e, 0, 12, false, true);
    EXPECT_FLOAT_EQ(e.base[2], 100);
}

TEST_F(CameraPreviewTest, ADragOnASectionThatMayNotBeEditedChangesNothing) {
    camera->x.setMovement(Effect::EffectService::linearSpeed());
    camera->x.resizeValues(2);
    Anchor::AnchorEvent e = cameraDrag();
    const Effect::Vector4 before = eye();
    drag(e, 100, 0);
    EXPECT_EQ(eye(), before);
}

TEST_F(CameraPreviewTest, FreeViewDragsMoveTheScenesFreeCameraOnly) {
    worker->cameraFreeView = 1;
    Anchor::AnchorEvent e = cameraDrag();
    EXPECT_EQ(e.base[3], 0);
    drag(e, 0, -1000, false, true);  // dolly right up to the target
    const Effect::CameraView& free = scene->cameraView;
    EXPECT_NEAR(distance(free.eye, {0, 0, 0, 1}), 4, 0.02);
    EXPECT_NEAR(distance(free.eye, free.target), 256, 0.05);  // the target kept 256 away
    EXPECT_EQ(eye(), (Effect::Vector4{0, 0, -1024, 1}));       // the camera itself stays

    // The free camera goes to the saved text and back; the real camera still draws through its own
    // view once the free view is off.
    Effect::CameraView back;
    Effect::CameraControl::parseFreeView(back, Effect::CameraControl::formatFreeView(free));
    EXPECT_NEAR(distance(back.eye, free.eye), 0, 1e-5);
    EXPECT_NEAR(distance(back.target, free.target), 0, 1e-5);
}

TEST_F(CameraPreviewTest, ShiftPansAndATargetTravellingWithTheCameraMovesTheCameraItself) {
    // The target 1024 ahead, where a preview pixel is one unit: Shift pans camera and target.
    Anchor::AnchorEvent e = cameraDrag();
    drag(e, 10, 0, true);
    EXPECT_NEAR(camera->targetX.valueAt(0), -10, 0.02);
    EXPECT_NEAR(eye()[0], -10, 0.02);
    EXPECT_NEAR(eye()[2], -1024, 0.02);

    // 目標レイヤー naming the camera's own layer: the target travels with it, offsets 1024 ahead.
    camera->x.setValue(0, 0), camera->targetX.setValue(0, 0);
    camera->targetLayer.setValue(1, 0);
    camera->targetZ.setValue(1024, 0);
    e = cameraDrag();
    EXPECT_EQ(e.base[3], 1);
    drag(e, 10, 0);
    EXPECT_NEAR(eye()[0], -10, 0.02);
    drag(e, 0, 10, false, true);  // Ctrl: back along the offsets, 8 units a pixel
    EXPECT_NEAR(eye()[2], -1024 - 80, 0.02);
    EXPECT_NEAR(camera->targetZ.valueAt(0), 1024, 1e-6);
}

TEST_F(CameraPreviewTest, TheFreeViewShowsTheRealCameraFromOutside) {
    // Seen from the side, the real camera's line of sight crosses the frame along the centre row.
    scene->cameraView.eye = {1500, 0, -512, 1};
    scene->cameraView.target = {0, 0, -512, 1};
    const std::vector<Float4> own = render(RenderTaskType::EditPreview);
    ASSERT_FALSE(own.empty());
    EXPECT_PIXEL_NEAR(at(own, 32, 24), (Float4{0, 0, 0, 1}), 1e-2);
    worker->cameraFreeView = 1;
    const std::vector<Float4> free = render(RenderTaskType::EditPreview);
    EXPECT_GT(at(free, 32, 24)[0], 0.5f);
    EXPECT_GT(at(free, 4, 24)[0], 0.5f);
    EXPECT_PIXEL_NEAR(at(free, 32, 4), (Float4{0, 0, 0, 1}), 1e-2);
    // Exports never see the free camera.
    const std::vector<Float4> plain = render(RenderTaskType::OneShot);
    EXPECT_PIXEL_NEAR(at(plain, 32, 24), (Float4{0, 0, 0, 1}), 1e-2);
}

TEST(CameraFreeViewText, TextTable) {
    Effect::CameraView view;
    EXPECT_EQ(Effect::CameraControl::formatFreeView(view), "");
    view.target = {1, 2, 3.5f, 1};
    EXPECT_EQ(Effect::CameraControl::formatFreeView(view), "0.000000,0.000000,-1024.000000,1.000000,2.000000,3.500000");

    struct Case {
        const char* text;
        Effect::Vector4 eye, target;
    };
    const Effect::Vector4 eye0{0, 0, -1024, 1}, target0{0, 0, 0, 1};
    const Case cases[] = {
        {"", eye0, target0},
        {"1,2,3,4,5", eye0, target0},                       // five fields: nothing
        {"1,2,3,4,5,6,7", eye0, target0},                   // seven: nothing
        {"1,2,3,4,5,6", {1, 2, 3, 1}, {4, 5, 6, 1}},
        {"1,2,x,4,5,6", {1, 2, -1024, 1}, target0},         // stops at the third
        {"7,1e999,3,4,5,6", {7, 0, -1024, 1}, target0},     // out of range stops too
        {"-5.5,0,0,0,nan,0", {-5.5f, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Effect::CameraView parsed;
        Effect::CameraControl::parseFreeView(parsed, c.text);
        EXPECT_EQ(parsed.eye, c.eye);
        EXPECT_EQ(parsed.target, c.target);
    }
}

}  // namespace
