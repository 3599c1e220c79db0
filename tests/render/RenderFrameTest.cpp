// Frames of scenes built in memory rendered through the video worker: requests and their
// replacement, section times, filter targets, the walk's layer rules, and objects placed,
// blended and transformed by the outputs and the basic effects, read back from the frame.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>

#include "core/EventService.h"
#include "core/LogCapture.h"
#include "core/ModalRecord.h"
#include "core/SettingService.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "effects/object/BasicEffects.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/InputEffects.h"
#include "effects/object/OutputEffects.h"
#include "effects/object/TransitionEffects.h"
#include "media/GpuFixture.h"
#include "media/LookupTexture.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "render/RenderVideoWorker.h"
#include "render/SolidInput.h"
#include "window/WindowService.h"

namespace {

using Test::Float4;
using Render::RenderTaskType;

using SolidInput = Test::SolidInput;

// A filter that records the objects it was applied for and passes the image on (or ends the chain).
class RecordingFilter : public Effect::EffectBase {
public:
    RecordingFilter() : EffectBase(L"test filter", Effect::kKindFilter, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer filterVideo(Render::RenderObject& context, Buffer input) override {
        seen.push_back(context.object->layer);
        if (order) order->push_back(context.object->layer);
        return endChain ? nullptr : input;
    }
    std::vector<int32_t> seen;
    std::vector<int32_t>* order = nullptr;  // shared by the filters of one test
    bool endChain = false;
};

// A control that counts the video passes it was given.
class CountingControl : public Effect::EffectBase {
public:
    explicit CountingControl(uint8_t media) : EffectBase(L"test control", Effect::kKindControl, media) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    void controlVideo(Render::RenderObject&) override { ++calls; }
    std::atomic<int> calls{0};
};

struct RenderFrameTest : ::testing::Test {
    void SetUp() override {
        System::Singleton<Edit::EditService>::acquire();
        edit = System::Singleton<Edit::EditService>::instance();
        scene = edit->project.getOrCreateScene(7);
        scene->width = 64, scene->height = 48;
        scene->background = {0, 0, 0, 0};
        worker = std::make_unique<Render::RenderVideoWorker>();
    }
    void TearDown() override {
        worker.reset();
        edit->project.scenes.erase(7);
        System::Singleton<Edit::EditService>::release();
    }

    std::shared_ptr<Edit::Object> addObject(int32_t layer, std::vector<std::shared_ptr<Effect::EffectBase>> effects,
                                            int32_t start = 0, int32_t end = 99) {
        auto object = scene->createEmptyObject(layer, start, end);
        object->effects = std::move(effects);
        scene->refreshObjectList();
        return object;
    }
    std::shared_ptr<Edit::Object> addSolid(int32_t layer, Float4 color, std::shared_ptr<Effect::EffectBase> output,
                                           uint32_t w = 16, uint32_t h = 8) {
        return addObject(layer, {std::make_shared<SolidInput>(w, h, color), std::move(output)});
    }

    // Renders one frame and gives its pixels; empty when no callback came.
    std::vector<Float4> render(int32_t frame = 0, RenderTaskType type = RenderTaskType::OneShot) {
        std::vector<Float4> pixels;
        worker->requestRenderingFrame(type, scene->id, frame, [&](int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            pixels = ::Test::readBack(buffer.texture.Get());
        });
        worker->frameWorker.waitAll();
        return pixels;
    }
    Float4 at(const std::vector<Float4>& pixels, int x, int y) { return pixels[size_t(y) * 64 + x]; }

    Edit::EditService* edit = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::unique_ptr<Render::RenderVideoWorker> worker;
};

TEST(SectionTimeTest, SectionIndexOffsetLengthAndRatio) {
    Edit::Object object;
    object.start = 100, object.end = 199, object.sections = {30, 60};
    struct Case {
        int32_t frame;
        int32_t index, length;
        double offset, ratio;
    } cases[] = {{140, 1, 30, 10.0, 40.0 / 99}, {100, 0, 30, 0.0, 0.0}, {130, 1, 30, 0.0, 30.0 / 99},
                 {170, 2, 39, 10.0, 70.0 / 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        Render::SectionTime s;
        EXPECT_EQ(Render::RenderObject::setSectionTime(s, object, c.frame, c.frame), c.length);
        EXPECT_EQ(s.index, c.index);
        EXPECT_EQ(s.count, 3);
        EXPECT_DOUBLE_EQ(s.offset, c.offset);
        EXPECT_NEAR(s.ratio, c.ratio, 1e-12);
    }
    Edit::Object point;
    point.start = point.end = 50;
    Render::SectionTime s;
    EXPECT_EQ(Render::RenderObject::setSectionTime(s, point, 50, 50.5), 1);
    EXPECT_DOUBLE_EQ(s.ratio, 0.5);
}

TEST_F(RenderFrameTest, FilterTargetsAreTheFilterObjectsDirectlyBelow) {
    auto output = std::make_shared<Effect::VideoOutput>();
    auto object = addSolid(0, {1, 0, 0, 1}, output);
    auto filter2 = addObject(2, {std::make_shared<RecordingFilter>()});
    addSolid(3, {0, 1, 0, 1}, std::make_shared<Effect::VideoOutput>());
    addObject(4, {std::make_shared<RecordingFilter>()});
    Render::RenderObject context;
    context.scene = scene.get();
    context.setObject(object);
    context.collectTargetObjects(Effect::kMediaVideo);
    ASSERT_EQ(context.targets->size(), 2u);
    EXPECT_EQ((*context.targets)[1], filter2);

    // A filter object whose chain is all disabled neither counts nor interrupts.
    auto disabled = std::make_shared<RecordingFilter>();
    disabled->disable = 1;
    addObject(1, {disabled});
    context.collectTargetObjects(Effect::kMediaVideo);
    ASSERT_EQ(context.targets->size(), 2u);
    EXPECT_EQ((*context.targets)[1], filter2);
}

TEST_F(RenderFrameTest, ObjectIsPlacedAndFilteredByTheObjectsBelow) {
    auto output = std::make_shared<Effect::VideoOutput>();
    output->x.setValue(10, 0);
    addSolid(0, {0.2f, 0.4f, 0.6f, 1}, output);
    auto move = std::make_shared<Effect::BasicMove>();
    move->y.setValue(-8, 0);
    addObject(1, {move});  // a filter object: moves the object above
    auto pixels = render();
    ASSERT_EQ(pixels.size(), 64u * 48);
    // 16 x 8 centred at (32 + 10, 24 - 8): columns 34..49, rows 12..19.
    EXPECT_PIXEL_NEAR(at(pixels, 34, 12), (Float4{0.2f, 0.4f, 0.6f, 1}), 2e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 49, 19), (Float4{0.2f, 0.4f, 0.6f, 1}), 2e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 33, 12), (Float4{0, 0, 0, 0}), 1e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 34, 20), (Float4{0, 0, 0, 0}), 1e-3);
}

