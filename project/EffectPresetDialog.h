#pragma once
// The create-preset dialog: name, label (folder), scope (the effect alone, or with the filter
// effects after it) and, as checked rows, the items each effect's preset records; captioned
// "プリセットを作成 - " and the effect. The rows edit the targets' include marks directly.
// Declared here for the preset manager; built as a dialog of the window framework
// (ui/tools/dialogs/EffectPresetDialog.cpp). Shown again, it starts from what was entered.
#include <string>
#include <vector>

#include "effect/EffectPresetManager.h"

namespace Dialog {

class EffectPresetDialog {
public:
    explicit EffectPresetDialog(std::wstring effectName) : effectName_(std::move(effectName)) {}

    // True when the user confirmed a name.
    bool show();

    std::wstring name;
    std::wstring folder;
    bool all = false;
    std::vector<std::wstring> folders;  // choices of the folder field
    Effect::EffectPresetTargetList targets;

private:
    std::wstring effectName_;
};

}  // namespace Dialog
