/*
 * Turns item descriptions into menu entries with an enabled rule and a shortcut, and keeps the
 * program-wide table of named openers. Names are looked up when an item is chosen, so an opener
 * may be registered after its menu is built.
 */
#include "ui/tools/menus/MenuBase.h"

#include <map>

#include "core/Log.h"

namespace Menu {

Window::MenuItem MenuBase::addItem(Window::WindowMenu& into, const Item& item) {
    Window::MenuItem made = into.insertItem(item.label, item.action);
    if (item.enabled) into.setEnabledCondition(made, item.enabled);
    into.setShortcutText(made, item.key);
    return made;
}

void MenuBase::addItems(Window::WindowMenu& into, const std::vector<Item>& items) {
    for (const Item& item : items) {
        // An empty {} entry has a null label and becomes a separator.
        if (!item.label) {
            into.insertSeparator();
            continue;
        }
        addItem(into, item);
    }
}

Window::WindowMenu& MenuBase::addSubMenu(Window::WindowMenu& parent, const std::wstring& caption) {
    subMenus_.push_back(parent.insertSubMenu(caption));
    return *subMenus_.back();
}

namespace {
std::map<std::string, Opener>& openers() {
    static std::map<std::string, Opener> table;
    return table;
}
}  // namespace

void registerOpener(const std::string& name, Opener opener) { openers()[name] = std::move(opener); }

void removeOpener(const std::string& name) { openers().erase(name); }

bool runOpener(const std::string& name, const std::wstring& caption) {
    auto found = openers().find(name);
    if (found == openers().end() || !found->second) {
        System::Log::warn("Menu::runOpener", "no opener registered for %s.", name.c_str());
        return false;
    }
    // Runs a copy, so an opener that removes or replaces its own table entry does not destroy the
    // function being executed.
    Opener opener = found->second;
    opener(caption);
    return true;
}

}  // namespace Menu
