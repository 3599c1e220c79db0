#pragma once
// The one owner of the GPU: the Direct3D 11 device and immediate context, the Direct2D device
// context on the same DXGI device, the effect pixel formats and the bound-state cache.
#include <d2d1_1.h>
#include <d3d11_4.h>
#include <dxgi1_4.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/Config.h"

namespace Media {

class RenderBuffer;
class ResourceBuffer;
class VertexBufferCommon;
class VertexShader;
class PixelShader;
class ComputeShader;

// 28-byte vertex of position and colour.
struct XYZ_COL {
    float x, y, z, r, g, b, a;
};

class Direct3DService {
public:
    // The "Direct3D" settings group.
    struct Settings {
        int32_t multiSampleCount = 8;
        int32_t maxAnisotropy = 16;
        int32_t highDpiMode = 1;
        std::wstring outputYUVColorSpace;
        int32_t outputYUVColorRange = 0;
    };

    // Identities of what was last bound on the immediate context; a binding is issued only when
    // its object differs from the entry. Shaders are known by their Direct3D objects, not by
    // their wrappers, so a wrapper that loads new code is bound again.
    struct BoundStateCache {
        ID3D11VertexShader* vertexShader = nullptr;
        ID3D11InputLayout* inputLayout = nullptr;
        ID3D11PixelShader* pixelShader = nullptr;
        ID3D11ComputeShader* computeShader = nullptr;
        ID3D11BlendState* blendState = nullptr;
        ID3D11RasterizerState* rasterizerState = nullptr;
        ID3D11SamplerState* pixelSampler0 = nullptr;
    };

    Direct3DService();
    ~Direct3DService();
    Direct3DService(const Direct3DService&) = delete;
    Direct3DService& operator=(const Direct3DService&) = delete;

    static Direct3DService& Get();

    void setRenderTarget(RenderBuffer& buffer);
    void setRenderTarget(ResourceBuffer& buffer);
    void setRenderTargetAndUnorderedAccessViews(RenderBuffer& buffer, uint32_t count,
                                                ID3D11UnorderedAccessView* const* views);
    void setComputeUnorderedAccessView(uint32_t slot, ResourceBuffer& buffer);
    void drawVertexBuffer(const VertexBufferCommon& buffer);
    void drawTriangle(const XYZ_COL& a, const XYZ_COL& b, const XYZ_COL& c);

    // Bindings through the bound-state cache.
    void bindVertexShader(const VertexShader& shader);
    void bindPixelShader(const PixelShader& shader);
    void bindComputeShader(const ComputeShader& shader);
    void bindBlendState(ID3D11BlendState* state, const float* factor = nullptr);
    void bindRasterizerState(ID3D11RasterizerState* state);
    void bindPixelSampler0(ID3D11SamplerState* sampler);

    // The Direct2D device context shared by all drawing into GPU buffers, on the device's own
    // DXGI device. Made on first use (a third of the device's start-up under Wine, and exports
    // without text or figures never draw with it); threads that meet there get the same one.
    ID2D1DeviceContext* direct2DContext();

    // Wine's Direct3D 11 stops at ID3D11Device2 and ID3D11DeviceContext1, so these are the
    // interfaces held; everything the program calls is in them.
    Microsoft::WRL::ComPtr<ID3D11Device2> device;
    Microsoft::WRL::ComPtr<ID3D11DeviceContext1> context;
    Microsoft::WRL::ComPtr<IDXGIAdapter3> adapter;
    uint32_t pixelFormat = DXGI_FORMAT_R16G16B16A16_FLOAT;
    uint32_t maskFormat = DXGI_FORMAT_A8_UNORM;
    DXGI_SAMPLE_DESC sampleDesc{1, 0};
    int32_t shadowBufferSize = 0;
    std::wstring gpuName;
    int32_t gpuMemory = 0;
    bool rovsSupported = false;
    bool yuy2TextureSupported = false;  // G8R8_G8B8_UNORM textures (Wine has none)
    bool multithreadProtected = false;  // the immediate context may be called from any thread
    Settings settings;
    BoundStateCache boundStateCache;

private:
    System::Config config_{"Direct3D"};  // after settings: stores them when the service goes
    std::mutex direct2DMutex_;
    std::atomic<ID2D1DeviceContext*> direct2DReady_{nullptr};
    Microsoft::WRL::ComPtr<ID2D1Device> d2dDevice;
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> d2dContext;

private:
    void loadSettings();
    void readConfig();
    void checkFeatures();
    void setViewport(uint32_t width, uint32_t height);
};

// Mix-in giving GPU code its Direct3D member.
class Direct3DInstance {
protected:
    Direct3DInstance() : Direct3D(&Direct3DService::Get()) {}
    Direct3DService* Direct3D;
};

}  // namespace Media
