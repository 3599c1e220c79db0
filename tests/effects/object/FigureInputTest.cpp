// "図形": the picture size from "サイズ" and "縦横比", the figure drawn in the object's colour,
// an SVG choice the object cannot load replaced by the default figure, and the kept picture of an
// unchanged figure through the video worker, drawn anew whenever a value deciding it changes.
#include <windows.h>

#include <fstream>
#include <functional>

#include "common/PaintingFilter.h"
#include "common/RenderFrame.h"
#include "effect/EffectService.h"
#include "effect/TestRegistry.h"
#include "effects/object/InputEffects.h"
#include "effects/object/OutputEffects.h"
#include "media/FigureList.h"
#include "media/GpuFixture.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "render/CacheInstance.h"
#include "render/RenderObject.h"
#include "render/RenderVideoWorker.h"
#include "render/StillPictureCache.h"

namespace {

std::shared_ptr<Effect::FigureLoad> figureObject() {
    return std::dynamic_pointer_cast<Effect::FigureLoad>(
        Effect::EffectService::current().createEffect(Effect::FigureLoad::kName));
}

using Test::Float4;

// One figure object over the whole length of a 64 x 48 scene, rendered by the video worker.
struct FigureRenderTest : ::testing::Test {
    void SetUp() override {
        Render::StillPictureCache::instance().clear();
        edit = System::Singleton<Edit::EditService>::instance();
        scene = edit->project.getOrCreateScene(9);
        scene->width = 64, scene->height = 48;
        scene->background = {0, 0, 0, 0};
        figure = figureObject();
        figure->figure.key = 2;  // "四角形", filled
        figure->size.setValue(20, 0);
        object = scene->createEmptyObject(0, 0, 99);
        object->effects = {figure, std::make_shared<Effect::VideoOutput>()};
        scene->refreshObjectList();
        worker = std::make_unique<Render::RenderVideoWorker>();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        svgPath = std::wstring(temp) + L"kelvra2_figure_kept_" + std::to_wstring(GetCurrentProcessId()) + L".svg";
    }
    void TearDown() override {
        worker.reset();
        edit->project.scenes.erase(9);
        DeleteFileW(svgPath.c_str());
    }

