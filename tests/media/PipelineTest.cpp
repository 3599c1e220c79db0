// Blend states, compute shaders, the bound-state cache, render buffers, shader reflection and
// vertex lists, read back from the GPU.
#include "GpuFixture.h"

#include <atomic>
#include <functional>
#include <thread>

#include "media/VertexList.h"
#include "media/shader/FillColor.h"
#include "media/shader/FillWhite.h"
#include "tests/media/TestLayoutVertex.h"
#include "tests/media/TestThreeInputs.h"

using namespace Test;

// Each of the 22 positions gets its own 1 x 1 target, cleared to d and then drawn over with s. The
// pixel read back is compared with the same blend worked out on the CPU. For position 0, red is
// 0.3 + 0.4 * (1 - 0.6) = 0.46.
TEST(BlendStateList, EveryPositionOnAKnownPixelPair) {
    const Float4 s{0.3f, 0.2f, 0.1f, 0.6f}, d{0.4f, 0.7f, 0.2f, 0.8f};
    // Only the alpha of s1 enters the expected values, as a1 = 0.25. Its colours differ from s so
    // that writing the wrong output would show.
    const Float4 s1{0.5f, 0.5f, 0.5f, 0.25f};  // second output of copyDual
    // All four factors are equal, so the single value f can stand for the blend factor in colour
    // and alpha alike.
    const float factor[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    const float f = factor[0], a1 = s1[3];
    // The operations receive just their own channel's source x and destination y. Weights taken
    // from alpha, such as s[3] or d[3], come in through the captures.
    auto each = [&](auto colour, auto alpha) {
        return Float4{colour(s[0], d[0]), colour(s[1], d[1]), colour(s[2], d[2]), alpha(s[3], d[3])};
    };
    auto same = [&](auto op) { return each(op, op); };
    // The index in this table is the state's position in the list, so the order must match it:
    // moving an entry compares a state with another one's formula. Position 5, for example, weighs
    // by a1 and gives red 0.3 * 0.75 + 0.4 * 0.25 = 0.325.
    std::function<Float4()> expected[22] = {
        [&] { return same([&](float x, float y) { return x + y * (1 - s[3]); }); },
        [&] { return same([&](float x, float y) { return x * (1 - d[3]) + y; }); },
        [&] { return each([&](float x, float y) { return x * s[3] + y * (1 - s[3]); }, [&](float x, float y) { return x + y * (1 - s[3]); }); },
        [&] { return each([&](float x, float y) { return x * d[3] + y * (1 - s[3]); }, [](float, float y) { return y; }); },
        [&] { return s; },
        [&] { return same([&](float x, float y) { return x * (1 - a1) + y * a1; }); },
        [&] { return same([&](float x, float y) { return x * a1 + y * (1 - a1); }); },
        [&] { return same([&](float x, float) { return x * (1 - a1); }); },
        [&] { return same([&](float, float y) { return y * s[3]; }); },
        [&] { return same([&](float, float y) { return y * (1 - s[3]); }); },
        [&] { return each([&](float, float y) { return y * s[3]; }, [](float x, float) { return x; }); },
        [&] { return Float4{d[0] * s[0], d[1] * s[1], d[2] * s[2], d[3]}; },
        [&] { return each([](float x, float y) { return x + y; }, [&](float x, float y) { return x + y * (1 - s[3]); }); },
        [&] { return each([](float x, float y) { return x + y; }, [&](float x, float y) { return x * (1 - d[3]) + y; }); },
        [&] { return each([&](float x, float y) { return x * f + y; }, [&](float x, float y) { return x * f + y * (1 - s[3]); }); },
        [&] { return same([&](float x, float) { return x * d[3]; }); },
        [&] { return same([](float x, float y) { return std::max(x, y); }); },
        [&] { return each([&](float, float y) { return y * s[3]; }, [](float, float y) { return y; }); },
        [&] { return same([](float x, float y) { return x + y; }); },
        [&] { return each([&](float x, float y) { return x * d[3] + y; }, [](float, float y) { return y; }); },
        [&] { return same([&](float x, float y) { return x * f + y * (1 - f); }); },
        [&] { return same([&](float x, float y) { return x * (1 - f) + y * f; }); },
    };
    auto source = makeBuffer(1, 1, {s});
    auto second = makeBuffer(1, 1, {s1});
    for (int position = 0; position < 22; ++position) {
        SCOPED_TRACE(position);
        // A float target keeps results above 1. Position 18 adds the alphas to 0.6 + 0.8 = 1.4,
        // which an 8-bit target would cut to 1.
        Media::RenderBuffer target(DXGI_FORMAT_R16G16B16A16_FLOAT);
        target.createTexture2D(1, 1);
        Media::Direct3DService::Get().setRenderTarget(target);
        Media::Direct3DService::Get().context->ClearRenderTargetView(target.renderTargetView.Get(), d.data());
        // Positions 5 to 7 take their weights from the alpha of a second shader output, so they
        // need the shader that writes two. The others are drawn with copy and given the factor,
        // which matters just to the states whose formulas use f.
        if (position >= 5 && position <= 7)
            shaders().copyDual.draw(target, *source, *second, blendState(position));
        else
            shaders().copy.draw(target, *source, factor, blendState(position));
        EXPECT_PIXEL_NEAR(readBack(target.texture.Get())[0], expected[position](), 2e-3);
    }
}

// The list is local, so no other test has filled its entries. An entry's object stays null until
// the first get, and later calls return that same object.
TEST(BlendStateList, EntriesAreMadeOnce) {
    Shader::BlendStateList list;
    EXPECT_EQ(list.states[3].object, nullptr);
    ID3D11BlendState* first = list.get(3);
    EXPECT_EQ(list.get(3), first);
    D3D11_BLEND_DESC desc;
    first->GetDesc(&desc);
    EXPECT_TRUE(desc.RenderTarget[0].BlendEnable);
    // Position 4 replaces the destination with the source, which needs no blending, hence the
    // disabled flag.
    list.get(4)->GetDesc(&desc);
    EXPECT_FALSE(desc.RenderTarget[0].BlendEnable);

}

// The three compute shaders take the same blend numbers and must agree on the result for source c
// over destination d. They differ in where the source colour comes from: the constants, the same
// texture or a second one.
TEST(ComputeShaders, PixelModes) {
    const Float4 c{0.2f, 0.4f, 0.6f, 0.5f}, d{0.5f, 0.5f, 0.5f, 0.8f};
    // Modes 1 to 3 share one alpha rule, here 0.5 + 0.8 * (1 - 0.5) = 0.9, while their colours are
    // given as plain numbers.
    auto withAlpha = [&](float r, float g, float b) { return Float4{r, g, b, c[3] + d[3] * (1 - c[3])}; };
    // Both -1 and 7 expect a plain overwrite with c. Mode 1 adds, reaching 1.1 in blue, and mode 2
    // subtracts the source from the destination, reaching -0.1, so the buffer must hold values
    // outside 0 to 1.
    struct Case {
        int blend;
        Float4 expected;
    } cases[] = {
        {-1, c},
        {0, {c[0] + d[0] * 0.5f, c[1] + d[1] * 0.5f, c[2] + d[2] * 0.5f, c[3] + d[3] * 0.5f}},
        {1, withAlpha(0.7f, 0.9f, 1.1f)},
        {2, withAlpha(0.3f, 0.1f, -0.1f)},
        {3, withAlpha(0.25f + 0.1f, 0.25f + 0.2f, 0.25f + 0.3f)},
        {7, c},
    };
    auto& d3d = Media::Direct3DService::Get();
    // Both blocks must be exactly 32 bytes, the size of the constant buffer they share, because an
    // update without a box reads the buffer's full size from the pointer. The pad members fill
    // them up, and Direct3D 11 wants constant buffers in multiples of 16 bytes.
    struct Put { Float4 color; int32_t x, y, blend, pad; };
    struct CopyBlock { int32_t dx, dy, sx, sy, blend, pad[3]; };
    Media::ConstantBufferCommon constants;
    constants.create(nullptr, 32);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.blend);
        // Pixel 0 holds the destination colour and is the one written. Pixel 1 holds the source
        // colour, which putPixel doesn't need since it gets c in the constants.
        auto target = makeBuffer(2, 1, {d, c});
        d3d.setComputeUnorderedAccessView(0, *target);
        Put put{c, 0, 0, k.blend, 0};
        d3d.context->UpdateSubresource(constants.buffer.Get(), 0, nullptr, &put, 0, 0);
        // The binding stays for the whole case. Later updates change the contents of the same
        // buffer, so the copy shaders see their block without another bind.
        d3d.context->CSSetConstantBuffers(0, 1, constants.buffer.GetAddressOf());
        shaders().putPixel.dispatch(1, 1, 1);
        EXPECT_PIXEL_NEAR(readBack(target->texture.Get())[0], k.expected, 2e-3);

        // copyPixel takes the colour from pixel 1 of the same texture, copyPixelFrom from another one.
        auto again = makeBuffer(2, 1, {d, c});
        d3d.setComputeUnorderedAccessView(0, *again);
        // The copy goes from pixel (1, 0) to pixel (0, 0). This block also serves copyPixelFrom
        // below, which is dispatched without a further update.
        CopyBlock copy{0, 0, 1, 0, k.blend, {}};
        d3d.context->UpdateSubresource(constants.buffer.Get(), 0, nullptr, &copy, 0, 0);
        shaders().copyPixel.dispatch(1, 1, 1);
        EXPECT_PIXEL_NEAR(readBack(again->texture.Get())[0], k.expected, 2e-3);

        auto destination = makeBuffer(1, 1, {d});
        auto source = makeBuffer(2, 1, {d, c});
        d3d.setComputeUnorderedAccessView(0, *destination);
        // Slot 0 is written and slot 1 is read. The destination has a single pixel, so the colour
        // at x = 1 can come from the source texture alone.
        d3d.setComputeUnorderedAccessView(1, *source);
        shaders().copyPixelFrom.dispatch(1, 1, 1);
        EXPECT_PIXEL_NEAR(readBack(destination->texture.Get())[0], k.expected, 2e-3);
        // The context keeps a reference to what is bound, and a texture bound for writing can't be
        // a shader input at the same time. Both slots are emptied before the buffers leave scope.
        ID3D11UnorderedAccessView* none[2] = {};
        d3d.context->CSSetUnorderedAccessViews(0, 2, none, nullptr);
    }
}

