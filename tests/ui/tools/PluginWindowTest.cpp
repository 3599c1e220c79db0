// A general plug-in's own window (tests/plugin/host/dll/window.c) docked as a tool window: listed
// with the windows the View menu shows, hidden until shown, then a child of the window the client
// lives in at the client's place below its title header, hidden with the client; its "設定" in the
// title header's menu while docked and in the floating window's system menu while it floats; its
// own picture is what is drawn at its place.
#include <cstdlib>

#include "../../plugin/host/PluginTestFiles.h"
#include "ToolsFixture.h"
#include "core/FileName.h"
#include "plugin/CommonPluginService.h"
#include "plugin/ModuleService.h"
#include "plugin/PluginHandle.h"
#include "ui/tools/CommonWindowClient.h"
#include "ui/tools/menus/EtcMenu.h"
#include "window/ChildWindowPicture.h"
#include "window/WindowFloating.h"
#include "window/WindowMenu.h"

namespace {

using ToolsTest::hwnd;
using ToolsTest::pump;
using ToolsTest::windows;

struct WindowSeen {
    int config_calls;
    HWND config_owner;
    HINSTANCE config_module;
};

std::wstring trustFile() { return System::FileName::expanded(L"%AppData%\\module.ini"); }

struct PluginWindow : ::testing::Test {
    PluginHostTest::PluginFolder folder;
    bool ready = [this] {
        ToolsTest::forgetSection("Window.テスト窓");
        DeleteFileW(trustFile().c_str());
        folder.add(L"window.kvx2");
        return _putenv_s("KELVRA2_MODAL_ANSWERS", "6") == 0;  // trusted when asked
    }();
    System::Singleton<Plugin::ModuleService>::Holder modules;
    System::Singleton<Plugin::LogHandleList>::Holder logs;
    System::Singleton<Plugin::ConfigHandleList>::Holder configs;
    System::Singleton<Plugin::CommonPluginService>::Holder common;
    System::Singleton<Plugin::CommonWindowClientList>::Holder clients;

    ~PluginWindow() override {
        _putenv_s("KELVRA2_MODAL_ANSWERS", "");
        DeleteFileW(trustFile().c_str());
    }
    template <class T>
    T proc(const char* name) const {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(common->plugins().at(0)->handle(), name)));
    }
    WindowSeen& seen() const { return *proc<WindowSeen* (*)()>("WindowSeen")(); }
    HWND pluginWindow() const { return proc<HWND (*)()>("WindowHandle")(); }
    Plugin::CommonWindowClient& client() const { return *clients->clients().at(0); }
    // The window's rectangle in the client coordinates of its parent.
    static RECT placed(HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static bool runItem(HMENU menu, const wchar_t* label, const std::function<void(UINT)>& run) {
        for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(menu, UINT(i), text, 128, MF_BYPOSITION);
            if (std::wstring(text) == label) {
                run(GetMenuItemID(menu, i));
                return true;
            }
        }
        return false;
    }
};

