/*
 * Presets are listed, applied and created here from files whose names carry the effect, an
 * optional folder and the preset name, separated by dots. Applying a preset first checks the file
 * against the object and its twins, then opens one update section and loads the numbered sections
 * into each chain. Creating one runs a dialog over a target list built from the chain, stores the
 * item choices in the effect definitions and writes the chosen values. Both directions number the
 * sections from the effect the preset was opened on, so "Effect.0" is that effect wherever it
 * stands in its chain.
 */
#include "effect/EffectPresetManager.h"

#include <algorithm>
#include <regex>

#include "core/Exception.h"
#include "core/File.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/EffectSection.h"
#include "effect/EffectService.h"
#include "project/EditService.h"
#include "project/Object.h"
#include "project/Scene.h"
#include "project/UndoService.h"
#include "project/UpdateSection.h"
#include "project/EffectPresetDialog.h"
#include "core/BaseMenu.h"
#include "core/Dialog.h"

namespace Effect {
namespace {

constexpr const char* kLoadPlace = "Effect::EffectPresetManager::loadMultiEffectPresetFile";
constexpr uint8_t kFirstNonValueItem = 199;  // group labels, buttons and number groups

std::vector<std::wstring> sortedFileNames(const std::wstring& pattern) {
    const auto files = System::File::findFiles(pattern);
    std::vector<std::wstring> names;
    for (const auto* file : System::File::sortFileList(files))
        names.push_back(file->path.substr(file->path.rfind(L'\\') + 1));
    return names;
}

int32_t effectIndex(const EffectPresetManager::Chain& chain, const EffectBase* effect, const char* place) {
    // Effects are compared by address, since a chain can hold several effects of the same name.
    auto it = std::find_if(chain.begin(), chain.end(), [&](const auto& e) { return e.get() == effect; });
    if (it == chain.end()) throw System::makeException(place, "invalid effect index");
    return int32_t(it - chain.begin());
}

// One past the last effect a preset of the effect at k holds.
int32_t presetEnd(const EffectPresetManager::Chain& chain, int32_t k, bool all) {
    if (all) return int32_t(chain.size());
    // An effect of the input kind takes the effect after it along: with k = 0 the end is 2 instead
    // of 1.
    return k + 1 + (chain[size_t(k)]->kind == kKindInput ? 1 : 0);
}

std::wstring sectionEffectName(System::IniFile& file, int32_t n) {
    return file.getIndexedSection("Effect", n).getValue("effect.name").toString();
}

// Every check of loadEffectPresetFile before the chain changes: the top effect and the names.
void checkPresetFile(System::IniFile& file, const Edit::Object& object, int32_t first, int32_t end, bool all) {
    for (int32_t i = first; all || i < end; ++i) {
        if (!file.getIndexedSection("Effect", i - first).exists()) break;
        const std::wstring name = sectionEffectName(file, i - first);
        // This mirrors the test in loadEffectPresetFile. For an "all" preset the effects from
        // `end` on are removed before loading, so a matching name there does not count as a match.
        const bool same = size_t(i) < object.effects.size() && (all ? i < end : true) &&
                          object.effects[size_t(i)]->name == name;
        if (same) continue;
        if (i == first)
            throw System::makeException("Effect::EffectPresetManager::loadEffectPresetFile", "different top effect");
        // The result is dropped. The lookup runs here so that a failure in it comes before a chain
        // has been changed.
        Edit::findEffectDefine(name);
    }
}

bool readTarget(System::IniFile& file) {
    const std::string target = System::toUtf8(file.getSection("Preset").getValue("target").toString());
    if (target == "all") return true;
    if (target == "self") return false;
    // A missing or empty target ends up here too, as there is no default scope.
    throw System::makeException(kLoadPlace, "invalid preset target");
}

bool plainPart(const std::wstring& part, bool dotsAllowed) {
    // Dots separate the fields of a preset file name, so one inside a folder or preset name would
    // shift the fields when the file is listed again.
    return System::FileName::isPlainName(part) && (dotsAllowed || part.find(L'.') == std::wstring::npos);
}

}  // namespace

PresetTarget* EffectPresetTargetList::findTarget(std::wstring_view effectName) {
    for (auto& target : targets)
        if (target.effectName == effectName) return &target;
    return nullptr;
}

PresetTarget& EffectPresetTargetList::getTarget(std::wstring_view effectName) {
    if (PresetTarget* target = findTarget(effectName)) return *target;
    throw System::makeException("Effect::EffectPresetTargetList::getTarget", "not found effect preset target.");
}

std::vector<PresetEntry> EffectPresetManager::getPresetList(const EffectBase& effect) {
    // The number of dots decides the form, so a file name can match only one of the two patterns.
    // "Blur.Soft.Wide.preset" is the preset "Wide" in the folder "Soft", and "Blur.Wide.preset" is
    // "Wide" without a folder. A name with more fields matches neither and is left out.
    static const std::wregex withFolder(L"^[^.]+?\\.([^.]+?)\\.([^.]+?)\\.[^.]+?$");
    static const std::wregex plain(L"^[^.]+?\\.([^.]+?)\\.[^.]+?$");
    std::vector<PresetEntry> entries;
    for (const auto& file : sortedFileNames(L"%Preset%\\" + std::wstring(effect.name) + L".*.preset")) {
        std::wsmatch m;
        const std::wstring path = System::FileName::expanded(L"%Preset%\\" + file);
        if (std::regex_match(file, m, withFolder) && m[1].length() && m[2].length())
            entries.push_back({path, m[2].str(), m[1].str()});
        else if (std::regex_match(file, m, plain) && m[1].length())
            entries.push_back({path, m[1].str(), L""});
    }
    return entries;
}

std::vector<std::wstring> EffectPresetManager::getPresetFolderList(const EffectBase& effect) {
    static const std::wregex folder(L"^[^.]+?\\.([^.]+?)\\.[^.]+?\\.[^.]+?$");
    std::vector<std::wstring> folders;
    for (const auto& file : sortedFileNames(L"%Preset%\\" + std::wstring(effect.name) + L".*.*.preset")) {
        std::wsmatch m;
        // A folder is listed once, at the place of its first file, however many presets it holds.
        if (std::regex_match(file, m, folder) && m[1].length() &&
            std::find(folders.begin(), folders.end(), m[1].str()) == folders.end())
            folders.push_back(m[1].str());
    }
    return folders;
}

std::wstring EffectPresetManager::getPresetFilePath(const EffectBase& effect, const std::wstring& name,
                                                    const std::wstring& folder) {
    // The parts are checked before they are joined, because afterwards a separator or dot inside a
    // part could not be told from the ones added here.
    if (!plainPart(effect.name, true) || !plainPart(name, false) || (!folder.empty() && !plainPart(folder, false)))
        throw System::makeException("Effect::EffectPresetManager::getPresetFilePath", "invalid preset name.");
    std::wstring path = L"%Preset%\\" + std::wstring(effect.name);
    if (!folder.empty()) path += L"." + folder;
    return System::FileName::expanded(path + L"." + name + L".preset");
}

bool EffectPresetManager::loadMultiEffectPresetFile(const std::wstring& path, const ObjectPtr& object,
                                                    const EffectBase* effect) {
    try {
        System::IniFile file;
        file.loadFile(path);
        const bool all = readTarget(file);
        auto& edit = *System::Singleton<Edit::EditService>::instance();
        const int32_t k = effectIndex(object->effects, effect, kLoadPlace);
        // The self range is used even for an "all" preset: effects from `end` on are then removed
        // and built anew from the file. The twins are loaded with the same k and end, which are
        // worked out from this object's chain alone.
        const int32_t end = presetEnd(object->effects, k, false);
        std::vector<ObjectPtr> targets{object};
        for (auto& [twin, twinEffect] : edit.currentScene->findSameEffectsIf(*object, effect)) targets.push_back(twin);
        // All targets are checked before the update section opens. If checking and loading shared
        // one loop, a mismatch in a later twin would show up after earlier objects had already
        // changed.
        for (const auto& target : targets) checkPresetFile(file, *target, k, end, all);
        Edit::UpdateSection section(edit);
        section.objectChanged = section.panelRebuild = section.timeControlWindow = 1;
        section.target = object;
        // The undo step begins before the first load because loadEffectPresetFile pushes its
        // records into it. Without an undo service the preset is still applied.
        if (auto* undo = System::Singleton<Undo::UndoService>::instance()) undo->begin(section);
        for (const auto& target : targets) loadEffectPresetFile(file, target, k, end, all);
        section.close();
        return true;
    } catch (const std::exception&) {
        Dialog::showError(L"プリセットの読み込みに失敗しました");
        return false;
    }
}

void EffectPresetManager::loadEffectPresetFile(System::IniFile& file, const ObjectPtr& object, int32_t first,
                                               int32_t end, bool all) {
    auto* undo = System::Singleton<Undo::UndoService>::instance();
    // The chain is recorded before effects are removed or added, so that undo gets the earlier
    // state.
    if (undo) undo->pushObjectEffect(object);
    if (all)
        while (int32_t(object->effects.size()) > end) object->removeEffect(object->effects.back().get());
    for (int32_t i = first; all || i < end; ++i) {
        System::IniFile::SectionRef section = file.getIndexedSection("Effect", i - first);
        // The first missing number ends the preset. For an "all" preset this is the only way out
        // of the loop, as its length is not stored.
        if (!section.exists()) break;
        const std::wstring name = section.getValue("effect.name").toString();
        std::shared_ptr<EffectBase> target;
        if (size_t(i) < object->effects.size() && object->effects[size_t(i)]->name == name) {
            target = object->effects[size_t(i)];
            // An effect that is already in place is updated rather than replaced, so its old
            // values must be recorded before the section is read into it.
            if (undo) undo->pushEffectUpdate(target);
        } else if (i == first) {
            throw System::makeException("Effect::EffectPresetManager::loadEffectPresetFile", "different top effect");
        } else {
            target = object->setEffectByDefine(Edit::findEffectDefine(name));
        }
        target->loadIniSectionParameter(readIniSection(section));
        // The section count is taken from the object, since the preset may have been saved from an
        // object with a different one.
        Edit::EffectManager::setNumberItemsSection(target->items, object->sectionCount());
    }
    // This waits until the loop is done, because the set of effects in the chain is final only
    // then.
    object->setOutputEffectByInput();
}

void EffectPresetManager::appendPresetMenu(Window::BaseMenu& menu, const ObjectPtr& object,
                                           const std::shared_ptr<EffectBase>& effect, bool all) {
    const std::vector<PresetEntry> presets = getPresetList(*effect);
    // The folder paths go in before the first preset does, so that submenus are not scattered
    // between the presets.
    for (const PresetEntry& entry : presets) menu.insertMenuPath(entry.folder);
    // The path and both shared pointers are captured by value: the list of presets is gone when
    // this method returns, and the object and effect must live until a command is chosen.
    for (const PresetEntry& entry : presets)
        menu.insertMenuPath(entry.folder).insertItem(entry.name, [path = entry.path, object, effect] {
            loadMultiEffectPresetFile(path, object, effect.get());
        });
    if (!presets.empty()) menu.insertSeparator();
    // The chain is read when the command runs, not when the menu is built.
    menu.insertItem(L"現在の設定でプリセットを作成", [object, effect, all] { showCreatePresetDialog(object->effects, effect.get(), all); });
}

void EffectPresetManager::showCreatePresetDialog(const Chain& chain, const EffectBase* effect, bool all) {
    Dialog::EffectPresetDialog dialog(effect->name);
    dialog.all = all;
    dialog.folders = getPresetFolderList(*effect);
    dialog.targets = makeTargetList(chain, effect);
    // The same dialog object is shown again after a rejected name or a refused overwrite, so the
    // scope, folders and targets are not set up anew.
    while (dialog.show()) {
        std::wstring path;
        try {
            path = getPresetFilePath(*effect, dialog.name, dialog.folder);
        } catch (const std::exception&) {
            Dialog::showError(L"プリセット名に使用できない文字が含まれています");
            continue;
        }
        // Cancel is the default button, so pressing Enter without reading does not overwrite the
        // existing preset.
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
            Dialog::askQuestion(L"同名のプリセットが存在しています\n変更しますか？", MB_OKCANCEL | MB_DEFBUTTON2) != IDOK)
            continue;
        // The item choices are stored before saving and therefore remain even if the file cannot
        // be written. A failed save also ends the dialog.
        storePresetExclude(dialog.targets);
        try {
            saveEffectPresetFile(path, chain, effect, dialog.targets, dialog.all);
        } catch (const std::exception&) {
            Dialog::showError(L"プリセットの保存に失敗しました");
        }
        return;
    }
    // Cancelling keeps the changed item choices as well; only the file is not written.
    storePresetExclude(dialog.targets);
}

