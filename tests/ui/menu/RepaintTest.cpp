// What the editor's screen shows after tool windows are shown, hidden, moved and resized, and after
// a window over it goes: the same picture as a full repaint of every window draws.
#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "MenuFixture.h"
#include "common/ChildWindowSeen.h"
#include "core/EventService.h"
#include "core/FileName.h"
#include "core/WindowMouseService.h"
#include "core/Text.h"
#include "render/RenderService.h"
#include "ui/tools/ExplorerComponent.h"
#include "window/ChildWindowPicture.h"
#include "window/ControlTestSupport.h"
#include "window/DialogDriver.h"
#include "window/WindowClient.h"

namespace {

using namespace MenuTest;
using TestSupport::Screenshot;

Window::WindowService& windows() { return *System::Singleton<Window::WindowService>::instance(); }
HWND mainWindow() { return Window::WindowService::mainWindow(); }

// Lets the render workers and the event task worker finish what a change asked of them and the
// windows draw what came back.
void settle() {
    for (int round = 0; round < 2; ++round) {
        if (auto* render = System::Singleton<Render::RenderService>::instance()) {
            render->videoWorker.frameWorker.waitAll();
            render->videoWorker.objectWorker.waitAll();
            render->audioWorker.sectionWorker.waitAll();
            render->audioWorker.objectWorker.waitAll();
        }
        System::Singleton<Event::EventService>::instance()->eventTaskWorker().waitAll();
        TestSupport::pumpUntilQuiet();
    }
}

Screenshot screen() {
    RECT r{};
    GetClientRect(mainWindow(), &r);
    return Screenshot(mainWindow(), 0, 0, r.right, r.bottom);
}

// Keeps both pictures of a failed comparison in data/ with the rectangles of the windows that
// drew them, to be compared with ImageMagick.
void saveFailure(const std::string& after, const Screenshot& now, const Screenshot& full) {
    static int failures = 0;
    const std::wstring stem = L"data/repaint-" + std::to_wstring(++failures);
    now.save(stem + L"-now.bmp");
    full.save(stem + L"-full.bmp");
    std::string text = after + "\n";
    {
        RECT w{}, c{};
        GetWindowRect(mainWindow(), &w);
        GetClientRect(mainWindow(), &c);
        POINT o{0, 0};
        ClientToScreen(mainWindow(), &o);
        MENUBARINFO bar{sizeof bar};
        GetMenuBarInfo(mainWindow(), OBJID_MENU, 0, &bar);
        text += "window " + std::to_string(w.left) + "," + std::to_string(w.top) + " " + std::to_string(w.right - w.left) +
                "x" + std::to_string(w.bottom - w.top) + " client at " + std::to_string(o.x) + "," +
                std::to_string(o.y) + " " + std::to_string(c.right) + "x" + std::to_string(c.bottom) + " menu bar " +
                std::to_string(bar.rcBar.top) + ".." + std::to_string(bar.rcBar.bottom) + "\n";
    }
    for (const std::string& key : windows().registeredKeys()) {
        Window::WindowClient* client = windows().findClient(key);
        if (!client) continue;
        const Window::Rect& r = client->rect();
        text += client->section() + (client->isHidden() ? " hidden " : " ") + std::to_string(r.x) + "," +
                std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h) + "\n";
    }
    EnumChildWindows(
        mainWindow(),
        [](HWND child, LPARAM out) -> BOOL {
            RECT r{};
            GetWindowRect(child, &r);
            MapWindowPoints(nullptr, mainWindow(), reinterpret_cast<POINT*>(&r), 2);
            wchar_t name[64] = {};
            GetClassNameW(child, name, 63);
            *reinterpret_cast<std::string*>(out) += System::toUtf8(name) + (IsWindowVisible(child) ? " " : " hidden ") +
                                                   std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                                                   std::to_string(r.right - r.left) + "x" +
                                                   std::to_string(r.bottom - r.top) + "\n";
            return TRUE;
        },
        LPARAM(&text));
    if (FILE* f = _wfopen((stem + L"-windows.txt").c_str(), L"wb")) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
}