TEST(BoundStateCache, IdenticalDrawsBindOnceAndFactorsAlwaysRebind) {
    // A binding made past the cache shows that the second draw issued no PSSetShader: it draws
    // with whatever the context holds.
    auto& d3d = Media::Direct3DService::Get();
    auto white = std::make_unique<Media::ResourceBuffer>(1, 1);
    Media::ResourceBuffer target(1, 1);
    // With no blend state named, the draw uses position 4, as the cache shows afterwards. This
    // draw fills the cache that the next steps rely on.
    shaders().fillWhite.draw(target, nullptr, nullptr);
    EXPECT_EQ(d3d.boundStateCache.pixelShader, shaders().fillWhite.shader.Get());
    EXPECT_EQ(d3d.boundStateCache.blendState, blendState(4));
    EXPECT_EQ(d3d.boundStateCache.vertexShader, shaders().fullScreenVertexShader.shader.Get());
    EXPECT_EQ(d3d.boundStateCache.rasterizerState, Resource::ResourceService::Get().rasterizerStateList.get(0));

    const float red[4] = {1, 0, 0, 1};
    d3d.context->PSSetShader(shaders().fillColor.shader.Get(), nullptr, 0);
    // The cache still names fillWhite, so the draw leaves the pixel shader alone and fillColor
    // runs with the red constants. A white pixel would mean that the shader had been bound again.
    shaders().fillWhite.draw(target, constants16(red), nullptr);
    EXPECT_PIXEL_NEAR(readBack(target.texture.Get())[0], (Float4{1, 0, 0, 1}), 1e-3);
    // Brings the context back in line with the cache. Without it, later draws of fillWhite through
    // the shared service would go on running fillColor.
    d3d.context->PSSetShader(shaders().fillWhite.shader.Get(), nullptr, 0);

    // The same blend state with a factor is bound again: state 20 with factor 1 keeps the source.
    Media::RenderBuffer frame(DXGI_FORMAT_R16G16B16A16_FLOAT);
    frame.createTexture2D(1, 1);
    auto source = makeBuffer(1, 1, {{0, 1, 0, 1}});
    const float zero[4] = {0, 0, 0, 0}, one[4] = {1, 1, 1, 1};
    // The clear below uses the view directly, before any draw on this frame, so the view is made
    // here.
    frame.createRenderTargetView();
    d3d.context->ClearRenderTargetView(frame.renderTargetView.Get(), zero);
    // State 20 computes source * f + destination * (1 - f). With factor 0 the target keeps its
    // zeros, so the green read back later can come from the second draw alone.
    shaders().copy.draw(frame, *source, zero, blendState(20));
    // The state object is the one already bound and just the factor differs. Skipping the bind on
    // the object alone would leave factor 0 in force and the pixel at zero.
    shaders().copy.draw(frame, *source, one, blendState(20));
    EXPECT_PIXEL_NEAR(readBack(frame.texture.Get())[0], (Float4{0, 1, 0, 1}), 1e-3);
}

