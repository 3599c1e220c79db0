#pragma once
// One call per tool dialog for the menus and windows that open them: each builds the dialog on
// the stack with the given caption (the menu item's label; null for the dialog's own) and runs
// it; true after OK.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace Dialog {

bool showGeneralSettingDialog(const wchar_t* caption = nullptr);
bool showOutputFileSettingDialog(const wchar_t* caption = nullptr);
bool showLogSettingDialog(const wchar_t* caption = nullptr);
bool showCacheSizeDialog(const wchar_t* caption = nullptr);
bool showShortcutKeyDialog(const wchar_t* caption = nullptr);
bool showInputPluginDialog(const wchar_t* caption = nullptr);
bool showGridDialog();
// The menu order dialogs: 0 object-add, 1 track-bar movement, 2 time-control, 3 preset colour,
// 4 font menu.
bool showMenuOrderDialog(int menu, const wchar_t* caption = nullptr);
// The trust confirmations of the module service.
bool confirmTrust(const std::wstring& path, bool overwrite);
bool confirmInstall(const std::vector<std::pair<std::wstring, int>>& rows, const std::wstring& text = {});
bool confirmUninstall(HWND owner, const std::vector<std::wstring>& paths);

}  // namespace Dialog