// The screen as it is, then after every window of the editor was invalidated and repainted.
void expectAsFullRepaint(const std::string& after) {
    SCOPED_TRACE(after);
    settle();
    Screenshot now = screen();
    RedrawWindow(mainWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    settle();
    Screenshot full = screen();
    EXPECT_TRUE(now == full) << now.differences(full);
    if (!(now == full)) saveFailure(after, now, full);
}

// The docked tool windows the Display menu lists, by title; the system information window
// refreshes its figures by itself and is left out.
std::vector<std::wstring> dockedTitles() {
    std::vector<std::wstring> titles;
    for (const std::string& key : windows().registeredKeys()) {
        Window::WindowClient* client = windows().findClient(key);
        if (client && !client->floatingWindow() && client->section() != "Window.system.info")
            titles.push_back(client->getTitle());
    }
    return titles;
}

// The first explorer's view as the display shows it at its place, once its first drawings found
// out how it is seen (the screen changes meanwhile); differing pixels, -1 without a view.
int explorerSeenAfterStart() {
    auto* explorer = dynamic_cast<Component::ExplorerComponent*>(windows().findClient("Window.explorer:1"));
    HWND pane = nullptr;
    if (!explorer || !explorer->explorer().initialized() ||
        FAILED(IUnknown_GetWindow(explorer->explorer().browser(), &pane)))
        return -1;
    return TestSupport::differencesOnDisplay(pane);
}

struct Repaint : Fixture {
    Repaint() {
        TestSupport::MainWindow(1280, 720);
        static const int started = explorerSeenAfterStart();
        EXPECT_EQ(started, 0) << "the explorer's view after start";
    }
};

// Before the grouping fills were laid on the background this test found the colour, text and layer setting windows showing the window they replaced, and a
// list-row strip at y = 48 lighter after each repaint.
TEST_F(Repaint, EachToolWindowShownOrHiddenLeavesWhatAFullRepaintDraws) {
    expectAsFullRepaint("start");
    for (const std::wstring& title : dockedTitles()) {
        const std::string name = System::toUtf8(title);
        state(2, title);  // the menu opened: the shown explorer's item is named by its folder
        choose(2, title);
        expectAsFullRepaint(name + " toggled");
        choose(2, title);
        expectAsFullRepaint(name + " toggled back");
    }
}

// The shell's list inside an explorer's pane.
HWND shellList(HWND pane) { return TestSupport::firstShownChild(pane, L"SysListView32"); }

// The rows of the list inside its client area whose label, in the picture the explorer draws of
// its view (where the system lays the window's picture over child windows, that is what the user
// sees), holds text on the list's background, and how many rows lie there; with
// `under`, -1 rows unless under the last row only the background is drawn.
std::pair<int, int> rowsDrawnOnce(HWND pane, HWND list, bool under) {
    std::vector<uint32_t> picture;
    int32_t width = 0, height = 0;
    if (!Window::ChildWindowPicture::print(pane, picture, width, height)) return {0, 0};
    COLORREF text = COLORREF(SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0));
    COLORREF back = COLORREF(SendMessageW(list, LVM_GETBKCOLOR, 0, 0));
    if (text == CLR_DEFAULT || text == CLR_NONE) text = GetSysColor(COLOR_WINDOWTEXT);
    if (back == CLR_DEFAULT || back == CLR_NONE) back = GetSysColor(COLOR_WINDOW);
    auto count = [&](RECT r) {
        MapWindowPoints(list, pane, reinterpret_cast<POINT*>(&r), 2);
        auto distance = [](uint32_t p, COLORREF c) {
            return std::abs(int((p >> 16) & 0xFF) - GetRValue(c)) + std::abs(int((p >> 8) & 0xFF) - GetGValue(c)) +
                   std::abs(int(p & 0xFF) - GetBValue(c));
        };
        // Smoothed text is drawn in shades: a pixel nearer the text colour than the background's.
        std::pair<int, int> n{0, 0};
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x) {
                const uint32_t p = picture[size_t(y) * size_t(width) + size_t(x)];
                n.first += distance(p, text) < distance(p, back);
                n.second += distance(p, back) < 30;
            }
        return n;
    };
    RECT client{};
    GetClientRect(list, &client);
    int seen = 0, rows = 0;
    RECT last{};
    for (int i = 0, n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i < n; ++i) {
        RECT label{};
        label.left = LVIR_LABEL;
        if (!SendMessageW(list, LVM_GETITEMRECT, i, LPARAM(&label)) || label.top < 0 || label.bottom > client.bottom ||
            !IntersectRect(&label, &label, &client))
            continue;
        ++rows;
        last = label;
        const auto [textPixels, backPixels] = count(label);
        seen += textPixels >= 8 && backPixels >= 8;
    }
    const RECT below{last.left, last.bottom + 4, last.right, std::min<LONG>(last.bottom + 24, client.bottom)};
    if (under && rows && below.bottom > below.top) {
        const auto [textPixels, backPixels] = count(below);
        if (textPixels != 0 || backPixels != (below.right - below.left) * (below.bottom - below.top)) seen = -1;
    }
    return {seen, rows};
}

