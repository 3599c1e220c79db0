#pragma once
// System menus built from callables: a root's command table (identifiers from 40000), popup
// menus shown at the cursor, and the main window's bar with its five top menus, whose items
// are enabled, checked and relabelled by predicates each time a menu of the bar opens.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/BaseMenu.h"

namespace Window {

class RootMenu;
class BaseMenu;

// A text shown in a window, translated through the "Dialog" table when a language file is active.
std::wstring dialogText(const std::wstring& text);

struct MenuItem {
    HMENU menu = nullptr;
    UINT id = 0;
    std::wstring caption;  // the caption of its top menu
};

class MenuBase {
public:
    // A new submenu appended to the parent with the (translated) caption.
    MenuBase(MenuBase& parent, const std::wstring& caption);
    virtual ~MenuBase() = default;
    MenuBase(const MenuBase&) = delete;
    MenuBase& operator=(const MenuBase&) = delete;

    UINT addCommand(std::function<void()> command);
    MenuItem insertItem(const std::wstring& text, std::function<void()> command);
    void insertSeparator();
    // Appends the items of a menu built as data by a lower area, submenus and greyed ones included.
    void appendMenu(const BaseMenu& source);
    int findSubMenuPosition(HMENU submenu) const;
    static void setRadioCheckType(const MenuItem& item);
    // Appends a menu given as data: its items, submenus, greyed and checked states.
    void appendData(const BaseMenu& data);

    HMENU handle() const { return handle_; }
    RootMenu& root() const { return *root_; }

protected:
    MenuBase(RootMenu* root, HMENU handle) : root_(root), handle_(handle) {}

    RootMenu* root_;
    HMENU handle_;
};

// Owns the command table. Identifiers count up from 40000; a WM_COMMAND carries only 16 bits,
// so an identifier past 65535 is refused, and the identifiers of dropped commands are reused.
class RootMenu : public MenuBase {
public:
    static constexpr UINT kFirstId = 40000, kLastId = 65535;

    UINT addCommand(std::function<void()> command);
    void removeCommand(UINT id);
    void clearCommands();
    // Runs the identifier's command; false when there is none.
    bool runCommand(UINT id) const;
    const std::map<UINT, std::function<void()>>& commands() const { return commands_; }

protected:
    explicit RootMenu(HMENU handle) : MenuBase(this, handle) {}

private:
    std::map<UINT, std::function<void()>> commands_;
    std::set<UINT> freeIds_;
    UINT next_ = kFirstId;
};

class PopupMenu : public RootMenu {
public:
    PopupMenu();
    ~PopupMenu() override;
    // Tracks the menu at the cursor, runs "closed" and then the chosen command.
    void show(const std::function<void()>& closed = nullptr);

    static inline bool isActive = false;
    static inline POINT popupPosition{};
};

// Appends the items of a menu given as data (commands, separators, greyed items and submenus).
void appendMenuData(MenuBase& menu, const BaseMenu& data);

class WindowMenuManager;

class WindowMenu : public MenuBase {
public:
    // A submenu under a top menu: it inherits the top menu's caption.
    WindowMenu(WindowMenu& parent, const std::wstring& caption);

    MenuItem insertItem(const std::wstring& text, std::function<void()> command);
    std::unique_ptr<WindowMenu> insertSubMenu(const std::wstring& caption);
    void setEnabledCondition(const MenuItem& item, std::function<bool()> predicate);
    void setCheckedCondition(const MenuItem& item, std::function<bool()> predicate);
    void setShortcutText(const MenuItem& item, int32_t defaultCode);
    std::wstring makeShortcutName(const MenuItem& item) const;
    void updateItemText();

    static void setItemShortcutText(HMENU menu, UINT id, const std::wstring& keyName);
    static void setItemLabel(HMENU menu, UINT id, const std::wstring& label);
    static std::wstring itemText(HMENU menu, UINT id);

    const std::wstring& caption() const { return caption_; }
    int position() const { return position_; }
    WindowMenuManager& manager() const;

    // A run of generated items: recent files, effect lists.
    class ItemList {
    public:
        ItemList(WindowMenu& menu, int count, std::function<void(int)> command,
                 std::function<std::vector<std::wstring>()> provider);
        void updateItemList(bool numbered);
        void registerItemShortcuts(WindowMenu& top);

        bool frozen = false;
        bool grouped = false;
        UINT firstId() const { return first_; }

    private:
        HMENU menu_;
        UINT first_ = 0;
        int count_;
        std::function<std::vector<std::wstring>()> provider_;
        WindowMenu& owner_;
    };

private:
    friend class WindowMenuManager;
    WindowMenu(WindowMenuManager& manager, const std::wstring& caption, int position);

    std::wstring caption_;
    int position_;
};

class WindowMenuManager : public RootMenu {
public:
    static constexpr int kTopCount = 5;

    WindowMenuManager();
    ~WindowMenuManager() override;

    void setWindowMenu(HWND window);
    WindowMenu& topMenu(int position) { return *top_[size_t(position)]; }
    void setLabelProvider(const MenuItem& item, std::function<std::wstring()> provider);
    // A menu of the bar opens: enable, check and label rules, then the item lists.
    void initMenuPopup();
    // Empties the five menus for a rebuild: their commands, shortcut entries, rules and item
    // lists are dropped, so the rebuilt items take the freed identifiers again.
    void deleteMenuItems();
    void setTopMenusEnabled(bool enabled);

    std::map<UINT, std::function<bool()>> enableTable, checkTable;
    std::map<UINT, std::function<std::wstring()>> labelTable;
    std::vector<std::unique_ptr<WindowMenu::ItemList>> itemLists;

private:
    HWND window_ = nullptr;
    std::vector<std::unique_ptr<WindowMenu>> top_;
};

}  // namespace Window
