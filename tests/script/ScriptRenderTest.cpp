// An animation script that moves, turns and fades an image object, drawn into a frame through the
// object's output and read back against a CPU reference; a failing frame drops only that frame.
#include <gtest/gtest.h>

#include "../core/LogCapture.h"
#include "media/GpuFixture.h"
#include "render/RenderVideoWorker.h"
#include "render/ResourceCache.h"
#include "script/ScriptPluginInstance.h"
#include "ScriptFixture.h"

namespace {

using Test::Float4;

constexpr uint32_t kSize = 32;

struct Frame {
    explicit Frame(std::shared_ptr<Effect::EffectBase> filter) : object(std::move(filter)), buffer(Media::Direct3DService::Get().pixelFormat) {
        buffer.createTexture2D(kSize, kSize);
        auto black = ::Test::makeBuffer(kSize, kSize, std::vector<Float4>(kSize * kSize, Float4{0, 0, 0, 1}));
        Media::Direct3DService::Get().context->CopyResource(buffer.texture.Get(), black->texture.Get());
        object.scene.width = object.scene.height = kSize;
        object.context.baseView.target = &buffer;
    }
    ScriptTest::ScriptObject object;
    Media::RenderBuffer buffer;
};

// The 8 x 4 red image turned by 90 degrees about its centre, moved 3 pixels right and drawn at
// half opacity over black in the middle of the frame: a 4 x 8 block at x 17..20, y 12..19.
Float4 reference(int x, int y) {
    const bool inside = x >= 17 && x <= 20 && y >= 12 && y <= 19;
    return inside ? Float4{0.5f, 0, 0, 1} : Float4{0, 0, 0, 1};
}

TEST(ScriptRender, AnimationScriptPlacesTheImage) {
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(
        "--track@turn:Turn,0,360,90\n"
        "if obj.frame == 51 then error('bad frame') end\n"
        "obj.ox = obj.ox + 3\nobj.rz = obj.rz + turn\nobj.alpha = obj.alpha * 0.5\n");
    for (int frame : {150, 151, 152}) {
        SCOPED_TRACE(frame);
        Frame target(effect);
        auto& context = target.object.context;
        context.frame = frame;
        context.time = frame;
        context.setObject(target.object.object);
        std::shared_ptr<Media::ResourceBuffer> image =
            ::Test::makeBuffer(8, 4, std::vector<Float4>(32, Float4{1, 0, 0, 1}));
        Render::Buffer result = effect->filterVideo(context, image);
        if (frame == 151) {
            EXPECT_EQ(result, nullptr);  // this frame only
            continue;
        }
        ASSERT_NE(result, nullptr);
        context.outputVideo(result);
        const auto pixels = ::Test::readBack(target.buffer.texture.Get());
        // Pixel centres away from the edges, where sampling decides nothing.
        for (auto [x, y] : {std::pair{18, 13}, {19, 18}, {18, 16}, {22, 16}, {15, 16}, {18, 10}, {18, 21}, {14, 15}}) {
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            const Float4 expected = reference(x, y);
            const Float4& got = pixels[y * kSize + x];
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 0.02f);
        }
    }
}

// Runs a script filter over a 4 x 2 red image in a black 32 x 32 frame; gives the frame's pixels.
std::vector<Float4> drawnFrame(const std::string& script, std::string* message = nullptr, bool* imageLeft = nullptr) {
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(script);
    Frame target(effect);
    Render::ResourceCache cache(1000000);
    auto& context = target.object.context;
    context.resourceCache = &cache;
    auto instance = effect->script()->runtime->createEffectInstance(*effect, context);
    instance->setObjectImage(::Test::makeBuffer(4, 2, std::vector<Float4>(8, Float4{1, 0, 0, 1})));
    instance->executeEffect(effect->script()->text);
    if (message) *message = System::toUtf8(instance->message());
    if (imageLeft) *imageLeft = instance->objectImage() != nullptr;
    return ::Test::readBack(target.buffer.texture.Get());
}

// Compares the frame with blocks of colour over black, away from the blocks' edges where
// filtering decides the pixel.
void expectBlocks(const std::vector<Float4>& pixels, const std::vector<std::pair<std::array<int, 4>, Float4>>& blocks) {
    auto inside = [](const std::array<int, 4>& b, int x, int y, int grow) {
        return x >= b[0] - grow && x <= b[2] + grow && y >= b[1] - grow && y <= b[3] + grow;
    };
    for (int y = 0; y < int(kSize); ++y)
        for (int x = 0; x < int(kSize); ++x) {
            Float4 expected{0, 0, 0, 1};
            bool edge = false;
            for (const auto& [box, colour] : blocks) {
                if (inside(box, x, y, 0)) expected = colour;
                edge |= inside(box, x, y, 1) != inside(box, x, y, -1);
            }
            if (edge) continue;
            const Float4& got = pixels[y * kSize + x];
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(got[c], expected[c], 0.02f) << x << "," << y;
        }
}