bool EffectPresetManager::saveEffectPresetFile(const std::wstring& path, const Chain& chain, const EffectBase* effect,
                                               const EffectPresetTargetList& targets, bool all) {
    const int32_t k = effectIndex(chain, effect, "Effect::EffectPresetManager::saveEffectPresetFile");
    const int32_t end = presetEnd(chain, k, all);
    System::File::createDirectory(System::FileName::getDirectoryName(path));
    System::IniFile::Save out(path);
    out.writeSection("Preset");
    out.writeValue("target", std::string_view(all ? "all" : "self"));
    // findTarget is not const, hence the cast; the list is only read here.
    auto& list = const_cast<EffectPresetTargetList&>(targets);
    for (int32_t j = k; j < end; ++j) {
        const EffectBase& e = *chain[size_t(j)];
        const PresetTarget* target = list.findTarget(e.name);
        // A skipped effect leaves a gap in the section numbers, and loading stops at the first
        // gap. The list should therefore hold a target for each effect in the range, as the one
        // from makeTargetList does for the same chain and effect.
        if (!target) continue;
        std::vector<PresetSelection> selection;
        for (const auto& item : target->items) selection.push_back({item.name, item.include});
        IniSection body;
        e.savePresetSectionParameter(body, selection);
        writeIniSection(out, "Effect." + std::to_string(j - k), body);
    }
    // The new file takes the place of an old one only here, so an exception before this point
    // leaves the old preset as it was.
    out.commit();
    return true;
}