// Nothing else is bound between the two draws, so a second draw that relied on the earlier binding
// would leave the pixel white instead of red.
TEST(BoundStateCache, AShaderThatLoadsNewCodeIsBoundAgain) {
    Media::PixelShader shader;
    Media::ResourceBuffer target(1, 1);
    shader.loadFromMemory(kShaderFillWhite, sizeof kShaderFillWhite);
    shader.draw(target, nullptr, nullptr);
    EXPECT_PIXEL_NEAR(readBack(target.texture.Get())[0], (Float4{1, 1, 1, 1}), 1e-3);
    shader.loadFromMemory(kShaderFillColor, sizeof kShaderFillColor);  // same wrapper, new code
    const float red[4] = {1, 0, 0, 1};
    shader.draw(target, constants16(red), nullptr);
    EXPECT_PIXEL_NEAR(readBack(target.texture.Get())[0], (Float4{1, 0, 0, 1}), 1e-3);
}

// A service of its own, so that its Direct2D context is not made yet: threads that meet on its
// first use share one context, and that context draws into the service's own textures.
TEST(Direct3DService, Direct2DContextMadeOnFirstUseIsOneAndDrawsOnTheDevice) {
    Media::Direct3DService service;
    constexpr int kThreads = 4;
    // A starting gate: each thread counts itself in and spins until all four have arrived, which
    // makes their first calls to direct2DContext overlap as closely as possible.
    std::atomic<int> arrived{0};
    std::vector<ID2D1DeviceContext*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            arrived.fetch_add(1);
            while (arrived.load() < kThreads) std::this_thread::yield();
            // Each thread writes its own element of a vector sized beforehand, so no lock is
            // needed. The elements are read after the joins.
            seen[t] = service.direct2DContext();
        });
    for (auto& thread : threads) thread.join();
    // Four null pointers would also be equal to each other, so null is ruled out before the
    // comparison.
    ASSERT_NE(seen[0], nullptr);
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]) << "thread " << t;

    // Direct2D can draw into a BGRA texture that has the render target flag. One mip level and one
    // array slice are needed too, since a texture with more can't be queried for IDXGISurface
    // below.
    D3D11_TEXTURE2D_DESC desc{2, 2, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
    Microsoft::WRL::ComPtr<ID3D11Texture2D> texture;
    ASSERT_HRESULT_SUCCEEDED(service.device->CreateTexture2D(&desc, nullptr, &texture));
    Microsoft::WRL::ComPtr<IDXGISurface> surface;
    ASSERT_HRESULT_SUCCEEDED(texture.As(&surface));
    D2D1_BITMAP_PROPERTIES1 properties{{desc.Format, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                       D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> target;
    ID2D1DeviceContext* context = service.direct2DContext();
    ASSERT_HRESULT_SUCCEEDED(context->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &target));
    context->SetTarget(target.Get());
    context->BeginDraw();
    context->Clear(D2D1::ColorF(0.0f, 1.0f, 0.0f, 1.0f));
    // Direct2D reports errors from the drawing calls here, not at the calls themselves, so this
    // result also covers the Clear.
    ASSERT_HRESULT_SUCCEEDED(context->EndDraw());
    context->SetTarget(nullptr);

    // The description is reused so that size and format match, as CopyResource requires. A staging
    // texture allows no bind flags and needs CPU read access to be mapped.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    Microsoft::WRL::ComPtr<ID3D11Texture2D> staging;
    ASSERT_HRESULT_SUCCEEDED(service.device->CreateTexture2D(&desc, nullptr, &staging));
    service.context->CopyResource(staging.Get(), texture.Get());
    D3D11_MAPPED_SUBRESOURCE mapped{};
    ASSERT_HRESULT_SUCCEEDED(service.context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped));
    // Read before Unmap, after which the pointer is no longer valid. The bytes in memory are B 00,
    // G ff, R 00, A ff, which a little-endian read turns into 0xff00ff00.
    const uint32_t pixel = *static_cast<const uint32_t*>(mapped.pData);
    service.context->Unmap(staging.Get(), 0);
    EXPECT_EQ(pixel, 0xff00ff00u);  // BGRA: opaque green
}

