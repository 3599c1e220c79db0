// Scenes under a camera control rendered through the video worker and read back: the default
// camera against no camera, the field of view, depth order and transparency through the side
// buffers, the camera batch's queueing order, lighting, the camera's target and lights, clipping
// runs and model objects.
#include <windows.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/LogCapture.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "effects/object/BasicEffects.h"
#include "effects/object/CameraEffects.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/InputEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/GpuFixture.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "plugin/InputService.h"
#include "render/CacheInstance.h"
#include "render/CameraBatch.h"
#include "render/ModelCache.h"
#include "render/RenderVideoWorker.h"
#include "render/SolidInput.h"

namespace {

using Test::Float4;
using Render::RenderTaskType;

using Solid = Test::SolidInput;

// A filter that notes the layer of each object it runs for, in the order the tasks run.
class OrderFilter : public Effect::EffectBase {
public:
    explicit OrderFilter(std::vector<int32_t>& order)
        : EffectBase(L"test order", Effect::kKindFilter, Effect::kMediaVideo), order(order) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override {
        order.push_back(context.object->layer);
        return input;
    }
    std::vector<int32_t>& order;
};

constexpr int kWidth = 64, kHeight = 48;

struct CameraTest : ::testing::Test {
    void SetUp() override {
        System::Singleton<Edit::EditService>::acquire();
        edit = System::Singleton<Edit::EditService>::instance();
        scene = edit->project.getOrCreateScene(9);
        scene->width = kWidth, scene->height = kHeight;
        scene->background = {0, 0, 0, 1};
        worker = std::make_unique<Render::RenderVideoWorker>();
    }
    void TearDown() override {
        worker.reset();
        edit->project.scenes.erase(9);
        System::Singleton<Edit::EditService>::release();
    }

    std::shared_ptr<Edit::Object> add(int32_t layer, std::vector<std::shared_ptr<Effect::EffectBase>> effects) {
        auto object = scene->createEmptyObject(layer, 0, 99);
        object->effects = std::move(effects);
        scene->refreshObjectList();
        return object;
    }
    // A solid w x h at (x, y, z) with the standard drawing; transparency in percent.
    std::shared_ptr<Edit::Object> addSolid(int32_t layer, Float4 color, uint32_t w, uint32_t h, float x, float y,
                                           float z, float transparency = 0,
                                           std::vector<std::shared_ptr<Effect::EffectBase>> filters = {}) {
        auto output = std::make_shared<Effect::VideoOutput>();
        output->x.setValue(x, 0), output->y.setValue(y, 0), output->z.setValue(z, 0);
        output->transparency.setValue(transparency, 0);
        std::vector<std::shared_ptr<Effect::EffectBase>> chain{std::make_shared<Solid>(w, h, color), output};
        chain.insert(chain.end(), filters.begin(), filters.end());
        return add(layer, chain);
    }
    std::shared_ptr<Effect::CameraControl> addCamera(int32_t layer,
                                                     std::vector<std::shared_ptr<Effect::EffectBase>> filters = {}) {
        auto camera = std::make_shared<Effect::CameraControl>();
        std::vector<std::shared_ptr<Effect::EffectBase>> chain{camera};
        chain.insert(chain.end(), filters.begin(), filters.end());
        add(layer, chain);
        return camera;
    }
    std::vector<Float4> render(RenderTaskType type = RenderTaskType::OneShot) {
        std::vector<Float4> pixels;
        worker->requestRenderingFrame(type, scene->id, 0, [&](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            pixels = ::Test::readBack(buffer.texture.Get());
        });
        worker->frameWorker.waitAll();
        return pixels;
    }
    static Float4 at(const std::vector<Float4>& pixels, int x, int y) { return pixels[size_t(y) * kWidth + x]; }

