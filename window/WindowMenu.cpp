/*
 * Builds Win32 menus whose items run callables. Inserting an item puts its callable into the
 * command table of the root menu, and the identifier returned becomes the item's command
 * identifier, which WM_COMMAND or TrackPopupMenu later reports and runCommand looks up. Submenus
 * share their root's table, so an identifier is unique within one root but not between two. For
 * the bar, rule tables keyed by the same identifiers are evaluated when a menu opens, and a
 * rebuild drops items, rules, lists and commands together because the numbering then starts again.
 */
#include "window/WindowMenu.h"

#include <algorithm>
#include <cstdio>

#include "core/BaseMenu.h"
#include "core/Exception.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "core/TranslateService.h"
#include "core/UserInterface.h"
#include "core/WindowMouseService.h"
#include "window/Shortcut.h"
#include "window/ToolTips.h"

namespace Window {

std::wstring dialogText(const std::wstring& text) {
    auto* service = System::Singleton<Translate::TranslateService>::instance();
    if (!Translate::active || !service) return text;
    return service->translate(text.c_str(), L"Dialog");
}

namespace {

constexpr size_t kNumberedItemLimit = 519;  // characters of a numbered list item

// Pass the API call directly as the argument: the exception is made from the thread's last error,
// which another call in between could overwrite.
void check(BOOL ok, const char* call, const char* place) {
    if (!ok) throw System::makeLastErrorException(call, place);
}

HMENU createPopup(const char* place) {
    HMENU menu = CreatePopupMenu();
    if (!menu) throw System::makeLastErrorException("CreatePopupMenu", place);
    return menu;
}

// A failed count is -1 and also ends the loop. DeleteMenu destroys a submenu along with its item,
// so a MenuBase made for that submenu holds a dead handle afterwards.
void emptyMenu(HMENU menu, const char* place) {
    while (GetMenuItemCount(menu) > 0) check(DeleteMenu(menu, 0, MF_BYPOSITION), "DeleteMenu", place);
}

}  // namespace

// ---- MenuBase

MenuBase::MenuBase(MenuBase& parent, const std::wstring& caption)
    : root_(&parent.root()), handle_(createPopup("Window::BaseMenu::BaseMenu")) {
    // From here the parent menu owns the new popup and destroys it with itself, which is why the
    // MenuBase destructor leaves handle_ alone.
    check(InsertMenuW(parent.handle(), UINT(-1), MF_BYPOSITION | MF_POPUP, UINT_PTR(handle_),
                      dialogText(caption).c_str()),
          "InsertMenu", "Window::BaseMenu::BaseMenu");
}

// root_ is a RootMenu pointer, so this calls RootMenu::addCommand, which hides this method, and
// does not recurse.
UINT MenuBase::addCommand(std::function<void()> command) { return root_->addCommand(std::move(command)); }

MenuItem MenuBase::insertItem(const std::wstring& text, std::function<void()> command) {
    UINT id = addCommand(std::move(command));
    check(InsertMenuW(handle_, UINT(-1), MF_BYPOSITION | MF_STRING, id, dialogText(text).c_str()), "InsertMenu",
          "Window::BaseMenu::insertItem");
    return {handle_, id, {}};
}

void MenuBase::insertSeparator() {
    check(InsertMenuW(handle_, UINT(-1), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr), "InsertMenu",
          "Window::BaseMenu::insertSeparator");
}

void MenuBase::appendMenu(const BaseMenu& source) {
    for (const BaseMenu::Item& item : source.items()) {
        if (item.submenu) {
            MenuBase sub(*this, item.label);
            sub.appendMenu(*item.submenu);
        } else if (item.separator()) {
            insertSeparator();
        } else {
            const MenuItem added = insertItem(item.label, item.command);
            if (item.greyed) EnableMenuItem(added.menu, added.id, MF_BYCOMMAND | MF_GRAYED);
        }
    }
}

int MenuBase::findSubMenuPosition(HMENU submenu) const {
    for (int i = 0, n = GetMenuItemCount(handle_); i < n; ++i)
        if (GetSubMenu(handle_, i) == submenu) return i;
    return -1;
}

void MenuBase::setRadioCheckType(const MenuItem& item) {
    MENUITEMINFOW info{sizeof info, MIIM_FTYPE};
    GetMenuItemInfoW(item.menu, item.id, FALSE, &info);
    info.fType |= MFT_RADIOCHECK;
    SetMenuItemInfoW(item.menu, item.id, FALSE, &info);
}

void MenuBase::appendData(const BaseMenu& data) {
    for (const BaseMenu::Item& item : data.items()) {
        if (item.separator()) {
            insertSeparator();
            continue;
        }
        if (item.submenu) {
            MenuBase submenu(*this, item.label);  // the parent menu owns the handle
            submenu.appendData(*item.submenu);
            // The submenu was just appended, so it is the last item: with 4 items in the menu its
            // position is 3. It is greyed by position because no command identifier was given to
            // it.
            if (item.greyed)
                EnableMenuItem(handle_, UINT(GetMenuItemCount(handle_) - 1), MF_BYPOSITION | MF_GRAYED);
            continue;
        }
        MenuItem added = insertItem(item.label, item.command);
        if (item.greyed) EnableMenuItem(added.menu, added.id, MF_BYCOMMAND | MF_GRAYED);
        if (item.radio) setRadioCheckType(added);
        if (item.checked) CheckMenuItem(added.menu, added.id, MF_BYCOMMAND | MF_CHECKED);
    }
}

// ---- RootMenu

UINT RootMenu::addCommand(std::function<void()> command) {
    UINT id;
    // The lowest freed identifier is used before the counter. If 40000 to 40002 are taken and
    // 40001 is removed, the next command gets 40001 and the one after it 40003.
    if (!freeIds_.empty()) {
        id = *freeIds_.begin();
        freeIds_.erase(freeIds_.begin());
    } else {
        if (next_ > kLastId)
            throw System::makeException("Window::BaseMenu::addCommand", "menu command identifier exceeds 65535.");
        id = next_++;
    }
    commands_[id] = std::move(command);
    return id;
}

void RootMenu::removeCommand(UINT id) {
    // Only an identifier that was in the table is freed. Freeing one that next_ has yet to reach
    // would let it be handed out twice.
    if (commands_.erase(id)) freeIds_.insert(id);
}

// Menu items and rules that still carry old identifiers would afterwards point at new commands, so
// their owners have to be emptied together with the table, as deleteMenuItems does.
void RootMenu::clearCommands() {
    commands_.clear();
    freeIds_.clear();
    next_ = kFirstId;
}

bool RootMenu::runCommand(UINT id) const {
    auto it = commands_.find(id);
    if (it == commands_.end() || !it->second) return false;
    auto command = it->second;  // the command may rebuild the table
    command();
    return true;
}

// ---- PopupMenu

PopupMenu::PopupMenu() : RootMenu(createPopup("Window::PopupMenu::PopupMenu")) {}

PopupMenu::~PopupMenu() {
    if (!DestroyMenu(handle_)) std::terminate();
}

// TPM_RETURNCMD makes the call wait until the menu closes and return the chosen identifier instead
// of sending WM_COMMAND, which would look the number up in the main menu's table, where it can
// mean another command. A dismissed menu returns 0, and then no command runs.
void PopupMenu::show(const std::function<void()>& closed) {
    POINT p;
    check(GetCursorPos(&p), "GetCursorPos", "Window::PopupMenu::show");
    popupPosition = p;
    isActive = true;
    HWND owner = System::UserInterface::mainWindow();
    ToolTips::hide();  // a tooltip would stay over the open menu
    UINT id = UINT(TrackPopupMenu(handle_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, p.x, p.y, 0,
                                  owner ? owner : GetDesktopWindow(), nullptr));
    isActive = false;
    if (closed) closed();
    if (id) {
        isActive = true;
        // Clears the flag even when the command throws. isActive is true while the menu is open
        // and while the command runs, but false during the closed callback.
        struct Reset {
            ~Reset() { isActive = false; }
        } reset;
        runCommand(id);
    }
    if (auto* mouse = System::Singleton<WindowMouseService>::instance()) mouse->checkKeyRelease();
}

// ---- WindowMenu

WindowMenu::WindowMenu(WindowMenuManager& manager, const std::wstring& caption, int position)
    : MenuBase(&manager, createPopup("Window::WindowMenuManager::WindowMenuManager")), caption_(caption),
      position_(position) {}

// Takes the parent's caption_ rather than the submenu's own, so shortcut names of nested items
// still begin with the top menu. Position -1 says that this menu has no place in the bar.
WindowMenu::WindowMenu(WindowMenu& parent, const std::wstring& caption)
    : MenuBase(parent, caption), caption_(parent.caption_), position_(-1) {}

WindowMenuManager& WindowMenu::manager() const { return static_cast<WindowMenuManager&>(*root_); }

MenuItem WindowMenu::insertItem(const std::wstring& text, std::function<void()> command) {
    MenuItem item = MenuBase::insertItem(text, std::move(command));
    item.caption = caption_;
    return item;
}

std::unique_ptr<WindowMenu> WindowMenu::insertSubMenu(const std::wstring& caption) {
    return std::make_unique<WindowMenu>(*this, caption);
}

void WindowMenu::setEnabledCondition(const MenuItem& item, std::function<bool()> predicate) {
    manager().enableTable.try_emplace(item.id, std::move(predicate));
}

void WindowMenu::setCheckedCondition(const MenuItem& item, std::function<bool()> predicate) {
    manager().checkTable.try_emplace(item.id, std::move(predicate));
}

void WindowMenu::setShortcutText(const MenuItem& item, int32_t defaultCode) {
    if (auto* table = System::Singleton<Shortcut>::instance())
        table->registerShortcut(makeShortcutName(item), defaultCode, nullptr, item.menu, item.id);
}

std::wstring WindowMenu::itemText(HMENU menu, UINT id) {
    // Sized from the item itself: a recent project's path can be longer than any fixed buffer.
    const int length = GetMenuStringW(menu, id, nullptr, 0, MF_BYCOMMAND);
    if (length <= 0) return {};
    std::wstring text(size_t(length), L'\0');
    // The first call gave the length without the terminator. With length + 1 the terminator lands
    // on the string's own, and the resize keeps only what was really copied.
    text.resize(size_t(std::max(0, GetMenuStringW(menu, id, text.data(), length + 1, MF_BYCOMMAND))));
    return text;
}

// An item Undo under a top menu Edit gives Edit:Undo, in the language shown. The whole item text
// goes in, so a name made after a key name was added behind the tab differs from one made before.
std::wstring WindowMenu::makeShortcutName(const MenuItem& item) const {
    return dialogText(caption_) + L":" + itemText(item.menu, item.id);
}

namespace {
// Replaces only the text: ModifyMenu would also reset the greyed and checked state.
void setText(HMENU menu, UINT id, std::wstring text) {
    MENUITEMINFOW info{sizeof info, MIIM_STRING};
    info.dwTypeData = text.data();
    SetMenuItemInfoW(menu, id, FALSE, &info);
}
}  // namespace

// With the key name Ctrl+Y, the text "Undo, tab, Ctrl+Z" becomes "Undo, tab, Ctrl+Y". An empty key
// name leaves only "Undo".
void WindowMenu::setItemShortcutText(HMENU menu, UINT id, const std::wstring& keyName) {
    std::wstring text = itemText(menu, id);
    text = text.substr(0, text.find(L'\t'));
    if (!keyName.empty()) text += L"\t" + keyName;
    setText(menu, id, text);
}

void WindowMenu::setItemLabel(HMENU menu, UINT id, const std::wstring& label) {
    std::wstring old = itemText(menu, id);
    size_t tab = old.find(L'\t');
    setText(menu, id, label + (tab == std::wstring::npos ? std::wstring() : old.substr(tab)));
}

void WindowMenu::updateItemText() {
    MENUITEMINFOW info{sizeof info, MIIM_STRING};
    std::wstring text = dialogText(caption_);
    info.dwTypeData = text.data();
    SetMenuItemInfoW(manager().handle(), UINT(position_), TRUE, &info);
}

// ---- ItemList

WindowMenu::ItemList::ItemList(WindowMenu& menu, int count, std::function<void(int)> command,
                               std::function<std::vector<std::wstring>()> provider)
    : menu_(menu.handle()), count_(count), provider_(std::move(provider)), owner_(menu) {
    // The identifiers are reserved once, so rebuilding the list needs no new commands.
    // updateItemList finds an item's identifier as first_ + i, which requires that the ones taken
    // here are consecutive.
    for (int i = 0; i < count; ++i) {
        UINT id = menu.addCommand([command, i] { command(i); });
        if (i == 0) first_ = id;
    }
}

// The whole menu is emptied first, so a list needs a menu to itself. Texts beyond count_ are left
// out because no command was reserved for them. Grouping applies only to unnumbered lists.
void WindowMenu::ItemList::updateItemList(bool numbered) {
    if (frozen) return;
    const char* place = "Window::WindowMenu::ItemList::updateItemList";
    emptyMenu(menu_, "Window::WindowMenu::DeleteMenuItem");
    std::vector<std::wstring> texts = provider_();
    std::vector<std::pair<std::wstring, HMENU>> groups;
    for (size_t i = 0; i < texts.size() && int(i) < count_; ++i) {
        UINT id = first_ + UINT(i);
        const std::wstring& text = texts[i];
        if (numbered) {
            // At most 519 characters: a longer path says how much of it the item leaves out.
            std::wstring number = L"&" + std::to_wstring(i + 1) + L" ";
            // The number counts towards the limit: "&1 " takes 3 characters and leaves 516 for the
            // text, "&10 " leaves 515.
            std::wstring label = number + System::fitText(text, kNumberedItemLimit - number.size());
            check(AppendMenuW(menu_, MF_STRING, id, label.c_str()), "AppendMenu", place);
            continue;
        }
        size_t slash = text.find(L'\\');
        // Blur\Soft appears as Soft in a submenu Blur. A backslash at either end would give an
        // empty group or item name, so such a text stays whole in the main menu. Only the first
        // backslash splits.
        if (grouped && slash != std::wstring::npos && slash != 0 && slash != text.size() - 1) {
            std::wstring group = text.substr(0, slash);
            HMENU sub = nullptr;
            for (auto& [name, handle] : groups)
                if (name == group) sub = handle;
            if (!sub) {
                sub = createPopup(place);
                groups.emplace_back(group, sub);
                check(InsertMenuW(menu_, UINT(groups.size()), MF_BYPOSITION | MF_POPUP, UINT_PTR(sub), group.c_str()),
                      "InsertMenu", place);
            }
            check(AppendMenuW(sub, MF_STRING, id, text.substr(slash + 1).c_str()), "AppendMenu", place);
        } else {
            check(AppendMenuW(menu_, MF_STRING, id, text.c_str()), "AppendMenu", place);
        }
    }
}

// Freezing keeps the numbered rebuild in initMenuPopup from replacing the items registered here.
// The provider is asked twice and has to give the same order both times, since names are matched
// to identifiers by index.
void WindowMenu::ItemList::registerItemShortcuts(WindowMenu& top) {
    updateItemList(false);
    frozen = true;
    auto* table = System::Singleton<Shortcut>::instance();
    if (!table) return;
    std::vector<std::wstring> texts = provider_();
    for (size_t i = 0; i < texts.size() && int(i) < count_; ++i)
        table->registerShortcut(dialogText(top.caption()) + L":" + texts[i], 0, nullptr, menu_, first_ + UINT(i));
}

// ---- WindowMenuManager

namespace {
HMENU createBar() {
    HMENU bar = CreateMenu();
    if (!bar) throw System::makeLastErrorException("CreateMenu", "Window::WindowMenuManager::WindowMenuManager");
    return bar;
}
}  // namespace

WindowMenuManager::WindowMenuManager() : RootMenu(createBar()) {
    static const wchar_t* const captions[kTopCount] = {L"ファイル", L"編集", L"表示", L"設定", L"その他"};
    for (int i = 0; i < kTopCount; ++i) {
        top_.push_back(std::unique_ptr<WindowMenu>(new WindowMenu(*this, captions[i], i)));
        check(InsertMenuW(handle_, UINT(-1), MF_BYPOSITION | MF_POPUP, UINT_PTR(top_.back()->handle()),
                          dialogText(captions[i]).c_str()),
              "CreateMenu", "Window::WindowMenuManager::WindowMenuManager");
    }
}

WindowMenuManager::~WindowMenuManager() {
    // A window destroys the menu attached to it, so the handle is freed here only when no live
    // window holds it.
    if (!window_ || !IsWindow(window_) || GetMenu(window_) != handle_) DestroyMenu(handle_);
}

void WindowMenuManager::setWindowMenu(HWND window) {
    window_ = window;
    check(SetMenu(window, handle_), "SetMenu", "Window::WindowMenuManager::setWindowMenu");
}

void WindowMenuManager::setLabelProvider(const MenuItem& item, std::function<std::wstring()> provider) {
    labelTable.try_emplace(item.id, std::move(provider));
}

void WindowMenuManager::initMenuPopup() {
    // GetMenuState with MF_BYCOMMAND searches submenus too, so a nested item is found through its
    // top menu.
    auto menuOf = [this](UINT id) -> HMENU {
        for (auto& top : top_)
            if (GetMenuState(top->handle(), id, MF_BYCOMMAND) != UINT(-1)) return top->handle();
        return handle_;
    };
    for (auto& [id, predicate] : enableTable)
        EnableMenuItem(handle_, id, MF_BYCOMMAND | (predicate() ? MF_ENABLED : MF_GRAYED));
    for (auto& [id, predicate] : checkTable)
        CheckMenuItem(handle_, id, MF_BYCOMMAND | (predicate() ? MF_CHECKED : MF_UNCHECKED));
    for (auto& [id, provider] : labelTable) WindowMenu::setItemLabel(menuOf(id), id, provider());
    for (auto& list : itemLists) list->updateItemList(true);
}

// Shortcut entries that name a menu are removed because those items are gone; entries without a
// menu stay. Rules and lists have to go before new items reuse their identifiers. The captions are
// set again last, which picks up a changed language.
void WindowMenuManager::deleteMenuItems() {
    for (auto& top : top_) emptyMenu(top->handle(), "Window::WindowMenu::DeleteMenuItem");
    if (auto* table = System::Singleton<Shortcut>::instance())
        table->removeEntries([](const Shortcut::Entry& entry) { return entry.menu != nullptr; });
    enableTable.clear();
    checkTable.clear();
    labelTable.clear();
    itemLists.clear();
    clearCommands();
    for (auto& top : top_) top->updateItemText();
}

void WindowMenuManager::setTopMenusEnabled(bool enabled) {
    for (int i = 0; i < kTopCount; ++i) EnableMenuItem(handle_, UINT(i), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    if (window_) DrawMenuBar(window_);
}

// The temporary sub may go out of scope at once: its handle belongs to the parent menu and its
// commands to the root.
void appendMenuData(MenuBase& menu, const BaseMenu& data) {
    for (const auto& item : data.items()) {
        if (item.separator()) {
            menu.insertSeparator();
        } else if (item.submenu) {
            MenuBase sub(menu, item.label);
            appendMenuData(sub, *item.submenu);
        } else {
            const MenuItem added = menu.insertItem(item.label, item.command);
            if (item.greyed) EnableMenuItem(added.menu, added.id, MF_BYCOMMAND | MF_GRAYED);
        }
    }
}

}  // namespace Window
