// Saving objects and effects as alias files and placing them again.
#include <windows.h>

#include <algorithm>
#include <unordered_map>

#include "core/Exception.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "effect/EffectBase.h"
#include "effect/EffectSection.h"
#include "effect/EffectService.h"
#include "project/EditCommand.h"
#include "project/EditCommandFrame.h"
#include "project/EditService.h"
#include "project/Group.h"
#include "project/Object.h"
#include "project/ObjectList.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/AliasDialog.h"
#include "core/Dialog.h"

namespace Edit::EditCommand {
namespace {

using Writer = System::IniFile::Save;

// Also true for a folder of that name.
bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Asks until the name is a plain file name and an existing file may be replaced; the path in
// "%Alias%", or empty when the user cancelled.
std::wstring askAliasPath(Dialog::AliasDialog& dialog, const wchar_t* extension) {
    // The dialog object keeps its entries, so after a refusal the user corrects the earlier name
    // instead of typing it again.
    while (dialog.show()) {
        // Tested before the name becomes part of a path, so that it cannot name another folder.
        if (!System::FileName::isPlainName(dialog.name)) {
            Dialog::showError(L"エイリアス名に使用できない文字が含まれています");
            continue;
        }
        const std::wstring path = System::FileName::expanded(L"%Alias%\\" + dialog.name + L"." + extension);
        // Cancel is the default button, so pressing Enter does not overwrite; any answer but OK
        // returns to the dialog.
        if (fileExists(path) &&
            Dialog::askQuestion(L"同名のエイリアスが存在しています\n上書きしますか？", MB_OKCANCEL | MB_DEFBUTTON2) != IDOK)
            continue;
        return path;
    }
    return {};
}

// Writes the file in full before it replaces an old one, then files the aliases again.
template <class F>
void saveAlias(Dialog::AliasDialog& dialog, const wchar_t* extension, F write) {
    const std::wstring path = askAliasPath(dialog, extension);
    if (path.empty()) return;
    try {
        // Makes only the last folder of the path. The result is ignored because the call also
        // fails when the folder already exists.
        CreateDirectoryW(System::FileName::getDirectoryName(path).c_str(), nullptr);
        Writer out(path);
        write(out);
        // An exception while writing skips the commit.
        out.commit();
    } catch (const std::exception&) {
        Dialog::showError(L"エイリアスの保存に失敗しました");
    }
    if (auto* registry = System::Singleton<Effect::EffectService>::instance()) {
        // The aliases are read again first, so that a newly saved name is known by the time its
        // label is set.
        registry->reloadAliases();
        registry->setAliasLabel(dialog.name, dialog.label);
    }
}

void writeObject(Writer& out, const Object& object, const std::string& section, bool frames) {
    out.writeSection(section);
    // Without the frame list the alias carries no position or length of its own, and the caller of
    // the load decides them.
    if (frames) object.saveFrameList(out);
    object.saveIniFile(out);
    object.saveEffectIniFile(out, section);
}

void loadFailed() { Dialog::postError(L"エイリアスの読み込みに失敗しました"); }

}  // namespace

void saveSelectObjectAlias() {
    // Fixed before the dialog opens; the shared pointers keep these objects alive until the file
    // is written.
    std::vector<ObjectPtr> targets = targetObjects();
    if (targets.empty()) return;
    Dialog::AliasDialog dialog(L"オブジェクト");
    saveAlias(dialog, L"object", [&](Writer& out) {
        // A single object goes into a section called "Object", which loadObjectAlias looks for to
        // tell it from a file of several objects, whose sections are numbered from 0.
        if (targets.size() == 1) return writeObject(out, *targets[0], "Object", true);
        std::unordered_map<const Group*, int32_t> groups;
        for (size_t i = 0; i < targets.size(); ++i) {
            const Object& object = *targets[i];
            const std::string section = std::to_string(i);
            out.writeSection(section);
            out.writeValue("layer", std::to_string(object.layer));
            object.saveFrameList(out);
            object.saveIniFile(out);
            if (object.group) {
                // Groups are numbered from 1 in order of first appearance, as the size is taken
                // before the insertion. Objects of groups A, A and B get 1, 1 and 2, and objects
                // without a group get no entry.
                auto [it, added] = groups.try_emplace(object.group.get(), int32_t(groups.size()) + 1);
                out.writeValue("group", std::to_string(it->second));
            }
            object.saveEffectIniFile(out, section);
        }
    });
}

void saveObjectAlias(const ObjectPtr& object) {
    Dialog::AliasDialog dialog(L"全体");
    saveAlias(dialog, L"object", [&](Writer& out) { writeObject(out, *object, "Object", false); });
}

void saveEffectAlias(const std::shared_ptr<Effect::EffectBase>& effect) {
    Dialog::AliasDialog dialog(effect->getDisplayName());
    saveAlias(dialog, L"effect", [&](Writer& out) {
        Effect::IniSection body;
        // Only the parameters are written, under the first numbered section of the "Effect" prefix
        // that loadEffectAlias reads with.
        effect->saveIniSectionParameter(body);
        Effect::writeIniSection(out, "Effect.0", body);
    });
}

void loadObjectAlias(const std::wstring& path, int32_t layer, int32_t frame) {
    System::Log::infoW("Edit::EditCommand::loadObjectAlias", L"load object [%s] layer=%d frame=%d", path.c_str(), layer,
                       frame);
    try {
        // The file is read before any section opens, so an unreadable one leaves the model
        // untouched.
        System::IniFile file;
        file.loadFile(path);
        const bool effectFile = System::FileName::getExtension(path) == L"effect";
        // Effect files and single objects share this path: both become one new object. Everything
        // else is read as a list of several objects.
        if (effectFile || file.getSection("Object").exists()) {
            CommandSection section(kObjectLists | kObjectChanged | kTimeControl);
            Scene& scene = *section.scene;
            // The same default length as for a newly created object: at a zoom of 10000, frame 100
            // gives the end 180.
            const int32_t end = checkedFrame(int64_t(frame) + 800000 / std::max(scene.zoom.get(), 1), "loadObjectAlias");
            ObjectPtr object = effectFile ? scene.loadObjectAliasFileEffect(file, layer, frame, end)
                                          : scene.loadObjectAliasFile(file, layer, frame, end, true);
            section.undo.pushObjectCreate(object);
            setFocus(section, object);
            section.close();
            return;
        }
        std::unique_ptr<ObjectList> list = ObjectList::loadFromIni(file);
        if (list->objects.empty()) throw System::makeException("Edit::EditCommand::loadObjectAlias", "no object.");
        list->getRange();
        const int32_t layerOffset = layer - list->minLayer;
        // From here the steps match pasteObject: the block's corner goes to the given position and
        // the frame offset moves until everything fits on the fixed layers.
        int32_t frameOffset = frame - list->minFrame;
        while (!list->canPlace(currentScene(), layerOffset, frameOffset)) {
        }
        checkedFrame(int64_t(list->maxFrame) + frameOffset, "Edit::EditCommand::loadObjectAlias");
        // Opened only once the list is loaded, placed and checked, so a failure before this point
        // has changed nothing.
        CommandSection section(kObjectLists | kObjectChanged | kTimeControl);
        list->pasteToScene(section, layerOffset, frameOffset, true);
        section.close();
    } catch (const std::exception&) {
        loadFailed();
    }
}

void loadEffectAlias(const ObjectPtr& object, const std::wstring& path, const Effect::EffectBase* reference,
                     bool replace) {
    System::Log::infoW("Edit::EditCommand::loadEffectAlias", L"load effect [%s] layer=%d frame=%d", path.c_str(),
                       object->layer, object->start);
    try {
        System::IniFile file;
        file.loadFile(path);
        // Checks the effect sections before the model is opened for changes.
        Object::checkEffectSections(file, "Effect");
        CommandSection section(kPanelRebuild | kColorWindow | kTextWindow | kObjectChanged | kTimeControl);
        section.target = object;
        // The given object comes first and has no twin. With a reference effect, the objects
        // holding a matching effect are added, so one load reaches all of them in a single step.
        std::vector<Scene::ObjectEffect> targets{{object, nullptr}};
        if (reference)
            for (auto& pair : section.scene->findSameEffectsIf(*object, reference)) targets.push_back(pair);
        for (auto& [target, twin] : targets) {
            // Each object needs a position among its own effects: the reference for the given
            // object, the matching effect for the others. Without a reference it is null.
            const Effect::EffectBase* at = target == object ? reference : twin.get();
            section.undo.pushObjectEffect(target);
            target->loadEffectAliasFile(file, "Effect", at);
            // The old effect marks where the new ones go, so it may be removed only after the
            // load. Past this line the pointer must not be used again.
            if (replace && at) target->removeEffect(at);
            // The effects have changed, so the output effect is matched to the input once more.
            target->setOutputEffectByInput();
        }
        section.close();
    } catch (const std::exception&) {
        loadFailed();
    }
}

}  // namespace Edit::EditCommand