TEST_F(RenderFrameTest, BasicEffectsChangeThePlacementNotThePixels) {
    scene->background = {1, 1, 1, 1};
    auto output = std::make_shared<Effect::VideoOutput>();
    auto move1 = std::make_shared<Effect::BasicMove>(), move2 = std::make_shared<Effect::BasicMove>();
    move1->x.setValue(100, 0);
    move2->x.setValue(-90, 0);  // two moves add up: 10 to the right
    auto alpha = std::make_shared<Effect::BasicAlpha>();
    alpha->transparency.setValue(50, 0);
    auto scale = std::make_shared<Effect::BasicScale>();
    scale->zoom.setValue(200, 0);
    scale->x.setValue(50, 0);  // doubles the height only
    auto angle = std::make_shared<Effect::BasicAngle>();
    addObject(0, {std::make_shared<SolidInput>(16, 8, Float4{0, 0, 1, 1}), output, move1, move2, alpha, scale, angle});
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    const Float4 half{0.5f, 0.5f, 1, 1};  // blue at 50 % over white
    // 16 x 16 centred at (42, 24): columns 34..49, rows 16..31 (the outermost rows are magnified
    // texels blended with the transparent border).
    EXPECT_PIXEL_NEAR(at(pixels, 34, 18), half, 3e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 49, 29), half, 3e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 50, 24), (Float4{1, 1, 1, 1}), 1e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 42, 15), (Float4{1, 1, 1, 1}), 1e-3);

    // A quarter turn makes it 16 wide by 16 high still; a turn of the 16 x 8 original swaps them.
    scale->zoom.setValue(100, 0);
    scale->x.setValue(100, 0);
    angle->z.setValue(90, 0);
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 38, 17), half, 3e-3);  // rows 16..31, columns 38..45
    EXPECT_PIXEL_NEAR(at(pixels, 37, 24), (Float4{1, 1, 1, 1}), 1e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 46, 24), (Float4{1, 1, 1, 1}), 1e-3);

    // "透明度" 100 makes the object invisible.
    angle->z.setValue(0, 0);
    alpha->transparency.setValue(100, 0);
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 42, 24), (Float4{1, 1, 1, 1}), 1e-3);
}

TEST_F(RenderFrameTest, OutputItemsPlaceScaleAndBlend) {
    scene->background = {0.5f, 0.5f, 0.5f, 1};
    auto output = std::make_shared<Effect::VideoOutput>();
    output->aspect.setValue(50, 0);     // halves sx
    output->zoom.setValue(200, 0);      // 16 x 8 -> 16 x 16
    output->blendMode.value = 3;        // multiply
    output->transparency.setValue(0, 0);
    addSolid(0, {0.5f, 1, 0.25f, 1}, output);
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    EXPECT_PIXEL_NEAR(at(pixels, 24, 18), (Float4{0.25f, 0.5f, 0.125f, 1}), 3e-3);  // columns 24..39
    EXPECT_PIXEL_NEAR(at(pixels, 39, 29), (Float4{0.25f, 0.5f, 0.125f, 1}), 3e-3);  // rows 16..31
    EXPECT_PIXEL_NEAR(at(pixels, 40, 24), (Float4{0.5f, 0.5f, 0.5f, 1}), 1e-3);

    // The basic output moves by whole pixels: 10.5 rounds to 11.
    auto simple = std::make_shared<Effect::SimpleOutput>();
    simple->x.setValue(10.5, 0);
    scene->clearAllLayers();
    addSolid(0, {1, 0, 0, 1}, simple, 4, 4);
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 41, 22), (Float4{1, 0, 0, 1}), 1e-3);  // columns 41..44
    EXPECT_PIXEL_NEAR(at(pixels, 40, 22), (Float4{0.5f, 0.5f, 0.5f, 1}), 1e-3);
}

// Each blended object reads the frame as the objects before it left it, also when several
// blend in one frame and in the frames after it (the copy of the frame is kept and refreshed).
TEST_F(RenderFrameTest, StackedBlendsSeeEachOther) {
    scene->background = {0.5f, 0.5f, 0.5f, 1};
    auto multiply = [](auto output, double x) {
        output->x.setValue(x, 0);
        output->blendMode.value = 3;
        return output;
    };
    addSolid(0, {0.5f, 1, 0.25f, 1}, multiply(std::make_shared<Effect::VideoOutput>(), 0), 16, 16);   // columns 24..39
    addSolid(1, {0.5f, 0.5f, 0.5f, 1}, multiply(std::make_shared<Effect::VideoOutput>(), 8), 16, 16);  // 32..47
    addSolid(2, {0.5f, 0.5f, 0.5f, 1}, multiply(std::make_shared<Effect::SimpleOutput>(), -8), 16, 16);  // 16..31
    const Float4 both{0.125f, 0.25f, 0.0625f, 1}, second{0.25f, 0.25f, 0.25f, 1};
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        auto pixels = render(frame);
        ASSERT_FALSE(pixels.empty());
        EXPECT_PIXEL_NEAR(at(pixels, 36, 24), both, 3e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 44, 24), second, 3e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 28, 24), both, 3e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 20, 24), second, 3e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 52, 24), (Float4{0.5f, 0.5f, 0.5f, 1}), 1e-3);
    }
}

// A frame-sized picture drawn first onto a transparent frame is that picture (the frame takes
// it as a copy); under a scene colour, over an earlier object, faded or moved it is blended and
// placed as any other, and objects after it draw over it, frame after frame.
TEST_F(RenderFrameTest, AFrameSizedFirstPictureIsCopiedOnlyOntoAnEmptyFrame) {
    const Float4 half{0.25f, 0.5f, 0.125f, 0.5f}, red{1, 0, 0, 1}, none{0, 0, 0, 0};
    struct Case {
        const char* name;
        Float4 background;
        bool redFirst;     // a 16 x 8 red object under the picture, at the centre
        double fade, x;    // the picture's transparency and its move
        Float4 corner, centre;
    } cases[] = {
        {"empty frame", none, false, 0, 0, half, red},
        {"scene colour", {0.5f, 0.5f, 0.5f, 1}, false, 0, 0, {0.5f, 0.75f, 0.375f, 1}, red},
        {"over an object", none, true, 0, 0, half, {0.75f, 0.5f, 0.125f, 1}},
        {"faded", none, false, 50, 0, {0.125f, 0.25f, 0.0625f, 0.25f}, red},
        {"moved", none, false, 0, 1, none, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->background = {c.background[0], c.background[1], c.background[2], c.background[3]};
        auto picture = std::make_shared<Effect::VideoOutput>();
        picture->transparency.setValue(c.fade, 0);
        picture->x.setValue(c.x, 0);
        std::vector<std::shared_ptr<Edit::Object>> added{
            addSolid(c.redFirst ? 0 : 2, red, std::make_shared<Effect::VideoOutput>(), 16, 8),
            addSolid(1, half, picture, 64, 48)};
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            auto pixels = render(frame);
            ASSERT_FALSE(pixels.empty());
            EXPECT_PIXEL_NEAR(at(pixels, 0, 0), c.corner, 2e-3);
            EXPECT_PIXEL_NEAR(at(pixels, 32, 24), c.centre, 2e-3);
        }
        for (const auto& object : added) scene->removeObjectNow(object);
        scene->refreshObjectList();
    }
}

// A turned and enlarged blended object reads the frame under every pixel it covers, out to the
// tips of its corners (the frame copy is brought up to date under its cover only).
TEST_F(RenderFrameTest, ATurnedBlendReadsTheFrameUnderItsCorners) {
    scene->background = {0.5f, 0.5f, 0.5f, 1};
    addSolid(0, {0.5f, 1, 0.25f, 1}, std::make_shared<Effect::VideoOutput>(), 64, 48);
    auto turned = std::make_shared<Effect::VideoOutput>();
    turned->rotationZ.setValue(45, 0);
    turned->zoom.setValue(200, 0);  // a 32 x 32 square on its corner: tips 22.6 pixels out
    turned->blendMode.value = 3;
    addSolid(1, {0.5f, 0.5f, 0.5f, 1}, turned, 16, 16);
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    const Float4 multiplied{0.25f, 0.5f, 0.125f, 1}, frame{0.5f, 1, 0.25f, 1};
    for (auto [x, y] : {std::pair{32, 24}, {14, 24}, {50, 24}, {32, 7}, {32, 41}}) {
        SCOPED_TRACE(x * 100 + y);
        EXPECT_PIXEL_NEAR(at(pixels, x, y), multiplied, 3e-3);
    }
    EXPECT_PIXEL_NEAR(at(pixels, 6, 24), frame, 1e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 14, 6), frame, 1e-3);
}