TEST_F(PluginWindow, DocksShowsHidesAndFloatsWithItsConfigCommand) {
    ASSERT_EQ(common->plugins().size(), 1u);
    ASSERT_EQ(clients->clients().size(), 1u);
    HWND window = pluginWindow();
    ASSERT_TRUE(IsWindow(window));
    // Listed by its settings key among the windows the View menu offers; hidden until the user shows it.
    const auto keys = windows().registeredKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Window.テスト窓"), keys.end());
    EXPECT_TRUE(client().isHidden());
    EXPECT_EQ(GetParent(window), hwnd());
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD);
    EXPECT_FALSE(GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP);
    EXPECT_FALSE(IsWindowVisible(window));

    // Shown as the View menu shows it: the plug-in window fills the client below the title header.
    client().layout = {0, 0, 1, 1, 4, 1};  // the whole dock, still hidden
    windows().showClient(client());
    windows().updateLayout();
    client().updateLayout(true);
    client().procPaint();
    pump();
    ASSERT_TRUE(client().shown());
    EXPECT_TRUE(IsWindowVisible(window));
    const Window::Rect& area = client().rect();
    const RECT r = placed(window);
    EXPECT_EQ(r.left, area.x);
    EXPECT_EQ(r.top, area.y + client().headerHeight());
    EXPECT_EQ(r.right, area.x + area.w);
    EXPECT_EQ(r.bottom, area.y + area.h);
    EXPECT_GT(client().headerHeight(), 0);
    // The picture drawn of it at its place (what the user sees where the system lays the
    // window's picture over child windows) is its own: its green background.
    std::vector<uint32_t> picture;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(Window::ChildWindowPicture::print(window, picture, width, height));
    EXPECT_EQ(width, r.right - r.left);
    EXPECT_EQ(height, r.bottom - r.top);
    EXPECT_EQ(picture[size_t(height / 2) * size_t(width) + size_t(width / 2)] & 0xFFFFFF, 0x00C800u);

    // The title header's menu runs the plug-in's last config command with the main window.
    Window::PopupMenu menu;
    ASSERT_TRUE(client().header().menuFunction);
    client().header().menuFunction(menu);
    EXPECT_TRUE(runItem(menu.handle(), L"設定", [&](UINT id) { menu.runCommand(id); }));
    EXPECT_EQ(seen().config_calls, 1);
    EXPECT_EQ(seen().config_owner, hwnd());
    EXPECT_EQ(seen().config_module, common->plugins()[0]->handle());

    // Hidden with the client; shown again at its next paint.
    client().setVisible(false);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(client().shown());

    // Afloat: a new client in a framed window of its own, whose system menu holds "設定".
    client().setVisible(true);
    Window::WindowClient* floating = client().setFloating(true);
    pump();
    ASSERT_EQ(floating, &client()) << "the list holds the rebuilt client";
    ASSERT_NE(client().floatingWindow(), nullptr);
    HWND frame = client().floatingWindow()->window();
    EXPECT_EQ(GetParent(window), frame);
    EXPECT_EQ(IsWindow(window), TRUE) << "the host never destroys the plug-in's window";
    EXPECT_TRUE(runItem(GetSystemMenu(frame, FALSE), L"設定",
                        [&](UINT id) { SendMessageW(frame, WM_SYSCOMMAND, id, 0); }));
    EXPECT_EQ(seen().config_calls, 2);

    // Docked back: the main window is its parent again.
    client().setFloating(false);
    pump();
    EXPECT_EQ(GetParent(window), hwnd());
    EXPECT_EQ(client().floatingWindow(), nullptr);
    EXPECT_THROW(clients->recreateWindowClient(L"無い窓"), std::exception);
}

// "プラグイン情報" of the Etc menu lists the loaded general plug-in with its file as information.
TEST_F(PluginWindow, TheEtcMenusPluginListShowsTheGeneralPlugin) {
    ASSERT_EQ(common->plugins().size(), 1u);
    Window::WindowMenuManager& bar = windows().menu();
    Menu::EtcMenu etc(bar.topMenu(4));
    etc.createMenu();
    std::vector<Menu::InformationList> shown;
    auto& viewer = Menu::EtcMenu::listViewer();
    const auto registered = viewer;
    viewer = [&shown](const Menu::InformationList& list) { shown.push_back(list); };
    const bool found = runItem(bar.topMenu(4).handle(), L"プラグイン情報",
                               [](UINT id) { SendMessageW(hwnd(), WM_COMMAND, id, 0); });
    viewer = registered;
    bar.deleteMenuItems();
    ASSERT_TRUE(found);
    ASSERT_EQ(shown.size(), 1u);
    std::vector<std::vector<std::wstring>> general;
    for (const auto& row : shown[0].rows)
        if (row.texts.size() == 3 && row.texts[2] == L"汎用プラグイン") general.push_back(row.texts);
    ASSERT_EQ(general.size(), 1u);
    EXPECT_EQ(general[0][0], L"window");
    const std::wstring path = common->plugins()[0]->information;  // its file until it names itself
    EXPECT_EQ(general[0][1], path);
    EXPECT_NE(path.find(L"window.kvx2"), std::wstring::npos);
}

}  // namespace
