#pragma once
// The base of the five menus of the menu bar and the one way their items are made: a label, an
// action, an optional enabled, check or label rule evaluated whenever a menu of the bar opens,
// and a shortcut registered as "<menu title>:<label>" with a default key. A shortcut runs the
// action without the enabled rule, so actions test their own preconditions.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/WindowMenu.h"

namespace Menu {

class MenuBase {
public:
    explicit MenuBase(Window::WindowMenu& menu) : menu_(menu) {}
    virtual ~MenuBase() = default;
    MenuBase(const MenuBase&) = delete;
    MenuBase& operator=(const MenuBase&) = delete;

    virtual void createMenu() = 0;
    Window::WindowMenu& menu() const { return menu_; }

protected:
    struct Item {
        const wchar_t* label;
        int32_t key;                  // default key code, 0 none
        std::function<void()> action;
        std::function<bool()> enabled;  // empty: always enabled
    };

    // Appends the item to `into` (the top menu or one of its submenus) and registers its shortcut.
    Window::MenuItem addItem(Window::WindowMenu& into, const Item& item);
    void addItems(Window::WindowMenu& into, const std::vector<Item>& items);
    // A submenu kept alive as long as the menu.
    Window::WindowMenu& addSubMenu(Window::WindowMenu& parent, const std::wstring& caption);

    Window::WindowMenu& menu_;
    std::vector<std::unique_ptr<Window::WindowMenu>> subMenus_;
};

// Openers of the dialogs and windows the menus reach whose owners register them at start-up
// (keyed by the opened class's name). An item whose opener is missing logs a warning and
// does nothing.
using Opener = std::function<void(const std::wstring& caption)>;
void registerOpener(const std::string& name, Opener opener);
void removeOpener(const std::string& name);
bool runOpener(const std::string& name, const std::wstring& caption);

}  // namespace Menu
