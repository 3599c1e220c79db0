// The program's own run-time shader compiler (d3dcompiler_47.dll beside the tests): pixel and
// compute shaders with defines and includes compile, run on the device and are reflected; what
// it cannot compile fails with a message.
#include <gtest/gtest.h>

#include <fstream>

#include "media/GpuFixture.h"
#include "media/Shader.h"

namespace {

using ::Test::Float4;

TEST(ShaderCompiler, PixelAndComputeShadersCompileRunAndReflect) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"kelvra2-shader-compiler";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::ofstream(System::toUtf8(folder + L"\\tint.hlsli")) << "float4 tint(float4 c) { return c * SCALE; }\n";
    const std::string source = System::toUtf8(folder) + "\\tinted.hlsl";

    // A pixel shader with a user function, a loop, a ternary and an include of the source's folder.
    Media::PixelShader pixel;
    pixel.compile(source.c_str(),
                  "#define SCALE 0.5\n#include \"tint.hlsli\"\nTexture2D<float4> t0 : register(t0);\n"
                  "float4 main(float4 p : SV_Position) : SV_Target {\n"
                  "  float4 c = t0.Load(int3(p.xy, 0)); [loop] for (int i = 0; i < 2; ++i) c = tint(c);\n"
                  "  return c.a > 0 ? c : float4(1, 1, 1, 1); }\n",
                  "main");
    auto source4 = ::Test::makeBuffer(2, 1, {{1, 0.5f, 0, 1}, {0, 0, 0, 0}});
    Media::ResourceBuffer target(2, 1);
    pixel.draw(target, *source4, nullptr);
    auto pixels = ::Test::readBack(target.texture.Get());
    EXPECT_PIXEL_NEAR(pixels[0], (Float4{0.25f, 0.125f, 0, 0.25f}), 1e-3);
    EXPECT_PIXEL_NEAR(pixels[1], (Float4{1, 1, 1, 1}), 1e-3);

    // A compute shader writing a typed unordered-access view.
    Media::ComputeShader compute;
    compute.compile(source.c_str(),
                    "RWTexture2D<float4> o : register(u0);\n"
                    "[numthreads(2, 1, 1)] void fill(uint3 id : SV_DispatchThreadID) { o[id.xy] = float4(id.x, 0.5, 0, 1); }\n",
                    "fill");
    Media::ResourceBuffer out(2, 1);
    Media::Direct3DService::Get().setComputeUnorderedAccessView(0, out);
    compute.dispatch(1, 1, 1);
    ID3D11UnorderedAccessView* none = nullptr;
    Media::Direct3DService::Get().context->CSSetUnorderedAccessViews(0, 1, &none, nullptr);
    pixels = ::Test::readBack(out.texture.Get());
    EXPECT_PIXEL_NEAR(pixels[1], (Float4{1, 0.5f, 0, 1}), 1e-3);

    // What the compiler lacks, and broken text, fail with the compiler's message.
    for (const char* text : {"RWStructuredBuffer<float> b : register(u0);\n[numthreads(1,1,1)] void main() { b[0] = 1; }\n",
                             "[numthreads(1,1,1)] void main( { }\n"}) {
        try {
            Media::ShaderCompile::compileFromMemory(source.c_str(), text, "main", "cs_5_0");
            ADD_FAILURE() << text;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("D3DCompile() failed", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("tinted.hlsl"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
