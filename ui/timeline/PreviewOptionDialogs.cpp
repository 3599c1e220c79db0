/*
 * Copies the present option values into a dialog, waits for it to close, and writes the results
 * back only if it was confirmed, so cancelling changes nothing. The grid values go to the current
 * scene and the project defaults, the thresholds to the movie player.
 */
#include "ui/timeline/PreviewOptionDialogs.h"

#include "core/SettingService.h"
#include "core/Singleton.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "project/UpdateSection.h"
#include "render/RenderService.h"
#include "ui/timeline/PreviewEditComponent.h"
#include "window/DialogItems.h"
#include "window/DialogTemplate.h"

namespace Dialog {

bool GridCameraDialog::show() {
    Edit::EditService& edit = *System::Singleton<Edit::EditService>::instance();
    Edit::Scene& scene = *edit.currentScene;
    // The dialog edits double copies; the scene keeps floats, so the results are narrowed when
    // stored.
    double step = scene.gridStep, range = scene.gridRange;
    DialogTemplate dialog(L"グリッド(カメラ制御)の設定");
    dialog.addNumber(L"表示間隔", 1.0, 10000.0, &step);
    dialog.addNumber(L"表示範囲", 10.0, 100000.0, &range);
    if (!dialog.create()) return false;
    // Opened only after the dialog has closed, so it does not span the wait for the user. The
    // flags and both scene values are set before close().
    Edit::UpdateSection section(edit);
    section.objectChanged = 1;
    section.timeControlWindow = 1;
    scene.gridStep = float(step);
    scene.gridRange = float(range);
    if (auto* settings = System::Singleton<Setting::SettingService>::instance()) {
        settings->projectDefaults().gridStep = float(step);
        settings->projectDefaults().gridRange = float(range);
    }
    section.close();
    return true;
}

bool LevelMeterDialog::show() {
    auto* render = System::Singleton<Render::RenderService>::instance();
    if (!render) return false;
    Render::MoviePlayer& player = render->player;
    DialogTemplate dialog(L"音量レベルメーターの設定");
    DialogItemInteger* red = dialog.addItemInteger(L"音量レベル(赤)のしきい値 [dB]", player.levelMeterThresholdRed, -60, 0);
    DialogItemInteger* yellow =
        dialog.addItemInteger(L"音量レベル(黄)のしきい値 [dB]", player.levelMeterThresholdYellow, -60, 0);
    if (!dialog.create()) return false;
    player.levelMeterThresholdRed = red->value;
    player.levelMeterThresholdYellow = yellow->value;
    // The meter turns thresholds into pixel heights in its procMove, not while painting, so the
    // layout must run before the paint.
    if (auto* preview = Component::PreviewEditComponent::instance()) {
        preview->procMove();
        preview->procPaint();
    }
    return true;
}

}  // namespace Dialog
