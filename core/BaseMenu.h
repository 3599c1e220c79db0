#pragma once
// A popup menu as data: its items in order, each a label (translated when shown), the command
// run when it is chosen and its greyed state, or a separator. The menu framework shows it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Window {

class BaseMenu {
public:
    struct Item {
        std::wstring label;  // empty for a separator
        std::function<void()> command;
        bool greyed = false;
        std::shared_ptr<BaseMenu> submenu;  // set for a submenu item, which has no command
        bool checked = false;
        bool radio = false;  // the check shows as a dot, for a choice among the items
        bool separator() const { return label.empty(); }
    };

    // Appends a command item; gives its id for greying.
    int insertItem(std::wstring label, std::function<void()> command) {
        items_.push_back({std::move(label), std::move(command)});
        return int(items_.size()) - 1;
    }
    void insertSeparator() { items_.push_back({}); }
    // The submenu at a path of captions separated by backslashes, made where missing; an empty
    // path is this menu.
    BaseMenu& insertMenuPath(const std::wstring& path) {
        if (path.empty()) return *this;
        const size_t slash = path.find(L'\\');
        const std::wstring caption = path.substr(0, slash);
        BaseMenu* found = nullptr;
        for (Item& item : items_)
            if (item.submenu && item.label == caption) found = item.submenu.get();
        if (!found) {
            items_.push_back({caption, {}, false, std::make_shared<BaseMenu>()});
            found = items_.back().submenu.get();
        }
        return slash == std::wstring::npos ? *found : found->insertMenuPath(path.substr(slash + 1));
    }
    void enableItem(int id, bool enabled) { items_.at(size_t(id)).greyed = !enabled; }
    // Gives an item the radio-check look, checked or not.
    void checkRadioItem(int id, bool checked) {
        Item& item = items_.at(size_t(id));
        item.radio = true;
        item.checked = checked;
    }
    // The id of the item last appended (a submenu item too); -1 in an empty menu.
    int lastItem() const { return int(items_.size()) - 1; }

    const std::vector<Item>& items() const { return items_; }
    // The item of that label, null when the menu has none.
    const Item* find(const std::wstring& label) const {
        for (const Item& item : items_)
            if (item.label == label) return &item;
        return nullptr;
    }

private:
    std::vector<Item> items_;
};

}  // namespace Window
