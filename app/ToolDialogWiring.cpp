/*
 * Hands out callbacks that end in dialogs: menu openers keyed by dialog class names, a viewer for
 * information lists, and the question set of ModuleService. Each register function has a
 * counterpart that undoes it, and the openers are added and removed from the same two tables. A
 * menu choice brings a caption, which passes through captionOrNull() to a show function; a trust
 * question builds a new ConfirmTrustModule and returns its answer.
 */
#include "app/ToolDialogWiring.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin/ModuleService.h"
#include "ui/tools/dialogs/ConfirmTrustModule.h"
#include "ui/tools/dialogs/ImageSaveSettingDialog.h"
#include "ui/tools/dialogs/ListViewDialog.h"
#include "ui/tools/dialogs/ToolDialogs.h"
#include "ui/tools/menus/EtcMenu.h"
#include "ui/tools/menus/MenuBase.h"

namespace System {
namespace {

// The menu item's label becomes the dialog's caption; an empty one keeps the dialog's own.
const wchar_t* captionOrNull(const std::wstring& caption) { return caption.empty() ? nullptr : caption.c_str(); }

using Show = bool (*)(const wchar_t*);

// Both registerToolDialogs() and unregisterToolDialogs() loop over this table, so a row added here
// is registered and removed without further edits. The first member is the key of the opener.
const std::pair<const char*, Show> kSettingDialogs[] = {
    {"Dialog::ShortcutKeyDialog", Dialog::showShortcutKeyDialog},
    {"Dialog::InputPluginDialog", Dialog::showInputPluginDialog},
    {"Dialog::CacheSizeDialog", Dialog::showCacheSizeDialog},
    {"Dialog::OutputFileSettingDialog", Dialog::showOutputFileSettingDialog},
    {"Dialog::GeneralSettingDialog", Dialog::showGeneralSettingDialog},
    {"Dialog::LogSettingDialog", Dialog::showLogSettingDialog},
};

// In the order of the menu-order dialog's menu numbers.
const char* const kMenuOrderDialogs[] = {"Dialog::EffectMenuDialog", "Dialog::MovementMenuDialog",
                                         "Dialog::MovementParamsMenuDialog", "Dialog::PresetColorMenuDialog",
                                         "Dialog::FontMenuDialog"};

// The note pointer and the row callback refer to information itself, so it has to stay alive and
// unchanged until exec() returns.
void showInformationList(const Menu::InformationList& information) {
    Dialog::ListViewDialog dialog(information.caption.c_str());
    for (const auto& [text, width] : information.columns) dialog.addColumn(text.c_str(), width);
    dialog.note = information.note.empty() ? nullptr : information.note.c_str();
    dialog.exec([&information](Dialog::ListViewDialog::List& list) {
        for (const Menu::InformationList::Row& row : information.rows)
            list.addRow(std::make_unique<Dialog::ListViewDialog::ListViewItem>(row.texts, row.key));
        // Without an uninstall function the rows are shown with no context menu entry.
        if (!information.uninstall) return;
        list.contextMenu.insertItem(L"アンインストール", [&information, &list] {
            // The cast holds because the rows added above are all ListViewItem objects.
            auto* chosen = static_cast<Dialog::ListViewDialog::ListViewItem*>(list.contextItem);
            if (!chosen || chosen->key.empty()) return;  // a click beside the rows, or no package
            information.uninstall(list.control, {chosen->cells, chosen->key});
        });
    });
}

// Every question about trusting a module is a trust dialog, which declines on Enter.
Plugin::ModuleService::Questions trustDialogQuestions() {
    // The lambdas capture nothing and build their dialog anew for each question, so the set can be
    // stored and used after this function has returned.
    Plugin::ModuleService::Questions q;
    q.trust = [](const std::wstring& key) {
        Dialog::ConfirmTrustModule dialog(L"スクリプト・プラグインの追加");
        return dialog.execAdded(key);
    };
    q.install = [](const std::wstring& key, bool overwrite) {
        Dialog::ConfirmTrustModule dialog(L"プラグイン・スクリプトのインストール");
        return dialog.execTrust(key, overwrite);
    };
    q.package = [](const std::vector<std::pair<std::wstring, int>>& rows, const std::wstring& text) {
        Dialog::ConfirmTrustModule dialog(L"プラグイン・スクリプトのインストール");
        return dialog.execInstall(rows, text);
    };
    // This question also receives a window handle, which it passes on as the dialog's owner.
    q.uninstall = [](HWND owner, const std::vector<std::wstring>& files) {
        Dialog::ConfirmTrustModule dialog(L"プラグイン・スクリプトのアンインストール");
        return dialog.execUninstall(owner, files);
    };
    return q;
}

}  // namespace

void registerToolDialogs() {
    // The function pointer is captured by value. The caption is converted only when the opener
    // runs, since the pointer from captionOrNull() lasts no longer than the string it came from.
    for (const auto& [name, show] : kSettingDialogs)
        Menu::registerOpener(name, [show](const std::wstring& caption) { show(captionOrNull(caption)); });
    // The index is both the table position and the menu number: 2 registers
    // "Dialog::MovementParamsMenuDialog" and opens menu 2. The bound must match the table's
    // length, and reordering the table changes which menu a name opens.
    for (int menu = 0; menu < 5; ++menu)
        Menu::registerOpener(kMenuOrderDialogs[menu], [menu](const std::wstring& caption) {
            Dialog::showMenuOrderDialog(menu, captionOrNull(caption));
        });
    Menu::EtcMenu::listViewer() = showInformationList;
    Dialog::installWriterSettingDialogs();
}

void unregisterToolDialogs() {
    for (const auto& entry : kSettingDialogs) Menu::removeOpener(entry.first);
    for (const char* name : kMenuOrderDialogs) Menu::removeOpener(name);
    Menu::EtcMenu::listViewer() = nullptr;
    Dialog::uninstallWriterSettingDialogs();
}

void registerTrustQuestions() { Plugin::ModuleService::setQuestions(trustDialogQuestions()); }

// Puts the default set back rather than an empty one, as ModuleService is still held when this
// runs.
void unregisterTrustQuestions() { Plugin::ModuleService::setQuestions(Plugin::ModuleService::defaultQuestions()); }

}  // namespace System
