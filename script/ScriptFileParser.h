#pragma once
// Script files: a file becomes a list of named scripts, and a script effect or movement takes
// its name, text and folder from one of them.
#include <memory>
#include <string>
#include <vector>

namespace Effect {

struct ScriptEntry {
    std::wstring name;
    std::string text;  // UTF-8
};

// What a script effect or movement keeps of its script.
struct ScriptData {
    std::wstring name, folder, information;
    std::string text;
    bool legacy = false;  // written for the older runtime
};

class ScriptFileParser {
public:
    virtual ~ScriptFileParser() = default;

    // The scripts of a file in file order: one {stem, text} for a plain file; for a collection
    // file, or a file whose stem begins with "@", one per "@name" section, named name + stem.
    // systemCodePage: the bytes are converted from the system code page to UTF-8.
    static std::vector<ScriptEntry> loadScriptFile(const std::wstring& path, bool systemCodePage, bool collection);

    // Takes a script's name, text and folder; the header may set the menu label handed on.
    void setScript(ScriptEntry entry, const std::wstring& folder, std::wstring* label, const char* runtimeTag);
    // Replaces the script's text after the files were scanned again.
    void setScriptText(const ScriptEntry& entry);

protected:
    virtual ScriptData& scriptData() = 0;
    // Lets the owner show the stored name as its display name.
    virtual void onScriptNamed() {}
    // Reads the header directives that registration needs now: "--label" and "--information".
    void makeScriptParams(std::wstring* label);
};

}  // namespace Effect