TEST(RenderBuffer, EmptyAndFailedTexturesLeaveAnEmptyBuffer) {
    Media::RenderBuffer frame(DXGI_FORMAT_R16G16B16A16_FLOAT);
    // The frame starts with a real texture, so that the call with size 0 has something to drop.
    frame.createTexture2D(2, 2);
    frame.createTexture2D(0, 0);  // back to empty: no texture, nothing to copy
    EXPECT_FALSE(frame.texture);
    EXPECT_EQ(frame.width, 0u);
    // An empty frame answers in two ways: createResourceBuffer returns null, while the image
    // functions return an image of width 0. Callers of the first have to check the pointer.
    EXPECT_EQ(frame.createResourceBuffer(true), nullptr);
    auto image = frame.copyToImageBuffer();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 0u);
    EXPECT_EQ(frame.convertToImageBuffer(DXGI_FORMAT_R8G8B8A8_UNORM, true)->width, 0u);

    // A size the device refuses is not recorded: the same call fails again instead of passing as done.
    EXPECT_THROW(frame.createTexture2D(1u << 20, 2), std::exception);
    EXPECT_EQ(frame.width, 0u);
    EXPECT_FALSE(frame.texture);
    EXPECT_THROW(frame.createTexture2D(1u << 20, 2), std::exception);
    // A failed call must not spoil the frame: a valid size works again straight away.
    frame.createTexture2D(2, 2);
    EXPECT_TRUE(frame.texture);
}