EffectPresetTargetList EffectPresetManager::makeTargetList(const Chain& chain, const EffectBase* effect) {
    EffectPresetTargetList list;
    const int32_t k = effectIndex(chain, effect, "Effect::EffectPresetManager::makeTargetList");
    const int32_t selfEnd = presetEnd(chain, k, false);
    // The list runs to the end of the chain whatever the scope, since the user can still switch to
    // "all" in the dialog. inScope marks the effects that a "self" preset covers.
    for (int32_t j = k; j < int32_t(chain.size()); ++j) {
        const EffectBase& e = *chain[size_t(j)];
        // Effects of the same name share one target, and the first of them decides inScope. The
        // item choices thus apply to each of them when saving.
        if (list.findTarget(e.name)) continue;
        PresetTarget target{e.name, j < selfEnd, {}};
        const EffectDefine* define = System::Singleton<EffectService>::instance()
                                         ? System::Singleton<EffectService>::instance()->tryFindEffect(e.name)
                                         : nullptr;
        // Only excluded names are remembered, so an item not mentioned there starts out included.
        // "A|B" clears the marks of A and B, and without a definition nothing is excluded.
        const std::vector<std::wstring> excluded =
            define ? System::splitWideString(define->presetExclude, L'|') : std::vector<std::wstring>{};
        for (const EffectItem* item : e.items) {
            if (item->type >= kFirstNonValueItem) continue;
            const bool include = std::find(excluded.begin(), excluded.end(), item->name) == excluded.end();
            target.items.push_back({item->name, include});
        }
        list.targets.push_back(std::move(target));
    }
    return list;
}

void EffectPresetManager::storePresetExclude(const EffectPresetTargetList& targets) {
    auto* registry = System::Singleton<EffectService>::instance();
    if (!registry) return;
    for (const auto& target : targets.targets) {
        EffectDefine* define = registry->tryFindEffect(target.effectName);
        if (!define) continue;
        std::wstring excluded;
        for (const auto& item : target.items)
            if (!item.include) excluded += (excluded.empty() ? L"" : L"|") + item.name;
        // The old exclusions are replaced, not extended: with A and C unmarked the text becomes
        // "A|C", and with everything marked it becomes empty. makeTargetList splits it at the same
        // separator.
        define->presetExclude = excluded;
    }
}

}  // namespace Effect