TEST_F(RenderFrameTest, HiddenLayersAndLayerOffsetsAndGroupRanges) {
    auto output = std::make_shared<Effect::VideoOutput>();
    addSolid(0, {1, 0, 0, 1}, output, 4, 4);
    scene->layerAt(0).layer->x = 8;  // a layer offset moves everything on it
    auto hidden = addSolid(1, {0, 1, 0, 1}, std::make_shared<Effect::VideoOutput>(), 64, 48);
    scene->layerAt(1).layer->hide = 1;
    auto pixels = render();
    ASSERT_FALSE(pixels.empty());
    EXPECT_PIXEL_NEAR(at(pixels, 38, 22), (Float4{1, 0, 0, 1}), 1e-3);  // columns 38..41
    EXPECT_PIXEL_NEAR(at(pixels, 37, 22), (Float4{0, 0, 0, 0}), 1e-3);

    // A disabled input is skipped like a hidden layer.
    scene->layerAt(1).layer->hide = 0;
    hidden->effects[0]->disable = 1;
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 0, 0), (Float4{0, 0, 0, 0}), 1e-3);

    // A group control records its enclosing group's layer for the objects it governs.
    scene->clearAllLayers();
    auto outer = std::make_shared<Effect::GroupControl>(), inner = std::make_shared<Effect::GroupControl>();
    addObject(1, {outer});
    addObject(3, {inner});
    addSolid(4, {1, 0, 0, 1}, std::make_shared<Effect::VideoOutput>());
    render();
    EXPECT_EQ(outer->parentLayer, -1);
    EXPECT_EQ(inner->parentLayer, 1);

    // The video walk passes controls of audio alone by.
    auto audio = std::make_shared<CountingControl>(Effect::kMediaAudio);
    auto both = std::make_shared<CountingControl>(Effect::kMediaBoth);
    addObject(6, {audio});
    addObject(7, {both});
    render();
    EXPECT_EQ(audio->calls, 0);
    EXPECT_EQ(both->calls, 1);
}

TEST_F(RenderFrameTest, GroupFiltersFollowTheObjectsOwnInnermostFirst) {
    std::vector<int32_t> order;
    auto filter = [&] {
        auto f = std::make_shared<RecordingFilter>();
        f->order = &order;
        return f;
    };
    addObject(1, {std::make_shared<Effect::GroupControl>(), filter()});  // G1
    addObject(3, {std::make_shared<Effect::GroupControl>(), filter()});  // G2 inside G1
    addObject(4, {std::make_shared<SolidInput>(8, 8, Float4{1, 0, 0, 1}), std::make_shared<Effect::VideoOutput>(), filter()});
    auto below = filter();
    addObject(5, {below});
    render();
    EXPECT_EQ(order, (std::vector<int32_t>{4, 5, 3, 1}));

    // A filter that gives no image ends the chain: nothing is drawn and no picture is kept.
    order.clear();
    below->endChain = true;
    auto pixels = render();
    EXPECT_EQ(order, (std::vector<int32_t>{4, 5}));
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{0, 0, 0, 0}), 1e-3);
    EXPECT_EQ(worker->previousObjectBuffer, nullptr);

    // An inner group that opted out of group control is governed by neither group's filters
    // beyond its own, although the outer group's range covers it.
    below->endChain = false;
    scene->getLayerObjectList(3).lowerBoundObject(0)->groupControl = 0;
    order.clear();
    render();
    EXPECT_EQ(order, (std::vector<int32_t>{4, 5, 3}));
}

TEST_F(RenderFrameTest, OnlyTheNewestQueuedRequestOfATypeRenders) {
    addSolid(0, {1, 0, 0, 1}, std::make_shared<Effect::VideoOutput>());
    Sync::Event hold;
    worker->frameWorker.addTask(99, [&] { hold.wait(); });  // a long frame
    std::vector<int32_t> rendered;
    auto record = [&](int32_t frame, Media::RenderBuffer&, Anchor::AnchorList&) { rendered.push_back(frame); };
    worker->requestRenderingFrame(RenderTaskType::EditPreview, scene->id, 1, record);
    worker->requestRenderingFrame(RenderTaskType::EditPreview, scene->id, 2, record);
    worker->requestRenderingFrame(RenderTaskType::OneShot, scene->id, 3, record);
    worker->requestRenderingFrame(RenderTaskType::OneShot, scene->id, 4, record);
    worker->playerFrame = 12;
    worker->requestRenderingFrame(RenderTaskType::PlayEdit, scene->id, 10, record);  // behind the clock
    worker->requestRenderingFrame(RenderTaskType::PlayEdit, scene->id, 12, record);
    hold.set();
    worker->frameWorker.waitAll();
    EXPECT_EQ(rendered, (std::vector<int32_t>{2, 3, 4, 12}));
}

TEST_F(RenderFrameTest, OnlyEditPreviewFramesCarryAnchors) {
    addSolid(0, {1, 0, 0, 1}, std::make_shared<Effect::VideoOutput>());
    std::vector<size_t> counts;
    auto record = [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList& anchors) { counts.push_back(anchors.size()); };
    // Each request after an edit-preview frame finds the list that frame filled cleared.
    for (RenderTaskType type : {RenderTaskType::EditPreview, RenderTaskType::ScenePreview, RenderTaskType::EditPreview,
                                RenderTaskType::OneShot, RenderTaskType::EditPreview}) {
        worker->requestRenderingFrame(type, scene->id, 0, record);
        worker->frameWorker.waitAll();
    }
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_GT(counts[0], 0u);
    EXPECT_EQ(counts[1], 0u);
    EXPECT_EQ(counts[2], counts[0]) << "an edit-preview frame holds its own anchors, not the last frame's too";
    EXPECT_EQ(counts[3], 0u);
    EXPECT_EQ(counts[4], counts[0]);
}

TEST_F(RenderFrameTest, PreviewOptionsAreWrittenBackWhenTheWorkerGoes) {
    auto& user = System::Singleton<Setting::SettingService>::instance()->userSetting();
    const struct {
        const char* key;
        int32_t Render::RenderVideoWorker::*field;
        int32_t byDefault;
    } options[] = {{"GridXY", &Render::RenderVideoWorker::gridXY, 0},
                   {"CameraGrid", &Render::RenderVideoWorker::cameraGrid, 1},
                   {"VisibleClippingObject", &Render::RenderVideoWorker::visibleClippingObject, 1},
                   {"CameraFreeView", &Render::RenderVideoWorker::cameraFreeView, 0}};
    user.removeSection("Render.video");
    worker = std::make_unique<Render::RenderVideoWorker>();
    for (const auto& o : options) {
        EXPECT_EQ((*worker).*o.field, o.byDefault) << o.key;
        EXPECT_TRUE(worker->setPreviewOption(o.key, !o.byDefault)) << o.key;  // what the preview menus call
    }
    worker.reset();
    for (const auto& o : options)
        EXPECT_EQ(user.getSection("Render.video").findValue(o.key).text, std::to_string(!o.byDefault)) << o.key;
    worker = std::make_unique<Render::RenderVideoWorker>();  // the next start reads them back
    for (const auto& o : options) EXPECT_EQ((*worker).*o.field, !o.byDefault) << o.key;
    worker.reset();
    user.removeSection("Render.video");
    worker = std::make_unique<Render::RenderVideoWorker>();
}

