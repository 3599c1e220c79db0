#pragma once
// Pixel, compute and vertex shaders, their run-time compilation and reflection, and the small
// constant and staging buffers that feed and read them.
#include <d3d11.h>
#include <d3d11shader.h>
#include <d3dcommon.h>
#include <d3dcompiler.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>

#include "media/Direct3DService.h"

namespace Media {

class ShaderBase {
public:
    ShaderBase() : Direct3D(&Direct3DService::Get()) {}
    virtual ~ShaderBase() = default;
    ShaderBase(const ShaderBase&) = delete;
    ShaderBase& operator=(const ShaderBase&) = delete;

    Direct3DService* Direct3D;
};

class ShaderCompile {
public:
    // HLSL to byte code; warnings count as errors.
    static Microsoft::WRL::ComPtr<ID3DBlob> compileFromMemory(const char* sourceName, const char* text,
                                                              const char* entry, const char* profile,
                                                              ID3DInclude* include = D3D_COMPILE_STANDARD_FILE_INCLUDE);
    // Reflection of byte code. Asks for the d3dcompiler_47 interface first and falls back to the
    // d3dcompiler_43 one (the only one Wine's compiler answers); the methods used are in both.
    static Microsoft::WRL::ComPtr<ID3D11ShaderReflection> getShaderReflection(const void* code, size_t size);
};

class PixelShader : public ShaderBase, public ShaderCompile {
public:
    using DrawFunction = std::function<void(PixelShader*, ID3D11BlendState*, const float*)>;

    void loadFromMemory(const void* code, size_t size);
    void compile(const char* sourceName, const char* text, const char* entry);

    void draw(ResourceBuffer& target, ID3D11Buffer* const* constants, ID3D11BlendState* blend);
    void draw(ResourceBuffer& target, ResourceBuffer& source, ID3D11Buffer* const* constants, ID3D11BlendState* blend);
    void draw(RenderBuffer& target, ResourceBuffer& source, ID3D11Buffer* const* constants, ID3D11BlendState* blend);
    void draw(RenderBuffer& target, ResourceBuffer& source, const float* blendFactor, ID3D11BlendState* blend);
    void draw(ResourceBuffer& target, ResourceBuffer& source, ID3D11BlendState* blend);
    void draw(RenderBuffer& target, ResourceBuffer& source);
    void draw(ResourceBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1, ID3D11BlendState* blend);
    void draw(RenderBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1, ID3D11BlendState* blend);
    void draw(RenderBuffer& target, ID3D11ShaderResourceView* view, ID3D11BlendState* blend);
    void draw(RenderBuffer& target, ID3D11ShaderResourceView* view0, ID3D11ShaderResourceView* view1,
              ID3D11BlendState* blend);
    void draw(ResourceBuffer& target, RenderBuffer& source);
    void draw(ResourceBuffer& target, ID3D11ShaderResourceView* view, const float* blendFactor, ID3D11BlendState* blend);
    void draw(ResourceBuffer& target, RenderBuffer& source, ID3D11Buffer* const* constants);

    // One pass of a scaling shader of the shader set over the whole target: ratio 1 / scale and the
    // source's last index along the pass axis go to the set's shared 16-byte constants.
    void drawScaled(ResourceBuffer& target, ResourceBuffer& source, float scale, uint32_t sourceSize);
    void drawScaled(ResourceBuffer& target, RenderBuffer& source, float scale, uint32_t sourceSize);
    void drawScaled(RenderBuffer& target, ResourceBuffer& source, float scale, uint32_t sourceSize);
    void drawScaled(RenderBuffer& target, RenderBuffer& source, float scale, uint32_t sourceSize);

    static void drawFullScreen(PixelShader* shader, ID3D11BlendState* blend, const float* factor);
    static void drawFullScreenTex(PixelShader* shader, ID3D11BlendState* blend, const float* factor);

    Microsoft::WRL::ComPtr<ID3D11PixelShader> shader;
    DrawFunction drawFunction;

private:
    void selectDrawFunction(const void* code, size_t size);
    template <class Target, class Source>
    void runScaled(Target& target, Source& source, float scale, uint32_t sourceSize);
    template <class Target>
    void run(Target& target, ID3D11ShaderResourceView* view0, ID3D11ShaderResourceView* view1,
             ID3D11Buffer* const* constants, ID3D11BlendState* blend, const float* factor);
};

class ComputeShader : public ShaderBase, public ShaderCompile {
public:
    void loadFromMemory(const void* code, size_t size);
    void compile(const char* sourceName, const char* text, const char* entry);
    void dispatch(uint32_t x, uint32_t y, uint32_t z);

    Microsoft::WRL::ComPtr<ID3D11ComputeShader> shader;
};

class VertexShader {
public:
    VertexShader() : Direct3D(&Direct3DService::Get()) {}
    VertexShader(const VertexShader&) = delete;
    VertexShader& operator=(const VertexShader&) = delete;

    void loadFromMemory(const void* code, size_t size);
    void createInputLayout(const void* code, size_t size);

    Direct3DService* Direct3D;
    Microsoft::WRL::ComPtr<ID3D11VertexShader> shader;
    Microsoft::WRL::ComPtr<ID3D11InputLayout> inputLayout;
};

// The input-layout format of one reflected parameter (component mask and type).
DXGI_FORMAT inputElementFormat(const char* semantic, BYTE mask, D3D_REGISTER_COMPONENT_TYPE type);

class ConstantBufferCommon {
public:
    void create(const void* data, uint32_t byteWidth);
    Microsoft::WRL::ComPtr<ID3D11Buffer> buffer;
};

// A staging texture for reading GPU pictures back.
class CpuAccessBuffer {
public:
    CpuAccessBuffer(uint32_t width, uint32_t height, DXGI_FORMAT format);

    // Maps subresource 0 for reading and unmaps when the scope ends.
    class MappedScope {
    public:
        explicit MappedScope(CpuAccessBuffer& buffer);
        ~MappedScope();
        MappedScope(const MappedScope&) = delete;
        MappedScope& operator=(const MappedScope&) = delete;
        D3D11_MAPPED_SUBRESOURCE mapped{};

    private:
        CpuAccessBuffer& buffer_;
    };

    Microsoft::WRL::ComPtr<ID3D11Texture2D> texture;
};

}  // namespace Media
