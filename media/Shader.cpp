/*
 * Compiles shaders, creates them from byte code and runs them, and makes the constant and staging
 * buffers they work with. Loading a pixel shader inspects its inputs and picks the quad it will be
 * drawn with, so loading comes before drawing. The draw overloads all end in run, which binds
 * constants, target and up to two sources, draws, and unbinds target and sources again. Vertex
 * shaders get their input layout from the same kind of inspection. Quads and state objects come
 * from the resource service, which must exist when drawing starts.
 */
#include "media/Shader.h"

#include <d3dcompiler.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "media/MediaPlatform.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/ResourceService.h"
#include "media/ShaderSet.h"

using Microsoft::WRL::ComPtr;

namespace Media {
namespace {

void check(HRESULT hr, const char* call, const char* place) {
    if (FAILED(hr)) throw System::makeHResultException(call, place, hr);
}

// The shader compiler, loaded on first use: d3dcompiler_47 when present, else d3dcompiler_43.
struct Compiler {
    using CompileFn = HRESULT(WINAPI*)(const void*, SIZE_T, const char*, const D3D_SHADER_MACRO*, ID3DInclude*,
                                       const char*, const char*, UINT, UINT, ID3DBlob**, ID3DBlob**);
    using ReflectFn = HRESULT(WINAPI*)(const void*, SIZE_T, REFIID, void**);
    // Stays null when no library supplies the function, so it is tested before use.
    CompileFn compile = nullptr;
    ReflectFn reflect = nullptr;

