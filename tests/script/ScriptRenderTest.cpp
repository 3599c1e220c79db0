// An animation script that moves, turns and fades an image object, drawn into a frame through the
// object's output and read back against a CPU reference; a failing frame drops only that frame.
#include <gtest/gtest.h>

#include "media/GpuFixture.h"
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

}  // namespace
