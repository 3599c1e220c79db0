/*
 * Fills the Etc menu and gathers the data its commands show. The three information lists are
 * collected from the plug-in, effect and module services when their item is clicked, then handed
 * to the viewer registered through listViewer. A service that doesn't exist adds no rows. The
 * remaining items open data folders or the web site through the shell, or show the version box.
 */
#include "ui/tools/menus/EtcMenu.h"

#include <shellapi.h>

#include "app/Application.h"
#include "core/Dialog.h"
#include "core/FileName.h"
#include "core/Log.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "effect/EffectService.h"
#include "plugin/CommonPluginService.h"
#include "plugin/InputService.h"
#include "plugin/OutputService.h"
#include "plugin/FilterPluginService.h"
#include "plugin/ModuleService.h"
#include "plugin/ScriptModuleService.h"
#include "window/WindowService.h"

namespace Menu {
namespace {

template <class T>
T* service() {
    return System::Singleton<T>::instance();
}

// The middle column's heading is passed in, and both callers give the list's own caption.
const std::vector<std::pair<std::wstring, int>> kInformationColumns(const wchar_t* information) {
    return {{L"名前", 300}, {information, 450}, {L"種別", 150}};
}

// An empty std::function tests false, so until a viewer is registered the command only logs a
// warning. The viewer is bound by reference and not copied.
void show(const InformationList& list) {
    if (auto& viewer = EtcMenu::listViewer()) {
        viewer(list);
        return;
    }
    System::Log::warn("Menu::EtcMenu", "no list view dialog registered.");
}

// Scrambled bytes of the web site's address: each byte combined with a value of its position.
constexpr unsigned char kScrambled[] = {0x32, 0x29, 0x14, 0x13, 0x15, 0x53, 0x43, 0x40, 0x19, 0x10, 0x14, 0x0d,
                                         0x0c, 0xe0, 0xaa, 0xe2, 0xf2, 0xec, 0xfd, 0xe3, 0xfa, 0xfc, 0xb3};
// The key starts at 0x5A and grows by 3 per byte: 0x5A, 0x5D, 0x60. The table above was made for
// this sequence, so changing the start or the step means encoding the table again.
constexpr unsigned char scrambleKey(size_t i) { return static_cast<unsigned char>(0x5A + i * 3); }

}  // namespace

// Returns a reference so that the dialog can register itself by assignment. The static is created
// at the first call, which lets registration happen at any time, even before the menu exists.
std::function<void(const InformationList&)>& EtcMenu::listViewer() {
    static std::function<void(const InformationList&)> viewer;
    return viewer;
}

// The array index is the kind number that pluginList passes in and scriptList receives from the
// effect service, so a new name belongs at the end, with the range test raised to match. A number
// outside 0 to 9 gives an empty text. The name is translated only while translation is active and
// its service exists.
std::wstring EtcMenu::kindName(int kind) {
    static const wchar_t* const names[] = {L"",           L"フィルタ効果",      L"オブジェクト",
                                           L"カメラ効果", L"トラックバー",      L"スクリプトモジュール",
                                           L"入力プラグイン", L"出力プラグイン", L"フィルタプラグイン",
                                           L"汎用プラグイン"};
    if (kind < 0 || kind > 9) return {};
    auto* translate = service<Translate::TranslateService>();
    return Translate::active && translate ? translate->name().translate(std::wstring(names[kind])) : names[kind];
}

std::wstring EtcMenu::webSiteAddress() {
    std::wstring address;
    // XOR with the same key undoes itself, so the loop restores one character per byte. The table
    // has no terminator; its size alone sets the length.
    for (size_t i = 0; i < sizeof kScrambled; ++i) address += wchar_t(kScrambled[i] ^ scrambleKey(i));
    return address;
}

// Rows come in a fixed order: input, output, filter, script module and general plug-ins. Input
// entries without information text are left out, while the other groups are listed in full. The
// rows have no key and the list has no uninstall command.
InformationList EtcMenu::pluginList() {
    InformationList list{L"プラグイン情報", kInformationColumns(L"プラグイン情報"), {}, {}, nullptr};
    auto add = [&list](const std::wstring& name, const std::wstring& information, int kind) {
        list.rows.push_back({{name, information, kindName(kind)}, {}});
    };
    if (auto* input = service<Plugin::InputService>())
        for (const auto& entry : input->getInformationList())
            if (!entry.information.empty()) add(entry.name, entry.information, 6);
    if (auto* output = service<Plugin::OutputService>())
        for (const auto& entry : output->getInformationList()) add(entry.name, entry.information, 7);
    if (auto* filters = service<Plugin::FilterPluginService>())
        for (const auto& entry : filters->getInformationList()) add(entry.name, entry.information, 8);
    if (auto* modules = service<Plugin::ScriptModuleService>())
        for (const auto& entry : modules->getModuleInfoList()) add(entry.name, entry.information, 5);
    if (auto* general = service<Plugin::CommonPluginService>())
        for (const auto& entry : general->getInformationList()) add(entry.name, entry.information, 9);
    return list;
}

InformationList EtcMenu::scriptList() {
    InformationList list{L"スクリプト情報", kInformationColumns(L"スクリプト情報"), {}, {}, nullptr};
    if (auto* effects = service<Effect::EffectService>())
        for (const auto& entry : effects->getScriptFileList())
            list.rows.push_back({{entry.name, entry.information, kindName(entry.kind)}, {}});
    return list;
}

// Each row carries the package's record path as its key, because the visible texts are not what
// the uninstall request works with. Without a module service the list comes back with no rows and
// no uninstall command.
InformationList EtcMenu::packageList() {
    InformationList list{L"パッケージ情報",
                         {{L"名前", 300}, {L"ファイル", 300}, {L"日付", 150}},
                         {},
                         L"パッケージ項目の右クリックメニューからアンインストールが出来ます",
                         nullptr};
    auto* modules = service<Plugin::ModuleService>();
    if (!modules) return list;
    for (const auto& package : modules->getInstalledPackageList())
        list.rows.push_back({{package.name, package.zipName, package.installTime}, package.recordPath});
    // The service is looked up again when the command runs, since the list may be shown long after
    // it was built.
    list.uninstall = [](HWND owner, const InformationList::Row& row) {
        if (auto* modules = service<Plugin::ModuleService>()) modules->requestUninstall(owner, {row.key});
    };
    return list;
}

void EtcMenu::createMenu() {
    auto item = [](Window::WindowMenu& into, const wchar_t* label, std::function<void()> action) {
        into.insertItem(label, std::move(action));
    };
    item(menu_, L"プラグイン情報", [] { show(pluginList()); });
    item(menu_, L"スクリプト情報", [] { show(scriptList()); });
    item(menu_, L"パッケージ情報", [] { show(packageList()); });
    menu_.insertSeparator();
    Window::WindowMenu& folders = addSubMenu(menu_, L"アプリケーションデータ");
    const std::pair<const wchar_t*, const wchar_t*> shortcuts[] = {
        {L"アプリケーションデータフォルダ", L"%AppData%\\"},
        {L"スクリプトフォルダ", L"%Script%\\"},
        {L"プラグインフォルダ", L"%Plugin%\\"},
        {L"図形ファイルフォルダ", L"%Figure%\\"},
        {L"遷移画像ファイルフォルダ", L"%Transition%\\"},
        {L"エイリアスファイルフォルダ", L"%Alias%\\"},
        {L"オブジェクトプリセットフォルダ", L"%Preset%\\"},
        {L"初期値・プリセットフォルダ", L"%Default%\\"},
        {L"バックアップファイルフォルダ", L"%Backup%\\"},
        {L"ログファイルフォルダ", L"%Log%\\"},
        {L"言語ファイルフォルダ", L"%Language%\\"},
    };
    // Each action keeps its own copy of the path, because the table is a local that is gone when
    // the menu is used. Placeholders such as %Script% are expanded at the click, not here.
    for (const auto& [label, path] : shortcuts) {
        std::wstring folder = path;
        item(folders, label, [folder] {
            // The browser opens even a missing folder's path; its failures are not reported.
            ShellExecuteW(nullptr, L"open", L"explorer.exe", System::FileName::expanded(folder).c_str(), nullptr,
                          SW_SHOWNORMAL);
        });
    }
    Window::WindowMenu& site = addSubMenu(menu_, L"ウェブサイト");
    item(site, L"Kelvra Tobrin2 ウェブサイト", [] {
        // The local keeps the text alive while ShellExecuteW reads it through c_str().
        std::wstring address = webSiteAddress();
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    });
    menu_.insertSeparator();
    item(menu_, L"バージョン情報", [] {
        // Joins title, version and build number; a build of 120 ends the text with " (120)".
        std::wstring text = System::fromAnsi(System::Application::kTitle) + L" " +
                            System::fromAnsi(System::Application::kVersion) +
                            System::formatText(L" (%d)", System::Application::kBuild);
        Dialog::messageBox(Window::WindowService::mainWindow(), text.c_str(), L"バージョン情報", MB_OK | MB_ICONINFORMATION);
    });
}

}  // namespace Menu
