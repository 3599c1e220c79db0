/*
 * Creates the Direct3D 11 device and its immediate context, records what the adapter and the
 * configuration offer, and then binds targets, shaders and states and issues draws for its
 * callers. The Direct2D service must exist before this one is constructed, though the Direct2D
 * device is made only on first request, under its own mutex. The shader and state binds go through
 * boundStateCache and skip the context call when nothing changed, so that cache has to mirror the
 * context. A draw sets only topology and vertices: target, shaders and states must be bound
 * beforehand.
 */
#include "media/Direct3DService.h"

#include <cstdlib>
#include <optional>

#include "core/Exception.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "media/Direct2DService.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/Shader.h"
#include "media/SystemConfReader.h"
#include "media/VertexList.h"
#include "media/YUVformat.h"
#include "core/Dialog.h"

using Microsoft::WRL::ComPtr;

namespace Media {
namespace {

constexpr const char* kPlace = "Media::Direct3DService::Direct3DService";

// For the constructor and the steps it runs: the reported place is fixed to the constructor, so
// code called later reports its own.
void check(HRESULT hr, const char* call) {
    if (FAILED(hr)) throw System::makeHResultException(call, kPlace, hr);
}

struct FormatName {
    const char* name;
    DXGI_FORMAT format;
};

// The entry with a null name ends the table; the loop in checkFeatures stops there, so new formats
// go before it.
const FormatName* formatSupportTable() {
    static const FormatName table[] = {
        {"DXGI_FORMAT_R8G8B8A8_UNORM", DXGI_FORMAT_R8G8B8A8_UNORM},
        {"DXGI_FORMAT_B8G8R8A8_UNORM", DXGI_FORMAT_B8G8R8A8_UNORM},
        {"DXGI_FORMAT_A8_UNORM", DXGI_FORMAT_A8_UNORM},
        {"DXGI_FORMAT_R16G16B16A16_FLOAT", DXGI_FORMAT_R16G16B16A16_FLOAT},
        {"DXGI_FORMAT_G8R8_G8B8_UNORM", DXGI_FORMAT_G8R8_G8B8_UNORM},
        {"DXGI_FORMAT_R16G16B16A16_UNORM", DXGI_FORMAT_R16G16B16A16_UNORM},
        {"DXGI_FORMAT_R16G16B16A16_SNORM", DXGI_FORMAT_R16G16B16A16_SNORM},
        {nullptr, DXGI_FORMAT_UNKNOWN}};
    return table;
}

// An integer of [Config] in system.conf; nothing when the key is absent.
std::optional<int> readConfigInt(const char* key, const char* message) {
    auto value = readSystemConfValue("Config", key);
    if (!value) return std::nullopt;
    char* end = nullptr;
    long number = std::strtol(value->c_str(), &end, 10);
    // strtol stops at the first character that does not belong to the number, so "12abc" gives 12;
    // only a value without a leading number, the empty one included, throws.
    if (end == value->c_str()) throw System::makeException(kPlace, message, systemConfPlace("Config", key).c_str());
    return int(number);
}

}  // namespace

Direct3DService& Direct3DService::Get() {
    auto* service = System::Singleton<Direct3DService>::instance();
    if (!service) throw System::makeException("Media::Direct3DService::Get", "Direct3D service not created.");
    return *service;
}

Direct3DService::Direct3DService() {
    loadSettings();

    ComPtr<ID3D11Device> device1;
    ComPtr<ID3D11DeviceContext> context1;
    D3D_FEATURE_LEVEL requested = D3D_FEATURE_LEVEL_11_1, level{};
    // Feature level 11_1 is the only one requested, so a device that cannot reach it fails the
    // start instead of falling back to a lower level. BGRA support is required for Direct2D to
    // work on the same device later.
    check(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, &requested,
                            1, D3D11_SDK_VERSION, &device1, &level, &context1),
          "D3D11CreateDevice");
    System::Log::info(kPlace, "D3D feature level : 0x%08x", unsigned(level));
    check(device1.As(&device), "device1.As");
    check(context1.As(&context), "context1.As");
    // Export read-backs map finished frames on their own thread while the next frame draws.
    ComPtr<ID3D11Multithread> multithread;
    // A context without this interface does not stop the start. The flag is read back after being
    // set, so it tells what the runtime really applied.
    if (SUCCEEDED(context.As(&multithread))) {
        multithread->SetMultithreadProtected(TRUE);
        multithreadProtected = multithread->GetMultithreadProtected() != FALSE;
    }
    System::Log::info(kPlace, "D3D multithread protected : %d", int(multithreadProtected));
    ComPtr<IDXGIDevice3> dxgiDevice;
    check(device.As(&dxgiDevice), "device.As");
    // Its Direct2D device comes later, on first use, but needs the Direct2D factory.
    if (!System::Singleton<Direct2DService>::instance())
        throw System::makeException(kPlace, "Direct2D service not created.");

