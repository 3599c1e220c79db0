/*
 * Fills the File menu and runs the project commands through the edit service. Commands that
 * replace or close the project first call confirmSaveProject and stop if it refuses. Two kinds of
 * submenu are built: the project histories, whose names are read whenever the list is refreshed,
 * and the output, import and export lists, whose names are fixed when the menu is built. Both are
 * owned by the menu bar's itemLists, and their callbacks work by item index, so the order of names
 * must match the order in the service behind them.
 */
#include "ui/tools/menus/FileMenu.h"

#include "core/Dialog.h"
#include "core/GlobalTables.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "plugin/CommonPluginService.h"
#include "plugin/OutputService.h"
#include "project/EditService.h"
#include "project/Scene.h"
#include "window/WindowService.h"

namespace Menu {
namespace {

Edit::EditService* edit() { return System::Singleton<Edit::EditService>::instance(); }

// Posts the message instead of sending it, so the running menu command returns before the window
// handles the close. Without a main window nothing happens.
void postClose() {
    if (HWND main = Window::WindowService::mainWindow()) PostMessageW(main, WM_CLOSE, 0, 0);
}

// Returns one text per name in the same order, because the callers' item index must still match.
// Names stay as they are when translation is off or its service is missing.
std::vector<std::wstring> translatedNames(const std::vector<std::wstring>& names) {
    auto* translate = System::Singleton<Translate::TranslateService>::instance();
    std::vector<std::wstring> texts;
    for (const auto& name : names) texts.push_back(Translate::active && translate ? translate->menu().translate(name) : name);
    return texts;
}

}  // namespace

// Offers the last used format as the starting values and, once a project has been created, stores
// the new scene's real format as the next defaults. A refused save or a failed creation leaves the
// defaults untouched.
void FileMenu::newProject() {
    auto* service = edit();
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    if (!service || !settings || !service->confirmSaveProject()) return;
    // A reference, so the assignments at the end reach the settings themselves.
    Setting::SettingService::ProjectDefaults& d = settings->projectDefaults();
    if (!service->createProject(d.width, d.height, d.videoRate, d.videoScale, d.audioRate, System::RGBA{}))
        return;
    const Edit::Scene& scene = *service->currentScene;
    d.width = scene.width, d.height = scene.height;
    d.videoRate = scene.videoRate, d.videoScale = scene.videoScale, d.audioRate = scene.audioRate;
}

void FileMenu::openProject() {
    auto* service = edit();
    if (!service || !service->confirmSaveProject()) return;
    // The dialog starts from the current project's path. It works on a copy, so cancelling doesn't
    // alter the open project.
    std::wstring path = service->project.path;
    if (Dialog::selectOpenFile(path, System::Table::kProjectFilter)) service->loadProject(path, false, true, false);
}

void FileMenu::saveAndQuit() {
    // A failed or cancelled save keeps the program open with its project.
    if (auto* service = edit(); service && service->overwriteProject()) postClose();
}

void FileMenu::createMenu() {
    addItems(menu_, {
        {L"プロジェクトを新規作成", 0x404E, [] { newProject(); }},
        {L"プロジェクトを開く", 0x404F, [] { openProject(); }},
        {L"プロジェクトを閉じる", 0, [] {
             if (auto* service = edit(); service && service->confirmSaveProject()) service->clearProject();
         }},
    });
    // The bar keeps the item lists, so they live on after this function returns.
    Window::WindowMenuManager& bar = menu_.manager();
    // The recent and backup lists, made anew each time a menu of the bar opens.
    using History = Edit::FileHistory& (*)(Edit::EditService&);
    // Both histories share this builder; the function pointer picks the one to use. It is captured
    // by value along with the flag, since the callbacks run long after the builder is gone. The
    // submenu is set up for 100 entries, whereas fixedList passes its exact count.
    auto historyList = [&](const std::wstring& caption, History history, bool backup) {
        Window::WindowMenu& sub = addSubMenu(menu_, caption);
        bar.itemLists.push_back(std::make_unique<Window::WindowMenu::ItemList>(
            sub, 100,
            [history, backup](int i) {
                auto* service = edit();
                // An empty path covers both a missing service and an entry without a file, so the
                // line below needs no test of its own for the service.
                std::wstring path = service ? history(*service).getFile(i) : std::wstring();
                if (!path.empty()) service->loadProject(path, true, true, backup);
            },
            [history] { return edit() ? history(*edit()).getFileList() : std::vector<std::wstring>{}; }));
    };
    historyList(L"最近使ったプロジェクト", [](Edit::EditService& s) -> Edit::FileHistory& { return s.projectHistory; }, false);
    historyList(L"バックアップしたプロジェクト", [](Edit::EditService& s) -> Edit::FileHistory& { return s.backupHistory; },
                true);
    menu_.insertSeparator();
    addItems(menu_, {
        {L"プロジェクトを保存", 0x4053, [] {
             if (auto* service = edit()) service->overwriteProject();
         }},
        {L"プロジェクトを別名で保存", 0x6053, [] {
             if (auto* service = edit()) service->saveProjectAs();
         }},
        {},
    });

    // Fixed lists: built once, their items registered for shortcuts.
    auto fixedList = [&](const std::wstring& caption, std::vector<std::wstring> names, std::function<void(int)> run) {
        Window::WindowMenu& sub = addSubMenu(menu_, caption);
        // The name callback holds its own copy of the names, as the parameter ends with this call.
        auto list = std::make_unique<Window::WindowMenu::ItemList>(sub, int(names.size()), std::move(run),
                                                                   [names] { return names; });
        list->grouped = true;
        // Must come before the list is moved into itemLists, because the pointer is null
        // afterwards.
        list->registerItemShortcuts(menu_);
        bar.itemLists.push_back(std::move(list));
    };
    // Collects a name for each writer without skipping, so that item i stands for writer i in
    // outputFile. With no output service the submenu is still added, but empty.
    std::vector<std::wstring> writers;
    if (auto* output = System::Singleton<Plugin::OutputService>::instance())
        for (const auto& writer : output->writers()) writers.push_back(writer->name);
    fixedList(L"ファイル出力", translatedNames(writers), [](int i) {
        if (auto* output = System::Singleton<Plugin::OutputService>::instance())
            output->outputFile(i, Window::WindowService::mainWindow());
    });
    if (auto* plugins = System::Singleton<Plugin::CommonPluginService>::instance()) {
        auto names = [](const std::vector<Plugin::CommonPluginService::MenuEntry>& entries) {
            std::vector<std::wstring> list;
            for (const auto& entry : entries) list.push_back(entry.name);
            return list;
        };
        // An import or export submenu is added only when plug-ins offer entries for it. Unlike the
        // writers' names, these are shown untranslated.
        if (!plugins->importMenus().empty())
            fixedList(L"インポート", names(plugins->importMenus()), [](int i) {
                System::Singleton<Plugin::CommonPluginService>::instance()->importMenuCallback(i);
            });
        if (!plugins->exportMenus().empty())
            fixedList(L"エクスポート", names(plugins->exportMenus()), [](int i) {
                System::Singleton<Plugin::CommonPluginService>::instance()->exportMenuCallback(i);
            });
    }
    menu_.insertSeparator();
    addItems(menu_, {
        {L"プロジェクトを保存して終了", 0, [] { saveAndQuit(); }},
        {L"終了", 0, postClose},
    });
}

}  // namespace Menu