    Edit::EditService* edit = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::unique_ptr<Render::RenderVideoWorker> worker;
};

TEST_F(CameraTest, ACameraAtItsDefaultsShowsTheSceneAsWithoutIt) {
    addSolid(1, {1, 0, 0, 1}, 16, 8, -10, 5, 0);
    addSolid(2, {0, 0.5f, 0, 1}, 8, 8, 12, -6, 0);
    addSolid(3, {0, 0, 1, 1}, 10, 10, 0, -14, 0, 50);  // translucent
    auto simple = std::make_shared<Effect::SimpleOutput>();  // drawn flat after the camera's batch
    simple->x.setValue(-20, 0), simple->y.setValue(-14, 0);
    add(4, {std::make_shared<Solid>(6, 6, Float4{1, 1, 0, 1}), simple});
    // Overlapping surfaces at one depth meet in a half-weighted seam under a camera, so the
    // objects here do not overlap.
    const std::vector<Float4> flat = render();
    ASSERT_EQ(flat.size(), size_t(kWidth * kHeight));
    addCamera(0);
    const std::vector<Float4> camera = render();
    ASSERT_EQ(camera.size(), flat.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_PIXEL_NEAR(at(camera, x, y), at(flat, x, y), 4e-3);
        }
    EXPECT_PIXEL_NEAR(at(camera, 11, 9), (Float4{1, 1, 0, 1}), 1e-3);  // the 基本出力 object
    // The layers' offsets place flat drawing only: under the camera they move nothing, neither
    // what the camera draws nor what its batch draws flat after it.
    scene->layerAt(1).layer->x = 8;
    scene->layerAt(2).layer->y = 6;
    scene->layerAt(4).layer->x = 8;
    const std::vector<Float4> offset = render();
    ASSERT_EQ(offset.size(), flat.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_PIXEL_NEAR(at(offset, x, y), at(camera, x, y), 1e-3);
        }
}

TEST_F(CameraTest, FieldOfViewSetsTheScreenDistance) {
    auto camera = addCamera(0);
    addSolid(1, {1, 1, 1, 1}, 16, 8, 0, 0, 0);
    // 視野角 90 on a 48-pixel-high frame puts the screen 24 pixels from the eye: from 48 away the
    // 16 x 8 rectangle shows at half size, columns 28..35 and rows 22..25.
    camera->fieldOfView.setValue(90, 0);
    camera->z.setValue(-48, 0);
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    EXPECT_PIXEL_NEAR(at(pixels, 28, 22), (Float4{1, 1, 1, 1}), 1e-2);
    EXPECT_PIXEL_NEAR(at(pixels, 35, 25), (Float4{1, 1, 1, 1}), 1e-2);
    EXPECT_PIXEL_NEAR(at(pixels, 26, 24), (Float4{0, 0, 0, 1}), 1e-2);
    EXPECT_PIXEL_NEAR(at(pixels, 32, 20), (Float4{0, 0, 0, 1}), 1e-2);

    // 視野角 0 keeps 1024 whatever the frame: from 2048 away it is half size too.
    camera->fieldOfView.setValue(0, 0);
    camera->z.setValue(-2048, 0);
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 28, 22), (Float4{1, 1, 1, 1}), 1e-2);
    EXPECT_PIXEL_NEAR(at(pixels, 26, 24), (Float4{0, 0, 0, 1}), 1e-2);

    // Eye on the target: pushed one unit along +Z, drawn without failing.
    camera->z.setValue(0, 0);
    pixels = render();
    EXPECT_FALSE(pixels.empty());
    EXPECT_TRUE(worker->frameFailure().empty());
}

