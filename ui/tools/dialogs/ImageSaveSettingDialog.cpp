/*
 * Provides the settings dialogs that the output writers call through a shared table of callbacks.
 * Installing fills three slots of that table, and each callback builds its dialog on the stack,
 * runs it and hands the values back through its reference parameters. The numbered-image callback
 * goes through exec, which leaves both values alone unless the dialog ends with OK.
 */
#include "ui/tools/dialogs/ImageSaveSettingDialog.h"

#include "plugin/OutputPlugin.h"
#include "ui/tools/dialogs/AviFileSaveDialog.h"
#include "ui/tools/dialogs/InputDialogs.h"
#include "window/DialogItems.h"

namespace Dialog {

bool ImageSaveSettingDialog::exec(HWND owner, int32_t& transparent, int32_t& quality) {
    // A stored value other than 1 selects the first row, so the list starts on a valid choice.
    DialogItemListBox* alpha = addListBox(L"PNG透明色", transparent == 1 ? 1 : 0);
    alpha->addItem(L"なし");
    alpha->addItem(L"あり");
    DialogItemInteger* jpeg = addItemInteger(L"JPEG品質", quality, 1, 100);
    if (!create(0, owner)) return false;
    transparent = alpha->selected == 1 ? 1 : 0;
    quality = jpeg->value;
    return true;
}

void installWriterSettingDialogs() {
    auto& dialogs = Plugin::OutputPlugin::settingDialogs();
    dialogs.avi = [](HWND owner, const wchar_t* caption, std::wstring& video, std::wstring& audio) {
        AviFileSaveDialog dialog(caption);
        return dialog.exec(owner, video, audio);
    };
    dialogs.jpegQuality = [](HWND owner, const wchar_t* caption, int32_t& quality) {
        InputIntegerDialog dialog(caption);
        DialogItemInteger* item = dialog.addItemInteger(L"JPEG品質", quality, 1, 100);
        if (!dialog.create(0, owner)) return false;
        // The item was added to the local dialog, so its value is copied out before the dialog
        // goes out of scope.
        quality = item->value;
        return true;
    };
    dialogs.imageSeries = [](HWND owner, const wchar_t* caption, int32_t& transparent, int32_t& quality) {
        ImageSaveSettingDialog dialog(caption);
        return dialog.exec(owner, transparent, quality);
    };
}

void uninstallWriterSettingDialogs() { Plugin::OutputPlugin::settingDialogs() = {}; }

}  // namespace Dialog