    // The device was created with a null adapter, meaning the system's default, so the adapter is
    // asked from the device itself: name and memory then describe the one in use.
    ComPtr<IDXGIAdapter> dxgiAdapter;
    check(dxgiDevice->GetAdapter(&dxgiAdapter), "dxgiDevice->GetAdapter");
    check(dxgiAdapter.As(&adapter), "dxgiAdapter.As");
    DXGI_ADAPTER_DESC2 desc{};
    check(adapter->GetDesc2(&desc), "adapter->GetDesc2");
    gpuName = desc.Description;
    // Bytes to whole mebibytes: 8,589,934,592 >> 20 = 8192.
    gpuMemory = int32_t(desc.DedicatedVideoMemory >> 20);
    System::Log::infoW(kPlace, L"GPU: %s", gpuName.c_str());
    System::Log::infoW(kPlace, L"GPU Memory: %dMB", gpuMemory);

    readConfig();
    checkFeatures();
    YUVformat::InitializeColorTable();
}

// Released from the dependents down: the Direct2D context and device sit on the Direct3D device,
// which therefore goes last.
Direct3DService::~Direct3DService() {
    adapter.Reset();
    d2dContext.Reset();
    d2dDevice.Reset();
    context.Reset();
    device.Reset();
}

// Without the settings service (tests of the GPU layer alone) the group takes its defaults.
void Direct3DService::loadSettings() {
    config_.add("MultiSampleCount", &settings.multiSampleCount, 8)
        .add("MaxAnisotropy", &settings.maxAnisotropy, 16)
        .add("HighDpiMode", &settings.highDpiMode, 1)
        .add("OutputYUVColorSpace", &settings.outputYUVColorSpace, L"")
        .add("OutputYUVColorRange", &settings.outputYUVColorRange, 0);
    config_.loadUser();
}

void Direct3DService::readConfig() {
    // The two formats have defaults for an absent key, while ShadowBufferSize is mandatory. For
    // all three, a value that is present but not a number throws and ends the start.
    pixelFormat = uint32_t(readConfigInt("PixelFormat", "ini file parameter invalid format(int).").value_or(10));
    maskFormat = uint32_t(readConfigInt("MaskFormat", "ini file parameter invalid format(int).").value_or(65));
    auto shadow = readConfigInt("ShadowBufferSize", "ini file parameter invalid format(int) or undefined.");
    if (!shadow)
        throw System::makeException(kPlace, "ini file parameter invalid format(int) or undefined.",
                                    systemConfPlace("Config", "ShadowBufferSize").c_str());
    shadowBufferSize = *shadow;
    // One sample at quality 0 means no multisampling.
    sampleDesc = {1, 0};
}

