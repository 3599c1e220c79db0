/*
 * Runs embedded shader byte code on a hardware Direct3D 11 device and looks at the result. The
 * pixel shader only has to be accepted, while the compute shader fills a 16 by 16 float texture
 * through an unordered access view, fed by one constant buffer. The texture is then copied to a
 * staging one the CPU can read, and a single pixel is compared.
 */
#include <gtest/gtest.h>

#include <d3d11.h>
#include <wrl/client.h>

#include "tests/core/TestCompute.h"
#include "tests/core/TestPixel.h"

using Microsoft::WRL::ComPtr;

// The byte code compiled at build time loads on the device and the compute shader writes
// what its source says.
TEST(ShaderBuild, EmbeddedByteCodeRunsOnTheDevice) {
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    D3D_FEATURE_LEVEL level{};
    ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                               D3D11_SDK_VERSION, &device, &level, &context));
    // Compiled shader containers begin with these four letters.
    ASSERT_EQ(memcmp(kShaderTestPixel, "DXBC", 4), 0);
    ComPtr<ID3D11PixelShader> pixel;
    EXPECT_HRESULT_SUCCEEDED(device->CreatePixelShader(kShaderTestPixel, sizeof kShaderTestPixel, nullptr, &pixel));
    ComPtr<ID3D11ComputeShader> compute;
    ASSERT_HRESULT_SUCCEEDED(device->CreateComputeShader(kShaderTestCompute, sizeof kShaderTestCompute, nullptr, &compute));

    D3D11_TEXTURE2D_DESC desc{16, 16, 1, 1, DXGI_FORMAT_R32G32B32A32_FLOAT, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_UNORDERED_ACCESS, 0, 0};
    ComPtr<ID3D11Texture2D> target;
    ASSERT_HRESULT_SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &target));
    ComPtr<ID3D11UnorderedAccessView> uav;
    ASSERT_HRESULT_SUCCEEDED(device->CreateUnorderedAccessView(target.Get(), nullptr, &uav));
    float params[4] = {0.25f, 0, 0, 0};
    // Constant buffer sizes must be multiples of 16 bytes, so one used float is padded to four.
    D3D11_BUFFER_DESC cbDesc{16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA cbData{params, 0, 0};
    ComPtr<ID3D11Buffer> constants;
    ASSERT_HRESULT_SUCCEEDED(device->CreateBuffer(&cbDesc, &cbData, &constants));

    context->CSSetShader(compute.Get(), nullptr, 0);
    context->CSSetUnorderedAccessViews(0, 1, uav.GetAddressOf(), nullptr);
    context->CSSetConstantBuffers(0, 1, constants.GetAddressOf());
    context->Dispatch(2, 2, 1);

    // A default texture cannot be mapped for reading. Reusing its description keeps size and
    // format equal, as CopyResource requires.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ComPtr<ID3D11Texture2D> staging;
    ASSERT_HRESULT_SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &staging));
    context->CopyResource(staging.Get(), target.Get());
    D3D11_MAPPED_SUBRESOURCE mapped;
    // Without a do-not-wait flag, Map blocks until the dispatch and the copy are finished.
    ASSERT_HRESULT_SUCCEEDED(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped));
    // RowPitch counts bytes and may exceed the 256 of a packed row, so row 9 is reached through a
    // char pointer; column 5 then lies 5 * 4 floats further.
    const float* pixel59 = reinterpret_cast<const float*>(static_cast<const char*>(mapped.pData) + 9 * mapped.RowPitch) + 5 * 4;
    EXPECT_NEAR(pixel59[0], 5 / 255.0f, 1e-5);
    EXPECT_NEAR(pixel59[1], 9 / 255.0f, 1e-5);
    EXPECT_NEAR(pixel59[2], 0.25f, 1e-5);
    EXPECT_NEAR(pixel59[3], 1.0f, 1e-5);
    context->Unmap(staging.Get(), 0);
}
