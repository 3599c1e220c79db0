// d3dcompiler_47.dll of the program's own: HLSL compiled at run time by the vkd3d-shader library
// (scripts compile their shaders while they run), and reflection handed to the system's
// d3dcompiler_43 with the reflection interface id it knows.
//
// Exports D3DCompile, D3DCompile2, D3DReflect and D3DCreateBlob. Defines, the standard file
// include handler and callers' include handlers are supported; errors come back as text blobs.
// What vkd3d cannot compile (structured buffers, group barriers, interlocked operations) fails
// with its message.
#include <windows.h>
#include <d3dcommon.h>
#include <d3dcompiler.h>
#include <vkd3d_shader.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

// A block of bytes handed out as ID3DBlob.
class Blob final : public ID3DBlob {
public:
    // The vector zero-fills its bytes, so a blob made without data reads as zeros.
    explicit Blob(size_t size) : data_(size) {}
    // Answers for IUnknown and for the blob interface, whose id is that of ID3D10Blob because
    // ID3DBlob is another name for it. Success adds a reference that the caller must release.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == __uuidof(IUnknown) || riid == __uuidof(ID3D10Blob)) {
            *out = static_cast<ID3DBlob*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member no longer exists after the delete.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return data_.data(); }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return data_.size(); }

private:
    std::vector<unsigned char> data_;
    // Starts at 1: whoever receives a new blob already owns a reference and does not call AddRef
    // for it.
    std::atomic<ULONG> references_{1};
};

// Copies the bytes into a new blob. A null out means the caller does not want this output, which
// counts as success; null data with a size leaves the blob zero-filled.
HRESULT makeBlob(const void* data, size_t size, ID3DBlob** out) {
    if (!out) return S_OK;
    auto* blob = new (std::nothrow) Blob(size);
    if (!blob) return E_OUTOFMEMORY;
    if (size && data) std::memcpy(blob->GetBufferPointer(), data, size);
    *out = blob;
    return S_OK;
}

struct IncludeContext {
    ID3DInclude* handler = nullptr;  // a caller's handler, or null for the standard file handler
    std::string folder;               // the source's folder, for the standard handler
};

// Binary mode keeps the line ends and the byte count as they are on disk. An empty file is a
// success with empty text; false means it could not be opened or read.
bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Called by vkd3d for an #include directive. With a caller's handler the text stays the handler's
// own and goes back through its Close; otherwise the text is a heap copy. closeInclude makes the
// same choice by the same test, so the two must change together.
int openInclude(const char* name, bool local, const char* parent, void* context, vkd3d_shader_code* out) {
    auto* include = static_cast<IncludeContext*>(context);
    if (include->handler) {
        LPCVOID data = nullptr;
        UINT bytes = 0;
        if (FAILED(include->handler->Open(local ? D3D_INCLUDE_LOCAL : D3D_INCLUDE_SYSTEM, name, parent, &data, &bytes)))
            return VKD3D_ERROR;
        out->code = data;
        out->size = bytes;
        return VKD3D_OK;
    }
    // The source's folder comes first, then the name as given. For a source "fx/blur.hlsl" that
    // includes "common.hlsl", this tries "fx/common.hlsl" and then "common.hlsl".
    for (const std::string& path : {include->folder + name, std::string(name)}) {
        std::string text;
        if (!readFile(path, text)) continue;
        // The copy outlives this call and is freed in closeInclude. It has a terminating zero that
        // the reported size leaves out.
        auto* copy = new char[text.size() + 1];
        std::memcpy(copy, text.c_str(), text.size() + 1);
        out->code = copy;
        out->size = text.size();
        return VKD3D_OK;
    }
    return VKD3D_ERROR;
}

void closeInclude(const vkd3d_shader_code* code, void* context) {
    auto* include = static_cast<IncludeContext*>(context);
    if (include->handler)
        include->handler->Close(code->code);
    else
        delete[] static_cast<const char*>(code->code);
}