TEST(RenderBuffer, ReadBacksAndConversions) {
    Media::RenderBuffer frame(DXGI_FORMAT_R16G16B16A16_FLOAT);
    frame.createTexture2D(0, 0);
    EXPECT_FALSE(frame.texture);
    frame.createTexture2D(2, 1);
    // Pixel 0 is a premultiplied grey at half alpha. Pixel 1 holds 1.2 and -0.1, which the float
    // frame keeps and the 8-bit conversions must clamp.
    auto source = makeBuffer(2, 1, {{0.25f, 0.25f, 0.25f, 0.5f}, {1.2f, -0.1f, 0.5f, 1}});
    shaders().copy.draw(frame, *source);

    // With true the colour is divided by alpha: 0.25 / 0.5 = 0.5, stored as 128. With false,
    // below, the premultiplied 0.25 is stored as it is, giving 64.
    auto straight = frame.convertToImageBuffer(DXGI_FORMAT_R8G8B8A8_UNORM, true);
    EXPECT_EQ(std::vector<uint8_t>(straight->row(0), straight->row(0) + 4), (std::vector<uint8_t>{128, 128, 128, 128}));
    auto clamped = frame.convertToImageBuffer(DXGI_FORMAT_R8G8B8A8_UNORM, false);
    EXPECT_EQ(std::vector<uint8_t>(clamped->row(0), clamped->row(0) + 8),
              (std::vector<uint8_t>{64, 64, 64, 128, 255, 0, 128, 255}));
    // The fourth byte is written as 255 whatever the alpha, here 0.5 for pixel 0 and 1 for pixel
    // 1.
    auto bgrx = frame.convertToImageBuffer(DXGI_FORMAT_B8G8R8X8_UNORM, false);
    EXPECT_EQ(bgrx->row(0)[3], 255);
    EXPECT_EQ(bgrx->row(0)[7], 255);
    uint8_t rgba[8];
    EXPECT_THROW(frame.copyToRGBA(rgba), std::exception);

    // YC48 and YUY2 read-backs through the BT.601 RGB-to-YUV row.
    auto yc48 = frame.convertToImageBuffer(DXGI_FORMAT_R16G16B16A16_SNORM, false);
    const auto* yc = reinterpret_cast<const int16_t*>(yc48->row(0));
    // The three weights add up to 1, so the grey pixel has y = 0.25. YC48 stores that as 0.25 *
    // 4096 = 1024, with both chroma values at 0.
    float y = 0.25f * (0.299f + 0.587f + 0.114f);
    EXPECT_NEAR(yc[0], y * 4096, 2);
    EXPECT_NEAR(yc[1], 0, 2);
    auto yuy2 = frame.convertToImageBuffer(Media::kFormatYUY2, false);
    EXPECT_NEAR(yuy2->row(0)[0], 16 + y * 219, 1);
    // The two pixels share this chroma byte. Pixel 0 is grey and pixel 1 is not, so the neutral
    // 128 shows that chroma comes from the first pixel and isn't averaged over the pair.
    EXPECT_NEAR(yuy2->row(0)[1], 128, 1);
    EXPECT_NEAR(yuy2->row(0)[2], 16 + (0.299f * 1 + 0.587f * 0 + 0.114f * 0.5f) * 219, 1);  // clamped to 0..1
    try {
        frame.convertToImageBuffer(DXGI_FORMAT_R16G16B16A16_FLOAT, false);  // a plain copy, allowed
        // This direct call refuses the pair that convertToImageBuffer handled above. The message
        // names formats by their DXGI numbers: 10 is the half float format and 28 is 8-bit RGBA.
        Media::ResourceConvert().convert(frame, DXGI_FORMAT_R8G8B8A8_UNORM);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("DXGI format 10 -> 28"), std::string::npos) << e.what();
    }

    auto copy = frame.createResourceBuffer(true);
    EXPECT_PIXEL_NEAR(readBack(copy->texture.Get())[0], (Float4{0.25f, 0.25f, 0.25f, 0.5f}), 1e-3);
    // With false the alpha becomes 1 and the colour stays at 0.25, so nothing is divided by the
    // old alpha.
    auto opaque = frame.createResourceBuffer(false);
    EXPECT_PIXEL_NEAR(readBack(opaque->texture.Get())[0], (Float4{0.25f, 0.25f, 0.25f, 1}), 1e-3);
}

