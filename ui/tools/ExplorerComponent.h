#pragma once
// One media explorer window ("メディアエクスプローラー:n"): a tool bar (back, forward, parent
// folder, an editable path box and a bookmark button) over the hosted shell view, from which
// media files are dragged onto the timeline. Every explorer keeps its folder and view in its own
// settings group; all share one list of named folder bookmarks, which only the first explorer
// reads from and writes to "%AppData%\explorer.ini".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/tools/ToolWindow.h"
#include "window/ButtonControl.h"
#include "window/EditControl.h"
#include "window/ExplorerControl.h"

namespace Component {

class ExplorerComponent : public ToolWindow {
public:
    struct Bookmark {
        std::wstring name, path;
    };
    static constexpr const wchar_t* kBookmarkFile = L"%AppData%\\explorer.ini";

    // index: 0 for the first explorer.
    explicit ExplorerComponent(int index);
    ~ExplorerComponent() override;
    ExplorerComponent(const ExplorerComponent&) = delete;
    ExplorerComponent& operator=(const ExplorerComponent&) = delete;

    int index() const { return index_; }
    void show() { setVisible(true); }

    std::wstring getTitle() override;
    std::wstring getShortTitle() override;
    void buildContextMenu(Window::PopupMenu& menu) override;
    void procContextMenu(int32_t x, int32_t y) override;
    // An explorer cannot be rebuilt into a floating window.
    Window::WindowClient* recreateClient() override;

    // The shared bookmarks, in list order.
    static std::vector<Bookmark>& bookmarks();
    // Reads the bookmark file; a missing file or entry ends the list where it stands.
    static void loadBookmarks();
    // Writes the whole list anew (a half-read file keeps the entries read before its broken
    // one); the old file stays until the new one is complete.
    static void saveBookmarks();
    // Appends a bookmark, replacing those of the same name; raises the bookmark notification.
    static void addBookmark(const std::wstring& name, const std::wstring& path);
    static void removeBookmarksOf(const std::wstring& path);
    // Sorts the bookmarks by name, digits compared as numbers ("a2" before "a10").
    static void sortBookmarks();
    static const Bookmark* findBookmarkByPath(const std::wstring& path);

    // The menu commands.
    void addCurrentFolder();
    void removeCurrentFolder();
    void showBookmarkList();
    void browseTo(const std::wstring& path);

    Control::ExplorerControl& explorer() { return *explorer_; }
    Control::EditControl& pathBox() { return *pathBox_; }
    Control::IconButtonControl& backButton() { return *back_; }
    Control::IconButtonControl& parentButton() { return *parent_; }
    Control::IconButtonControl& bookmarkButton() { return *bookmarkButton_; }

protected:
    void layoutContent() override;

private:
    // "メディアエクスプローラー:<number from 1>", the title while no folder is shown.
    std::wstring ownTitle() const;
    void navigated();
    void refreshPathBox();

    int index_;
    std::unique_ptr<Control::IconButtonControl> back_, forward_, parent_, bookmarkButton_;
    std::unique_ptr<Control::LayoutControl> pathArea_;
    std::unique_ptr<Control::EditControl> pathBox_;
    std::unique_ptr<Control::ExplorerControl> explorer_;
};

}  // namespace Component
