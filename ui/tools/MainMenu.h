#pragma once

namespace Menu {

// The File, Edit, Display, Setting and Etc menus of the main window's menu bar.
// First form: the menu bar stays empty.
class MainMenu {
public:
    MainMenu() = default;
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;
};

}  // namespace Menu
