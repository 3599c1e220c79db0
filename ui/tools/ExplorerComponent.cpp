/*
 * Hosts a folder view under a row of navigation buttons and a path box, as numbered instances that
 * share one bookmark list. Buttons, Return in the path box, bookmark entries and menu folders all
 * steer the view, which reports back through navigationFunction; navigated then refreshes the path
 * box and the header. Adding or removing a bookmark raises an event that makes each subscribed
 * instance refresh the same way. Instance 0 loads the list when constructed and saves it when
 * destroyed. Loading empties the list first, so that instance has to be constructed before
 * bookmarks are added.
 */
#include "ui/tools/ExplorerComponent.h"

#include <windows.h>

#include <algorithm>

#include "core/Dialog.h"
#include "core/Exception.h"
#include "core/FileName.h"
#include "core/IniFile.h"
#include "core/Log.h"
#include "core/SettingService.h"
#include "core/Singleton.h"
#include "core/Text.h"
#include "project/SceneDialog.h"
#include "window/ListBox.h"
#include "window/ToolTips.h"
#include "window/WindowMenu.h"
#include "window/WindowService.h"
#include "window/DefaultPlacement.h"

namespace Component {

namespace {

// Read on each call, so a changed setting takes effect at the next layout. The height is 24 when
// there is no settings service or the value is no integer.
int32_t headerSize() {
    auto* settings = System::Singleton<Setting::SettingService>::instance();
    return settings ? settings->layout().getOrCreateValue("ExplorerHeaderHeight").toIntOr(24) : 24;
}

const Media::IconShape& backIcon() {
    // Corner points are fractions of the icon's size; the tip at x 0.3 makes this triangle point
    // left.
    static const Media::IconShape shape{{{0.3f, 0.5f}, {0.65f, 0.25f}, {0.65f, 0.75f}}, {}, {}};
    return shape;
}
const Media::IconShape& forwardIcon() {
    static const Media::IconShape shape{{{0.7f, 0.5f}, {0.35f, 0.25f}, {0.35f, 0.75f}}, {}, {}};
    return shape;
}
const Media::IconShape& parentIcon() {
    static const Media::IconShape shape{{{0.5f, 0.25f}, {0.25f, 0.6f}, {0.75f, 0.6f}}, {{{0.42f, 0.6f}, {0.58f, 0.78f}}}, {}};
    return shape;
}
const Media::IconShape& bookmarkIcon() {
    static const Media::IconShape shape{{{0.3f, 0.35f}, {0.7f, 0.35f}, {0.5f, 0.65f}}, {}, {}};
    return shape;
}

// The text after the last backslash (the whole path when it ends in one or has none).
std::wstring lastComponent(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    // "C:\Media\Clips" gives "Clips", while "C:\" is returned whole, since cutting it would leave
    // an empty title.
    if (slash == std::wstring::npos || slash + 1 == path.size()) return path;
    return path.substr(slash + 1);
}

struct Folder {
    const wchar_t* label;
    const wchar_t* path;
};
// The paths keep their placeholders here; browseTo expands them when an entry is chosen and the
// view is ready.
constexpr Folder kDataFolders[] = {
    {L"アプリケーションデータフォルダ", L"%AppData%\\"},   {L"スクリプトフォルダ", L"%Script%\\"},
    {L"プラグインフォルダ", L"%Plugin%\\"},               {L"図形ファイルフォルダ", L"%Figure%\\"},
    {L"遷移画像ファイルフォルダ", L"%Transition%\\"},     {L"エイリアスファイルフォルダ", L"%Alias%\\"},
    {L"オブジェクトプリセットフォルダ", L"%Preset%\\"},   {L"初期値・プリセットフォルダ", L"%Default%\\"},
    {L"バックアップファイルフォルダ", L"%Backup%\\"},     {L"ログファイルフォルダ", L"%Log%\\"},
    {L"言語ファイルフォルダ", L"%Language%\\"},
};

void notifyBookmarks() {
    if (auto* events = System::Singleton<Event::EventService>::instance()) events->bookmarkChanged.notify();
}

}  // namespace

// One list for all instances. Pointers and references into it last only until the next add,
// remove, sort or load.
std::vector<ExplorerComponent::Bookmark>& ExplorerComponent::bookmarks() {
    static std::vector<Bookmark> list;
    return list;
}

// Sections are read from index 0 up to the first missing one, so a gap in the numbering ends the
// list. If the file can't be loaded, the list is left empty. No event is raised; the constructor
// refreshes its own path box afterwards.
void ExplorerComponent::loadBookmarks() {
    auto& list = bookmarks();
    list.clear();
    try {
        System::IniFile file;
        if (!file.loadFile(System::FileName::expanded(kBookmarkFile))) return;
        for (int i = 0;; ++i) {
            auto section = file.getIndexedSection("bookmark", i);
            if (!section.exists()) break;
            Bookmark b;
            b.name = section.getValue("name").toString();
            b.path = section.getValue("path").toString();
            list.push_back(std::move(b));
        }
    } catch (const std::exception&) {
        // A broken entry ends the list; the bookmarks before it stay.
    }
}

// Numbers the sections from 0 without gaps, as loadBookmarks expects. Exceptions stop here because
// the destructor calls this, and one escaping from a destructor would end the program.
void ExplorerComponent::saveBookmarks() {
    try {
        System::IniFile::Save save(kBookmarkFile);
        const auto& list = bookmarks();
        for (size_t i = 0; i < list.size(); ++i) {
            save.writeSection("bookmark." + std::to_string(i));
            save.writeValue("name", std::wstring_view(list[i].name));
            save.writeValue("path", std::wstring_view(list[i].path));
        }
        save.commit();
    } catch (const std::exception&) {
    }
}

// Names are the key: an entry with the same name is dropped and the new one goes to the end. One
// path may still be listed under several names.
void ExplorerComponent::addBookmark(const std::wstring& name, const std::wstring& path) {
    auto& list = bookmarks();
    std::erase_if(list, [&](const Bookmark& b) { return b.name == name; });
    list.push_back({name, path});
    notifyBookmarks();
}

// Removes every entry with this path, whatever its name. The texts must match exactly, so a path
// with a placeholder and its expanded form count as different.
void ExplorerComponent::removeBookmarksOf(const std::wstring& path) {
    auto& list = bookmarks();
    std::erase_if(list, [&](const Bookmark& b) { return b.path == path; });
    notifyBookmarks();
}

// Reorders the shared list itself, so the sorted order is also what gets saved. Entries that
// compare equal keep their order, and no event is raised.
void ExplorerComponent::sortBookmarks() {
    auto& list = bookmarks();
    std::stable_sort(list.begin(), list.end(),
                     [](const Bookmark& a, const Bookmark& b) { return System::compareNatural(a.name, b.name) < 0; });
}

// If several bookmarks share the path, the first in the current order wins. The result points into
// the shared list, so use it before the list changes.
const ExplorerComponent::Bookmark* ExplorerComponent::findBookmarkByPath(const std::wstring& path) {
    for (const auto& b : bookmarks())
        if (b.path == path) return &b;
    return nullptr;
}

ExplorerComponent::ExplorerComponent(int index)
    : ToolWindow(L"メディアエクスプローラー:" + std::to_wstring(index + 1), "explorer:" + std::to_string(index + 1),
                 Window::defaultLayout(index == 0 ? System::Table::ToolWindow::ExplorerFirst
                                                  : System::Table::ToolWindow::Explorer),
                 true, Window::defaultDetachMode(System::Table::ToolWindow::Explorer)),
      index_(index) {
    // With a header size of 24 the three buttons start at x 0, 24 and 48, and the path area at 72.
    // layoutContent repeats this arithmetic, so change both together.
    const int32_t e = headerSize(), top = headerHeight();
    back_ = std::make_unique<Control::IconButtonControl>(body(), 0, top, e, e);
    forward_ = std::make_unique<Control::IconButtonControl>(body(), e, top, e, e);
    parent_ = std::make_unique<Control::IconButtonControl>(body(), 2 * e, top, e, e);
    pathArea_ = std::make_unique<Control::LayoutControl>(body(), 3 * e, top, 0, e);
    pathBox_ = std::make_unique<Control::EditControl>(*pathArea_, 0, -e);
    bookmarkButton_ = std::make_unique<Control::IconButtonControl>(*pathArea_, -e, 0, e, e);
    const std::pair<Control::IconButtonControl*, std::pair<const Media::IconShape*, const wchar_t*>> buttons[] = {
        {back_.get(), {&backIcon(), L"前に戻る"}},
        {forward_.get(), {&forwardIcon(), L"次に移動"}},
        {parent_.get(), {&parentIcon(), L"親のフォルダに移動"}},
        {bookmarkButton_.get(), {&bookmarkIcon(), L"ブックマークを表示"}}};
    for (const auto& [button, look] : buttons) {
        button->icon = look.first;
        button->iconBrush = brushes().brush("Text");
        button->toolTip = look.second;
    }
    // Each click handler holds its own copy of this lambda. It reads explorer_ only when clicked,
    // which is why it can be set up before the view is created. The shell takes the target from
    // the flags, so the item list may be null, but the browser can be used only after
    // initialization.
    auto navigate = [this](UINT flags) {
        if (explorer_->initialized()) explorer_->browser()->BrowseToIDList(nullptr, flags);
    };
    back_->clickFunction = [navigate](Control::ButtonControl&) { navigate(SBSP_NAVIGATEBACK); };
    forward_->clickFunction = [navigate](Control::ButtonControl&) { navigate(SBSP_NAVIGATEFORWARD); };
    parent_->clickFunction = [navigate](Control::ButtonControl&) { navigate(SBSP_PARENT); };
    bookmarkButton_->clickFunction = [this](Control::ButtonControl&) { showBookmarkList(); };
    // Matches a single character outside the control range, so tabs and line breaks don't qualify.
    pathBox_->filter = std::wregex(L"[^\\x00-\\x1f]");
    // Return is consumed here and starts the navigation; other keys are reported as unhandled.
    pathBox_->keyHook = [this](UINT key) {
        if (key != VK_RETURN) return false;
        browseTo(pathBox_->text);
        return true;
    };
    // Created after the header controls because layoutContent takes a non-null explorer_ as the
    // sign that all of them exist.
    explorer_ = std::make_unique<Control::ExplorerControl>(container_, 0, top + e, 0, 0,
                                                           "Window.explorer:" + std::to_string(index + 1));
    explorer_->navigationFunction = [this](Control::ExplorerControl&) { navigated(); };
    // Must come before refreshPathBox, which looks up the bookmark name for the folder.
    if (index_ == 0) loadBookmarks();
    if (Event::EventService* events = eventService()) events->bookmarkChanged.add(eventOwner(), [this] { navigated(); });
    refreshPathBox();
    procMove();
}

ExplorerComponent::~ExplorerComponent() {
    // Saves first, then tears down the view before the header. The bookmark button and path box
    // lie inside pathArea_, so they go before it.
    if (index_ == 0) saveBookmarks();
    explorer_.reset();
    bookmarkButton_.reset();
    pathBox_.reset();
    pathArea_.reset();
    parent_.reset();
    forward_.reset();
    back_.reset();
}

void ExplorerComponent::layoutContent() {
    if (!explorer_) return;
    const int32_t e = headerSize(), top = headerHeight();
    back_->setLayoutSpec(0, top, e, e);
    forward_->setLayoutSpec(e, top, e, e);
    parent_->setLayoutSpec(2 * e, top, e, e);
    pathArea_->setLayoutSpec(3 * e, top, 0, e);
    // The box and the bookmark button are placed within pathArea_, so their rectangles are
    // recomputed only after its new layout is set.
    pathBox_->updateRect();
    bookmarkButton_->updateRect();
    explorer_->setLayoutSpec(0, top + e, 0, 0);
    explorer_->visible = hasArea();
    explorer_->procMove();
}

std::wstring ExplorerComponent::ownTitle() const {
    // The name is translated, the number after the colon is not.
    return Window::dialogText(L"メディアエクスプローラー") + L":" + std::to_wstring(index_ + 1);
}

// Prefers the bookmark name, then the full folder path, then the numbered window title. The empty
// test keeps a bookmark with an empty path from naming a view that has no folder yet.
std::wstring ExplorerComponent::getTitle() {
    // The conditional yields a temporary string whose life the reference extends, so folder stays
    // valid even without a view.
    const std::wstring& folder = explorer_ ? explorer_->folderPath : std::wstring();
    if (const Bookmark* b = findBookmarkByPath(folder); b && !folder.empty()) return b->name;
    if (!folder.empty()) return folder;
    return ownTitle();
}

// Same order of choice as getTitle, but a folder without a bookmark shows only its last component.
std::wstring ExplorerComponent::getShortTitle() {
    const std::wstring& folder = explorer_ ? explorer_->folderPath : std::wstring();
    if (const Bookmark* b = findBookmarkByPath(folder); b && !folder.empty()) return b->name;
    if (!folder.empty()) return lastComponent(folder);
    return ownTitle();
}

void ExplorerComponent::refreshPathBox() {
    const std::wstring& folder = explorer_->folderPath;
    const Bookmark* b = findBookmarkByPath(folder);
    pathBox_->text = b && !folder.empty() ? b->name : folder;
    pathBox_->updateText();
    pathBox_->repaint();
}

// Runs after a navigation and after a bookmark change, since either can alter the name shown for
// the folder.
void ExplorerComponent::navigated() {
    refreshPathBox();
    header().repaint();
}

void ExplorerComponent::browseTo(const std::wstring& path) {
    if (explorer_->initialized()) explorer_->browseTo(System::FileName::expanded(path));
    else explorer_->folderPath = path;  // shown once the view exists
}

void ExplorerComponent::addCurrentFolder() {
    // A copy, so the bookmark gets the folder the command started from even if the view moves on
    // while the dialog is open.
    const std::wstring path = explorer_->folderPath;
    const std::wstring expanded = System::FileName::expanded(path);
    // The expanded form serves only for this check and the suggested name; the bookmark stores the
    // path as the view holds it. Locations that aren't real file system paths are refused here.
    if (expanded.empty() || GetFileAttributesW(expanded.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Dialog::showError(L"このフォルダはブックマークに追加できません");
        return;
    }
    std::wstring name = lastComponent(expanded);
    // Cuts the suggestion at the last dot, so "v1.2" is offered as "v1"; the user can edit it
    // before confirming.
    if (const size_t dot = name.find_last_of(L'.'); dot != std::wstring::npos) name.resize(dot);
    Dialog::InputStringDialog dialog;
    dialog.text = name;
    if (!dialog.show(L"ブックマークの追加")) return;
    addBookmark(dialog.text, path);
}

void ExplorerComponent::removeCurrentFolder() { removeBookmarksOf(explorer_->folderPath); }

void ExplorerComponent::showBookmarkList() {
    if (bookmarks().empty()) {
        // The hint is placed one cursor height below the pointer, so the pointer doesn't cover it.
        POINT at;
        GetCursorPos(&at);
        at.y += GetSystemMetrics(SM_CYCURSOR);
        Window::ToolTips::show(at, Window::dialogText(L"ブックマークを追加すると表示されます"), 3000);
        return;
    }
    sortBookmarks();
    Window::ListBox::initialize();
    for (const auto& b : bookmarks()) {
        // The entry runs after this loop, when b is gone and the list may have changed, so the
        // lambda owns its path.
        const std::wstring path = b.path;
        Window::ListBox::addItem(b.name, [this, path] { browseTo(path); }, b.path == explorer_->folderPath);
    }
    // The list takes the path area's rectangle, so it opens at the path box and not at the mouse.
    const Window::Rect& area = pathArea_->fullRect();
    Window::ListBox::show(window(), area.x, area.y, area.w, area.h, this);
}

void ExplorerComponent::buildContextMenu(Window::PopupMenu& menu) {
    // Decides which of the two bookmark commands is grey: one of them is enabled, never both. The
    // menu is built anew at each opening, so this matches the folder shown at that moment.
    const bool marked = findBookmarkByPath(explorer_->folderPath) != nullptr;
    Window::MenuItem add = menu.insertItem(L"ブックマークに追加", [this] { addCurrentFolder(); });
    if (marked) EnableMenuItem(add.menu, add.id, MF_BYCOMMAND | MF_GRAYED);
    Window::MenuItem remove = menu.insertItem(L"ブックマークから削除", [this] { removeCurrentFolder(); });
    if (!marked) EnableMenuItem(remove.menu, remove.id, MF_BYCOMMAND | MF_GRAYED);
    menu.insertSeparator();
    Window::MenuBase data(menu, L"アプリケーションデータ");
    for (const Folder& f : kDataFolders) {
        const std::wstring path = f.path;
        data.insertItem(f.label, [this, path] { browseTo(path); });
    }
    menu.insertSeparator();
    WindowClient::buildContextMenu(menu);
}

void ExplorerComponent::procContextMenu(int32_t, int32_t) {
    Window::PopupMenu menu;
    buildContextMenu(menu);
    menu.show();
}

// Never returns a client: unlike a tool window that can be rebuilt, this one answers the request
// with an exception, which the caller has to handle.
Window::WindowClient* ExplorerComponent::recreateClient() {
    throw System::makeException("Component::ExplorerComponent::recreateClient", "not support floating window");
}

}  // namespace Component