TEST(RenderBuffer, SideBuffersStartAtTheirInitialValues) {
    Media::RenderBuffer frame(DXGI_FORMAT_R16G16B16A16_FLOAT);
    frame.createTexture2D(2, 2);
    // Index 3 is the last pixel of the 2 x 2 buffer, and the zero tolerance demands the exact
    // starting value.
    EXPECT_PIXEL_NEAR(readBack(frame.getNormalBuffer()->texture.Get())[3], (Float4{0, 0, 0, -1}), 0);
    EXPECT_EQ(frame.getNormalBuffer(), frame.getNormalBuffer());
    EXPECT_EQ(readBack(frame.getDepthBuffer()->texture.Get())[0][0], 0);
    // Shadow buffers are indexed by light. With one light added, index 0 works and index 1 is out
    // of range.
    frame.addLight({});
    auto* shadow = frame.getShadowBuffer(0);
    // The shadow buffer takes its size from the service's setting, not from the 2 x 2 frame.
    EXPECT_EQ(shadow->width, uint32_t(Media::Direct3DService::Get().shadowBufferSize));
    EXPECT_THROW(frame.getShadowBuffer(1), std::out_of_range);

    // Multisampled frames have no texture view and resolve into a buffer.
    Media::RenderBuffer multi(DXGI_FORMAT_R16G16B16A16_FLOAT, {4, 0});
    multi.createTexture2D(2, 2);
    Media::Direct3DService::Get().setRenderTarget(multi);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    Media::Direct3DService::Get().context->ClearRenderTargetView(multi.renderTargetView.Get(), grey);
    EXPECT_PIXEL_NEAR(readBack(multi.createResourceBuffer(false)->texture.Get())[0], (Float4{0.5f, 0.5f, 0.5f, 1}), 1e-3);
}