TEST(ScriptRender, DrawTwiceWithOffsetsZoomAlphaAndRotation) {
    bool imageLeft = true;
    const auto pixels = drawnFrame("obj.draw(-8, 0)\nobj.draw(8, 0, 0, 2, 0.5)\nobj.draw(0, -10, 0, 1, 1, 0, 0, 90)\n",
                                   nullptr, &imageLeft);
    // 4 x 2 at (8, 16); 8 x 4 at half opacity at (24, 16); turned 2 x 4 at (16, 6): the thin
    // blocks are checked at their pixels, the large one inside its edges.
    expectBlocks(pixels, {{{6, 15, 9, 16}, {1, 0, 0, 1}}, {{20, 14, 27, 17}, {0.5f, 0, 0, 1}}, {{15, 4, 16, 7}, {1, 0, 0, 1}}});
    for (auto [x, y] : {std::pair{7, 15}, {8, 16}, {15, 5}, {16, 6}})
        EXPECT_PIXEL_NEAR(pixels[y * kSize + x], (Float4{1, 0, 0, 1}), 0.02f);
    EXPECT_PIXEL_NEAR(pixels[15 * kSize + 23], (Float4{0.5f, 0, 0, 1}), 0.02f);
    EXPECT_FALSE(imageLeft);  // drawn by the script: the chain does not draw it again
}

TEST(ScriptRender, DrawPolygonsAndTheirErrors) {
    std::string message;
    const auto pixels = drawnFrame(
        "local function e(f, ...) local ok, m = pcall(f, ...) return ok and 'ok' or m end\n"
        "obj.drawpoly({{-12,-12,0, 0,1,0,1}, {-4,-12,0, 0,1,0,1}, {-4,-4,0, 0,1,0,1}, {-12,-4,0, 0,1,0,1}})\n"
        "obj.drawpoly(4, 4, 0, 12, 4, 0, 12, 8, 0, 4, 8, 0)\n"
        "mes(e(obj.drawpoly, {{0,0,0,0,0},{10,0,0,1,0},{10,10,0,1,1}}, 4) .. '|' .. e(obj.drawpoly, {{1,2,3}}) .. '|')\n"
        "mes(e(obj.drawpoly, {1,2,3}) .. '|' .. e(obj.drawpoly, {{0,0,0,0,0},{0,0,0,0,0,0,1}}) .. '|')\n"
        "mes(e(obj.drawpoly, {{0,0,0,0,0},{10,0,0,1,0},{10,10,0,1,1}}, 3))\n",
        &message);
    EXPECT_EQ(message, "invalid vertex num (3/4)|invalid number of argument|argument not table|"
                       "invalid number of argument|ok");
    // A green square from the colour layout; the image stretched over a quad; a triangle's inside.
    const Float4 green{0, 1, 0, 1}, red{1, 0, 0, 1};
    for (auto [x, y] : {std::pair{5, 5}, {10, 10}}) EXPECT_PIXEL_NEAR(pixels[y * kSize + x], green, 0.02f);
    for (auto [x, y] : {std::pair{21, 21}, {27, 23}}) EXPECT_PIXEL_NEAR(pixels[y * kSize + x], red, 0.02f);
    EXPECT_PIXEL_NEAR(pixels[17 * kSize + 24], red, 0.02f);   // (8, 1) inside the triangle
    EXPECT_PIXEL_NEAR(pixels[24 * kSize + 17], (Float4{0, 0, 0, 1}), 0.02f);  // (1, 8) outside it
    EXPECT_PIXEL_NEAR(pixels[2 * kSize + 2], (Float4{0, 0, 0, 1}), 0.02f);
}

TEST(ScriptRender, DrawIntoTheTemporaryBuffer) {
    bool imageLeft = false;
    std::string message;
    const auto pixels = drawnFrame(
        "obj.setoption('drawtarget', 'tempbuffer', 8, 8)\nobj.draw(0, 0, 0, 2)\n"
        "obj.copybuffer('obj', 'tmp')\nobj.pixeloption('type', 'rgb')\n"
        "local r, g, b, a = obj.getpixel(4, 4) local r2, g2, b2, a2 = obj.getpixel(4, 1)\n"
        "mes(obj.w .. ',' .. r .. ',' .. a .. ',' .. a2)\n",
        &message, &imageLeft);
    EXPECT_EQ(message, "8,255,255,0");
    expectBlocks(pixels, {});  // the frame is untouched
    EXPECT_TRUE(imageLeft);    // nothing was drawn into the frame
}

TEST(ScriptRender, SceneChangeScriptDrawsTheFrameBeforeAtItsProgress) {
    auto effect = ScriptTest::makeScript<Effect::SceneChangeScript>("obj.draw(0, 0, 0, 1, obj.getvalue('scenechange'))\n");
    Frame target(effect);
    auto& context = target.object.context;
    {
        LogCapture log;
        effect->controlVideo(context);
        EXPECT_TRUE(log.contains("no before frame buffer"));
    }
    auto before = std::make_shared<Render::RenderVideoWorker::RenderingBuffer>();
    before->createTexture2D(kSize, kSize);
    auto red = ::Test::makeBuffer(kSize, kSize, std::vector<Float4>(kSize * kSize, Float4{1, 0, 0, 1}));
    Media::Direct3DService::Get().context->CopyResource(before->texture.Get(), red->texture.Get());
    context.preInputBuffer = before;
    effect->controlVideo(context);
    // Frame 150 of an object from 100 to 199: progress 50 / 99, the opacity of the drawn frame.
    const auto pixels = ::Test::readBack(target.buffer.texture.Get());
    for (auto [x, y] : {std::pair{1, 1}, {16, 16}, {30, 29}})
        EXPECT_PIXEL_NEAR(pixels[y * kSize + x], (Float4{50.0f / 99, 0, 0, 1}), 0.02f);
}

}  // namespace