// The same once every row is drawn (the view fills its rows a while after it navigated), or as it
// stands after 10 s.
std::pair<int, int> rowsDrawn(HWND pane, HWND list, bool under) {
    std::pair<int, int> drawn{0, 0};
    for (ULONGLONG end = GetTickCount64() + 10000; GetTickCount64() < end;) {
        drawn = rowsDrawnOnce(pane, list, under);
        if (drawn.second && drawn.first == drawn.second) break;
        settle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return drawn;
}

// The File menu opened over the pane and closed again, nothing chosen; how many pixels of the
// pane's place the display showed unlike the pane while the menu was open (0 when it was never
// seen there).
int menuSeenOverPane(HWND pane) {
    static HWND over = nullptr;
    static int differing = 0;
    over = pane, differing = 0;
    SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        // Read from the menu's own loop once the menu is shown and the display shows it.
        for (ULONGLONG end = GetTickCount64() + 5000; differing <= 0 && GetTickCount64() < end;) {
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu && IsWindowVisible(menu)) differing = TestSupport::differencesOnDisplay(over, 0);
            TestSupport::pump();
        }
        EndMenu();
    });
    RECT r{};
    GetWindowRect(pane, &r);
    TrackPopupMenu(Fixture::top(0), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, r.left + 8, r.top + 8, 0, mainWindow(),
                   nullptr);
    return differing;
}