TEST_F(RenderFrameTest, UnknownSceneLogsOnceAndTheWorkerKeepsServing) {
    LogCapture log;
    addSolid(0, {1, 0, 0, 1}, std::make_shared<Effect::VideoOutput>());
    bool called = false;
    worker->requestRenderingFrame(RenderTaskType::OneShot, 12345, 0,
                                  [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { called = true; });
    worker->frameWorker.waitAll();
    EXPECT_FALSE(called);
    int exceptions = 0;
    for (const auto& line : log.lines()) exceptions += line.find("[RenderVideoWorker] exception.") != std::string::npos;
    EXPECT_EQ(exceptions, 1);
    EXPECT_TRUE(log.containsAcrossLines("invalid scene index"));
    EXPECT_FALSE(render().empty());
}

TEST_F(RenderFrameTest, PreInputThatThrowsLeavesItsObjectOutAfterTheQueuedTasks) {
    // The first object is queued; the second one's pre-input hook throws mid-walk. The queued
    // task still draws into the frame buffer, and the frame completes without the failed object.
    std::atomic<int> drawn{0};
    auto slow = std::make_shared<SolidInput>(16, 16, Float4{1, 0, 0, 1});
    addObject(0, {slow, std::make_shared<Effect::VideoOutput>()});
    auto failing = std::make_shared<SolidInput>(16, 16, Float4{0, 1, 0, 1});
    failing->preInput = [&](Render::RenderObject&) {
        worker->objectWorker.addTask(0, [&] {
            Sleep(200);
            ++drawn;
        });
        throw std::runtime_error("pre-input failed");
    };
    addObject(1, {failing, std::make_shared<Effect::VideoOutput>()});
    LogCapture log;
    std::wstring failure;
    worker->requestRenderingFrame(RenderTaskType::OneShot, scene->id, 0,
                                  [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { failure = worker->frameFailure(); });
    worker->frameWorker.waitAll();
    EXPECT_EQ(drawn, 1);  // the frame task returned only after the object thread was past it
    EXPECT_EQ(System::toUtf8(failure), "Layer 2: pre-input failed");
    EXPECT_TRUE(log.containsAcrossLines("pre-input failed"));
    failing->preInput = nullptr;
    EXPECT_FALSE(render().empty());
}

}  // namespace

namespace {
// A filter whose rendering fails, as an effect not built yet does.
class FailingFilter : public Effect::EffectBase {
public:
    FailingFilter() : EffectBase(L"test failing", Effect::kKindFilter, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer filterVideo(Render::RenderObject&, Buffer) override { throw std::runtime_error("cannot draw this"); }
};
}  // namespace

TEST_F(RenderFrameTest, AFailingObjectIsLeftOutReportedOnceAndEndsNothing) {
    ModalRecord modal(L"render_failure_boxes.txt");
    System::Singleton<Event::EventService>::Holder events;
    System::Singleton<Window::WindowService>::Holder window;
    addSolid(0, {1, 0, 0, 1}, std::make_shared<Effect::VideoOutput>());
    addObject(1, {std::make_shared<SolidInput>(16, 8, Float4{0, 1, 0, 1}), std::make_shared<FailingFilter>(),
                  std::make_shared<Effect::VideoOutput>()});
    for (int frame : {0, 1}) {
        auto pixels = render(frame, RenderTaskType::EditPreview);
        ASSERT_FALSE(pixels.empty());
        EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{1, 0, 0, 1}), 1e-3);  // the object below is drawn
    }
    // An export's frame (OneShot) carries the failure to its requester instead of a box.
    std::wstring failure;
    worker->requestRenderingFrame(RenderTaskType::OneShot, scene->id, 0,
                                  [&](int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { failure = worker->frameFailure(); });
    worker->frameWorker.waitAll();
    EXPECT_EQ(System::toUtf8(failure), "Layer 2: cannot draw this");
    PostQuitMessage(0);
    window->processMessage();
    const std::string boxes = modal.boxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
    EXPECT_NE(boxes.find("cannot draw this"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("バックアップ"), std::string::npos) << boxes;
}

// ---- group and time control

// The columns of the first row of a colour at row y, as [first, last]; {-1, -1} when absent.
std::pair<int, int> span(const std::vector<Float4>& pixels, int y) {
    int first = -1, last = -1;
    for (int x = 0; x < 64; ++x)
        if (pixels[size_t(y) * 64 + x][3] > 0.5f) {
            if (first < 0) first = x;
            last = x;
        }
    return {first, last};
}

TEST_F(RenderFrameTest, AGroupPlacesItsMembersAsOneAndNestedGroupsCombine) {
    auto outer = std::make_shared<Effect::GroupControl>();
    auto outerObject = addObject(0, {outer});
    addSolid(2, {1, 0, 0, 1}, std::make_shared<Effect::VideoOutput>(), 4, 4);  // columns 30..33 alone

    // Defaults change nothing: identity, the projection centred at (0, 0), flat.
    auto pixels = render();
    EXPECT_EQ(span(pixels, 24), (std::pair<int, int>{30, 33}));
    EXPECT_EQ(outer->groupMatrix, Effect::identityMatrix());
    EXPECT_EQ(outer->groupViewMatrix, Effect::OutputView{}.getProjectionMatrix(64, 48));
    EXPECT_TRUE(outer->isFlat);

    // Its position moves and its scale grows every member; a group inside adds its own move.
    outer->x.setValue(10, 0);
    pixels = render();
    EXPECT_EQ(span(pixels, 24), (std::pair<int, int>{40, 43}));
    EXPECT_TRUE(outer->isFlat);  // X and Y keep the group flat
    outer->x.setValue(0, 0);
    outer->zoom.setValue(200, 0);
    pixels = render();
    EXPECT_EQ(span(pixels, 24), (std::pair<int, int>{28, 35}));
    EXPECT_FALSE(outer->isFlat);

    auto inner = std::make_shared<Effect::GroupControl>();
    addObject(1, {inner});
    outer->zoom.setValue(100, 0);
    outer->x.setValue(10, 0);
    inner->x.setValue(5, 0);
    pixels = render();
    EXPECT_EQ(span(pixels, 24), (std::pair<int, int>{45, 48}));
    EXPECT_EQ(inner->parentLayer, 0);
    EXPECT_EQ(inner->groupViewMatrix, outer->groupViewMatrix);  // the outer group's projection
    EXPECT_TRUE(inner->isFlat);
    outer->rotationY.setValue(30, 0);
    render();
    EXPECT_FALSE(inner->isFlat);  // flat only if both are

    // An inner group out of group control, and a member out of it, ignore what encloses them.
    outer->rotationY.setValue(0, 0);
    scene->getLayerObjectList(1).lowerBoundObject(0)->groupControl = 0;
    pixels = render();
    EXPECT_EQ(span(pixels, 24), (std::pair<int, int>{35, 38}));
    scene->getLayerObjectList(2).lowerBoundObject(0)->groupControl = 0;
    pixels = render();
    EXPECT_EQ(span(pixels, 24), (std::pair<int, int>{30, 33}));

    // "対象レイヤー数" 1 covers only the next layer.
    scene->getLayerObjectList(2).lowerBoundObject(0)->groupControl = 1;
    scene->clearAllLayers();
    addObject(0, {outer});
    outer->layerRange.value = 1;
    addSolid(1, {1, 0, 0, 1}, std::make_shared<Effect::VideoOutput>(), 4, 4);
    addSolid(2, {0, 1, 0, 1}, std::make_shared<Effect::VideoOutput>(), 4, 2);
    pixels = render();
    EXPECT_EQ(span(pixels, 22), (std::pair<int, int>{40, 43}));  // row 22: the red one alone, moved
    EXPECT_PIXEL_NEAR(at(pixels, 31, 24), (Float4{0, 1, 0, 1}), 1e-3);  // the green one in place
    EXPECT_PIXEL_NEAR(at(pixels, 36, 24), (Float4{0, 0, 0, 0}), 1e-3);
    (void)outerObject;
}

TEST(GroupControlTest, LocalMatrixTurnsZYXThenScalesThenMoves) {
    Render::RenderObject context;
    struct Case {
        float x, y, z, rx, ry, rz, zoom;
        bool flat;
    } cases[] = {{0, 0, 0, 0, 0, 0, 100, true},     {12, -7, 0, 0, 0, 0, 100, true},  {0, 0, 3, 0, 0, 0, 100, false},
                 {0, 0, 0, 10, 0, 0, 100, false},   {0, 0, 0, 0, 20, 0, 100, false},  {0, 0, 0, 0, 0, 30, 100, false},
                 {5, 6, 7, 10, 20, 30, 150, false}, {0, 0, 0, 0, 0, 0, 50, false}};
    for (const Case& c : cases) {
        Effect::GroupControl group;
        group.x.setValue(c.x, 0), group.y.setValue(c.y, 0), group.z.setValue(c.z, 0);
        group.rotationX.setValue(c.rx, 0), group.rotationY.setValue(c.ry, 0), group.rotationZ.setValue(c.rz, 0);
        group.zoom.setValue(c.zoom, 0);
        const float s = c.zoom * 0.01f;
        Effect::Matrix expected = Effect::multiplyMatrix(Effect::rotationZMatrix(c.rz), Effect::rotationYMatrix(c.ry));
        expected = Effect::multiplyMatrix(expected, Effect::rotationXMatrix(c.rx));
        expected = Effect::multiplyMatrix(expected, Effect::scalingMatrix(s, s, s));
        expected = Effect::multiplyMatrix(expected, Effect::translationMatrix(c.x, c.y, c.z));
        EXPECT_EQ(group.getLocalMatrix(context), expected) << c.rx << " " << c.ry << " " << c.rz << " " << c.zoom;
        EXPECT_EQ(group.isFlatGroup(context), c.flat) << c.x << " " << c.z << " " << c.zoom;
    }
    // A point at (1, 0, 0) turned a quarter about Z lands on (0, 1, 0), then moves by X.
    Effect::GroupControl quarter;
    quarter.rotationZ.setValue(90, 0);
    quarter.x.setValue(10, 0);
    Effect::Vector4 p = Effect::transformPoint({1, 0, 0, 1}, quarter.getLocalMatrix(context));
    EXPECT_NEAR(p[0], 10, 1e-5);
    EXPECT_NEAR(p[1], 1, 1e-5);
}

TEST(GroupControlTest, AudioGainsFromVolumeBalanceAndTheEnclosingGroup) {
    Render::RenderObject context;
    struct Case {
        float volume, balance, left, right;
    } cases[] = {{100, 0, 1, 1}, {50, 0, 0.5f, 0.5f}, {100, 100, 0, 1}, {100, -100, 1, 0}, {200, 50, 1, 2}};
    for (const Case& c : cases) {
        Effect::GroupAudioControl group;
        group.volume.setValue(c.volume, 0);
        group.balance.setValue(c.balance, 0);
        group.controlAudio(context);
        EXPECT_FLOAT_EQ(group.leftGain, c.left) << c.volume << " " << c.balance;
        EXPECT_FLOAT_EQ(group.rightGain, c.right) << c.volume << " " << c.balance;
    }
    auto outer = std::make_shared<Effect::GroupAudioControl>();
    outer->leftGain = 0.5f, outer->rightGain = 0.25f;
    auto outerObject = std::make_shared<Edit::Object>();
    outerObject->effects = {outer};
    context.groupAudioObject = outerObject;
    Effect::GroupAudioControl inner;
    inner.volume.setValue(50, 0);
    inner.controlAudio(context);
    EXPECT_FLOAT_EQ(inner.leftGain, 0.25f);
    EXPECT_FLOAT_EQ(inner.rightGain, 0.125f);
}

TEST_F(RenderFrameTest, ATimeControlRendersTheLayersBelowAtTheFrameItsPositionSelects) {
    auto solid = std::make_shared<SolidInput>(4, 4, Float4{1, 0, 0, 1});
    std::vector<int32_t> frames;
    solid->preInput = [&](Render::RenderObject& context) { frames.push_back(context.frame); };
    // A new time control takes the registered template's values, as an object made from the menu does.
    auto control = std::make_shared<Effect::TimeControl>();
    control->setItemData(*Effect::EffectService::current().findEffect(Effect::TimeControl::kName).templateEffect);
    auto controlObject = addObject(0, {control}, 10, 110);  // n = 100
    controlObject->controlsLayers = 1;
    addObject(1, {solid, std::make_shared<Effect::VideoOutput>()}, 0, 400);
    auto seen = [&](int32_t frame) {
        frames.clear();
        render(frame);
        return frames.empty() ? -1 : frames.back();
    };
    EXPECT_EQ(seen(47), 47);  // defaults: normal speed
    control->repeat.value = 2;
    EXPECT_EQ(seen(70), 29);  // (60 x 2) mod 101
    control->repeat.value = 1;
    control->frameSkip.value = 5;
    for (int32_t f = 20; f <= 24; ++f) EXPECT_EQ(seen(f), 20) << f;
    EXPECT_EQ(seen(25), 25);

    // Held at 50 on a 201-frame object: frozen half-way.
    auto held = std::make_shared<Effect::TimeControl>();
    held->position.setValue(50, 0);
    scene->clearAllLayers();
    controlObject = addObject(0, {held}, 10, 210);
    controlObject->controlsLayers = 1;
    addObject(1, {solid, std::make_shared<Effect::VideoOutput>()}, 0, 400);
    for (int32_t f : {10, 57, 210}) EXPECT_EQ(seen(f), 110) << f;

    // A one-frame object always renders its own frame.
    held->position.setValue(100, 0);
    controlObject->end = 10;
    scene->refreshObjectList();
    EXPECT_EQ(seen(10), 10);

    // Its range ends it, on layer 0 too: "対象レイヤー数" 1 reaches layer 1, not layer 2.
    auto second = std::make_shared<SolidInput>(4, 4, Float4{0, 1, 0, 1});
    std::vector<int32_t> secondFrames;
    second->preInput = [&](Render::RenderObject& context) { secondFrames.push_back(context.frame); };
    controlObject->end = 210;
    held->position.setValue(50, 0);
    held->layerRange.value = 1;
    addObject(2, {second, std::make_shared<Effect::VideoOutput>()}, 0, 400);
    EXPECT_EQ(seen(57), 110);
    EXPECT_EQ(secondFrames, (std::vector<int32_t>{57}));
    // A time control that governs no layers (not made as a layer control) ends on its own layer 0.
    controlObject->controlsLayers = 0;
    secondFrames.clear();
    EXPECT_EQ(seen(57), 57);
    EXPECT_EQ(secondFrames, (std::vector<int32_t>{57}));
}

TEST(TimeControlTest, TheSoundFollowsTheFractionalTimeWithoutDroppedFrames) {
    Edit::Scene scene(1, 0);
    scene.videoRate = 30, scene.videoScale = 1, scene.audioRate = 48000;
    auto object = std::make_shared<Edit::Object>();
    object->start = 0, object->end = 2;  // n = 2
    Effect::TimeControl control;
    control.position.setValue(25, 0);  // frame 0.5
    control.frameSkip.value = 5;
    Render::RenderObject context;
    context.scene = &scene;
    context.frame = 1;
    context.setObject(object);
    control.preInputAudio(context);
    EXPECT_EQ(context.frame, 0);
    EXPECT_DOUBLE_EQ(context.time, 0.5);
    EXPECT_EQ(context.frameSamplePosition, 800);
}

// ---- filter object and offscreen drawing

// A filter that records the size it was given and passes the image on, or gives another of `resize`.
class SizeFilter : public Effect::EffectBase {
public:
    SizeFilter() : EffectBase(L"test size filter", Effect::kKindFilter, Effect::kMediaVideo) {}
    std::shared_ptr<EffectBase> create() const override { return nullptr; }
    Buffer filterVideo(Render::RenderObject&, Buffer input) override {
        sizes.push_back({int(input->width), int(input->height)});
        if (resize.first == 0) return input;
        auto other = std::make_shared<Media::ResourceBuffer>(uint32_t(resize.first), uint32_t(resize.second));
        other->clear(0, 0, 1, 1);
        return other;
    }
    std::vector<std::pair<int, int>> sizes;
    std::pair<int, int> resize{0, 0};
};

TEST_F(RenderFrameTest, AFilterObjectFiltersTheFrameComposedAbove) {
    auto output = std::make_shared<Effect::VideoOutput>();
    output->x.setValue(-10, 0);
    addSolid(0, {1, 0, 0, 1}, output, 4, 4);  // columns 20..23
    const auto before = render();

    // Without filters the frame is copied onto itself unchanged.
    addObject(1, {std::make_shared<Effect::FilterObject>()});
    EXPECT_EQ(render(), before);

    // Its filters and those of the filter objects below see the whole frame.
    auto own = std::make_shared<SizeFilter>(), below = std::make_shared<SizeFilter>();
    scene->clearAllLayers();
    addSolid(0, {1, 0, 0, 1}, output, 4, 4);
    addObject(1, {std::make_shared<Effect::FilterObject>(), own});
    addObject(2, {below});
    auto pixels = render();
    EXPECT_EQ(own->sizes, (std::vector<std::pair<int, int>>{{64, 48}}));
    EXPECT_EQ(below->sizes, (std::vector<std::pair<int, int>>{{64, 48}}));
    EXPECT_EQ(pixels, before);
    // An object drawn after the filter object is not filtered.
    addSolid(3, {0, 1, 0, 1}, std::make_shared<Effect::VideoOutput>(), 2, 2);
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{0, 1, 0, 1}), 1e-3);
    EXPECT_EQ(below->sizes.size(), 2u);

    // A result of another size clears the frame to the background, with a warning.
    scene->background = {0.0f, 0.0f, 1.0f, 1.0f};
    below->resize = {8, 8};
    LogCapture log;
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 21, 24), (Float4{0, 0, 1, 1}), 1e-3);  // the red object is gone
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{0, 1, 0, 1}), 1e-3);  // drawn after
    EXPECT_TRUE(log.containsAcrossLines("different frame buffer size"));
}