// The nearer opaque surface shows whatever the layer order; translucency in front of it is merged
// over it, translucency behind it is hidden.
TEST_F(CameraTest, DepthDecidesWhatShowsAndTransparencyIsMergedInFront) {
    struct Case {
        float greenZ;
        bool greenFirst;
        Float4 centre;
    };
    const Case cases[] = {{-100, false, {0, 1, 0, 1}}, {-100, true, {0, 1, 0, 1}},
                          {100, false, {1, 0, 0, 1}},  {100, true, {1, 0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.greenZ << (c.greenFirst ? " green first" : " red first"));
        scene->clearAllLayers();
        addCamera(0);
        addSolid(c.greenFirst ? 2 : 1, {1, 0, 0, 1}, 32, 32, 0, 0, 0);
        addSolid(c.greenFirst ? 1 : 2, {0, 1, 0, 1}, 16, 16, 0, 0, c.greenZ);
        auto pixels = render();
        ASSERT_FALSE(pixels.empty());
        EXPECT_PIXEL_NEAR(at(pixels, 32, 24), c.centre, 1e-2);
        EXPECT_PIXEL_NEAR(at(pixels, 18, 24), (Float4{1, 0, 0, 1}), 1e-2);
    }

    // Half-transparent blue in front of the red: merged over it; behind it: hidden.
    for (float blueZ : {-100.0f, 100.0f}) {
        SCOPED_TRACE(blueZ);
        scene->clearAllLayers();
        addCamera(0);
        addSolid(1, {0, 0, 1, 1}, 16, 16, 0, 0, blueZ, 50);
        addSolid(2, {1, 0, 0, 1}, 32, 32, 0, 0, 0);
        auto pixels = render();
        ASSERT_FALSE(pixels.empty());
        const Float4 expected = blueZ < 0 ? Float4{0.5f, 0, 0.5f, 1} : Float4{1, 0, 0, 1};
        EXPECT_PIXEL_NEAR(at(pixels, 32, 24), expected, 1e-2);
    }
}

// Opaque objects are queued by depth key, largest first; translucent and blended ones after them;
// objects the camera does not draw (camera flag off, the basic output) after the camera in walk
// order.
TEST_F(CameraTest, TheBatchQueuesByDepthKeyThenThePlainObjects) {
    std::vector<int32_t> order;
    auto recorder = [&] { return std::vector<std::shared_ptr<Effect::EffectBase>>{std::make_shared<OrderFilter>(order)}; };
    addCamera(0);
    // Keys 51.2 / (z + 1024): 0.2, 0.9, 0.5.
    addSolid(1, {1, 1, 1, 1}, 4, 4, 0, 0, 51.2f / 0.2f - 1024, 0, recorder());
    addSolid(2, {1, 1, 1, 1}, 4, 4, 0, 0, 51.2f / 0.9f - 1024, 0, recorder());
    addSolid(3, {1, 1, 1, 1}, 4, 4, 0, 0, 51.2f / 0.5f - 1024, 0, recorder());
    addSolid(4, {1, 1, 1, 1}, 4, 4, 0, 0, 51.2f / 0.95f - 1024, 50, recorder());  // translucent
    // Opaque but blended (加算), nearest of all: after the opaque ones all the same.
    auto blended = addSolid(5, {1, 1, 1, 1}, 4, 4, 0, 0, 51.2f / 0.97f - 1024, 0, recorder());
    static_cast<Effect::VideoOutput&>(*blended->effects[1]).blendMode.value = 1;
    auto flagOff = addSolid(6, {1, 1, 1, 1}, 4, 4, 0, 0, 0, 0, recorder());
    flagOff->camera = 0;
    auto simple = std::make_shared<Effect::SimpleOutput>();
    add(7, {std::make_shared<Solid>(4, 4, Float4{1, 1, 1, 1}), simple, std::make_shared<OrderFilter>(order)});
    render();
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 1, 5, 4, 6, 7}));

    // A filter object splits the batch: the part before it is drawn before its control task.
    order.clear();
    scene->clearAllLayers();
    addCamera(0);
    addSolid(1, {1, 1, 1, 1}, 4, 4, 0, 0, 100, 0, recorder());
    add(2, {std::make_shared<Effect::FilterObject>(), std::make_shared<Effect::BasicMove>()});
    addSolid(3, {1, 1, 1, 1}, 4, 4, 0, 0, 0, 0, recorder());
    render();
    EXPECT_EQ(order, (std::vector<int32_t>{1, 3}));  // without the split the nearer layer 3 comes first
}

TEST(CameraBatchTest, EqualKeysKeepWalkOrderAndANonNumberGoesLast) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Render::CameraBatchEntry> entries(6);
    const float keys[6] = {0.5f, nan, 0.9f, 0.5f, -9999.5f, 0.5f};
    std::vector<Render::CameraBatchEntry*> list;
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].key = keys[i];
        entries[i].context.layer = int32_t(i);
        list.push_back(&entries[i]);
    }
    Render::sortByDepthKey(list);
    std::vector<int32_t> layers;
    for (auto* entry : list) layers.push_back(entry->context.layer);
    EXPECT_EQ(layers, (std::vector<int32_t>{2, 0, 3, 5, 4, 1}));
}

TEST(CameraLightTest, DirectionsFromLatitudeLongitudeAndTilt) {
    struct Case {
        float latitude, longitude, tilt;
        Effect::Vector4 direction;
    };
    const Case cases[] = {{0, 0, 0, {0, 0, -1, 0}},   {90, 0, 0, {0, -1, 0, 0}}, {0, 90, 0, {1, 0, 0, 0}},
                          {0, 0, 90, {0, 0, -1, 0}},  {180, 0, 0, {0, 0, 1, 0}}, {45, 0, 0, {0, -0.7071f, -0.7071f, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.latitude << " " << c.longitude << " " << c.tilt);
        const Effect::Vector4 d = Effect::cameraLightDirection(c.latitude, c.longitude, c.tilt);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[size_t(i)], c.direction[size_t(i)], 1e-5);
    }
}