// The common body of both compile exports. It translates the D3D arguments into a chain of vkd3d
// structures, compiles to DXBC and copies the bytecode and messages into blobs. The structures
// hold pointers to locals and to the caller's strings, so all of these must stay alive until
// vkd3d_shader_compile returns.
HRESULT compile(const void* text, SIZE_T size, const char* sourceName, const D3D_SHADER_MACRO* defines,
                ID3DInclude* include, const char* entry, const char* target, ID3DBlob** code, ID3DBlob** errors) {
    // Cleared before the arguments are checked, so a failing call never leaves an old pointer in
    // the caller's variables.
    if (code) *code = nullptr;
    if (errors) *errors = nullptr;
    if (!text || !target) return E_INVALIDARG;

    std::vector<vkd3d_shader_macro> macros;
    // The list ends at the first entry with a null name. A macro without a definition is passed as
    // an empty string.
    for (const D3D_SHADER_MACRO* d = defines; d && d->Name; ++d) macros.push_back({d->Name, d->Definition ? d->Definition : ""});

    IncludeContext includes;
    // The standard include is a marker value and not an object, so it must never be called. It
    // leaves handler null, which sends openInclude to the disk.
    if (include && include != D3D_COMPILE_STANDARD_FILE_INCLUDE) includes.handler = include;
    const std::string name = sourceName ? sourceName : "source.hlsl";
    const size_t slash = name.find_last_of("\\/");
    // The slash is kept so that a file name can be appended directly; a name without a folder
    // gives an empty string.
    includes.folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);

    vkd3d_shader_preprocess_info preprocess{};
    preprocess.type = VKD3D_SHADER_STRUCTURE_TYPE_PREPROCESS_INFO;
    preprocess.macros = macros.data();
    preprocess.macro_count = unsigned(macros.size());
    // The callbacks are set as a pair, and just when the caller passed an include argument.
    if (include) {
        preprocess.pfn_open_include = openInclude;
        preprocess.pfn_close_include = closeInclude;
        preprocess.include_context = &includes;
    }

    vkd3d_shader_hlsl_source_info hlsl{};
    hlsl.type = VKD3D_SHADER_STRUCTURE_TYPE_HLSL_SOURCE_INFO;
    // The compile info points to the HLSL info, which points to the preprocess info; vkd3d finds
    // the entry point, profile and macros by following these links.
    hlsl.next = &preprocess;
    hlsl.entry_point = entry ? entry : "main";
    hlsl.profile = target;

    const vkd3d_shader_compile_option options[] = {{VKD3D_SHADER_COMPILE_OPTION_API_VERSION, VKD3D_SHADER_API_VERSION_1_14}};
    vkd3d_shader_compile_info info{};
    info.type = VKD3D_SHADER_STRUCTURE_TYPE_COMPILE_INFO;
    info.next = &hlsl;
    info.source.code = text;
    info.source.size = size;
    info.source_type = VKD3D_SHADER_SOURCE_HLSL;
    info.target_type = VKD3D_SHADER_TARGET_DXBC_TPF;
    info.options = options;
    info.option_count = 1;
    info.log_level = VKD3D_SHADER_LOG_WARNING;
    info.source_name = name.c_str();

    vkd3d_shader_code dxbc{};
    char* messages = nullptr;
    const int result = vkd3d_shader_compile(&info, &dxbc, &messages);
    HRESULT hr = S_OK;
    // Warnings are logged too, so a successful compile can also fill the errors blob. The length
    // includes the terminating zero, which lets callers read the blob as a C string.
    if (messages && *messages) hr = makeBlob(messages, std::strlen(messages) + 1, errors);
    vkd3d_shader_free_messages(messages);
    if (result < 0) {
        // A failure without messages still gets a text, such as "source.hlsl: compilation failed
        // (-1)", for a caller who asked for errors.
        if (errors && !*errors) {
            const std::string text = name + ": compilation failed (" + std::to_string(result) + ")";
            makeBlob(text.c_str(), text.size() + 1, errors);
        }
        return E_FAIL;
    }
    // Skipped if the message blob could not be made, whose error is then returned. The bytecode is
    // copied, so vkd3d's own buffer is freed in both cases.
    if (SUCCEEDED(hr)) hr = makeBlob(dxbc.code, dxbc.size, code);
    vkd3d_shader_free_shader_code(&dxbc);
    return hr;
}

// The reflection interface ids of d3dcompiler_47 and d3dcompiler_43: the methods used are in both.
const GUID kReflection47 = {0x8d536ca1, 0x0cca, 0x4956, {0xa8, 0x37, 0x78, 0x69, 0x63, 0x75, 0x55, 0x84}};
const GUID kReflection43 = {0x0a233719, 0x3960, 0x4578, {0x9d, 0x7c, 0x20, 0x3b, 0x8b, 0x1d, 0x9c, 0xc1}};

}  // namespace

extern "C" {

// The two unnamed flag arguments are accepted and ignored.
__declspec(dllexport) HRESULT WINAPI D3DCompile(const void* text, SIZE_T size, const char* sourceName,
                                                const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                                                const char* entry, const char* target, UINT, UINT, ID3DBlob** code,
                                                ID3DBlob** errors) {
    return compile(text, size, sourceName, defines, include, entry, target, code, errors);
}

// Same as D3DCompile: the secondary flags and secondary data are ignored as well.
__declspec(dllexport) HRESULT WINAPI D3DCompile2(const void* text, SIZE_T size, const char* sourceName,
                                                 const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                                                 const char* entry, const char* target, UINT, UINT, UINT,
                                                 const void*, SIZE_T, ID3DBlob** code, ID3DBlob** errors) {
    return compile(text, size, sourceName, defines, include, entry, target, code, errors);
}

__declspec(dllexport) HRESULT WINAPI D3DCreateBlob(SIZE_T size, ID3DBlob** blob) {
    // Checked here because makeBlob takes a null out for an unwanted output and would report
    // success.
    if (!blob) return E_INVALIDARG;
    return makeBlob(nullptr, size, blob);
}

__declspec(dllexport) HRESULT WINAPI D3DReflect(const void* code, SIZE_T size, REFIID riid, void** reflector) {
    using ReflectFn = HRESULT(WINAPI*)(const void*, SIZE_T, REFIID, void**);
    // Looked up once, on the first call, and thread-safe as a local static. A failed lookup is
    // remembered too, so later calls return E_NOTIMPL without another try. The module stays loaded
    // because the pointer is used for the rest of the process.
    static const ReflectFn reflect = [] {
        wchar_t path[MAX_PATH];
        const UINT length = GetSystemDirectoryW(path, MAX_PATH);
        // The full system path keeps the search away from other folders; the bare name is used
        // just when the system directory cannot be read.
        const std::wstring system = length ? std::wstring(path, length) + L"\\d3dcompiler_43.dll" : L"d3dcompiler_43.dll";
        HMODULE module = LoadLibraryW(system.c_str());
        return module ? reinterpret_cast<ReflectFn>(reinterpret_cast<void*>(GetProcAddress(module, "D3DReflect")))
                      : nullptr;
    }();
    if (!reflect) return E_NOTIMPL;
    // Only the newer id is swapped for the older one; other ids pass through unchanged for the
    // system library to judge.
    return reflect(code, size, riid == kReflection47 ? kReflection43 : riid, reflector);
}

}  // extern "C"
