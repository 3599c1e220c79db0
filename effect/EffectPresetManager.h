#pragma once
// Effect presets: the settings of one effect (or of it and every effect after it) saved under a
// name, optionally in a folder, as "%Preset%\<effect>[.<folder>].<name>.preset", listed for the
// preset menu, applied to an object and its selected twins, and created from the current values
// with the items the user chose (remembered as the definition's preset exclusions).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace System {
class IniFile;
}
namespace Edit {
class Object;
}
namespace Window {
class BaseMenu;
}

namespace Effect {

class EffectBase;

struct PresetEntry {
    std::wstring path;  // expanded
    std::wstring name;
    std::wstring folder;  // empty: none
};

struct PresetTargetItem {
    std::wstring name;
    bool include = true;
};

// The items of one effect name that a new preset may hold.
struct PresetTarget {
    std::wstring effectName;
    bool inScope = false;  // part of a "self" preset
    std::vector<PresetTargetItem> items;
};

class EffectPresetTargetList {
public:
    // Throws "not found effect preset target.".
    PresetTarget& getTarget(std::wstring_view effectName);
    PresetTarget* findTarget(std::wstring_view effectName);

    std::vector<PresetTarget> targets;
};

class EffectPresetManager {
public:
    using Chain = std::vector<std::shared_ptr<EffectBase>>;
    using ObjectPtr = std::shared_ptr<Edit::Object>;

    static std::vector<PresetEntry> getPresetList(const EffectBase& effect);
    static std::vector<std::wstring> getPresetFolderList(const EffectBase& effect);
    // Throws "invalid preset name." for a name, folder or effect name that is no plain file name
    // part (separators, "..", dots in the name or folder, device names).
    static std::wstring getPresetFilePath(const EffectBase& effect, const std::wstring& name,
                                          const std::wstring& folder);

    // Applies a preset file to the object and its selected twins as one undoable step; the whole
    // file is checked first, so a broken preset changes nothing. Shows
    // "プリセットの読み込みに失敗しました" on failure; true when it was applied.
    static bool loadMultiEffectPresetFile(const std::wstring& path, const ObjectPtr& object, const EffectBase* effect);
    // Loads the "Effect.N" sections into the chain from `first` (inside an open update section).
    static void loadEffectPresetFile(System::IniFile& file, const ObjectPtr& object, int32_t first, int32_t end,
                                     bool all);

    // The preset popup menu of an effect of the object: every preset (in its folder's submenu)
    // applies it, then "現在の設定でプリセットを作成" opens the create dialog with the scope
    // default `all`. The menu framework shows it at the cursor and runs the chosen command.
    static void appendPresetMenu(Window::BaseMenu& menu, const ObjectPtr& object,
                                 const std::shared_ptr<EffectBase>& effect, bool all);

    // The create loop: asks name, folder, scope and items until saved or cancelled.
    static void showCreatePresetDialog(const Chain& chain, const EffectBase* effect, bool all);
    // Writes the file in full before it replaces an old one; throws on failure.
    static bool saveEffectPresetFile(const std::wstring& path, const Chain& chain, const EffectBase* effect,
                                     const EffectPresetTargetList& targets, bool all);
    static EffectPresetTargetList makeTargetList(const Chain& chain, const EffectBase* effect);
    static void storePresetExclude(const EffectPresetTargetList& targets);
};

}  // namespace Effect
