#pragma once
// The five menus of the main window's menu bar: File, Edit, Display, Setting and Etc, built in
// that order once the windows exist, and built again after a language change.
#include <memory>
#include <vector>

namespace Menu {

class MenuBase;

class MainMenu {
public:
    MainMenu();
    ~MainMenu();
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    // Empties the five menus (items, rules, item lists and their shortcut entries) and runs the
    // builders again.
    void rebuild();

private:
    void build();

    std::vector<std::unique_ptr<MenuBase>> menus_;
};

}  // namespace Menu
