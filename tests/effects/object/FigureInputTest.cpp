// "図形": the picture size from "サイズ" and "縦横比", the figure drawn in the object's colour,
// and an SVG choice the object cannot load replaced by the default figure.
#include "effect/EffectService.h"
#include "effects/object/InputEffects.h"
#include "media/FigureList.h"
#include "media/GpuFixture.h"
#include "render/RenderObject.h"

namespace {

std::shared_ptr<Effect::FigureLoad> figureObject() {
    return std::dynamic_pointer_cast<Effect::FigureLoad>(
        Effect::EffectService::current().createEffect(Effect::FigureLoad::kName));
}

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
