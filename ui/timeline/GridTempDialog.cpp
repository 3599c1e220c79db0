/*
 * Edits the current scene's tempo grid: values go from the scene into the members, through the
 * dialog's fields, and back to the scene and the project defaults when the dialog is accepted.
 */
#include "ui/timeline/GridTempDialog.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "window/DialogItems.h"
#include "window/DialogTemplate.h"

namespace Dialog {

bool GridTempDialog::show() {
    Edit::EditService& edit = *System::Singleton<Edit::EditService>::instance();
    Edit::Scene& scene = *edit.currentScene;
    tempo = scene.tempoBpm, beats = scene.tempoBeat, offset = scene.tempoOffset;
    DialogTemplate dialog(L"グリッド(BPM)の設定");
    dialog.addNumber(L"テンポ", 1.0, 1000.0, &tempo);
    // This item keeps its own value, which is copied back after create; the two number fields
    // write through the pointers given to them.
    DialogItemInteger* beatItem = dialog.addItemInteger(L"拍子", beats, 0, 100);
    dialog.addNumber(L"基準時間", -3600.0, 3600.0, &offset);
    if (!dialog.create()) return false;
    beats = beatItem->value;
    // Opened after the dialog closes, so cancelling starts no update.
    Edit::UpdateSection section(edit);
    scene.tempoBpm = float(tempo);
    scene.tempoBeat = beats;
    scene.tempoOffset = float(offset);
    if (auto* settings = System::Singleton<Setting::SettingService>::instance()) {
        Setting::SettingService::ProjectDefaults& defaults = settings->projectDefaults();
        defaults.tempoBeatPerMinute = float(tempo);
        defaults.tempoBeatTime = beats;
        defaults.tempoOffsetTime = float(offset);
    }
    section.close();
    return true;
}

}  // namespace Dialog