TEST_F(RenderFrameTest, OffscreenDrawingComposesTheObjectInFrameSpaceOnce) {
    auto output = std::make_shared<Effect::VideoOutput>();
    output->x.setValue(10, 0);
    output->zoom.setValue(200, 0);
    auto after = std::make_shared<SizeFilter>();
    auto object = addObject(0, {std::make_shared<SolidInput>(4, 4, Float4{1, 0, 0, 1}), output,
                                std::make_shared<Effect::TempDraw>(), std::make_shared<Effect::TempDraw>(), after});
    const auto plain = [&] {
        auto o = std::make_shared<Effect::VideoOutput>();
        o->x.setValue(10, 0);
        o->zoom.setValue(200, 0);
        return o;
    };
    auto pixels = render();
    // The filters after it get the frame-sized picture, the second offscreen drawing passes it on.
    EXPECT_EQ(after->sizes, (std::vector<std::pair<int, int>>{{64, 48}}));
    EXPECT_EQ(span(pixels, 24), (std::pair<int, int>{38, 45}));  // placed and scaled once
    scene->clearAllLayers();
    addObject(0, {std::make_shared<SolidInput>(4, 4, Float4{1, 0, 0, 1}), plain()});
    EXPECT_EQ(render(), pixels);

    // A basic move after it moves the frame-sized picture, in frame pixels, not the object in it.
    auto move = std::make_shared<Effect::BasicMove>();
    move->x.setValue(5, 0);
    scene->clearAllLayers();
    auto turned = plain();
    turned->rotationZ.setValue(90, 0);
    object->effects = {std::make_shared<SolidInput>(8, 2, Float4{1, 0, 0, 1}), turned,
                       std::make_shared<Effect::TempDraw>(), move};
    addObject(0, object->effects);
    pixels = render();
    EXPECT_EQ(span(pixels, 24), (std::pair<int, int>{45, 48}));  // 2 x 8 turned to 4 wide, moved 10 + 5
    EXPECT_EQ(span(pixels, 17), (std::pair<int, int>{45, 48}));
}

