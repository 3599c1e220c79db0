// The shader blocks of a script's text, compiled together on the first lookup by name. Includes
// resolve inside the script's folder only.
#include <windows.h>
#include <d3dcompiler.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Text.h"
#include "media/Shader.h"
#include "script/ScriptFileParser.h"

namespace Effect {
namespace {

// Opens include files relative to the script's folder; a path that names a drive, starts at a
// root, is a network path or climbs out of the folder is refused.
class ScriptFolderInclude final : public ID3DInclude {
public:
    // Shared by all blocks of one compileShaders call; the folder is the root that includes are
    // resolved against.
    explicit ScriptFolderInclude(std::wstring folder) : folder_(std::move(folder)) {}

    HRESULT STDMETHODCALLTYPE Open(D3D_INCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
        const std::wstring relative = inside(System::fromUtf8(name ? name : ""));
        // An empty path means refused or naming nothing, such as "." alone.
        if (relative.empty()) return E_ACCESSDENIED;
        std::ifstream in(std::filesystem::path(folder_ + L"\\" + relative), std::ios::binary);
        if (!in) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        // Each text is a separate heap object because the compiler keeps the raw pointer until
        // Close. Strings held directly in the vector could move as it grows, and short ones carry
        // their characters with them.
        auto* text = new std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        *data = text->data();
        *bytes = UINT(text->size());
        open_.push_back(text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(LPCVOID data) override {
        // The compiler gives back just the data pointer, so the owner is found by comparing
        // addresses.
        for (auto it = open_.begin(); it != open_.end(); ++it)
            if ((*it)->data() == data) {
                delete *it;
                open_.erase(it);
                break;
            }
        return S_OK;
    }
    ~ScriptFolderInclude() {
        // Frees what was opened but not closed by the end of the compile.
        for (auto* text : open_) delete text;
    }

    // The path below the folder, with its "." and ".." steps taken; empty when it leaves the folder.
    static std::wstring inside(const std::wstring& path) {
        // The colon is refused anywhere in the path, which covers drive forms such as "C:x" too.
        if (path.empty() || path[0] == L'\\' || path[0] == L'/' || path.find(L':') != std::wstring::npos) return {};
        std::vector<std::wstring> parts;
        size_t start = 0;
        while (start <= path.size()) {
            const size_t end = path.find_first_of(L"\\/", start);
            const std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            // With "a/../b/./c.hlsl" the "a" is taken back and the result is "b\c.hlsl". With
            // "a/../../b" the second ".." finds no parts left and the path is refused, even though
            // it might lead back in.
            if (part == L"..") {
                if (parts.empty()) return {};
                parts.pop_back();
            } else if (!part.empty() && part != L".") {
                parts.push_back(part);
            }
            if (end == std::wstring::npos) break;
            start = end + 1;
        }
        std::wstring joined;
        for (const auto& part : parts) joined += (joined.empty() ? L"" : L"\\") + part;
        return joined;
    }

private:
    std::wstring folder_;
    std::vector<std::string*> open_;
};

// The cast matters where char is signed: the bytes of UTF-8 names from 0x80 up would be negative
// and count as controls.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

// The name of a block declared on a line: after "@" when it follows the word, else the word
// itself; `rest` is set to the text after the ':' that ends the name.
bool readBlockName(std::string_view line, std::string_view word, std::string& name, size_t& colon) {
    // For "--[[pixelshader@blur:" this is 4 + 11 = 15, where the "@" stands, so the name is
    // "blur". For "--[[pixelshader:" the scan restarts at 4 and the name is "pixelshader".
    size_t i = 4 + word.size();  // past "--[[" and the word
    if (i < line.size() && line[i] == '@') {
        ++i;
    } else {
        i = 4;
    }
    while (i < line.size() && line[i] == ' ') ++i;
    size_t end = i;
    while (end < line.size() && line[end] != ':' && !isControl(line[end])) ++end;
    // Without a ':' on the same line it is an ordinary comment, and the caller moves on to the
    // next line.
    if (end >= line.size() || line[end] != ':') return false;
    size_t last = end;
    while (last > i && line[last - 1] == ' ') --last;
    name.assign(line.substr(i, last - i));
    colon = end;
    return true;
}

}  // namespace

// Walks the text line by line, compiling each block it meets. It returns a map in every case,
// holding what was compiled before the end or the first failure.
std::shared_ptr<ScriptData::ShaderMap> ScriptData::compileShaders(const std::wstring& name, const std::wstring& folder,
                                                                  const std::string& text) {
    auto shaders = std::make_shared<ShaderMap>();
    const std::string sourceBase = System::toUtf8(folder + L"\\" + name);
    ScriptFolderInclude include(folder);
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        const std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        // The block must open at the very start of the line; an indented one is not seen. The
        // lengths are 4 for "--[[" plus 11 or 13 for the word.
        const bool pixel = line.substr(0, 15) == "--[[pixelshader";
        const bool compute = line.substr(0, 17) == "--[[computeshader";
        std::string shaderName;
        size_t colon = 0;
        if ((!pixel && !compute) || !readBlockName(line, pixel ? "pixelshader" : "computeshader", shaderName, colon)) {
            lineStart = lineEnd + 1;
            continue;
        }
        const size_t sourceStart = lineStart + colon + 1;
        // The first "]]" ends the block, as in a Lua comment, so shader code such as a[b[0]] would
        // cut it short.
        const size_t close = text.find("]]", sourceStart);
        // An unclosed or empty block ends the whole scan, not just this block.
        if (close == std::string::npos || close == sourceStart) return shaders;
        const std::string source = text.substr(sourceStart, close - sourceStart);
        try {
            // Pixel and compute shaders share one set of names. The first block of a name wins,
            // and a later one is skipped without being compiled.
            if (!shaders->count(shaderName)) {
                const std::string sourceName = sourceBase + "." + shaderName;
                auto code = Media::ShaderCompile::compileFromMemory(sourceName.c_str(), source.c_str(), shaderName.c_str(),
                                                                    pixel ? "ps_5_0" : "cs_5_0", &include);
                std::shared_ptr<Media::ShaderBase> shader;
                if (pixel) {
                    auto made = std::make_shared<Media::PixelShader>();
                    made->loadFromMemory(code->GetBufferPointer(), code->GetBufferSize());
                    shader = made;
                } else {
                    auto made = std::make_shared<Media::ComputeShader>();
                    made->loadFromMemory(code->GetBufferPointer(), code->GetBufferSize());
                    shader = made;
                }
                shaders->emplace(shaderName, std::move(shader));
            }
        } catch (const std::exception& e) {
            // One shader that fails stops the scan: those before it stay usable, those after it
            // are not found.
            System::Log::warnW("Effect::ScriptEffect::CommonResource::createShaderList", L"script shader load faild [%s]\n%s",
                               name.c_str(), System::fromUtf8(e.what()).c_str());
            return shaders;
        }
        // Goes on with the line after the one holding "]]"; the rest of that line is not searched.
        const size_t next = text.find('\n', close);
        lineStart = next == std::string::npos ? text.size() : next + 1;
    }
    return shaders;
}

std::shared_ptr<const ScriptData::ShaderMap> ScriptData::shaderList() {
    // Held through the compile, so threads asking at the same time wait and share one result.
    std::lock_guard lock(shaderLock_);
    // The map is set even after a failed compile, so the same text is not tried again until
    // resetShaderList.
    if (!shaders_) shaders_ = compileShaders(name, folder, text);
    return shaders_;
}

void ScriptData::resetShaderList() {
    // Drops just this reference: a caller that still holds the old list or a shader from it can
    // finish with it.
    std::lock_guard lock(shaderLock_);
    shaders_.reset();
}

std::shared_ptr<Media::PixelShader> ScriptData::findPixelShader(std::string_view shaderName) {
    const auto list = shaderList();
    const auto found = list->find(shaderName);
    // The cast sorts out the kind: the name of a compute shader gives null here, the same as an
    // unknown name.
    return found == list->end() ? nullptr : std::dynamic_pointer_cast<Media::PixelShader>(found->second);
}

std::shared_ptr<Media::ComputeShader> ScriptData::findComputeShader(std::string_view shaderName) {
    const auto list = shaderList();
    const auto found = list->find(shaderName);
    return found == list->end() ? nullptr : std::dynamic_pointer_cast<Media::ComputeShader>(found->second);
}

}  // namespace Effect