void Direct3DService::checkFeatures() {
    // Wine answers E_NOTIMPL here: that means "no rasterizer-ordered views", not a failed start.
    D3D11_FEATURE_DATA_D3D11_OPTIONS2 options{};
    HRESULT hr = device->CheckFeatureSupport(D3D11_FEATURE_D3D11_OPTIONS2, &options, sizeof options);
    // The options are looked at only when the query succeeded.
    rovsSupported = SUCCEEDED(hr) && options.ROVsSupported;
    System::Log::info(kPlace, "D3D ROVsSupported : %d", rovsSupported ? 1 : 0);
    // A warning, not a failure: the camera's side buffers are then written without ordering.
    if (!rovsSupported) Dialog::askQuestion(L"D3D ROVs not supported.\n\n一部の機能が正しく動作しない可能性があります", MB_OK);
    for (const FormatName* f = formatSupportTable(); f->name; ++f) {
        // A format the device does not know answers E_FAIL: that is "not supported", not a failed start.
        UINT support = 0;
        if (FAILED(device->CheckFormatSupport(f->format, &support))) support = 0;
        // This format's answer is kept in a member; the others are only logged.
        if (f->format == DXGI_FORMAT_G8R8_G8B8_UNORM) yuy2TextureSupported = support & D3D11_FORMAT_SUPPORT_TEXTURE2D;
        System::Log::info(kPlace, "D3D %s Texture2D Supported : %d", f->name,
                          (support & D3D11_FORMAT_SUPPORT_TEXTURE2D) ? 1 : 0);
    }
}

ID2D1DeviceContext* Direct3DService::direct2DContext() {
    // The fast path takes no lock. The acquire load pairs with the release store at the end, so a
    // thread that sees the pointer also sees the finished context behind it.
    if (ID2D1DeviceContext* ready = direct2DReady_.load(std::memory_order_acquire)) return ready;
    std::lock_guard lock(direct2DMutex_);
    // Checked again under the lock, since another thread may have made the context while this one
    // waited.
    if (!d2dContext) {
        constexpr const char* place = "Media::Direct3DService::direct2DContext";
        auto* direct2D = System::Singleton<Direct2DService>::instance();
        if (!direct2D) throw System::makeException(place, "Direct2D service not created.");
        ComPtr<IDXGIDevice> dxgiDevice;
        HRESULT hr = device.As(&dxgiDevice);
        if (FAILED(hr)) throw System::makeHResultException("device.As", place, hr);
        ComPtr<ID2D1Device> newDevice;
        ComPtr<ID2D1DeviceContext> newContext;
        hr = direct2D->factory()->CreateDevice(dxgiDevice.Get(), &newDevice);
        if (FAILED(hr)) throw System::makeHResultException("Direct2DService::Get().factory->CreateDevice", place, hr);
        hr = newDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS, &newContext);
        if (FAILED(hr)) throw System::makeHResultException("d2dDevice->CreateDeviceContext", place, hr);
        // The members are assigned only after both creations succeeded: a failure throws with
        // d2dContext still null, and the next call tries again from the start.
        d2dDevice = std::move(newDevice);
        d2dContext = std::move(newContext);
    }
    direct2DReady_.store(d2dContext.Get(), std::memory_order_release);
    return d2dContext.Get();
}

void Direct3DService::setViewport(uint32_t width, uint32_t height) {
    D3D11_VIEWPORT viewport{0, 0, float(width), float(height), 0, 1};
    context->RSSetViewports(1, &viewport);
}

// The flag is lowered and settleClear runs before the target is bound, because the draws that
// follow write to the buffer. The view is made on the first use as a target and kept in the
// buffer. No depth buffer is bound.
void Direct3DService::setRenderTarget(RenderBuffer& buffer) {
    buffer.onlyCleared = false;
    buffer.settleClear();
    if (!buffer.renderTargetView) buffer.createRenderTargetView();
    context->OMSetRenderTargets(1, buffer.renderTargetView.GetAddressOf(), nullptr);
    setViewport(buffer.width, buffer.height);
}

// A ResourceBuffer carries no clear bookkeeping here, so only the view and the viewport are dealt
// with.
void Direct3DService::setRenderTarget(ResourceBuffer& buffer) {
    if (!buffer.renderTargetView) buffer.createRenderTargetView();
    context->OMSetRenderTargets(1, buffer.renderTargetView.GetAddressOf(), nullptr);
    setViewport(buffer.width, buffer.height);
}