// The base brightness: ambient colours added, each light's ambient scale multiplied in; the first
// eight lights only.
TEST(CameraLightTest, AmbientBaseOverTheFirstEightLights) {
    Media::RenderBuffer frame(DXGI_FORMAT_R16G16B16A16_FLOAT);
    auto add = [&](int32_t type, float r, float g, float b, float scale) {
        Effect::CameraLightSource light;
        light.type = type;
        light.color[0] = r, light.color[1] = g, light.color[2] = b;
        light.ambientScale = scale;
        Media::RenderBuffer::Light record;
        std::memcpy(record.data(), &light, sizeof light);
        frame.addLight(record);
    };
    EXPECT_EQ(Effect::CameraControl::ambientOf(frame, 0), (std::array<float, 3>{1, 1, 1}));
    add(1, 0.5f, 0.5f, 0.5f, 0.5f);
    add(1, 0.3f, 0.3f, 0.3f, 0.5f);
    auto base = Effect::CameraControl::ambientOf(frame, 2);
    EXPECT_FLOAT_EQ(base[0], 0.25f);
    add(0, 0.1f, 0.2f, 0.3f, 0);  // an ambient light replaces the base by its colour
    base = Effect::CameraControl::ambientOf(frame, 3);
    EXPECT_FLOAT_EQ(base[0], 0.1f);
    EXPECT_FLOAT_EQ(base[2], 0.3f);
    for (int i = 0; i < 5; ++i) add(1, 0, 0, 0, 1);
    add(0, 1, 1, 1, 0);  // the ninth light is not used
    EXPECT_EQ(frame.lights.size(), 9u);
    EXPECT_FLOAT_EQ(Effect::CameraControl::ambientOf(frame, 8)[0], 0.1f);
}

TEST_F(CameraTest, AmbientAndParallelLightsScaleTheDrawnColours) {
    auto ambient = std::make_shared<Effect::CameraLightAmbient>();
    addCamera(0, {ambient});
    addSolid(1, {0.8f, 0.4f, 0.2f, 1}, 16, 16, 0, 0, 0);
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{0.4f, 0.2f, 0.1f, 1}), 1e-2);
    EXPECT_PIXEL_NEAR(at(pixels, 4, 4), (Float4{0, 0, 0, 1}), 1e-3);  // nothing drawn: unchanged

    // A parallel light from the eye at 100 % on a surface facing it, shine 0.7: the base goes to 0
    // and the surface takes NL (D Vis F + 1 - F) with NL = NH = NV = 1.
    scene->clearAllLayers();
    auto light = std::make_shared<Effect::CameraLight>();
    light->brightness.setValue(100, 0);
    light->castShadow.value = false;
    addCamera(0, {light});
    addSolid(1, {0.4f, 0.2f, 0.1f, 1}, 16, 16, 0, 0, 0);
    pixels = render();
    ASSERT_FALSE(pixels.empty());
    const double a = std::pow(0.3 * 0.3, 2), f = 0.04;
    const double factor = (1 / a) * (0.5 / (2 + 0.00001)) * f + (1 - f);
    const Float4 lit{float(0.4 * factor), float(0.2 * factor), float(0.1 * factor), 1};
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), lit, 3e-2);

    // 光沢度 0 on the object: roughness 1, so D = 1, Vis = 1/4 and the factor is 0.01 + 0.96.
    auto material = std::make_shared<Effect::MaterialSetting>();
    material->gloss.setValue(0, 0);
    scene->getLayerObjectList(1).objects.front()->effects.push_back(material);
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{0.4f * 0.97f, 0.2f * 0.97f, 0.1f * 0.97f, 1}), 1e-2);
    // 光沢度 100 aims the whole highlight at one direction: the pixel stays a number.
    material->gloss.setValue(100, 0);
    pixels = render();
    EXPECT_FALSE(std::isnan(at(pixels, 32, 24)[0]));
}

