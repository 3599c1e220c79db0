// The registry's side of script files: each script of a file becomes an effect or a movement.
#include "core/Exception.h"
#include "core/FileName.h"
#include "effect/EffectService.h"
#include "script/ScriptEffect.h"
#include "script/ScriptMovement.h"

namespace Effect {
namespace {

// The label to hand to the script: none once the user's settings hold the entry's section,
// else the entry's label, first set to the sub-folder's name.
std::wstring* labelToHandOn(Menu::MenuDefineBase& define, const std::wstring* folderLabel) {
    // Without a user document there is no saved section to respect, so the label is handed on as
    // in the unsaved case.
    System::IniFile* document = Menu::MenuDefineBase::userDocument();
    // Leaving here also keeps define.label as it was: the folder label must not overwrite the
    // label of an entry whose section is saved.
    if (document && document->hasSection(define.sectionName())) return nullptr;
    if (folderLabel) define.label = *folderLabel;
    // The pointer leads into the define itself, not to a copy, so it holds only as long as that
    // registry entry does.
    return &define.label;
}

}  // namespace

void EffectService::registerScriptFile(ScriptKind kind, const std::wstring& path, const std::wstring* folderLabel,
                                       uint8_t builtIn, uint8_t legacy) {
    // ScriptService::findScriptPlugin reads a null key as "luaJIT", so a file that is not legacy
    // needs no tag of its own.
    const char* tag = legacy ? "lua" : nullptr;
    switch (kind) {
    case ScriptKind::Input: registerScriptEffect<ScriptInput>(path, folderLabel, builtIn, legacy, tag); break;
    case ScriptKind::Filter: registerScriptEffect<ScriptFilter>(path, folderLabel, builtIn, legacy, tag); break;
    case ScriptKind::Camera: registerScriptEffect<CameraScript>(path, folderLabel, builtIn, legacy, tag); break;
    case ScriptKind::SceneChange:
        registerScriptEffect<SceneChangeScript>(path, folderLabel, builtIn, legacy, tag);
        break;
    case ScriptKind::Movement: registerScriptMovement(path, folderLabel, builtIn, legacy, tag); break;
    }
}

// Works in two ways, by started_. Before the start each entry of the file is registered as a new
// effect of type T; afterwards the file is read again just to refresh the text of effects that
// exist.
template <class T>
void EffectService::registerScriptEffect(std::wstring path, const std::wstring* folderLabel, uint8_t builtIn,
                                         uint8_t legacy, const char* runtimeTag) {
    auto entries = ScriptFileParser::loadScriptFile(path, legacy != 0, builtIn != 0);
    const std::wstring folder = System::FileName::getDirectoryName(System::FileName::expanded(path));
    for (auto& entry : entries) {
        // An entry whose name is unknown by now is passed over, not added, and the cast also
        // passes over a name held by an effect that is not a script. Folder, label and runtime tag
        // stay as first set.
        if (started_) {
            EffectDefine* define = tryFindEffect(entry.name);
            auto* script = define ? dynamic_cast<ScriptEffect*>(define->templateEffect.get()) : nullptr;
            if (script) script->setScriptText(entry);
            continue;
        }
        auto effect = registerEffect<T>(entry.name.c_str());
        // A refused registration skips this entry alone; the rest of the file still registers.
        if (!effect) continue;
        EffectDefine* define = tryFindEffect(entry.name);
        if (!define)
            throw System::makeException("Effect::EffectService::registerScriptEffect", "not found script effect.");
        // Must come before setScript, which is handed the entry by move: entry.name is not to be
        // relied on after that.
        noteScript(entry.name, folder, T::kScriptKind);
        effect->setScript(std::move(entry), folder, labelToHandOn(*define, folderLabel), runtimeTag);
    }
}

void EffectService::registerScriptMovement(const std::wstring& path, const std::wstring* folderLabel,
                                           uint8_t builtIn, uint8_t legacy, const char* runtimeTag) {
    auto entries = ScriptFileParser::loadScriptFile(path, legacy != 0, builtIn != 0);
    const std::wstring folder = System::FileName::getDirectoryName(System::FileName::expanded(path));
    for (auto& entry : entries) {
        // Serves the started case below; a first registration looks the name up again.
        auto found = movements_.find(entry.name);
        if (started_) {
            auto* script = found != movements_.end() ? dynamic_cast<ScriptMovement*>(found->second.movement.get())
                                                     : nullptr;
            if (script) script->setScriptText(entry);
            continue;
        }
        auto movement = registerMovement<ScriptMovement>(entry.name.c_str());
        if (!movement) continue;
        // The earlier lookup was made before the movement was registered, so it cannot stand for
        // the new entry.
        found = movements_.find(entry.name);
        if (found == movements_.end())
            throw System::makeException("Effect::EffectService::registerScriptMovement", "not found script movement.");
        noteScript(entry.name, folder, ScriptKind::Movement);
        movement->setScript(std::move(entry), folder, labelToHandOn(found->second, folderLabel), runtimeTag);
    }
}

}  // namespace Effect