TEST(Shaders, ReflectionChoosesDrawsAndLayouts) {
    Media::PixelShader three;
    three.loadFromMemory(kShaderTestThreeInputs, sizeof kShaderTestThreeInputs);
    Media::ResourceBuffer target(1, 1);
    // Loading this shader succeeds but leaves its drawFunction empty, so the failure appears at
    // the first draw, as the exception of an empty std::function.
    EXPECT_THROW(three.draw(target, nullptr, nullptr), std::bad_function_call);
    EXPECT_TRUE(shaders().sampleCopy.drawFunction);
    Media::VertexShader layout;
    EXPECT_NO_THROW(layout.loadFromMemory(kShaderTestLayoutVertex, sizeof kShaderTestLayoutVertex));
    EXPECT_TRUE(layout.inputLayout);
    // The second argument is a component mask, where 15 means all four. POSITION still gets three
    // floats, and the input assembler then supplies w as 1. For COLOR the mask decides, so 1 gives
    // a single float, and 16 lies outside the four components and gives UNKNOWN.
    EXPECT_EQ(Media::inputElementFormat("POSITION", 15, D3D_REGISTER_COMPONENT_FLOAT32), DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_EQ(Media::inputElementFormat("TEXUV", 3, D3D_REGISTER_COMPONENT_FLOAT32), DXGI_FORMAT_R32G32_FLOAT);
    EXPECT_EQ(Media::inputElementFormat("COLOR", 1, D3D_REGISTER_COMPONENT_FLOAT32), DXGI_FORMAT_R32_FLOAT);
    EXPECT_EQ(Media::inputElementFormat("COLOR", 15, D3D_REGISTER_COMPONENT_SINT32), DXGI_FORMAT_R32G32B32A32_SINT);
    EXPECT_EQ(Media::inputElementFormat("COLOR", 16, D3D_REGISTER_COMPONENT_FLOAT32), DXGI_FORMAT_UNKNOWN);

    try {
        // The parameter list is broken on purpose. The message must begin with the name of the
        // failing call, which is what rfind at position 0 checks.
        Media::ShaderCompile::compileFromMemory("broken.hlsl", "float4 main( : SV_Target { return 0; }", "main", "ps_5_0");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("D3DCompile() failed", 0), 0u) << e.what();
    }
}