TEST_F(CameraTest, TheTargetFollowsALayerOrTheCameraAndFallsBack) {
    auto camera = addCamera(0);
    addSolid(2, {1, 1, 1, 1}, 4, 4, 100, -20, 30);
    camera->targetX.setValue(1, 0);
    Render::RenderObject context;
    context.scene = scene.get();
    context.setObject(scene->getLayerObjectList(0).objects.front());
    struct Case {
        double layer;
        Effect::Vector4 target;
    };
    // Layer numbers count from 1: 3 is the solid's layer, 1 the camera's own.
    const Case cases[] = {{0, {1, 0, 0, 1}}, {3, {101, -20, 30, 1}}, {1, {1, 0, -1024, 1}}, {5, {1, 0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        camera->targetLayer.setValue(c.layer, 0);
        const Effect::Vector4 t = camera->getTargetPosition(context);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(t[size_t(i)], c.target[size_t(i)], 1e-3);
    }
    // A hidden layer is not followed.
    scene->layerAt(2).layer->hide = 1;
    camera->targetLayer.setValue(3, 0);
    EXPECT_NEAR(camera->getTargetPosition(context)[0], 1, 1e-3);
}

}  // namespace

namespace {

// A light casting shadows darkens the surface behind a nearer quad along the light's direction only.
TEST_F(CameraTest, AQuadShadowsTheSurfaceBehindItFromTheLight) {
    auto light = std::make_shared<Effect::CameraLight>();
    light->brightness.setValue(100, 0);
    light->longitude.setValue(45, 0);  // towards +X and the viewer: the shadow falls 10 units to the left
    light->shadowRange.value = 1000;
    addCamera(0, {light});
    addSolid(1, {0.5f, 0.5f, 0.5f, 1}, kWidth, kHeight, 0, 0, 0);
    addSolid(2, {0.5f, 0.5f, 0.5f, 1}, 8, 8, 0, 0, -10);
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    const float shadowed = at(pixels, 21, 24)[0], lit = at(pixels, 50, 24)[0];
    EXPECT_GT(lit, 0.2f);
    EXPECT_LT(shadowed, lit * 0.5f) << lit;  // variance shadows are soft at a quad's size
    EXPECT_NEAR(at(pixels, 21, 24)[3], 1, 1e-3);  // the lighting keeps the alpha

    light->castShadow.value = false;
    pixels = render();
    EXPECT_NEAR(at(pixels, 21, 24)[0], lit, 2e-2);
}

// 深度ぼけ blurs by distance from the focus: a surface at the camera's target keeps its edges, a
// surface twice as far away has them softened; the background takes colours from surfaces only.
TEST_F(CameraTest, DepthBlurSoftensSurfacesAwayFromTheFocus) {
    auto camera = addCamera(0);
    addSolid(1, {1, 0, 0, 1}, 16, 16, -16, 0, 0);      // at the focus: columns 8..23
    addSolid(2, {0, 1, 0, 1}, 32, 32, 32, 0, 1024);    // twice as far: 16 x 16, columns 40..55
    auto sharp = render();
    camera->depthBlur.setValue(2, 0);
    auto blurred = render();
    ASSERT_FALSE(blurred.empty());
    EXPECT_PIXEL_NEAR(at(blurred, 8, 24), at(sharp, 8, 24), 1e-3);
    EXPECT_PIXEL_NEAR(at(blurred, 7, 24), at(sharp, 7, 24), 1e-3);
    EXPECT_PIXEL_NEAR(at(sharp, 40, 24), (Float4{0, 1, 0, 1}), 1e-2);
    EXPECT_LT(at(blurred, 40, 24)[1], 0.9f);  // the far edge mixes with the background
    EXPECT_GT(at(blurred, 38, 24)[1], 0.01f);  // and spreads over it
    EXPECT_PIXEL_NEAR(at(blurred, 48, 24), (Float4{0, 1, 0, 1}), 1e-2);
}

}  // namespace

namespace {

// The option filter under a camera: a picture turned away disappears when its back is hidden.
TEST_F(CameraTest, OptionsHideBackFaces) {
    const Float4 white{1, 1, 1, 1}, black{0, 0, 0, 1};
    auto option = std::make_shared<Effect::CameraOption>();
    addCamera(0);
    auto object = addSolid(1, white, 16, 16, 0, 0, 0, 0, {option});
    auto& output = static_cast<Effect::VideoOutput&>(*object->effects[1]);
    output.rotationY.setValue(180, 0);
    EXPECT_PIXEL_NEAR(at(render(), 32, 24), white, 1e-2);
    option->hideBack.value = true;
    EXPECT_PIXEL_NEAR(at(render(), 32, 24), black, 1e-2);
    output.rotationY.setValue(0, 0);
    EXPECT_PIXEL_NEAR(at(render(), 32, 24), white, 1e-2);
}

// A camera looking along +X sees a flat picture edge-on: it shows nothing off its centre line,
// unless the option turns the picture to face the camera, where it shows whole.
TEST_F(CameraTest, FacingTheCameraTurnsThePictureToTheViewDirection) {
    const Float4 white{1, 1, 1, 1}, black{0, 0, 0, 1};
    auto option = std::make_shared<Effect::CameraOption>();
    auto camera = addCamera(0);
    camera->x.setValue(-1024, 0), camera->z.setValue(0, 0);
    addSolid(1, white, 16, 16, 0, 0, 0, 0, {option});
    struct Case {
        int32_t facing;
        Float4 shown;
    } cases[] = {{0, black}, {3, white}};
    for (const Case& c : cases) {
        option->facing.value = c.facing;
        const std::vector<Float4> pixels = render();
        ASSERT_FALSE(pixels.empty());
        SCOPED_TRACE(c.facing);
        for (int x : {26, 38}) EXPECT_PIXEL_NEAR(at(pixels, x, 24), c.shown, 1e-2);
        EXPECT_PIXEL_NEAR(at(pixels, 28, 20), c.shown, 1e-2);
    }
}

}  // namespace

namespace {

// The bloom glows only around pixels lit above 1; strength 0 leaves the frame as it is.
TEST_F(CameraTest, BloomGlowsAroundOverBrightPixelsOnly) {
    auto light = std::make_shared<Effect::CameraLight>();
    light->castShadow.value = false;
    auto bloom = std::make_shared<Effect::CameraLightBloom>();
    bloom->spread.setValue(32, 0);
    addCamera(0, {light, bloom});
    addSolid(1, {0.5f, 0.5f, 0.5f, 1}, 8, 8, 0, 0, 0);
    light->brightness.setValue(50, 0);  // the grey stays below 1
    auto dim = render();
    ASSERT_FALSE(dim.empty());
    EXPECT_PIXEL_NEAR(at(dim, 40, 24), (Float4{0, 0, 0, 1}), 1e-3);

    light->brightness.setValue(200, 0);
    bloom->strength.setValue(0, 0);
    auto plain = render();
    EXPECT_GT(at(plain, 32, 24)[0], 1.0f);
    EXPECT_PIXEL_NEAR(at(plain, 40, 24), (Float4{0, 0, 0, 1}), 1e-3);
    bloom->strength.setValue(100, 0);
    auto glow = render();
    EXPECT_GT(at(glow, 40, 24)[0], 0.002f);
    EXPECT_GT(at(glow, 32, 24)[0], at(plain, 32, 24)[0]);
}

}  // namespace

namespace {

// Clipping runs: the clipping object masks what the layers after it draw up to the run's end; the
// frame before it shows elsewhere; the mask colour is painted over edit-preview renders only.
TEST_F(CameraTest, ClippingObjectsMaskTheFollowingLayersOverTheBackdrop) {
    const Float4 blue{0, 0, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1};
    addSolid(0, blue, kWidth, kHeight, 0, 0, 0);
    auto mask = addSolid(1, {1, 1, 1, 1}, 16, 16, 0, 0, 0);
    mask->clipping = 1;
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), blue, 1e-3);  // the clipping object itself is not drawn

    addSolid(2, red, kWidth, kHeight, 0, 0, 0);
    addSolid(3, green, 8, 8, -28, -20, 0);  // after the run's end: drawn unmasked at the corner
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), red, 1e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 20, 24), blue, 1e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 2, 2), green, 1e-3);

    worker->clippingMaskColor[0] = 0, worker->clippingMaskColor[1] = 0.5f, worker->clippingMaskColor[2] = 0,
    worker->clippingMaskColor[3] = 0.5f;
    struct Case {
        RenderTaskType type;
        int32_t visible;
        Float4 centre;
    };
    const Case cases[] = {{RenderTaskType::EditPreview, 1, {0.5f, 0.5f, 0, 1}},
                          {RenderTaskType::EditPreview, 0, red},
                          {RenderTaskType::ScenePreview, 1, red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type) * 10 + c.visible);
        worker->visibleClippingObject = c.visible;
        pixels = render(c.type);
        ASSERT_FALSE(pixels.empty());
        EXPECT_PIXEL_NEAR(at(pixels, 32, 24), c.centre, 2e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 20, 24), blue, 1e-3);
    }
}