void Direct3DService::setRenderTargetAndUnorderedAccessViews(RenderBuffer& buffer, uint32_t count,
                                                             ID3D11UnorderedAccessView* const* views) {
    buffer.onlyCleared = false;
    buffer.settleClear();
    if (!buffer.renderTargetView) buffer.createRenderTargetView();
    // Render targets and unordered access views share one range of output slots in the pixel
    // stage. The target takes slot 0, so the views start at 1: with count 2 they are u1 and u2 in
    // the shader.
    context->OMSetRenderTargetsAndUnorderedAccessViews(1, buffer.renderTargetView.GetAddressOf(), nullptr, 1, count,
                                                       views, nullptr);
    setViewport(buffer.width, buffer.height);
}

// Binds for the compute stage only; the pixel stage's views are set together with the render
// target above.
void Direct3DService::setComputeUnorderedAccessView(uint32_t slot, ResourceBuffer& buffer) {
    if (!buffer.unorderedAccessView) buffer.createUnorderedAccessView();
    context->CSSetUnorderedAccessViews(slot, 1, buffer.unorderedAccessView.GetAddressOf(), nullptr);
}

// Topology and vertex buffer are set on every call, without the cache. The bound input layout must
// describe vertices of this buffer's stride. The draw is not indexed: count vertices are read from
// the first one on.
void Direct3DService::drawVertexBuffer(const VertexBufferCommon& buffer) {
    context->IASetPrimitiveTopology(buffer.topology);
    UINT stride = buffer.stride, offset = 0;
    context->IASetVertexBuffers(0, 1, buffer.buffer.GetAddressOf(), &stride, &offset);
    context->Draw(buffer.count, 0);
}

void Direct3DService::drawTriangle(const XYZ_COL& a, const XYZ_COL& b, const XYZ_COL& c) {
    const XYZ_COL vertices[3] = {a, b, c};
    // Three vertices of a strip make exactly one triangle. The buffer lives for this call only,
    // which suffices because the context keeps its own reference to what is bound.
    VertexBufferCommon buffer(3, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    buffer.create(vertices, 3, sizeof(XYZ_COL));
    drawVertexBuffer(buffer);
}

// Shader and layout are compared as a pair, so the same shader with another layout is still bound.
// Code that sets either directly on the context must update the cache too, or a later call here
// may be skipped while something else is bound.
void Direct3DService::bindVertexShader(const VertexShader& shader) {
    if (boundStateCache.vertexShader == shader.shader.Get() && boundStateCache.inputLayout == shader.inputLayout.Get())
        return;
    boundStateCache.vertexShader = shader.shader.Get();
    boundStateCache.inputLayout = shader.inputLayout.Get();
    context->VSSetShader(shader.shader.Get(), nullptr, 0);
    context->IASetInputLayout(shader.inputLayout.Get());
}

void Direct3DService::bindPixelShader(const PixelShader& shader) {
    if (boundStateCache.pixelShader == shader.shader.Get()) return;
    boundStateCache.pixelShader = shader.shader.Get();
    context->PSSetShader(shader.shader.Get(), nullptr, 0);
}

void Direct3DService::bindComputeShader(const ComputeShader& shader) {
    if (boundStateCache.computeShader == shader.shader.Get()) return;
    boundStateCache.computeShader = shader.shader.Get();
    context->CSSetShader(shader.shader.Get(), nullptr, 0);
}

// The cache remembers the state but not the factor, so a call that passes a factor reaches the
// context even when the state is unchanged. The mask lets all samples be written.
void Direct3DService::bindBlendState(ID3D11BlendState* state, const float* factor) {
    if (boundStateCache.blendState == state && !factor) return;
    boundStateCache.blendState = state;
    context->OMSetBlendState(state, factor, 0xffffffff);
}

void Direct3DService::bindRasterizerState(ID3D11RasterizerState* state) {
    if (boundStateCache.rasterizerState == state) return;
    boundStateCache.rasterizerState = state;
    context->RSSetState(state);
}

// Only slot 0 of the pixel stage is tracked; samplers in other slots do not touch this cache
// entry.
void Direct3DService::bindPixelSampler0(ID3D11SamplerState* sampler) {
    if (boundStateCache.pixelSampler0 == sampler) return;
    boundStateCache.pixelSampler0 = sampler;
    context->PSSetSamplers(0, 1, &sampler);
}

}  // namespace Media