// ---- buffer and previous-object inputs

TEST_F(RenderFrameTest, TheFrameBufferInputCopiesTheFrameWithOrWithoutAlphaAndMayClearIt) {
    auto first = std::make_shared<Effect::FrameLoad>();
    auto firstSize = std::make_shared<SizeFilter>();
    addObject(0, {first, std::make_shared<Effect::VideoOutput>(), firstSize});
    addSolid(1, {1, 0, 0, 1}, std::make_shared<Effect::VideoOutput>(), 4, 4);
    auto frame = std::make_shared<Effect::FrameLoad>();
    auto move = std::make_shared<Effect::BasicMove>();
    move->x.setValue(10, 0);
    addObject(2, {frame, std::make_shared<Effect::VideoOutput>(), move});
    auto pixels = render();
    EXPECT_EQ(firstSize->sizes, (std::vector<std::pair<int, int>>{{64, 48}}));  // the bare frame, first
    EXPECT_PIXEL_NEAR(at(pixels, 31, 24), (Float4{1, 0, 0, 1}), 1e-3);  // kept below
    EXPECT_PIXEL_NEAR(at(pixels, 41, 24), (Float4{1, 0, 0, 1}), 1e-3);  // and its moved copy
    EXPECT_PIXEL_NEAR(at(pixels, 5, 5), (Float4{0, 0, 0, 0}), 1e-3);   // alpha kept: transparent

    frame->clearFrame.value = 1;
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 31, 24), (Float4{0, 0, 0, 0}), 1e-3);  // only the copy remains
    EXPECT_PIXEL_NEAR(at(pixels, 41, 24), (Float4{1, 0, 0, 1}), 1e-3);

    frame->keepAlpha.value = 0;
    pixels = render();
    EXPECT_PIXEL_NEAR(at(pixels, 15, 5), (Float4{0, 0, 0, 1}), 1e-3);  // drawn opaque
    EXPECT_PIXEL_NEAR(at(pixels, 41, 24), (Float4{1, 0, 0, 1}), 1e-3);
}

TEST_F(RenderFrameTest, PreviousObjectInputsChainTheFinishedPictures) {
    addSolid(0, {1, 0, 0, 1}, std::make_shared<Effect::VideoOutput>(), 4, 4);
    auto second = std::make_shared<Effect::VideoOutput>(), third = std::make_shared<Effect::VideoOutput>();
    second->x.setValue(10, 0);
    third->x.setValue(10, 0);
    addObject(1, {std::make_shared<Effect::BeforeObjectLoad>(), second});
    addObject(2, {std::make_shared<Effect::BeforeObjectLoad>(), third});
    auto pixels = render();
    EXPECT_EQ(span(pixels, 24), (std::pair<int, int>{30, 43}));  // 30..33, 40..43 and 40..43 again
    EXPECT_PIXEL_NEAR(at(pixels, 36, 24), (Float4{0, 0, 0, 0}), 1e-3);
    EXPECT_EQ(worker->previousObjectBuffer, nullptr);  // the frame's end lets the last one go

    // A taker whose filter ends its chain leaves the slot empty: the next one gets nothing.
    scene->clearAllLayers();
    auto ends = std::make_shared<RecordingFilter>(), seen = std::make_shared<RecordingFilter>();
    ends->endChain = true;
    addSolid(0, {1, 0, 0, 1}, std::make_shared<Effect::VideoOutput>(), 4, 4);
    addObject(1, {std::make_shared<Effect::BeforeObjectLoad>(), std::make_shared<Effect::VideoOutput>(), ends});
    addObject(2, {std::make_shared<Effect::BeforeObjectLoad>(), std::make_shared<Effect::VideoOutput>(), seen});
    render();
    EXPECT_EQ(ends->seen, (std::vector<int32_t>{1}));
    EXPECT_TRUE(seen->seen.empty());
}