    std::vector<Float4> render(int32_t frame) { return ::Test::renderFrame(*worker, scene->id, frame); }
    static Float4 at(const std::vector<Float4>& pixels, int x, int y) { return pixels[size_t(y) * 64 + x]; }
    // A two-colour drawing (kept as drawn, not recoloured) whose left half has the given fill,
    // written with a write time seconds ahead so each rewrite is seen as a change.
    void writeSvg(const char* fill, int secondsAhead) {
        std::ofstream(svgPath.c_str(), std::ios::trunc)
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2 1\"><rect width=\"1\" height=\"1\" fill=\""
            << fill << "\"/><rect x=\"1\" width=\"1\" height=\"1\" fill=\"#0000ff\"/></svg>";
        HANDLE handle = CreateFileW(svgPath.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        FILETIME later;
        GetSystemTimeAsFileTime(&later);
        reinterpret_cast<ULARGE_INTEGER&>(later).QuadPart += uint64_t(secondsAhead) * 10000000ull;
        SetFileTime(handle, nullptr, nullptr, &later);
        CloseHandle(handle);
    }

    System::Singleton<Edit::EditService>::Holder editService;
    System::Singleton<Plugin::InputService>::Holder inputService;
    System::Singleton<Cache::CacheSet>::Holder cacheSet;
    Edit::EditService* edit = nullptr;
    std::shared_ptr<Edit::Scene> scene;
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::FigureLoad> figure;
    std::unique_ptr<Render::RenderVideoWorker> worker;
    std::wstring svgPath;
};

}  // namespace

TEST(FigureInput, SizeAndAspectGiveThePictureSize) {
    struct Case {
        double size, aspect;
        uint32_t width, height;  // 0: no picture
    } cases[] = {{100, 0, 100, 100}, {100, 50, 50, 100}, {100, -50, 100, 50}, {100, 100, 0, 0},
                 {100, 49.5, 51, 100}, {0, 0, 0, 0}, {1, 0, 1, 1}, {10, -100, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " aspect " << c.aspect);
        auto figure = figureObject();
        figure->size.setValue(c.size, 0);
        figure->aspect.setValue(c.aspect, 0);
        Render::RenderObject context;
        auto picture = figure->inputVideo(context);
        if (!c.width) {
            EXPECT_FALSE(picture);
            continue;
        }
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
    }
}

TEST(FigureInput, DrawsTheChosenFigureInItsColour) {
    auto figure = figureObject();
    EXPECT_EQ(figure->getDisplayName(), L"円");
    figure->figure.key = 2;  // "四角形"
    figure->color.red = 0, figure->color.green = 255, figure->color.blue = 0;
    figure->lineWidth.setValue(5, 0);
    figure->size.setValue(40, 0);
    Render::RenderObject context;
    auto picture = figure->inputVideo(context);
    ASSERT_TRUE(picture);
    auto pixels = ::Test::readBack(picture->texture.Get());
    EXPECT_PIXEL_NEAR(pixels[20 * 40 + 2], (::Test::Float4{0, 1, 0, 1}), 0.01f);   // on the outline
    EXPECT_PIXEL_NEAR(pixels[20 * 40 + 20], (::Test::Float4{0, 0, 0, 0}), 0.01f);  // inside it
    EXPECT_EQ(figure->getDisplayName(), L"四角形");
}

TEST(FigureInput, AnUnloadableFileFallsBackToTheCircle) {
    auto figure = figureObject();
    EXPECT_TRUE(figure->isSupportedFile(L"C:\\a\\b.SVG"));
    EXPECT_FALSE(figure->isSupportedFile(L"C:\\a\\b.svgz"));
    Effect::ItemEvent dropped;
    dropped.type = Effect::ItemEvent::kFileDropped;
    dropped.path = L"C:\\nowhere\\missing.svg";
    EXPECT_TRUE(figure->onItemEvent(dropped));
    EXPECT_EQ(figure->figure.key, -1);
    EXPECT_EQ(figure->getDisplayName(), L"C:\\nowhere\\missing.svg");
    Render::RenderObject context;
    EXPECT_FALSE(figure->inputVideo(context));

    Effect::ItemEvent edited;
    edited.type = Effect::ItemEvent::kItemEdited;
    edited.item = &figure->figure;
    EXPECT_FALSE(figure->onItemEvent(edited));
    EXPECT_EQ(figure->figure.key, 1);
    EXPECT_TRUE(figure->figure.path.empty());
}

// The 20-pixel square covers columns 22 to 41 and rows 14 to 33 of the frame; at size 40 it
// covers columns 12 to 51 and rows 4 to 43, where the circle of size 40 leaves the corners empty.
// The SVG drawing, twice as wide as high, fills columns 12 to 51 and rows 14 to 33 at size 40.
TEST_F(FigureRenderTest, AKeptFigureIsDrawnAnewWhenAnythingDecidingItChanges) {
    const Float4 red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, none{0, 0, 0, 0};
    figure->color.red = 255, figure->color.green = 0, figure->color.blue = 0;
    struct Step {
        const char* change;
        std::function<void()> apply;
        int x, y;
        Float4 expected;
    } steps[] = {
        {"unchanged", [] {}, 32, 24, red},
        {"unchanged, outside", [] {}, 15, 24, none},
        {"colour", [&] { figure->color.red = 0, figure->color.green = 255; }, 32, 24, green},
        {"line width: an outline", [&] { figure->lineWidth.setValue(3, 0); }, 32, 24, none},
        {"line width: on the outline", [] {}, 23, 24, green},
        {"size", [&] { figure->lineWidth.setValue(4000, 0), figure->size.setValue(40, 0); }, 15, 24, green},
        {"square's corner", [] {}, 13, 5, green},
        {"figure: the circle", [&] { figure->figure.key = 1; }, 13, 5, none},
        {"aspect", [&] { figure->aspect.setValue(50, 0); }, 15, 24, none},
        {"aspect: inside", [] {}, 32, 24, green},
        {"SVG file", [&] { writeSvg("#ff0000", 10), figure->figure.setFilePath(svgPath), figure->aspect.setValue(0, 0); }, 20, 24, red},
        {"SVG file: its other half", [] {}, 44, 24, blue},
        {"SVG file rewritten", [&] { writeSvg("#00ff00", 20); }, 20, 24, green},
    };
    int frame = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.apply();
        auto pixels = render(frame++);
        EXPECT_PIXEL_NEAR(at(pixels, step.x, step.y), step.expected, 3e-3);
        EXPECT_PIXEL_NEAR(at(render(frame++), step.x, step.y), step.expected, 3e-3);  // the kept one
    }
}

TEST_F(FigureRenderTest, AMovingSizeIsRightOnEveryFrameAndFiltersNeverDrawIntoTheKeptPicture) {
    figure->size.setMovement(movementNamed(L"直線移動"));
    figure->size.resizeValues(2);
    figure->size.setValue(10, 0);
    figure->size.setValue(40, 1);
    for (int frame : {0, 99, 0, 99, 50}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // The square's left edge moves from column 27 at frame 0 to column 12 at frame 99.
        const float expected = frame == 99 ? 1.f : 0.f;
        EXPECT_NEAR(at(render(frame), 15, 24)[3], expected, 3e-3);
    }
    // The kept picture is shared; a filter that draws into its input gets a copy of its own.
    Render::RenderObject context;
    context.scene = scene.get();
    auto kept = figure->stillPicture(context);
    ASSERT_TRUE(kept);
    EXPECT_EQ(figure->stillPicture(context), kept);
    EXPECT_NE(figure->inputVideo(context), kept);
    object->effects.push_back(std::make_shared<::Test::PaintingFilter>());
    EXPECT_PIXEL_NEAR(at(render(0), 32, 24), (Float4{0, 0, 1, 1}), 3e-3);
    object->effects.pop_back();
    EXPECT_PIXEL_NEAR(at(render(0), 32, 24), (Float4{1, 1, 1, 1}), 3e-3);
}