// A control object fixes the run's end: at its range end when it governs layers, else at its own
// layer. A clipping object under a camera is not drawn either: what lies under it shows there.
TEST_F(CameraTest, AControlObjectEndsTheClippingRunAndACameraDoesNotDrawClippingObjects) {
    const Float4 blue{0, 0, 1, 1}, red{1, 0, 0, 1};
    addSolid(0, blue, kWidth, kHeight, 0, 0, 0);
    addSolid(1, {1, 1, 1, 1}, 16, 16, 0, 0, 0)->clipping = 1;
    auto group = std::make_shared<Effect::GroupControl>();
    group->layerRange.value = 1;
    auto control = add(2, {group});
    control->controlsLayers = 1;
    addSolid(3, red, kWidth, kHeight, 0, 0, 0);
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), red, 1e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 20, 24), blue, 1e-3);  // layer 3 is within the group's range
    control->controlsLayers = 0;
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 20, 24), red, 1e-3);  // the run ended on layer 2

    scene->clearAllLayers();
    addCamera(0);
    addSolid(1, blue, kWidth, kHeight, 0, 0, 0);
    addSolid(2, {1, 1, 1, 1}, 16, 16, 0, 0, 0)->clipping = 1;
    pixels = render();
    ASSERT_FALSE(pixels.empty());
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), blue, 1e-3);
}

