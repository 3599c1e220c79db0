#pragma once
// Script files: a file becomes a list of named scripts, and a script effect or movement takes
// its name, text and folder from one of them.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Plugin {
class ScriptPlugin;
}
namespace Media {
class ShaderBase;
class PixelShader;
class ComputeShader;
}  // namespace Media

namespace Effect {

struct ScriptEntry {
    std::wstring name;
    std::string text;  // UTF-8
};

// What a script effect or movement keeps of its script.
struct ScriptData {
    using ShaderMap = std::map<std::string, std::shared_ptr<Media::ShaderBase>, std::less<>>;

    std::wstring name, folder, information;
    std::string text;
    std::shared_ptr<Plugin::ScriptPlugin> runtime;  // none while no script service exists
    bool legacy = false;  // written for the older runtime

    // The shader of that name and kind, compiling the blocks on first use; null when there is none.
    // Render threads may ask at once: the first compiles while the others wait for the whole map.
    std::shared_ptr<Media::PixelShader> findPixelShader(std::string_view name);
    std::shared_ptr<Media::ComputeShader> findComputeShader(std::string_view name);
    // Drops the compiled shaders (the text changed); the next lookup compiles them again.
    void resetShaderList();

private:
    // The script's shader map, compiled under the lock when there is none yet.
    std::shared_ptr<const ShaderMap> shaderList();
    // The text's "--[[pixelshader" and "--[[computeshader" blocks compiled into a new map; a
    // failure is logged and ends the scan, keeping what compiled before it.
    static std::shared_ptr<ShaderMap> compileShaders(const std::wstring& name, const std::wstring& folder,
                                                     const std::string& text);

    // The shader blocks of the text by name, compiled on the first lookup; none until then. Only
    // read or replaced under shaderLock_, and never changed once published.
    std::shared_ptr<const ShaderMap> shaders_;
    std::mutex shaderLock_;
};

class ScriptFileParser {
public:
    virtual ~ScriptFileParser() = default;

    // The scripts of a file in file order: one {stem, text} for a plain file; for a collection
    // file, or a file whose stem begins with "@", one per "@name" section, named name + stem.
    // systemCodePage: the bytes are converted from the system code page to UTF-8.
    static std::vector<ScriptEntry> loadScriptFile(const std::wstring& path, bool systemCodePage, bool collection);

    // Takes a script's name, text and folder, then reads its header; the header may set the menu
    // label handed on. runtimeName "lua" marks a legacy script.
    void setScript(ScriptEntry entry, const std::wstring& folder, std::wstring* label, const char* runtimeName);
    // Replaces the script's text after the files were scanned again.
    void setScriptText(const ScriptEntry& entry);

protected:
    virtual ScriptData& scriptData() = 0;
    // Lets the owner show the stored name as its display name.
    virtual void onScriptNamed() {}
    // Reads the header directives; without a "--script" directive the runtime is runtimeName's
    // (none: "luaJIT").
    virtual void makeScriptParams(std::wstring* label, const char* runtimeName) = 0;
};

}  // namespace Effect
