/*
 * Runs one tool dialog per call and hands its result back unchanged. The dialogs that take a
 * caption go through run, which builds the object, replaces its caption if one was given and calls
 * exec; the grid dialog and the confirmations are temporaries called directly. No dialog object
 * outlives its call.
 */
#include "ui/tools/dialogs/ToolDialogs.h"

#include <memory>

#include "ui/tools/dialogs/CacheSizeDialog.h"
#include "ui/tools/dialogs/ConfirmTrustModule.h"
#include "ui/tools/dialogs/GridDialog.h"
#include "ui/tools/dialogs/InputPluginDialog.h"
#include "ui/tools/dialogs/MenuDefineDialog.h"
#include "ui/tools/dialogs/SettingDialogs.h"
#include "ui/tools/dialogs/ShortcutKeyDialog.h"

namespace Dialog {
namespace {

// T needs a default constructor, a caption member that accepts a wide string and a bool exec().
template <class T>
bool run(const wchar_t* caption) {
    T dialog;
    if (caption) dialog.caption = caption;
    return dialog.exec();
}

}  // namespace

bool showGeneralSettingDialog(const wchar_t* caption) { return run<GeneralSettingDialog>(caption); }
bool showOutputFileSettingDialog(const wchar_t* caption) { return run<OutputFileSettingDialog>(caption); }
bool showLogSettingDialog(const wchar_t* caption) { return run<LogSettingDialog>(caption); }
bool showCacheSizeDialog(const wchar_t* caption) { return run<CacheSizeDialog>(caption); }
bool showShortcutKeyDialog(const wchar_t* caption) { return run<ShortcutKeyDialog>(caption); }
bool showInputPluginDialog(const wchar_t* caption) { return run<InputPluginDialog>(caption); }
bool showGridDialog() { return GridDialog().exec(); }

bool showMenuOrderDialog(int menu, const wchar_t* caption) {
    // The number picks the dialog type at run time. One outside 0 to 4 opens nothing and returns
    // false, which a caller cannot tell from a cancelled dialog.
    switch (menu) {
    case 0: return run<EffectMenuDialog>(caption);
    case 1: return run<MovementMenuDialog>(caption);
    case 2: return run<MovementParamsMenuDialog>(caption);
    case 3: return run<PresetColorMenuDialog>(caption);
    case 4: return run<FontMenuDialog>(caption);
    default: return false;
    }
}

bool confirmTrust(const std::wstring& path, bool overwrite) {
    return ConfirmTrustModule(L"Kelvra Tobrin2").execTrust(path, overwrite);
}

bool confirmInstall(const std::vector<std::pair<std::wstring, int>>& rows, const std::wstring& text) {
    return ConfirmTrustModule(L"Kelvra Tobrin2").execInstall(rows, text);
}

bool confirmUninstall(HWND owner, const std::vector<std::wstring>& paths) {
    return ConfirmTrustModule(L"Kelvra Tobrin2").execUninstall(owner, paths);
}

}  // namespace Dialog