    // The libraries are searched on the first call only; C++ makes the static's initialisation
    // thread-safe. A failed search is remembered too and not repeated.
    static const Compiler& get() {
        static const Compiler compiler = [] {
            Compiler c;
            for (const wchar_t* name : {L"d3dcompiler_47.dll", L"d3dcompiler_43.dll"}) {
                // Not freed on purpose of the pointers below, which lead into the module and are
                // used until the process ends.
                HMODULE module = LoadLibraryW(name);
                if (!module) continue;
                c.compile = reinterpret_cast<CompileFn>(reinterpret_cast<void*>(GetProcAddress(module, "D3DCompile")));
                c.reflect = reinterpret_cast<ReflectFn>(reinterpret_cast<void*>(GetProcAddress(module, "D3DReflect")));
                // Stops only when both functions were found. Otherwise the next library that loads
                // replaces both pointers, so the two always come from the same library.
                if (c.compile && c.reflect) break;
            }
            return c;
        }();
        return compiler;
    }
};

// Upper and lower case count as different.
bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Looked up at each use instead of being kept: loading a shader works without the service, while
// drawing throws if it is absent.
Resource::ResourceService& resources() { return Resource::ResourceService::Get(); }

}  // namespace

// The text must be null-terminated, since its length comes from strlen. With a null include
// handler the source can't use #include.
ComPtr<ID3DBlob> ShaderCompile::compileFromMemory(const char* sourceName, const char* text, const char* entry,
                                                  const char* profile, ID3DInclude* include) {
    const Compiler& compiler = Compiler::get();
    if (!compiler.compile)
        throw System::makeHResultException("D3DCompile", "Media::ShaderCompile::compileFromMemory",
                                           HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    ComPtr<ID3DBlob> code, errors;
    // Warnings count as errors, so source that merely warns fails here as well.
    HRESULT hr = compiler.compile(text, std::strlen(text), sourceName, nullptr, include, entry,
                                  profile,
                                  D3DCOMPILE_ENABLE_STRICTNESS | D3DCOMPILE_OPTIMIZATION_LEVEL3 |
                                      D3DCOMPILE_WARNINGS_ARE_ERRORS,
                                  0, &code, &errors);
    if (FAILED(hr)) {
        std::string message;
        // The compiler's text may end in null characters; they are cut off so that the message is
        // clean and an effectively empty one is recognised. Without any text the exception carries
        // the HRESULT instead.
        if (errors && errors->GetBufferSize())
            message.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        while (!message.empty() && message.back() == '\0') message.pop_back();
        if (message.empty()) throw System::makeHResultException("D3DCompile", "Media::ShaderCompile::compileFromMemory", hr);
        throw System::makeException("Media::ShaderCompile::compileFromMemory", "D3DCompile() failed", message.c_str());
    }
    return code;
}

// Reads the description of a shader's inputs out of its byte code. It needs the compiler library
// at run time, so even precompiled pixel and vertex shaders can't be loaded without it.
ComPtr<ID3D11ShaderReflection> ShaderCompile::getShaderReflection(const void* code, size_t size) {
    const Compiler& compiler = Compiler::get();
    if (!compiler.reflect)
        throw System::makeHResultException("D3DReflect", "Media::ShaderCompile::getShaderReflection",
                                           HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    ComPtr<ID3D11ShaderReflection> reflection;
    HRESULT hr = compiler.reflect(code, size, Platform::kIID_ID3D11ShaderReflection47,
                                  reinterpret_cast<void**>(reflection.GetAddressOf()));
    // The two compiler versions know the reflection interface under different IDs, so a refusal of
    // the newer ID is followed by a try with the older one.
    if (FAILED(hr))
        hr = compiler.reflect(code, size, Platform::kIID_ID3D11ShaderReflection43,
                              reinterpret_cast<void**>(reflection.GetAddressOf()));
    check(hr, "D3DReflect", "Media::ShaderCompile::getShaderReflection");
    return reflection;
}

// ---- pixel shaders

void PixelShader::loadFromMemory(const void* code, size_t size) {
    shader.Reset();
    check(Direct3D->device->CreatePixelShader(code, size, nullptr, &shader), "Direct3D.device->CreatePixelShader",
          "Media::PixelShader::loadFromMemory");
    // Runs after the shader was created, on the same byte code, so the quad always matches the
    // shader now held.
    selectDrawFunction(code, size);
}

void PixelShader::compile(const char* sourceName, const char* text, const char* entry) {
    ComPtr<ID3DBlob> code = compileFromMemory(sourceName, text, entry, "ps_5_0");
    loadFromMemory(code->GetBufferPointer(), code->GetBufferSize());
}

// Picks the quad by the pixel shader's input signature. A lone SV_Position gets the plain quad,
// and SV_Position followed by TEXCOORD gets the one with texture coordinates. The order counts,
// and any other signature leaves drawFunction as it was.
void PixelShader::selectDrawFunction(const void* code, size_t size) {
    ComPtr<ID3D11ShaderReflection> reflection = getShaderReflection(code, size);
    D3D11_SHADER_DESC desc{};
    check(reflection->GetDesc(&desc), "reflection->GetDesc", "Media::PixelShader::selectDrawFunction");
    // The parameter must exist, start with the prefix and be float, so an integer TEXCOORD does
    // not match.
    auto input = [&](UINT i, const char* prefix) {
        D3D11_SIGNATURE_PARAMETER_DESC p{};
        return SUCCEEDED(reflection->GetInputParameterDesc(i, &p)) && startsWith(p.SemanticName, prefix) &&
               p.ComponentType == D3D_REGISTER_COMPONENT_FLOAT32;
    };
    if (desc.InputParameters == 1 && input(0, "SV_Position"))
        drawFunction = &PixelShader::drawFullScreen;
    else if (desc.InputParameters == 2 && input(0, "SV_Position") && input(1, "TEXCOORD"))
        drawFunction = &PixelShader::drawFullScreenTex;
}

namespace {

// Sets the fixed part of the pipeline and draws. Target, sources and constants must be bound
// already, which run does for the draw overloads and clearRect does for itself.
void drawQuad(PixelShader* shader, ID3D11BlendState* blend, const float* factor, const VertexShader& vertexShader,
              const VertexBufferCommon& quad) {
    Direct3DService& d3d = *shader->Direct3D;
    auto& res = resources();
    d3d.bindRasterizerState(res.rasterizerStateList.get(0));
    // A null blend state means opaque: the shader's output replaces what the target held.
    d3d.bindBlendState(blend ? blend : res.blendStateList.get(Shader::BlendStateList::kOpaque), factor);
    d3d.bindVertexShader(vertexShader);
    d3d.bindPixelShader(*shader);
    d3d.drawVertexBuffer(quad);
}

}  // namespace

// Takes the shader as an argument so that drawFunction can point to it. Called directly, as in
// clearRect, it leaves binding and unbinding to the caller.
void PixelShader::drawFullScreen(PixelShader* shader, ID3D11BlendState* blend, const float* factor) {
    auto& set = *resources().shaderSet;
    drawQuad(shader, blend, factor, set.fullScreenVertexShader, set.fullScreenQuad);
}

void PixelShader::drawFullScreenTex(PixelShader* shader, ID3D11BlendState* blend, const float* factor) {
    auto& set = *resources().shaderSet;
    drawQuad(shader, blend, factor, set.fullScreenTexVertexShader, set.fullScreenTexQuad);
}

// The one path of all draw overloads. A null constants pointer leaves slot 0 as it is, which lets
// a caller bind its block beforehand, as the frame conversion does. A null blend state draws
// opaque.
template <class Target>
void PixelShader::run(Target& target, ID3D11ShaderResourceView* view0, ID3D11ShaderResourceView* view1,
                      ID3D11Buffer* const* constants, ID3D11BlendState* blend, const float* factor) {
    auto* context = Direct3D->context.Get();
    if (constants) context->PSSetConstantBuffers(0, 1, constants);
    Direct3D->setRenderTarget(target);
    ID3D11ShaderResourceView* views[2] = {view0, view1};
    // The second view decides the count: with view1 set both slots are written, and with neither
    // the shader gets no source, as in a pass that only fills.
    UINT viewCount = view1 ? 2 : view0 ? 1 : 0;
    if (viewCount) context->PSSetShaderResources(0, viewCount, views);
    // Clears the slots in its destructor, so this also happens when the draw throws. A texture
    // left bound as target would be refused as the source of the next pass, and chains of effects
    // do just that with their buffers.
    struct Unbind {
        ID3D11DeviceContext* context;
        UINT count;
        ~Unbind() {
            ID3D11ShaderResourceView* none[2] = {};
            if (count) context->PSSetShaderResources(0, count, none);
            context->OMSetRenderTargets(0, nullptr, nullptr);
        }
    } unbind{context, viewCount};
    drawFunction(this, blend, factor);
}

namespace {
// Makes the view on first use and then keeps it in the buffer. Whoever replaces a buffer's texture
// must therefore drop its view, as releaseViews does, or the shader would go on reading the old
// texture.
template <class B>
ID3D11ShaderResourceView* viewOf(B& buffer) {
    if (!buffer.shaderResourceView) buffer.createShaderResourceView();
    return buffer.shaderResourceView.Get();
}
}  // namespace

// For shaders that take no picture and work from their constants alone.
void PixelShader::draw(ResourceBuffer& target, ID3D11Buffer* const* constants, ID3D11BlendState* blend) {
    run(target, nullptr, nullptr, constants, blend, nullptr);
}
void PixelShader::draw(ResourceBuffer& target, ResourceBuffer& source, ID3D11Buffer* const* constants,
                       ID3D11BlendState* blend) {
    run(target, viewOf(source), nullptr, constants, blend, nullptr);
}
void PixelShader::draw(RenderBuffer& target, ResourceBuffer& source, ID3D11Buffer* const* constants,
                       ID3D11BlendState* blend) {
    run(target, viewOf(source), nullptr, constants, blend, nullptr);
}
// The factor reaches the blend state and not the shader, so it has an effect only with a blend
// state that uses a blend factor.
void PixelShader::draw(RenderBuffer& target, ResourceBuffer& source, const float* blendFactor, ID3D11BlendState* blend) {
    run(target, viewOf(source), nullptr, nullptr, blend, blendFactor);
}
void PixelShader::draw(ResourceBuffer& target, ResourceBuffer& source, ID3D11BlendState* blend) {
    run(target, viewOf(source), nullptr, nullptr, blend, nullptr);
}
void PixelShader::draw(RenderBuffer& target, ResourceBuffer& source) {
    run(target, viewOf(source), nullptr, nullptr, nullptr, nullptr);
}
// The sources go to slots 0 and 1 in argument order, so swapping them changes what the shader
// reads.
void PixelShader::draw(ResourceBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1,
                       ID3D11BlendState* blend) {
    run(target, viewOf(source0), viewOf(source1), nullptr, blend, nullptr);
}
void PixelShader::draw(RenderBuffer& target, ResourceBuffer& source0, ResourceBuffer& source1,
                       ID3D11BlendState* blend) {
    run(target, viewOf(source0), viewOf(source1), nullptr, blend, nullptr);
}
// Takes a bare view, so the caller must keep it and its texture alive until the call returns.
void PixelShader::draw(RenderBuffer& target, ID3D11ShaderResourceView* view, ID3D11BlendState* blend) {
    run(target, view, nullptr, nullptr, blend, nullptr);
}
void PixelShader::draw(RenderBuffer& target, ID3D11ShaderResourceView* view0, ID3D11ShaderResourceView* view1,
                       ID3D11BlendState* blend) {
    run(target, view0, view1, nullptr, blend, nullptr);
}
// Uses the view that createShaderResourceView returns, without looking for a kept one first as
// viewOf does.
void PixelShader::draw(ResourceBuffer& target, RenderBuffer& source) {
    run(target, source.createShaderResourceView(), nullptr, nullptr, nullptr, nullptr);
}
void PixelShader::draw(ResourceBuffer& target, ID3D11ShaderResourceView* view, const float* blendFactor,
                       ID3D11BlendState* blend) {
    run(target, view, nullptr, nullptr, blend, blendFactor);
}
void PixelShader::draw(ResourceBuffer& target, RenderBuffer& source, ID3D11Buffer* const* constants) {
    run(target, source.createShaderResourceView(), nullptr, constants, nullptr, nullptr);
}

// Hands the shader the inverse scale and the last valid index. Scale 0.5 with sourceSize 1920
// gives ratio 2, two source pixels for each target pixel, and limit 1919. The scale must not be 0.
template <class Target, class Source>
void PixelShader::runScaled(Target& target, Source& source, float scale, uint32_t sourceSize) {
    const struct {
        float ratio;
        int32_t limit;
        // Fills the block up to 16 bytes (4 + 4 + 8), as constant buffer sizes go in steps of 16.
        int32_t pad[2];
    } constants{1 / scale, int32_t(sourceSize) - 1, {}};
    auto& set = *Resource::ResourceService::Get().shaderSet;
    // The buffer belongs to the shared shader set and is refilled for every scaled pass, so its
    // values can't be relied on afterwards.
    set.setConstants16(&constants);
    run(target, viewOf(source), nullptr, set.constants16.buffer.GetAddressOf(), nullptr, nullptr);
}
// The template is defined in a source file and can't be instantiated elsewhere, so each pairing of
// target and source needs its own function here.
void PixelShader::drawScaled(ResourceBuffer& target, ResourceBuffer& source, float scale, uint32_t sourceSize) {
    runScaled(target, source, scale, sourceSize);
}
void PixelShader::drawScaled(ResourceBuffer& target, RenderBuffer& source, float scale, uint32_t sourceSize) {
    runScaled(target, source, scale, sourceSize);
}
void PixelShader::drawScaled(RenderBuffer& target, ResourceBuffer& source, float scale, uint32_t sourceSize) {
    runScaled(target, source, scale, sourceSize);
}
void PixelShader::drawScaled(RenderBuffer& target, RenderBuffer& source, float scale, uint32_t sourceSize) {
    runScaled(target, source, scale, sourceSize);
}

// ---- compute shaders

void ComputeShader::loadFromMemory(const void* code, size_t size) {
    shader.Reset();
    // No reflection follows: a compute shader has no vertex inputs and no quad to choose.
    check(Direct3D->device->CreateComputeShader(code, size, nullptr, &shader), "Direct3D.device->CreateComputeShader",
          "Media::ComputeShader::loadFromMemory");
}

void ComputeShader::compile(const char* sourceName, const char* text, const char* entry) {
    ComPtr<ID3DBlob> code = compileFromMemory(sourceName, text, entry, "cs_5_0");
    loadFromMemory(code->GetBufferPointer(), code->GetBufferSize());
}

// The counts are thread groups, not pixels: with groups of 8 x 8 threads, 1920 x 1080 pixels take
// 240 x 135. The function takes no views or constants, so the caller has to bind what the shader
// reads and writes.
void ComputeShader::dispatch(uint32_t x, uint32_t y, uint32_t z) {
    Direct3D->bindComputeShader(*this);
    Direct3D->context->Dispatch(x, y, z);
}

// ---- vertex shaders

void VertexShader::loadFromMemory(const void* code, size_t size) {
    shader.Reset();
    check(Direct3D->device->CreateVertexShader(code, size, nullptr, &shader), "Direct3D.device->CreateVertexShader",
          "Media::VertexShader::loadFromMemory");
    // Uses the same byte code, because Direct3D checks a layout against the signature of the
    // shader it is made for.
    createInputLayout(code, size);
}

// Derives the vertex format from the component type and the mask, where x is 1, y is 2, z is 4 and
// w is 8. A float2 has mask 3 and gives R32G32_FLOAT.
DXGI_FORMAT inputElementFormat(const char* semantic, BYTE mask, D3D_REGISTER_COMPONENT_TYPE type) {
    int column;
    switch (type) {
        case D3D_REGISTER_COMPONENT_UINT32: column = 0; break;
        case D3D_REGISTER_COMPONENT_SINT32: column = 1; break;
        case D3D_REGISTER_COMPONENT_FLOAT32: column = 2; break;
        // An unknown format is not caught here; CreateInputLayout rejects it and the caller
        // throws.
        default: return DXGI_FORMAT_UNKNOWN;
    }
    static const DXGI_FORMAT formats[4][3] = {
        {DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R32_FLOAT},
        {DXGI_FORMAT_R32G32_UINT, DXGI_FORMAT_R32G32_SINT, DXGI_FORMAT_R32G32_FLOAT},
        {DXGI_FORMAT_R32G32B32_UINT, DXGI_FORMAT_R32G32B32_SINT, DXGI_FORMAT_R32G32B32_FLOAT},
        {DXGI_FORMAT_R32G32B32A32_UINT, DXGI_FORMAT_R32G32B32A32_SINT, DXGI_FORMAT_R32G32B32A32_FLOAT}};
    if (mask == 1) return formats[0][column];
    if (mask <= 3) return formats[1][column];
    if (mask <= 7) return formats[2][column];
    // A float4 POSITION or NORMAL is read as three stored values, and the input assembler fills
    // the missing w with 1. Vertex data must therefore hold x, y and z only. SV_Position does not
    // begin with POSITION and keeps four.
    if (mask <= 15)
        return (startsWith(semantic, "POSITION") || startsWith(semantic, "NORMAL")) ? formats[2][column]
                                                                                      : formats[3][column];
    return DXGI_FORMAT_UNKNOWN;
}

void VertexShader::createInputLayout(const void* code, size_t size) {
    // Must live until CreateInputLayout returns, since the elements hold pointers to its semantic
    // names.
    ComPtr<ID3D11ShaderReflection> reflection = ShaderCompile::getShaderReflection(code, size);
    D3D11_SHADER_DESC desc{};
    check(reflection->GetDesc(&desc), "reflection->GetDesc", "Media::VertexShader::createInputLayout");
    std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
    for (UINT i = 0; i < desc.InputParameters; ++i) {
        D3D11_SIGNATURE_PARAMETER_DESC p{};
        check(reflection->GetInputParameterDesc(i, &p), "reflection->GetInputParameterDesc",
              "Media::VertexShader::createInputLayout");
        // All elements come from slot 0, packed in signature order, so vertex structures must list
        // their fields in that order. A float4 POSITION and a float2 TEXCOORD lie at offsets 0 and
        // 12, 20 bytes a vertex.
        elements.push_back({p.SemanticName, p.SemanticIndex, inputElementFormat(p.SemanticName, p.Mask, p.ComponentType),
                            0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0});
    }
    inputLayout.Reset();
    check(Direct3D->device->CreateInputLayout(elements.data(), UINT(elements.size()), code, size, &inputLayout),
          "Direct3D.device->CreateInputLayout", "Media::VertexShader::createInputLayout");
}

// ---- buffers

void ConstantBufferCommon::create(const void* data, uint32_t byteWidth) {
    buffer.Reset();
    // byteWidth must be a multiple of 16, or creation fails and throws. Default usage means the
    // CPU can't map the buffer.
    D3D11_BUFFER_DESC desc{byteWidth, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    D3D11_SUBRESOURCE_DATA initial{data, byteWidth, 0};
    // Without data the buffer's contents are undefined until something is written to it.
    check(Direct3DService::Get().device->CreateBuffer(&desc, data ? &initial : nullptr, &buffer),
          "Direct3DService::Get().device->CreateBuffer", "Media::ConstantBufferCommon::create");
}

CpuAccessBuffer::CpuAccessBuffer(uint32_t width, uint32_t height, DXGI_FORMAT format) {
    // A staging texture can't be bound to the pipeline. It is filled by a copy on the GPU and then
    // mapped for reading.
    D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, format, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
    check(Direct3DService::Get().device->CreateTexture2D(&desc, nullptr, &texture),
          "Direct3DService::Get().device->CreateTexture2D", "Media::CpuAccessBuffer::CpuAccessBuffer");
}

// Keeps a reference to the buffer, which must outlive the scope. The pointer in mapped is valid
// until the scope ends.
CpuAccessBuffer::MappedScope::MappedScope(CpuAccessBuffer& buffer) : buffer_(buffer) {
    // Without the do-not-wait flag, Map blocks until the GPU has finished the copy into the
    // texture. If it fails, the constructor throws and the destructor, with its Unmap, does not
    // run.
    check(Direct3DService::Get().context->Map(buffer.texture.Get(), 0, D3D11_MAP_READ, 0, &mapped),
          "Direct3DService::Get().context->Map", "Media::CpuAccessBuffer::MappedScope::MappedScope");
}

// The GPU can't use the texture while it is mapped, so the scope should end before the next copy
// into it.
CpuAccessBuffer::MappedScope::~MappedScope() { Direct3DService::Get().context->Unmap(buffer_.texture.Get(), 0); }

}  // namespace Media
