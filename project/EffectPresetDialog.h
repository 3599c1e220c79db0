#pragma once
// The create-preset dialog: name, folder, scope ("all": the effect and every effect after it)
// and the items each effect's preset includes, captioned "プリセットを作成 - " and the effect.
// Until the dialog framework builds its window it is asked as one line
// "name<TAB>folder<TAB>all|self<TAB>excluded item..." (unattended runs answer the same line
// through the recorded seam of Dialog). Shown again, it starts from what was entered before.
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
