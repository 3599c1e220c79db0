/*
 * Edits the grid of the current scene. The rows start from the scene's spacing and its axis lists
 * as text, and a cancelled dialog returns before anything is written. After OK the scene is
 * changed inside one update section, and the same values are then copied from the scene into the
 * project defaults.
 */
#include "ui/tools/dialogs/GridDialog.h"

#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "window/DialogItems.h"

namespace Dialog {

bool GridDialog::exec() {
    Edit::EditService& edit = *System::Singleton<Edit::EditService>::instance();
    Edit::Scene& scene = *edit.currentScene;
    DialogItemInteger* width = addItemInteger(L"横幅", scene.gridWidth, 8, 10000);
    DialogItemInteger* height = addItemInteger(L"縦幅", scene.gridHeight, 8, 10000);
    DialogItemText* axisX = addText(L"任意X軸", System::fromUtf8(Edit::formatIntList(scene.gridX)));
    DialogItemText* axisY = addText(L"任意Y軸", System::fromUtf8(Edit::formatIntList(scene.gridY)));
    if (!create()) return false;
    // Opened only after OK, so a cancelled dialog starts no update. The flags and the scene id are
    // set before the scene's values change.
    Edit::UpdateSection section(edit);
    section.timeControlWindow = 1;
    section.objectChanged = 1;
    section.sceneChanged = 1;
    section.sceneId = scene.id;
    scene.gridX = Edit::parseIntList(System::toUtf8(axisX->text));
    scene.gridY = Edit::parseIntList(System::toUtf8(axisY->text));
    scene.gridWidth = width->value;
    scene.gridHeight = height->value;
    if (auto* settings = System::Singleton<Setting::SettingService>::instance()) {
        Setting::SettingService::ProjectDefaults& defaults = settings->projectDefaults();
        // Formatted again from the lists just parsed, not copied from the typed text, so the
        // defaults match what the scene really holds.
        defaults.gridX = System::fromUtf8(Edit::formatIntList(scene.gridX));
        defaults.gridY = System::fromUtf8(Edit::formatIntList(scene.gridY));
        defaults.gridWidth = scene.gridWidth;
        defaults.gridHeight = scene.gridHeight;
    }
    System::Log::info("Dialog::GridDialog::exec", "update xy grid width=%d height=%d", scene.gridWidth,
                      scene.gridHeight);
    section.close();
    return true;
}

}  // namespace Dialog