TEST(VertexList, DrawsQuadsAndTrianglesThroughTheirBuffers) {
    auto& d3d = Media::Direct3DService::Get();
    // Binds target, states and shaders before list.draw, which takes no arguments and works with
    // what is bound. The result has one character per pixel, the top row's four first.
    auto draw = [&](Media::VertexList& list) {
        Media::ResourceBuffer target(4, 2);
        target.clear(0, 0, 0, 0);
        d3d.setRenderTarget(target);
        d3d.bindRasterizerState(Resource::ResourceService::Get().rasterizerStateList.get(0));
        d3d.bindBlendState(blendState(4));
        d3d.bindVertexShader(shaders().fullScreenTexVertexShader);
        d3d.bindPixelShader(shaders().fillWhite);
        list.draw();
        // Takes the texture off the output, so that it can serve as the source of the read-back.
        d3d.context->OMSetRenderTargets(0, nullptr, nullptr);
        std::string covered;
        for (auto& p : readBack(target.texture.Get())) covered += p[3] > 0.5f ? '#' : '.';
        return covered;
    };
    // The corners run around the quad: top left, top right, bottom right, bottom left. Listing
    // them crosswise would fold it over itself.
    auto quad = [](float x0, float x1) {
        return std::vector<Media::XYZ_UV>{{x0, 1, 0, 0, 0, 1, 0}, {x1, 1, 0, 1, 0, 1, 0}, {x1, -1, 0, 1, 1, 1, 0}, {x0, -1, 0, 0, 1, 1, 0}};
    };
    Media::VertexListQuadPosUv one;
    one.vertices = quad(-1, 0);
    // The pixel centres lie at x = -0.75, -0.25, 0.25 and 0.75. A quad from -1 to 0 covers the
    // first two in both rows.
    EXPECT_EQ(draw(one), "##..##..");
    Media::VertexListQuadPosUv two;
    two.vertices = quad(-1, -0.5f);
    for (auto& v : quad(0.5f, 1)) two.vertices.push_back(v);
    // Nine vertices make two whole quads. The ninth sits at x = -0.5, where a third quad would
    // have filled the middle columns.
    two.vertices.push_back(quad(-0.5f, 0.5f)[0]);  // a trailing incomplete quad is ignored
    EXPECT_EQ(draw(two), "#..##..#");
    Media::VertexListTrianglePosUv triangle;
    triangle.vertices = {{0, 1, 0, 0, 0, 1, 0}, {1, 1, 0, 1, 0, 1, 0}, {1, 0, 0, 1, 1, 1, 0}};  // no pixel centre on an edge
    // The slanted edge runs along x + y = 1. The centre (0.75, 0.5) lies inside with 1.25, and
    // (0.25, 0.5) lies outside with 0.75.
    EXPECT_EQ(draw(triangle), "...#....");
}

TEST(VertexList, NormalsAppendAndEmptyLists) {
    auto centred = Media::VertexListQuadPosUv::getCenteredQuad(100, 50);
    auto* quad = static_cast<Media::VertexListQuadPosUv*>(centred.get());
    float n[3];
    // Starts as true, so the check below passes only if quadNormal really writes false for this
    // flat quad.
    bool folds = true;
    Media::quadNormal(&quad->vertices[0].x, &quad->vertices[1].x, &quad->vertices[2].x, &quad->vertices[3].x, n, folds);
    EXPECT_EQ(std::vector<float>(n, n + 3), (std::vector<float>{0, 0, -1}));
    EXPECT_FALSE(folds);
    const float p[3] = {1, 1, 1};
    // Three equal points span no area. The result must be a zero normal, not the NaN that dividing
    // by a zero length would give.
    Media::triangleNormal(p, p, p, n);
    EXPECT_EQ(std::vector<float>(n, n + 3), (std::vector<float>{0, 0, 0}));

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Vectors multiply from the left, so the 1 at the end of the third row makes w equal to z. The
    // point (2, 4, 2) gets w = 2 and becomes (1, 2, 1) after the division.
    const float project[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    Media::VertexListTrianglePosUvNorm source;
    source.vertices = {{2, 4, 2, 0, 0, 1, 0.5f, 0.5f, 0.8f, 7}};
    Media::VertexListTrianglePosUvNorm target;
    // The last argument scales alpha, 0.8 * 0.5 = 0.4, while the tag is carried over unchanged.
    target.append(source, identity, 0.5f);
    target.append(source, project, 1);
    ASSERT_EQ(target.vertices.size(), 2u);
    EXPECT_FLOAT_EQ(target.vertices[0].alpha, 0.4f);
    EXPECT_EQ(target.vertices[0].tag, 7);
    EXPECT_FLOAT_EQ(target.vertices[1].x, 1);
    EXPECT_FLOAT_EQ(target.vertices[1].y, 2);
    EXPECT_FLOAT_EQ(target.vertices[1].z, 1);
    Media::VertexListTrianglePosColorNorm colours;
    // The appended list has another vertex type and no vertices. The call must neither fail nor
    // change the target.
    target.append(colours, identity, 1);
    EXPECT_EQ(target.vertices.size(), 2u);
    // The new list has the same concrete type as the target but none of its two vertices.
    auto empty = target.createEmpty();
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_NE(dynamic_cast<Media::VertexListTrianglePosUvNorm*>(empty.get()), nullptr);
}
