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
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effects/object/BasicEffects.h"
#include "effects/object/ControlEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/GpuFixture.h"
#include "project/EditService.h"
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