// A run that ends on the camera's last layer clips what the camera's batch draws: the batch goes
// out before the run is composed, whether the next layer that holds an object follows at once or
// after an empty one.
TEST_F(CameraTest, ARunEndingWithTheCameraRangeClipsTheCameraObjects) {
    const Float4 blue{0, 0, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1};
    for (int32_t after : {4, 5}) {
        SCOPED_TRACE(after);
        scene->clearAllLayers();
        addSolid(0, blue, kWidth, kHeight, 0, 0, 0);
        addCamera(1)->layerRange.value = 2;  // layers 2 and 3
        addSolid(2, {1, 1, 1, 1}, 16, 16, 0, 0, 0)->clipping = 1;
        addSolid(3, red, kWidth, kHeight, 0, 0, 0);  // fixes the run's end at layer 3
        addSolid(after, green, 8, 8, -28, -20, 0);   // outside both
        const auto pixels = render();
        ASSERT_FALSE(pixels.empty());
        EXPECT_PIXEL_NEAR(at(pixels, 32, 24), red, 4e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 20, 24), blue, 1e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 2, 2), green, 1e-3);
    }
}

}  // namespace

namespace {

// A cube of side 20 around the origin, each face its own mesh with its own colour and outward
// normal, wound counter-clockwise seen from outside as OBJ files are; the faces turned away come
// last in the file, so only the depth keeps them hidden.
constexpr const char* kCubeObj =
    "mtllib cube.mtl\n"
    "v -0.1 -0.1 -0.1\nv 0.1 -0.1 -0.1\nv 0.1 0.1 -0.1\nv -0.1 0.1 -0.1\n"
    "v -0.1 -0.1 0.1\nv 0.1 -0.1 0.1\nv 0.1 0.1 0.1\nv -0.1 0.1 0.1\n"
    "vn 0 0 -1\nvn 1 0 0\nvn -1 0 0\nvn 0 0 1\nvn 0 1 0\nvn 0 -1 0\n"
    "usemtl front\nf 4//1 3//1 2//1 1//1\n"
    "usemtl right\nf 3//2 7//2 6//2 2//2\n"
    "usemtl left\nf 8//3 4//3 1//3 5//3\n"
    "usemtl back\nf 7//4 8//4 5//4 6//4\n"
    "usemtl rest\nf 8//5 7//5 3//5 4//5\nf 1//6 2//6 6//6 5//6\n";
constexpr const char* kCubeMtl =
    "newmtl front\nKd 0.8 0 0\nnewmtl right\nKd 0 0.8 0\nnewmtl left\nKd 0 0 0.8\n"
    "newmtl back\nKd 0.8 0.8 0\nnewmtl rest\nKd 0.5 0.5 0.5\n";

struct ModelInputTest : CameraTest {
    void SetUp() override {
        CameraTest::SetUp();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"kelvra2-model-input-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        write(L"cube.mtl", kCubeMtl);
        cubePath = write(L"cube.obj", kCubeObj);
    }
    std::wstring write(const std::wstring& name, const std::string& text) {
        HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done = 0;
        WriteFile(file, text.data(), DWORD(text.size()), &done, nullptr);
        CloseHandle(file);
        return folder + name;
    }
    // A model object turned by ry degrees about the vertical axis.
    std::shared_ptr<Effect::ModelLoad> addModel(int32_t layer, const std::wstring& path, float ry,
                                                std::vector<std::shared_ptr<Effect::EffectBase>> filters = {}) {
        auto model = std::make_shared<Effect::ModelLoad>();
        model->file.path = path;
        auto output = std::make_shared<Effect::VideoOutput>();
        output->rotationY.setValue(ry, 0);
        std::vector<std::shared_ptr<Effect::EffectBase>> chain{model, output};
        chain.insert(chain.end(), filters.begin(), filters.end());
        add(layer, chain);
        return model;
    }
    // The frame column of a point of the cube (x, z in scene pixels at y = 0) turned by ry degrees
    // about y (row vectors times Ry) and seen from the default eye 1024 in front of the screen.
    static int column(float x, float z, float ry) {
        const float a = ry * 0.017453292f, c = std::cos(a), s = std::sin(a);
        const float tx = x * c + z * s, tz = -x * s + z * c;
        return int(std::floor(kWidth / 2 + tx * 1024 / (tz + 1024)));
    }

    System::Singleton<Plugin::InputService>::Holder input;
    System::Singleton<Cache::CacheSet>::Holder caches;
    std::wstring folder, cubePath;
};

// Turned by 30 degrees, the cube shows its front face on the left and its right face on the
// right, each in its own colour where the CPU projection puts the face; the left and back faces,
// drawn later, stay hidden behind them.
TEST_F(ModelInputTest, ACubeUnderACameraShowsItsNearFacesInTheirColours) {
    addCamera(0);
    addModel(1, cubePath, 30);
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    const Float4 red{0.8f, 0, 0, 1}, green{0, 0.8f, 0, 1}, black{0, 0, 0, 1};
    struct Sample {
        const char* what;
        float x, z;
        Float4 color;
    } samples[] = {{"front face centre", 0, -10, red},  {"right face centre", 10, 0, green},
                   {"left face centre behind the front", -10, 0, red},
                   {"back face centre behind the right", 0, 10, green},
                   {"left of the cube", -16, -10, black}, {"right of the cube", 16, 10, black}};
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.what);
        EXPECT_PIXEL_NEAR(at(pixels, column(s.x, s.z, 30), 24), s.color, 1e-2);
    }
}

