/*
 * Fills the main window's menu bar through one builder object per top menu, and fills it again
 * when TranslateService calls the relabel handler. Both routes end in build, which does nothing
 * while there is no WindowService.
 */
#include "ui/tools/MainMenu.h"

#include "core/Singleton.h"
#include "core/TranslateService.h"
#include "ui/tools/menus/DisplayMenu.h"
#include "ui/tools/menus/EditMenu.h"
#include "ui/tools/menus/EtcMenu.h"
#include "ui/tools/menus/FileMenu.h"
#include "ui/tools/menus/SettingMenu.h"
#include "window/WindowService.h"

namespace Menu {

MainMenu::MainMenu() {
    build();
    // The handler holds a raw this, so the destructor removes it under the same key.
    if (auto* translate = System::Singleton<Translate::TranslateService>::instance())
        translate->addRelabelHandler(this, [this] { rebuild(); });
}

MainMenu::~MainMenu() {
    if (auto* translate = System::Singleton<Translate::TranslateService>::instance())
        translate->removeRelabelHandlers(this);
}

void MainMenu::build() {
    auto* windows = System::Singleton<Window::WindowService>::instance();
    if (!windows) return;
    Window::WindowMenuManager& bar = windows->menu();
    menus_.clear();
    menus_.push_back(std::make_unique<FileMenu>(bar.topMenu(0)));
    menus_.push_back(std::make_unique<EditMenu>(bar.topMenu(1)));
    menus_.push_back(std::make_unique<DisplayMenu>(bar.topMenu(2)));
    menus_.push_back(std::make_unique<SettingMenu>(bar.topMenu(3)));
    menus_.push_back(std::make_unique<EtcMenu>(bar.topMenu(4)));
    for (auto& menu : menus_) menu->createMenu();
    // Windows does not redraw a changed menu bar by itself.
    if (HWND main = Window::WindowService::mainWindow()) DrawMenuBar(main);
}

void MainMenu::rebuild() {
    auto* windows = System::Singleton<Window::WindowService>::instance();
    if (!windows) return;
    // Emptied first, because build only adds to the top menus.
    windows->menu().deleteMenuItems();
    build();
}

}  // namespace Menu