// A media explorer hidden and shown again from the Display menu, as a user opens it: the editor
// keeps answering, the shell view shows a folder inside the explorer's rectangle, and hiding the
// explorer again takes the view away.
TEST_F(Repaint, AHiddenMediaExplorerShownFromTheMenuShowsItsFolder) {
    auto* explorer = dynamic_cast<Component::ExplorerComponent*>(windows().findClient("Window.explorer:1"));
    ASSERT_NE(explorer, nullptr);
    // The first explorer starts shown, as the first-start placement has it (the fixture saw its
    // view on the display): the user hides it first.
    ASSERT_FALSE(explorer->isHidden());
    EXPECT_TRUE(checked(2, explorer->getTitle()));
    choose(2, explorer->getTitle());
    ASSERT_TRUE(explorer->isHidden());
    const std::wstring title = explorer->getTitle();
    EXPECT_FALSE(checked(2, title));
    choose(2, title);
    ASSERT_FALSE(explorer->isHidden());
    Control::ExplorerControl& view = explorer->explorer();
    for (int round = 0; round < 1000 && view.folderPath.empty(); ++round) {
        settle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    ASSERT_TRUE(view.initialized());
    EXPECT_FALSE(view.folderPath.empty());
    HWND pane = nullptr;
    ASSERT_TRUE(SUCCEEDED(IUnknown_GetWindow(view.browser(), &pane)));
    EXPECT_TRUE(IsWindowVisible(pane));
    RECT shown{};
    GetWindowRect(pane, &shown);
    MapWindowPoints(nullptr, mainWindow(), reinterpret_cast<POINT*>(&shown), 2);
    const Window::Rect& area = view.visibleRect();
    EXPECT_EQ(shown.left, area.x);
    EXPECT_EQ(shown.top, area.y);
    EXPECT_EQ(shown.right, area.x + area.w);
    EXPECT_EQ(shown.bottom, area.y + area.h);
    expectAsFullRepaint("explorer shown");
    EXPECT_EQ(TestSupport::differencesOnDisplay(pane), 0) << "shown from the menu";
    const std::wstring folder = System::FileName::expanded(L"%AppData%\\menu-explorer");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring start = view.folderPath;
    auto typePath = [&](const std::wstring& path) {
        const Window::Rect& box = explorer->pathBox().visibleRect();
        const LPARAM at = MAKELPARAM(box.x + box.w / 2, box.y + box.h / 2);
        SendMessageW(mainWindow(), WM_MOUSEMOVE, 0, at);
        SendMessageW(mainWindow(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(mainWindow(), WM_LBUTTONUP, 0, at);
        SendMessageW(mainWindow(), WM_CHAR, 1, 0);  // Ctrl+A
        for (wchar_t c : path) SendMessageW(mainWindow(), WM_CHAR, c, 0);
        SendMessageW(mainWindow(), WM_KEYDOWN, VK_RETURN, 0);
        for (int round = 0; round < 1000 && view.folderPath != path; ++round) {
            settle();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    };
    // The picture drawn of the view at its place shows a row of text for each file of a folder,
    // and after "↑" one for each item of the parent folder; and it is drawn: where the system
    // lays the window's picture over child windows, the view is seen only through it.
    for (const wchar_t* name : {L"alpha.wav", L"beta.png", L"gamma.avi"})
        CloseHandle(CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    typePath(folder);
    ASSERT_EQ(view.folderPath, folder);
    HWND list = nullptr;
    for (int round = 0; round < 1000 && !((list = shellList(pane)) && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == 3);
         ++round) {
        settle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rowsDrawn(pane, list, true), std::make_pair(3, 3));
    EXPECT_EQ(TestSupport::differencesOnDisplay(pane), 0) << "a folder typed";
    const Window::Rect& up = explorer->parentButton().visibleRect();
    const LPARAM upAt = MAKELPARAM(up.x + up.w / 2, up.y + up.h / 2);
    SendMessageW(mainWindow(), WM_MOUSEMOVE, 0, upAt);
    SendMessageW(mainWindow(), WM_LBUTTONDOWN, MK_LBUTTON, upAt);
    SendMessageW(mainWindow(), WM_LBUTTONUP, 0, upAt);
    const std::wstring parent = folder.substr(0, folder.rfind(L'\\'));
    for (int round = 0; round < 1000 && view.folderPath != parent; ++round) {
        settle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    ASSERT_EQ(view.folderPath, parent);
    for (int round = 0; round < 1000 && !((list = shellList(pane)) && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 3);
         ++round) {
        settle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    const auto [seen, rows] = rowsDrawn(pane, list, false);
    EXPECT_GT(rows, 3);
    EXPECT_EQ(seen, rows);
    EXPECT_EQ(TestSupport::differencesOnDisplay(pane), 0) << "after the parent button";
    // A menu over the view, closed: the view's picture where the menu lay.
    EXPECT_GT(menuSeenOverPane(pane), 0) << "the menu was not seen over the view";
    EXPECT_EQ(TestSupport::differencesOnDisplay(pane), 0) << "after a closed menu";
    typePath(start);
    ASSERT_EQ(view.folderPath, start);
    // The view follows the explorer when the editor's window is resized.
    for (auto [w, h] : {std::pair{900, 600}, std::pair{1280, 720}}) {
        TestSupport::MainWindow(w, h);
        settle();
        GetWindowRect(pane, &shown);
        MapWindowPoints(nullptr, mainWindow(), reinterpret_cast<POINT*>(&shown), 2);
        EXPECT_EQ(shown.right - shown.left, view.visibleRect().w) << w;
        EXPECT_EQ(shown.bottom - shown.top, view.visibleRect().h) << w;
    }
    // A folder typed into the path box renames the explorer's item the next time the menu opens,
    // and a bookmark of that folder renames it again.
    typePath(folder);
    ASSERT_EQ(view.folderPath, folder);
    auto explorerItems = [] {
        SendMessageW(mainWindow(), WM_INITMENUPOPUP, WPARAM(top(2)), 0);
        for (int i = 0, n = GetMenuItemCount(top(2)); i < n; ++i)
            if (itemText(top(2), i) == L"メディアエクスプローラー") return labels(GetSubMenu(top(2), i));
        return std::vector<std::wstring>{};
    };
    std::vector<std::wstring> items = explorerItems();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], folder);
    EXPECT_EQ(std::count(items.begin(), items.end(), title), 0);
    EXPECT_TRUE(checked(2, folder));
    Component::ExplorerComponent::addBookmark(L"素材", folder);
    pump();
    EXPECT_EQ(explorerItems()[0], L"素材");
    Component::ExplorerComponent::removeBookmarksOf(folder);
    EXPECT_EQ(explorerItems()[0], folder);
    typePath(start);
    ASSERT_EQ(view.folderPath, start);
    // The path box gives up its focus, whose caret a full repaint would not draw.
    System::Singleton<Window::WindowMouseService>::instance()->releaseFocus(nullptr);
    settle();
    // The menu names the explorer by its folder now.
    EXPECT_TRUE(checked(2, explorer->getTitle()));
    choose(2, explorer->getTitle());
    EXPECT_TRUE(explorer->isHidden());
    GetWindowRect(pane, &shown);
    EXPECT_TRUE(!IsWindowVisible(pane) || IsRectEmpty(&shown));
    expectAsFullRepaint("explorer hidden");
    // Shown again, the view comes back where it was.
    choose(2, explorer->getTitle());
    settle();
    EXPECT_TRUE(IsWindowVisible(pane));
    EXPECT_FALSE(explorer->isHidden());
    expectAsFullRepaint("explorer shown again");
    choose(2, explorer->getTitle());
    EXPECT_FALSE(IsWindowVisible(pane));
}

// A new project renames the scene preview's title bar, which then repaints alone. Painted again
// from the window's list of controls, its buttons and text came out lighter and heavier than that
// (the bar had painted them already), so a full repaint changed them.
TEST_F(Repaint, TheScenePreviewsTitleRepaintedByANewProjectLeavesWhatAFullRepaintDraws) {
    Window::WindowClient* preview = nullptr;
    for (Window::WindowClient* client : windows().registeredClients())
        if (client->section() == "Window.scene.preview") preview = client;
    ASSERT_NE(preview, nullptr);
    const bool wasHidden = preview->isHidden();
    if (wasHidden) choose(2, preview->getTitle());
    ASSERT_FALSE(preview->isHidden());
    expectAsFullRepaint("scene preview shown");
    edit().clearProject();
    pump();
    expectAsFullRepaint("new project");
    if (wasHidden) choose(2, preview->getTitle());
}

TEST_F(Repaint, ResizingTheMainWindowLeavesWhatAFullRepaintDraws) {
    for (auto [w, h] : {std::pair{900, 600}, std::pair{1280, 720}, std::pair{700, 420}, std::pair{1280, 720}}) {
        TestSupport::MainWindow(w, h);
        expectAsFullRepaint(std::to_string(w) + "x" + std::to_string(h));
    }
}

TEST_F(Repaint, AWindowClosedOverTheEditorLeavesNoTrace) {
    expectAsFullRepaint("start");
    RECT client{};
    GetClientRect(mainWindow(), &client);
    POINT at{client.right / 4, client.bottom / 4};
    ClientToScreen(mainWindow(), &at);
    HWND cover = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_BORDER | SS_BLACKRECT, at.x, at.y,
                                 client.right / 2, client.bottom / 2, mainWindow(), nullptr, nullptr, nullptr);
    ASSERT_NE(cover, nullptr);
    // As a modal dialog does: the editor disabled while the window covers it.
    EnableWindow(mainWindow(), FALSE);
    ShowWindow(cover, SW_SHOWNA);
    settle();
    EnableWindow(mainWindow(), TRUE);
    DestroyWindow(cover);
    expectAsFullRepaint("the cover destroyed");
}

// The shortcut dialog opened from the Setting menu and closed by its key: within a frame of its
// closing the screen shows the editor's picture again where the dialog lay.
TEST_F(Repaint, AClosedDialogLeavesTheEditorsPictureWithinAFrame) {
    settle();
    RECT client{};
    GetClientRect(mainWindow(), &client);
    POINT origin{0, 0};
    ClientToScreen(mainWindow(), &origin);
    const Screenshot before(nullptr, origin.x, origin.y, client.right, client.bottom);
    TestSupport::Attended attended;
    RECT shown{};
    TestSupport::runDriven(L"#32770", L"ショートカットキーの設定",
                           [&] {
                               choose(3, L"ショートカットキーの設定");
                               return true;
                           },
                           [&](HWND window) {
                               GetWindowRect(window, &shown);
                               TestSupport::key(VK_ESCAPE);
                           });
    // One frame of the display's time for the editor to show its picture again.
    const TestSupport::AfterDialog closed(before, shown, origin, client.right, client.bottom);
    ASSERT_TRUE(closed.overEditor) << "the dialog lay over the editor";
    EXPECT_EQ(closed.differing, 0) << "pixels of the dialog's place unlike the editor's picture";
    if (closed.differing) saveFailure("shortcut dialog closed", closed.after, before);
}

}  // namespace