// Lit by a parallel light from the eye, a face takes 0.01 + 0.96 cos(angle) of its colour at
// 光沢度 0, which the material filter on the model object sets through the filter pass; at the
// default 光沢度 a face turned straight to the light shows the highlight instead.
TEST_F(ModelInputTest, ALightShadesEachFaceByItsAngleAfterTheMaterialFilter) {
    auto light = std::make_shared<Effect::CameraLight>();
    light->brightness.setValue(100, 0);
    light->castShadow.value = false;
    addCamera(0, {light});
    addModel(1, cubePath, 0);
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    const double a = std::pow(0.3 * 0.3, 2), f = 0.04;
    const float shine = float((1 / a) * (0.5 / (2 + 0.00001)) * f + (1 - f));
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{0.8f * shine, 0, 0, 1}), 3e-2);

    scene->clearAllLayers();
    auto material = std::make_shared<Effect::MaterialSetting>();
    material->gloss.setValue(0, 0);
    addCamera(0, {light});
    addModel(1, cubePath, 0, {material});
    pixels = render();
    ASSERT_FALSE(pixels.empty());
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{0.8f * 0.97f, 0, 0, 1}), 2e-2);

    auto& output = static_cast<Effect::VideoOutput&>(*scene->getLayerObjectList(1).objects.front()->effects[1]);
    output.rotationY.setValue(30, 0);
    pixels = render();
    ASSERT_FALSE(pixels.empty());
    const float front = 0.01f + 0.96f * std::cos(30 * 0.017453292f), side = 0.01f + 0.96f * 0.5f;
    EXPECT_PIXEL_NEAR(at(pixels, column(0, -10, 30), 24), (Float4{0.8f * front, 0, 0, 1}), 2e-2);
    EXPECT_PIXEL_NEAR(at(pixels, column(10, 0, 30), 24), (Float4{0, 0.8f * side, 0, 1}), 2e-2);
}

// An empty path, a missing file and a file that is no model draw nothing, the loader's error
// logged once however often the frame is drawn; the adjusted and the plain model are two entries
// of the model cache.
TEST_F(ModelInputTest, NoModelDrawsNothingAndTheAdjustedModelIsCachedApart) {
    LogCapture log;
    const std::wstring broken = write(L"broken.obj", "v 0 0 0\nf 1 2 3\n");
    struct Case {
        std::wstring path;
        const char* error;
    } cases[] = {{L"", nullptr}, {folder + L"missing.obj", "obj file read failed"}, {broken, "invalid"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(System::toUtf8(c.path));
        scene->clearAllLayers();
        log.clear();
        addModel(1, c.path, 30);
        for (int pass = 0; pass < 2; ++pass) {
            auto pixels = render();
            ASSERT_FALSE(pixels.empty());
            for (int x = 0; x < kWidth; x += 3) EXPECT_PIXEL_NEAR(at(pixels, x, 24), (Float4{0, 0, 0, 1}), 1e-3);
        }
        size_t failures = 0;
        for (const auto& line : log.lines()) failures += line.find("model file load failed") != std::string::npos;
        EXPECT_EQ(failures, c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_TRUE(log.containsAcrossLines(c.error));
        }
    }

    scene->clearAllLayers();
    auto model = addModel(1, cubePath, 30);
    EXPECT_EQ(System::toUtf8(model->getDisplayName()), "cube.obj");
    EXPECT_TRUE(model->isSupportedFile(cubePath));
    EXPECT_FALSE(model->isSupportedFile(folder + L"cube.mtl"));
    auto& store = caches->modelCache().store();
    render();
    model->adjustCoordinates.value = true;
    auto adjusted = render();
    ASSERT_FALSE(adjusted.empty());
    EXPECT_TRUE(store.contains(Cache::ModelCache::makeKey(cubePath, false)));
    EXPECT_TRUE(store.contains(Cache::ModelCache::makeKey(cubePath, true)));
    // Mirrored in depth, the cube turned by 30 degrees shows its back face where the front was.
    EXPECT_PIXEL_NEAR(at(adjusted, column(0, -10, 30), 24), (Float4{0.8f, 0.8f, 0, 1}), 1e-2);
}

}  // namespace
