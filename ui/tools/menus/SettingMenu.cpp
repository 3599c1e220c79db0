/*
 * Runs two settings dialogs and builds the menu that leads to them and to the others. Each dialog
 * fills its controls from a service's live settings and writes them back only when create()
 * succeeds, so a cancelled dialog changes nothing. Menu items either run a dialog directly or
 * reach it by name through runOpener(). Plug-in commands are collected once, while the menu is
 * built, so a plug-in that arrives later gets no item.
 */
#include "ui/tools/menus/SettingMenu.h"

#include <algorithm>

#include "core/Singleton.h"
#include "media/Direct3DService.h"
#include "plugin/CommonPluginService.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "window/DialogItems.h"
#include "window/LanguageDialog.h"
#include "window/WindowService.h"

namespace Dialog {

bool BackupDialog::exec() {
    auto* edit = System::Singleton<Edit::EditService>::instance();
    if (!edit) return false;
    Edit::EditService::Settings& s = edit->settings();
    // The list index is the stored value: 0 is 無効 and 1 is 有効, so the order of the two items must
    // not change.
    auto onOff = [this](const wchar_t* label, int32_t value) {
        DialogItemListBox* list = addListBox(label, value);
        list->addItem(L"無効");
        list->addItem(L"有効");
        return list;
    };
    DialogItemListBox* resume = onOff(L"編集レジューム", s.editResume);
    DialogItemListBox* backup = onOff(L"自動バックアップ", s.autoBackup);
    DialogItemInteger* interval = addItemInteger(L"バックアップの間隔(分)", s.autoBackupInterval, 1, 1000);
    DialogItemInteger* backupMax = addItemInteger(L"バックアップファイルの最大数", s.autoBackupFileMax, 1, 100);
    DialogItemInteger* historyMax = addItemInteger(L"ファイル履歴の最大数", s.historyFileMax, 1, 100);
    if (!create(0, nullptr)) return false;
    s.editResume = resume->selected;
    s.autoBackup = backup->selected;
    s.autoBackupInterval = interval->value;
    s.autoBackupFileMax = backupMax->value;
    s.historyFileMax = historyMax->value;
    // Each history gets its limit before trim() and is saved after it, so the stored list already
    // fits the new maximum.
    edit->projectHistory.max = std::clamp(s.historyFileMax, 0, 100);
    edit->projectHistory.trim();
    edit->projectHistory.save();
    edit->backupHistory.max = std::clamp(s.autoBackupFileMax, 0, 100);
    edit->backupHistory.trim();
    edit->backupHistory.save();
    // Comes after the new values are stored, so the restarted timer does not begin from the old
    // ones.
    edit->startBackupTimer();
    return true;
}

bool DislpaySettingDialog::exec() {
    auto* direct3d = System::Singleton<Media::Direct3DService>::instance();
    if (!direct3d) return false;
    // The selected index is stored as the mode, 0 for fixed and 1 for enlarged display, so the
    // items must keep this order.
    DialogItemListBox* mode = addListBox(L"高DPI表示", direct3d->settings.highDpiMode);
    mode->addItem(L"固定サイズ表示");
    mode->addItem(L"拡大サイズ表示");
    addStatic(L"アプリケーションの再起動後に反映されます");
    if (!create(0, nullptr)) return false;
    direct3d->settings.highDpiMode = mode->selected;
    // Passes the frame the cursor is already on, so its position stays the same; skipped when no
    // scene is open.
    if (auto* edit = System::Singleton<Edit::EditService>::instance(); edit && edit->currentScene)
        edit->setCursorFrame(edit->currentScene->cursorFrame);
    return true;
}

}  // namespace Dialog

namespace Menu {

void SettingMenu::addPluginSettings() {
    Window::WindowMenu& plugins = addSubMenu(menu_, L"プラグイン設定");
    int items = 0;
    if (auto* common = System::Singleton<Plugin::CommonPluginService>::instance()) {
        // Captures the index, not a reference, and fetches the entry again at the click, so the
        // list may move its entries in memory. Their order must stay as it was when the menu was
        // built.
        for (size_t i = 0; i < common->configMenus().size(); ++i, ++items)
            plugins.insertItem(common->configMenus()[i].name, [i] {
                auto& entry = System::Singleton<Plugin::CommonPluginService>::instance()->configMenus()[i];
                if (entry.run) entry.run(Window::WindowService::mainWindow());
            });
    }
    if (auto* input = System::Singleton<Plugin::InputService>::instance()) {
        for (const auto& reader : input->readers()) {
            if (!(reader->flag() & Plugin::kInputSetting)) continue;
            // The menu holds only a weak reference and so does not keep the plug-in alive; once
            // the plug-in is gone, its item does nothing.
            std::weak_ptr<Plugin::InputPlugin> weak = reader;
            plugins.insertItem(reader->name(), [weak] {
                if (auto alive = weak.lock()) alive->showSetting(Window::WindowService::mainWindow());
            });
            ++items;
        }
    }
    // Waits until both loops have counted their commands: one common entry and two readers give 3
    // and an enabled submenu, while 0 leaves it greyed.
    EnableMenuItem(menu_.handle(), UINT(menu_.findSubMenuPosition(plugins.handle())),
                   MF_BYPOSITION | (items ? MF_ENABLED : MF_GRAYED));
}

void SettingMenu::createMenu() {
    // Dialogs whose owners register their openers; each is captioned with the item's label.
    auto open = [](const char* dialog, const wchar_t* label) {
        // Storing bare pointers is enough because the arguments are string literals, which live as
        // long as the program.
        return [dialog, label] { runOpener(dialog, label); };
    };
    addItems(menu_, {
        {L"ショートカットキーの設定", 0, open("Dialog::ShortcutKeyDialog", L"ショートカットキーの設定")},
        {L"オブジェクト追加メニューの設定", 0, open("Dialog::EffectMenuDialog", L"オブジェクト追加メニューの設定")},
        {L"トラックバー移動メニューの設定", 0, open("Dialog::MovementMenuDialog", L"トラックバー移動メニューの設定")},
        {L"時間制御メニューの設定", 0, open("Dialog::MovementParamsMenuDialog", L"時間制御メニューの設定")},
        {L"プリセット色メニューの設定", 0, open("Dialog::PresetColorMenuDialog", L"プリセット色メニューの設定")},
        {L"フォントメニューの設定", 0, open("Dialog::FontMenuDialog", L"フォントメニューの設定")},
        {L"入力プラグインの設定", 0, open("Dialog::InputPluginDialog", L"入力プラグインの設定")},
        {L"バックアップ履歴の設定", 0, [] { Dialog::BackupDialog(L"バックアップ履歴の設定").exec(); }},
        {L"キャッシュサイズの設定", 0, open("Dialog::CacheSizeDialog", L"キャッシュサイズの設定")},
        {L"ファイル出力の設定", 0, open("Dialog::OutputFileSettingDialog", L"ファイル出力の設定")},
        {L"共通操作の設定", 0, open("Dialog::GeneralSettingDialog", L"共通操作の設定")},
        {L"画面の設定", 0, [] { Dialog::DislpaySettingDialog(L"画面の設定").exec(); }},
        {L"ログの設定", 0, open("Dialog::LogSettingDialog", L"ログの設定")},
        {L"言語の設定", 0, [] { Dialog::LanguageDialog(L"言語の設定").exec(); }},
        {},
    });
    // Runs after addItems(), so the submenu follows the separator made by the closing empty entry.
    addPluginSettings();
}

}  // namespace Menu