// ---- fade and wipe

TEST_F(RenderFrameTest, AFadeScalesOpacityByTheSmallerPhaseFactor) {
    scene->videoRate = 10, scene->videoScale = 1;  // a frame is 0.1 s
    auto fade = std::make_shared<Effect::FadeFilter>();
    fade->fadeIn.setValue(1.0, 0);
    fade->fadeOut.setValue(0.5, 0);
    auto object = addObject(0, {std::make_shared<SolidInput>(4, 4, Float4{1, 0, 0, 1}),
                                std::make_shared<Effect::VideoOutput>(), fade}, 0, 20);
    struct Case {
        int32_t start, end, frame;
        double in, out;
        float alpha;
    } cases[] = {
        {0, 20, 0, 1, 0.5, 0},    {0, 20, 5, 1, 0.5, 0.5f},   {0, 20, 12, 1, 0.5, 1},  {0, 20, 18, 1, 0.5, 0.4f},
        {0, 20, 20, 1, 0.5, 0},   {0, 20, 0, 0, 0, 1},         {0, 20, 20, 1, 0, 1},    {10, 30, 15, 1, 0.5, 0.5f},
        {0, 6, 3, 1, 0.5, 0.3f},  {0, 6, 5, 1, 0.5, 0.2f},  // shorter than both phases: never full
    };
    for (const Case& c : cases) {
        object->start = c.start, object->end = c.end;
        scene->refreshObjectList();
        fade->fadeIn.setValue(c.in, 0);
        fade->fadeOut.setValue(c.out, 0);
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " at " + std::to_string(c.frame));
        auto pixels = render(c.frame);
        ASSERT_FALSE(pixels.empty());
        EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{c.alpha, 0, 0, c.alpha}), 2e-3);
    }
}

TEST(WipeFilterTest, ProgressPerPhaseAndTheSmallerOneChoosesTheInversion) {
    Edit::Scene scene(1, 0);
    scene.videoRate = 10, scene.videoScale = 1;
    auto object = std::make_shared<Edit::Object>();
    Effect::WipeFilter wipe;
    wipe.wipeIn.setValue(1.0, 0);
    wipe.wipeOut.setValue(0.5, 0);
    wipe.invertOut.value = 1;
    struct Case {
        int32_t end;
        double time;
        float progress;
        bool inverted;
    } cases[] = {{20, 0, 0, false}, {20, 5, 0.5f, false}, {20, 12, 1, false},
                 {20, 18, 0.4f, true}, {20, 20, 0, true}, {6, 5, 0.2f, true}};  // out smaller while in runs
    for (const Case& c : cases) {
        object->start = 0, object->end = c.end;
        Render::RenderObject context;
        context.scene = &scene;
        context.frame = int32_t(c.time), context.time = c.time;
        context.setObject(object);
        Effect::WipeFilter::Progress p = wipe.getProgress(context);
        EXPECT_NEAR(p.value, c.progress, 1e-6) << c.end << " at " << c.time;
        EXPECT_EQ(p.inverted, c.inverted) << c.end << " at " << c.time;
    }
}

TEST_F(RenderFrameTest, AWipeCutsTheObjectAlongItsPattern) {
    scene->videoRate = 10, scene->videoScale = 1;  // a frame is 0.1 s
    auto wipe = std::make_shared<Effect::WipeFilter>();
    wipe->wipeIn.setValue(1.0, 0);
    wipe->wipeOut.setValue(0, 0);
    wipe->blur.setValue(0, 0);
    wipe->keepAspect.value = 0;
    ASSERT_EQ(wipe->pattern.list->getLabel(0), L"ワイプ(円)");
    addObject(0, {std::make_shared<SolidInput>(32, 32, Float4{1, 0, 0, 1}), std::make_shared<Effect::VideoOutput>(),
                  wipe}, 0, 20);
    const Float4 red{1, 0, 0, 1}, none{0, 0, 0, 0};
    struct Case {
        int32_t pattern, frame;
        bool invert;
        Float4 centre, corner;  // the object's middle and its top-left corner
    } cases[] = {
        {0, 0, false, none, none},  // first frame: nothing uncovered yet
        {0, 5, false, red, none},   // a circle of 0.5 x 1.414 x 32 across
        {0, 5, true, none, red},    // the complement
        {0, 0, true, none, none},   // inverted, the whole mask covers at progress 0
        {0, 12, false, red, red},   // after the phase: no mask
        {500, 5, false, red, red},  // no such pattern: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pattern) + " at " + std::to_string(c.frame) + (c.invert ? " inverted" : ""));
        wipe->pattern.value = c.pattern;
        wipe->invertIn.value = c.invert;
        auto pixels = render(c.frame);
        ASSERT_FALSE(pixels.empty());
        EXPECT_PIXEL_NEAR(at(pixels, 32, 24), c.centre, 2e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 17, 9), c.corner, 2e-3);
    }
}

// ---- scene change

struct SceneChangeTest : RenderFrameTest {
    void SetUp() override {
        RenderFrameTest::SetUp();
        // Red until frame 9, green from frame 10; the scene change runs over frames 10..20.
        addObject(0, {std::make_shared<SolidInput>(64, 48, Float4{1, 0, 0, 1}), std::make_shared<Effect::VideoOutput>()},
                  0, 9);
        addObject(0, {std::make_shared<SolidInput>(64, 48, Float4{0, 1, 0, 1}), std::make_shared<Effect::VideoOutput>()},
                  10, 30);
        addObject(1, {change}, 10, 20);
    }
    std::shared_ptr<Effect::SceneChange> change = std::make_shared<Effect::SceneChange>();
};

TEST_F(SceneChangeTest, EveryDrawnTransitionRunsFromTheBeforePictureToTheAfterPicture) {
    const Float4 red{1, 0, 0, 1}, green{0, 1, 0, 1};
    for (int32_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}) {
        change->kind.value = kind;
        for (bool invert : {false, true}) {
            change->invert.value = invert;
            SCOPED_TRACE(std::to_string(kind) + (invert ? " inverted" : ""));
            auto pixels = render(10);
            EXPECT_PIXEL_NEAR(at(pixels, 5, 5), red, 2e-3);
            EXPECT_PIXEL_NEAR(at(pixels, 60, 40), red, 2e-3);
            pixels = render(20);
            EXPECT_PIXEL_NEAR(at(pixels, 5, 5), green, 2e-3);
            EXPECT_PIXEL_NEAR(at(pixels, 60, 40), green, 2e-3);
        }
    }
}

