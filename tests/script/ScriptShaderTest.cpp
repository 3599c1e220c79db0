// Script shaders compiled at run time from the script's blocks: a pixel shader with an include
// and constants that reads the image it writes, a compute shader, their argument errors, and a
// block whose include leaves the script's folder, which fails to compile and is not found; render
// threads that meet on a script's first shader lookup, and a changed script compiled anew.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "../core/LogCapture.h"
#include "media/GpuFixture.h"
#include "render/ResourceCache.h"
#include "script/ScriptPluginInstance.h"
#include "ScriptFixture.h"

namespace {

using ::Test::Float4;

TEST(ScriptShaders, PixelAndComputeBlocksRunOnTheObjectImage) {
    const std::wstring folder = System::FileName::expanded(L"%Script%");
    std::ofstream(System::toUtf8(folder + L"\\invert.hlsli"))
        << "float4 invert(float4 c) { return float4(c.a - c.rgb, c.a); }\n";
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(
        "--[[pixelshader@Invert:\n"
        "#include \"invert.hlsli\"\n"
        "Texture2D<float4> src : register(t0);\n"
        "cbuffer constants : register(b0) { float4 k0; float4 k1; };\n"
        "float4 Invert(float4 p : SV_Position) : SV_Target { return invert(src.Load(int3(p.xy, 0))) * k0.x * k1.x; }\n"
        "]]\n"
        "--[[computeshader@Swap:\n"
        "RWTexture2D<float4> o : register(u0);\n"
        "Texture2D<float4> s : register(t0);\n"
        "[numthreads(1, 1, 1)] void Swap(uint3 id : SV_DispatchThreadID) { o[id.xy] = s.Load(int3(id.xy, 0)).bgra; }\n"
        "]]\n"
        "--[[pixelshader@Escape:\n"
        "#include \"..\\outside.hlsli\"\n"
        "float4 Escape() : SV_Target { return 0; }\n"
        "]]\n"
        "local function e(f, ...) local ok, m = pcall(f, ...) return ok and 'ok' or m end\n"
        "obj.pixelshader('Invert', 'object', {'object'}, {1, 0, 0, 0, 1})\n"
        "mes(e(obj.pixelshader, 'Invert', {'object', 'framebuffer'}, 'object') .. '|')\n"
        "mes(e(obj.pixelshader, 'Invert', 'object', 'object', {}, 'multiply') .. '|')\n"
        "mes(e(obj.pixelshader, 'Invert', 'object', 'object', {}, 'copy', 'nearest') .. '|')\n"
        "mes(e(obj.pixelshader, 'Swap', 'object', 'object') .. '|')\n"
        "mes(e(obj.computeshader, 'Swap', {}, 'object') .. '|')\n"
        "mes(e(obj.computeshader, 'Swap', 'object', 'object', nil, 70000) .. '|')\n"
        "obj.clearbuffer('tempbuffer', 4, 2)\n"
        "obj.computeshader('Swap', 'tempbuffer', 'object', nil, 4, 2)\n"
        "obj.copybuffer('obj', 'tmp')\n"
        "mes(e(obj.pixelshader, 'Escape', 'object', 'object'))\n");
    ScriptTest::ScriptObject object(effect);
    Render::ResourceCache cache(1000000);
    object.context.resourceCache = &cache;
    Media::RenderBuffer frame(Media::Direct3DService::Get().pixelFormat);
    frame.createTexture2D(8, 8);
    object.context.baseView.target = &frame;
    LogCapture log;
    auto instance = effect->script()->runtime->createEffectInstance(*effect, object.context);
    instance->setObjectImage(::Test::makeBuffer(4, 2, {{1, 0, 0, 1}, {0, 0, 0, 0}, {0.5f, 0.25f, 0, 0.5f}, {0, 0, 1, 1},
                                                       {1, 1, 1, 1}, {0, 1, 0, 1}, {0, 0, 0, 1}, {1, 0, 1, 1}}));
    instance->executeEffect(effect->script()->text);
    EXPECT_EQ(System::toUtf8(instance->message()),
              "invalid shader output parameter|invalid shader blend mode|invalid shader sampler type|"
              "invalid shader name|invalid shader output parameter|invalid thread group count|invalid shader name");
    EXPECT_TRUE(log.containsAcrossLines("script shader load faild"));
    EXPECT_TRUE(log.containsAcrossLines("outside.hlsli"));

    // Inverted (reading the image as it was before the draw), then blue and red swapped.
    const auto pixels = ::Test::readBack(instance->objectImage()->texture.Get());
    const Float4 expected[8] = {{1, 1, 0, 1}, {0, 0, 0, 0}, {0.5f, 0.25f, 0, 0.5f}, {0, 1, 1, 1},
                                {0, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}, {0, 1, 0, 1}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_PIXEL_NEAR(pixels[i], expected[i], 2e-3);
    }
}

// Threads that look a script's shaders up for the first time at once all find every shader of
// the list (none sees it half compiled) and share one compiled shader; after the text changes the
// next lookup compiles the new text.
TEST(ScriptShaders, ThreadsMeetingOnFirstUseFindTheWholeList) {
    std::string text;
    for (const char* name : {"First", "Second", "Third"})
        text += std::string("--[[pixelshader@") + name + ":\nfloat4 " + name +
                "(float4 p : SV_Position) : SV_Target { return float4(p.xy, 0, 1); }\n]]\n";
    text += "--[[computeshader@Last:\nRWTexture2D<float4> o : register(u0);\n"
            "[numthreads(1, 1, 1)] void Last(uint3 id : SV_DispatchThreadID) { o[id.xy] = 1; }\n]]\n";
    auto effect = ScriptTest::makeScript<Effect::ScriptFilter>(text, nullptr, L"並行");
    auto& data = const_cast<Effect::ScriptData&>(*effect->script());

    constexpr int kThreads = 6;
    std::atomic<int> ready{0};
    std::vector<std::shared_ptr<Media::ShaderBase>> third(kThreads), last(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();  // all start the lookup together
            third[i] = data.findPixelShader("Third");
            last[i] = data.findComputeShader("Last");
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(third[i]);
        ASSERT_TRUE(last[i]);
        EXPECT_EQ(third[i], third[0]);  // compiled once
        EXPECT_EQ(last[i], last[0]);
    }
    EXPECT_FALSE(data.findComputeShader("Third"));  // a name of the other kind

    effect->setScriptText({L"並行", "--[[pixelshader@Other:\nfloat4 Other() : SV_Target { return 1; }\n]]\n"});
    EXPECT_FALSE(data.findPixelShader("Third"));
    EXPECT_TRUE(data.findPixelShader("Other"));
    EXPECT_TRUE(third[0]);  // a shader handed out before the change stays usable
}

}  // namespace