TEST_F(SceneChangeTest, MidwayPicturesMatchTheirFormulas) {
    struct Case {
        int32_t kind, frame;
        bool vertical;
        Float4 topLeft, bottomRight;
    } cases[] = {
        {0, 15, false, {0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}},  // cross-fade: half each
        {1, 12, false, {0.6f, 0, 0, 1}, {0.6f, 0, 0, 1}},        // into black: x = 0.4
        {1, 17, false, {0, 0.4f, 0, 1}, {0, 0.4f, 0, 1}},        // out of black: x = 1.4
        {2, 12, false, {1, 0.4f, 0.4f, 1}, {1, 0.4f, 0.4f, 1}},  // into white
        {5, 15, false, {1, 0, 0, 1}, {0, 1, 0, 1}},              // slid half out to the right
        {6, 15, false, {1, 0, 0, 1}, {0, 1, 0, 1}},              // pushed: before left, after right
        {6, 15, true, {0, 1, 0, 1}, {1, 0, 0, 1}},               // pushed up: after on top
        // Slices, 5 strips of 9.6 rows: the even ones slide half the width to the right, baring
        // the after picture on their left.
        {3, 15, false, {0, 1, 0, 1}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.frame));
        change->kind.value = c.kind;
        change->vertical.value = c.vertical;
        auto pixels = render(c.frame);
        EXPECT_PIXEL_NEAR(at(pixels, 5, 5), c.topLeft, 3e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 60, 40), c.bottomRight, 3e-3);
    }
    // Slide and push at the split: the columns on either side of the middle.
    change->kind.value = 5;
    change->vertical.value = 0;
    auto pixels = render(15);
    EXPECT_PIXEL_NEAR(at(pixels, 31, 24), (Float4{1, 0, 0, 1}), 3e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{0, 1, 0, 1}), 3e-3);
    // Slices alternate: the second strip (rows 10..19) slid left, baring the after picture on the right.
    change->kind.value = 3;
    pixels = render(15);
    EXPECT_PIXEL_NEAR(at(pixels, 5, 15), (Float4{1, 0, 0, 1}), 3e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 60, 15), (Float4{0, 1, 0, 1}), 3e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 5, 5), (Float4{0, 1, 0, 1}), 3e-3);
    // A turning card, a fifth of the way: the before picture turned 36 degrees, narrower than the frame.
    change->kind.value = 9;
    pixels = render(12);
    EXPECT_PIXEL_NEAR(at(pixels, 32, 24), (Float4{1, 0, 0, 1}), 3e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 0, 24), (Float4{0, 0, 0, 0}), 3e-3);
    EXPECT_PIXEL_NEAR(at(pixels, 63, 24), (Float4{0, 0, 0, 0}), 3e-3);
}

TEST_F(SceneChangeTest, APatternWipeUncoversTheAfterPictureThroughItsMask) {
    change->kind.value = 13;  // the circle, over the longer side
    change->blur.setValue(0, 0);
    ASSERT_EQ(change->kind.list->getLabel(13), L"ワイプ(円)");
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "plain");
        change->invert.value = invert;
        // Halfway a disc of 0.5 x 64 x 1.414 across: the after picture inside, or outside when inverted.
        auto pixels = render(15);
        const Float4 red{1, 0, 0, 1}, green{0, 1, 0, 1};
        EXPECT_PIXEL_NEAR(at(pixels, 32, 24), invert ? red : green, 2e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 2, 2), invert ? green : red, 2e-3);
        EXPECT_PIXEL_NEAR(at(pixels, 61, 45), invert ? green : red, 2e-3);
    }
    // The blur softens the edge: between the two pictures on the rim.
    change->invert.value = 0;
    change->blur.setValue(20, 0);
    auto pixels = render(15);
    const Float4 rim = at(pixels, 32 + 22, 24);
    EXPECT_GT(rim[0], 0.05f);
    EXPECT_GT(rim[1], 0.05f);
}

TEST_F(SceneChangeTest, RandomLinesShowTheAfterPictureLineByLineInTheTexturesOrder) {
    change->kind.value = 4;
    change->divisions.setValue(24, 0);  // 24 lines of 2 rows
    const std::vector<float> random = Resource::computeRandomValues();
    for (int32_t frame : {12, 15, 18}) {
        const float progress = float(frame - 10) / 10;
        auto pixels = render(frame);
        for (int line = 0; line < 24; ++line) {
            SCOPED_TRACE("frame " + std::to_string(frame) + " line " + std::to_string(line));
            const bool after = random[size_t(line)] < progress;
            EXPECT_PIXEL_NEAR(at(pixels, 7, line * 2), (after ? Float4{0, 1, 0, 1} : Float4{1, 0, 0, 1}), 2e-3);
        }
    }
}

TEST_F(SceneChangeTest, MissingPicturesAndTransitionsLeaveTheFrameWithAWarning) {
    LogCapture log;
    change->kind.value = 13 + 500;  // no such pattern
    auto pixels = render(15);
    EXPECT_PIXEL_NEAR(at(pixels, 5, 5), (Float4{0, 1, 0, 1}), 2e-3);
    EXPECT_TRUE(log.containsAcrossLines("no scene change mask"));

    // On the top layer the before picture is the scene with no layers: the background.
    scene->clearAllLayers();
    addObject(0, {change}, 10, 20);
    addObject(1, {std::make_shared<SolidInput>(64, 48, Float4{0, 1, 0, 1}), std::make_shared<Effect::VideoOutput>()},
              0, 30);
    change->kind.value = 0;
    pixels = render(10);
    EXPECT_PIXEL_NEAR(at(pixels, 5, 5), (Float4{0, 1, 0, 1}), 2e-3);  // nothing above: the green is drawn after
    // A one-frame scene change shows its before picture.
    scene->clearAllLayers();
    addObject(0, {std::make_shared<SolidInput>(64, 48, Float4{0, 1, 0, 1}), std::make_shared<Effect::VideoOutput>()},
              10, 30);
    addObject(1, {change}, 10, 10);
    pixels = render(10);
    EXPECT_PIXEL_NEAR(at(pixels, 5, 5), (Float4{0, 0, 0, 0}), 2e-3);
}

TEST(SceneChangeItems, TheChosenKindShowsItsItems) {
    Effect::SceneChange change;
    struct Case {
        int32_t kind;
        uint8_t invert, angle, divisions, blur, keepAspect, vertical;
    } cases[] = {{0, 0, 0, 0, 0, 0, 0}, {3, 1, 0, 1, 0, 0, 1}, {5, 1, 1, 0, 0, 0, 0}, {13, 1, 0, 0, 0, 1, 0}};
    for (const Case& c : cases) {
        change.kind.value = c.kind;
        change.updateItemState();
        EXPECT_EQ(std::vector<int>({!change.invert.hide, !change.angle.hide, !change.divisions.hide,
                                    !change.blur.hide, !change.keepAspect.hide, !change.vertical.hide}),
                  std::vector<int>({c.invert, c.angle, c.divisions, c.blur, c.keepAspect, c.vertical}))
            << c.kind;
    }
    EXPECT_EQ(change.kind.list->getLabel(12), L"ぼかし");
}

// ---- scene input

TEST(SceneLoadTest, TheScenePreviewFindsWhereAFrameOfTheShownScenePlays) {
    Edit::Scene shown(3, 0), other(4, 1);
    shown.videoRate = 30, shown.videoScale = 1;
    Effect::SceneLoad load;
    load.scene.value = 3;
    load.position.setMovement(Effect::EffectService::movieRange());
    load.position.resizeValues(2);
    load.position.setValue(0, 0);
    load.position.setValue(10, 1);
    load.speed.setValue(200, 0);
    EXPECT_TRUE(load.hasReferenceScene(&shown));
    EXPECT_FALSE(load.hasReferenceScene(&other));
    double time = -1;
    ASSERT_TRUE(load.getReferenceSceneTime(&shown, 150, time));  // 5 s into the scene at double speed
    EXPECT_DOUBLE_EQ(time, 2.5);
    EXPECT_FALSE(load.getReferenceSceneTime(&shown, 301, time));  // past the play range
    load.speed.setValue(-100, 0);
    EXPECT_FALSE(load.getReferenceSceneTime(&shown, 150, time));  // backwards
    load.speed.setValue(100, 0);
    load.position.setMovement(Effect::EffectService::current().findMovement(L"直線移動").movement.get());
    EXPECT_FALSE(load.getReferenceSceneTime(&shown, 150, time));  // not a play range
    load.scene.value = 0;
    EXPECT_FALSE(load.hasReferenceScene(&shown));
}
